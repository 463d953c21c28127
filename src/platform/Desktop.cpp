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
    explicit Parts(const WindowForm& form)
        : toolkit(StartToolkitUnlessRunning())
        , window(form)
        , host(window, HttpClient())
    {
    }

    std::unique_ptr<QApplication> toolkit;
    MainWindow window;
    QtHost host;
    WindowEvents events;
};

Desktop::Desktop(const WindowForm& form)
    : parts_(std::make_unique<Parts>(form))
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

void Desktop::Run()
{
    parts_->window.show();
    if (parts_->events.created)
        parts_->events.created();
    QApplication::exec();
}
