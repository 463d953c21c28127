/*
 * Builds the session in a fixed order: the trace sink, the Qt application, the window, then the
 * Host over that window. Trace messages go to one Qt logging category per area. Bind has to come
 * before Show or Run for the created handler to be called, since Show calls it right after showing
 * the window.
 */
#include "platform/desktop/Desktop.h"

#include "platform/desktop/MainWindow.h"
#include "platform/desktop/QtHost.h"
#include "platform/desktop/QtText.h"

#include "platform/Trace.h"

#include <QApplication>
#include <QLoggingCategory>

namespace {

// Quiet unless enabled, for example with QT_LOGGING_RULES="clipscope.*.debug=true".
Q_LOGGING_CATEGORY(NetworkTrace, "clipscope.network", QtWarningMsg)
Q_LOGGING_CATEGORY(PlayerTrace, "clipscope.player", QtWarningMsg)
Q_LOGGING_CATEGORY(ScriptTrace, "clipscope.script", QtWarningMsg)

const QLoggingCategory& CategoryOf(TraceArea area)
{
    switch (area) {
    case TraceArea::Network: return NetworkTrace();
    case TraceArea::Player: return PlayerTrace();
    case TraceArea::Script: return ScriptTrace();
    }
    return ScriptTrace();
}

const TraceSink QtLogging = {
    [](TraceArea area) { return CategoryOf(area).isDebugEnabled(); },
    [](TraceArea area, std::string_view message) {
        // A string_view need not end in a null, so the size goes along; noquote keeps Qt from
        // putting quotation marks around the text.
        QMessageLogger(nullptr, 0, nullptr, CategoryOf(area).categoryName()).debug().noquote()
            << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    },
};

// The command line is not the program's input; the toolkit gets the program name alone.
std::unique_ptr<QApplication> StartToolkitUnlessRunning()
{
    // An application made elsewhere stays its maker's: the null pointer leaves nothing to destroy
    // here.
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    // QApplication keeps referring to the count and the array, so both are static and outlast it.
    static int argumentCount = 1;
    static char programName[] = "clipscope";
    static char* arguments[] = {programName, nullptr};
    return std::make_unique<QApplication>(argumentCount, arguments);
}

} // namespace

// Members are made in this order and destroyed in reverse: widgets need the QApplication before
// and after them, and the host refers to the window.
struct Desktop::Parts {
    Parts(const WindowForm& form, const NetworkOverrides& overrides, HttpClient::Options http)
        : toolkit(StartToolkitUnlessRunning())
        , window(form, overrides)
        , host(window, HttpClient(http, overrides))
    {
    }

    std::unique_ptr<QApplication> toolkit;
    MainWindow window;
    QtHost host;
    WindowEvents events;
};

// Traces are routed before the parts are made, so that the player asks for libmpv's warnings.
Desktop::Desktop(const WindowForm& form, const NetworkOverrides& overrides, HttpClient::Options http)
{
    SetTraceSink(QtLogging);
    parts_ = std::make_unique<Parts>(form, overrides, http);
}

Desktop::~Desktop() = default;

Host& Desktop::host()
{
    return parts_->host;
}

MainWindow& Desktop::window()
{
    return parts_->window;
}

void Desktop::Bind(const WindowEvents& events)
{
    parts_->events = events;
    parts_->window.Bind(events);
}

void Desktop::Show()
{
    parts_->window.show();
    if (parts_->events.created)
        parts_->events.created();
}

void Desktop::Run(const std::optional<Text>& address)
{
    Show();
    if (address)
        parts_->window.PlayAddress(ToQString(*address));
    QApplication::exec();
}
