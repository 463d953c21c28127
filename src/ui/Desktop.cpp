#include "ui/Desktop.h"

#include "ui/MainWindow.h"
#include "ui/QtHost.h"
#include "ui/SavesWindow.h"
#include "ui/SignInWindow.h"

#include "ui/QtText.h"
#include "ui/ToolkitNotices.h"
#include <QMessageBox>

#include "core/Trace.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTranslator>

namespace {

// Quiet unless enabled, for example with QT_LOGGING_RULES="clipscope.*.debug=true".
Q_LOGGING_CATEGORY(NetworkTrace, "clipscope.network", QtWarningMsg)
Q_LOGGING_CATEGORY(PlayerTrace, "clipscope.player", QtWarningMsg)
Q_LOGGING_CATEGORY(ScriptTrace, "clipscope.script", QtWarningMsg)
Q_LOGGING_CATEGORY(MediaTrace, "clipscope.media", QtWarningMsg)

const QLoggingCategory& CategoryOf(TraceArea area)
{
    switch (area) {
    case TraceArea::Network: return NetworkTrace();
    case TraceArea::Player: return PlayerTrace();
    case TraceArea::Script: return ScriptTrace();
    case TraceArea::Media: return MediaTrace();
    }
    return ScriptTrace();
}

const TraceSink QtLogging = {
    [](TraceArea area) { return CategoryOf(area).isDebugEnabled(); },
    [](TraceArea area, std::string_view message) {
        QMessageLogger(nullptr, 0, nullptr, CategoryOf(area).categoryName()).debug().noquote()
            << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    },
};

// The window is Chinese in every locale, so the toolkit's own texts (the standard buttons of
// message boxes and dialogs) are too; the title of a box without one names the program.
void SpeakTheWindowsLanguage()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Clipscope"));
    const QString name = QStringLiteral("clipscope-toolkit-texts");
    QCoreApplication* toolkit = QCoreApplication::instance();
    if (toolkit->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* texts = new QTranslator(toolkit);
    texts->setObjectName(name);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (texts->load(
            QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(texts);
    else
        qWarning().noquote() << "clipscope: Qt's Chinese texts are not in" << folder
                             << "(package qt6-translations-l10n); dialog buttons show in English";
}

// Where the session names no runtime folder (started without a login manager, say), Qt falls back
// to one of its own and says so on stderr each time it looks, which the user can do nothing
// about: the fallback is looked up once, without the notice, and named for the rest of the run,
// so that libraries started later find it too. A folder Qt cannot make is still reported.
void NameTheRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    QString folder;
    WithoutToolkitNotices(
        [](const QString& message) { return message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"); },
        [&folder] { folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); });
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

// Starts the toolkit unless it runs (a test started it), in the program's surroundings and
// language. The command line is not the program's input; the toolkit gets the program name alone.
std::unique_ptr<QApplication> StartToolkit()
{
    NameTheRuntimeFolder();
    std::unique_ptr<QApplication> started;
    if (QCoreApplication::instance() == nullptr) {
        static int argumentCount = 1;
        static char programName[] = "clipscope";
        static char* arguments[] = {programName, nullptr};
        started = std::make_unique<QApplication>(argumentCount, arguments);
    }
    SpeakTheWindowsLanguage();
    return started;
}

} // namespace

struct Desktop::Parts {
    Parts(const WindowForm& form, Lanes& work, const NetworkOverrides& overrides, HttpClient::Options http)
        : toolkit(StartToolkit())
        , window(form, overrides)
        , host(window, HttpClient(http, overrides), cancellation)
        , work(work)
        , saves(work)
        , signIn(&window, work, [this] { cancellation.Cancel(); })
    {
        window.OnCloseWanted([this] { return MayClose(); });
        host.ListSavesIn(saves);
        host.OnSignInWanted([this](SignInTask task) { signIn.Start(std::move(task)); });
    }

    // The handler, run on `lane`. Work beside the window is cancelled only when the window goes.
    template <class... Arguments>
    std::function<void(Arguments...)> OnItsLane(HandlerLane lane, std::function<void(Arguments...)> handler)
    {
        if (!handler || lane == HandlerLane::Window)
            return handler;
        return [this, lane, handler = std::move(handler)](Arguments... arguments) {
            const Lanes::Job job {.run = [handler, arguments...] { handler(arguments...); },
                .cancel = [this] { cancellation.Cancel(); }};
            switch (lane) {
            case HandlerLane::Window: break;
            case HandlerLane::Play: work.StartPlay(job); break;
            case HandlerLane::CommentWork: work.StartCommentWork(job); break;
            case HandlerLane::Account: work.StartAccountWork(job); break;
            }
        };
    }

    void Bind(WindowEvents handlers, const EventRoutes& routes)
    {
        ForEachEvent(handlers, routes, [this](auto& handler, const EventRoute& route) {
            handler = OnItsLane(route.lane, std::move(handler));
        });
        events = handlers;
        window.Bind(handlers, routes);
    }

    void Terminate()
    {
        terminating = true;
        window.close();
    }

    // The window closes once no work runs beside it: work under way is cancelled first, and the
    // window closes when it has ended. Saves under way are stopped only if the user agrees, and
    // keep what came, so that a later save of the same file goes on from it.
    bool MayClose()
    {
        if (saves.Busy() && !terminating && !UserStopsTheSaves())
            return false;
        if (work.Idle()) {
            saves.close();
            return true;
        }
        saves.StopAll();
        work.CancelAll([this] { window.close(); });
        return false;
    }

    bool UserStopsTheSaves()
    {
        return QMessageBox::question(&window, QGuiApplication::applicationDisplayName(),
                   QString::fromUtf8("有视频正在保存。要停止保存并关闭窗口吗？\n已收到的部分会保留，以后保存"
                                     "同一文件时会接着保存。"))
            == QMessageBox::Yes;
    }

    std::unique_ptr<QApplication> toolkit;
    MainWindow window;
    Cancellation cancellation;
    QtHost host;
    Lanes& work;
    SavesWindow saves;
    SignInWindow signIn;
    bool terminating = false;
    WindowEvents events;
};

// Traces are routed before the parts are made, so that the player asks for libmpv's warnings.
Desktop::Desktop(
    const WindowForm& form, Lanes& work, const NetworkOverrides& overrides, HttpClient::Options http)
{
    SetTraceSink(QtLogging);
    parts_ = std::make_unique<Parts>(form, work, overrides, http);
}

// The work beside the window is stopped first, while everything it touches is still there; a
// window still open (the event loop was ended another way) then goes as a close does; and
// nothing the window does as it is taken apart reaches the handlers or the host.
Desktop::~Desktop()
{
    parts_->work.Stop();
    if (parts_->window.isVisible())
        parts_->window.close();
    parts_->window.Unbind();
}

Host& Desktop::host()
{
    return parts_->host;
}

MainWindow& Desktop::window()
{
    return parts_->window;
}

void Desktop::Bind(const WindowEvents& events, const EventRoutes& routes)
{
    parts_->Bind(events, routes);
}

void Desktop::Terminate()
{
    parts_->Terminate();
}

void Desktop::SetBusy(bool busy)
{
    parts_->window.SetBusy(busy);
}

void Desktop::Show()
{
    parts_->window.show();
    if (parts_->events.created)
        parts_->events.created();
    if (parts_->events.accountCheckWanted)
        parts_->events.accountCheckWanted();
}

int Desktop::Run(const std::optional<Text>& address)
{
    Show();
    if (address)
        parts_->window.PlayAddress(ToQString(*address));
    return QApplication::exec();
}
