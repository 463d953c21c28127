/*
 * Ties the background work, the window's parts and the termination signals to one lifetime, and
 * passes its owner's calls on to them.
 */
#include "app/DesktopSession.h"

#include "app/EventRoutes.h"
#include "app/TerminationSignals.h"
#include "ui/Desktop.h"

// The busy callback is made before desktop_ exists and reads it only when called, so no job may
// start until the constructor is done.
DesktopSession::DesktopSession(
    const WindowForm& form, const NetworkOverrides& overrides, HttpClient::Options http)
    : work_([this](bool busy) { desktop_->SetBusy(busy); })
    , desktop_(std::make_unique<Desktop>(form, work_, overrides, http))
    , terminationSignals_(std::make_unique<TerminationSignals>([this] { desktop_->Terminate(); }))
{
}

// The work is stopped first, while everything it touches is still there.
DesktopSession::~DesktopSession()
{
    work_.Stop();
    // The signal handler uses desktop_, so it goes first.
    terminationSignals_.reset();
    desktop_.reset();
}

Host& DesktopSession::host()
{
    return desktop_->host();
}

MainWindow& DesktopSession::window()
{
    return desktop_->window();
}

BackgroundWork& DesktopSession::work()
{
    return work_;
}

void DesktopSession::Bind(const WindowEvents& events)
{
    desktop_->Bind(events, WindowEventRoutes());
}

void DesktopSession::Show()
{
    desktop_->Show();
}

int DesktopSession::Run(const std::optional<Text>& address)
{
    return desktop_->Run(address);
}
