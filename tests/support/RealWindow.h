#pragma once

// The real program's window, network client and player, bound to the real handlers and told to
// reach the service's hosts at a local fake service that they trust.
#include "app/BackgroundWork.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "support/FakeService.h"
#include "support/Modal.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class RealWindow {
public:
    explicit RealWindow(const FakeService& service, HttpClient::Options http = {})
        : desktop_(MainWindowForm(),
            service.Reaching({DetailApiHost, ApiHost, "b23.tv", "i1.hdslb.com", "passport.bilibili.com",
                "www.bilibili.com"}),
            http)
        , window(&desktop_.window())
    {
        desktop_.Bind(MainWindowEvents(desktop_.host(), state));
        desktop_.Show();
    }
    ~RealWindow() { window->hide(); }
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    // Types `address` into the address box, presses 播放 and waits for the Play to end; the texts
    // of the message boxes the Play showed, each answered with OK.
    QStringList Play(const QString& address)
    {
        const MessageBoxAnswerer answering;
        Press(address);
        WaitForPlay();
        return answering.texts;
    }

    bool PlayRunning() { return desktop_.work().Running(BackgroundWork::Kind::Play); }
    // A page of comments being loaded, a copy or an export.
    bool CommentWorkRunning() { return desktop_.work().Running(BackgroundWork::Kind::CommentWork); }
    // The check of the kept session at start, signing in or out.
    bool AccountWorkRunning() { return desktop_.work().Running(BackgroundWork::Kind::Account); }
    // Handles the window's events until the Play under way, if any, has ended.
    void WaitForPlay() { desktop_.work().WaitUntilIdle(); }
    // Plays `address` while other work (a save) goes on; whether the Play ended in time.
    bool PlayBesideOtherWork(const QString& address)
    {
        Press(address);
        return QTest::qWaitFor([this] { return !PlayRunning(); }, 30'000);
    }

    // Types `address` into the address box and presses 播放, without waiting for the Play.
    void Press(const QString& address)
    {
        window->ControlAs<QLineEdit>(Control::地址框)->setText(address);
        QTest::mouseClick(window->ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
    }

    // The program's host, bound to this window.
    Host& host() { return desktop_.host(); }

    GlobalState state;

private:
    DesktopSession desktop_;

public:
    MainWindow* window;
};
