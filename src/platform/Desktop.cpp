#include "platform/Desktop.h"

#include "platform/MainWindow.h"
#include "platform/QtHost.h"

#include <QApplication>

namespace {

// The command line is not the program's input; the toolkit gets the program name alone.
std::unique_ptr<QApplication> StartToolkitUnlessRunning()
{
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argumentCount = 1;
    static char programName[] = "clipscope";
    static char* arguments[] = {programName, nullptr};
    return std::make_unique<QApplication>(argumentCount, arguments);
}

} // namespace

struct Desktop::Parts {
    Parts(const WindowForm& form, const TestOptions& options)
        : toolkit(StartToolkitUnlessRunning())
        , window(form, options.mediaCaFile)
        , host(window, HttpClient(options.http))
    {
    }

    std::unique_ptr<QApplication> toolkit;
    MainWindow window;
    QtHost host;
    WindowEvents events;
};

Desktop::Desktop(const WindowForm& form)
    : Desktop(form, TestOptions {})
{
}

Desktop::Desktop(const WindowForm& form, const TestOptions& options)
    : parts_(std::make_unique<Parts>(form, options))
{
}

Desktop::~Desktop() = default;

Host& Desktop::host()
{
    return parts_->host;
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

void Desktop::Run()
{
    Show();
    QApplication::exec();
}
