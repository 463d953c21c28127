#pragma once

class QAction;

#include "core/Form.h"
#include "core/NetworkOverrides.h"
#include "core/SigningIn.h"
#include "ui/InputGuard.h"

#include <QWidget>

#include <functional>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The program's only window, built from its form description. It asks for a Play (a press on
// 播放, Enter in the address box, a dropped link) and for leave to close, and whoever runs the
// Play answers; a close that is allowed reports the window's end once, however often it is asked
// for. While it is busy, none of the user's wishes reaches its handler.
class AccountLink;
class CommentList;

class MainWindow : public QWidget {
public:
    explicit MainWindow(const WindowForm& form, const NetworkOverrides& overrides = {});

    QWidget* ControlWidget(Control control) const;
    template <class Widget> Widget* ControlAs(Control control) const
    {
        return dynamic_cast<Widget*>(ControlWidget(control));
    }

    void Bind(const WindowEvents& events);
    // Lets go of the handlers and of whoever answers for Plays and closes: nothing the window
    // does afterwards, its destruction included, reaches them.
    void Unbind();

    // Called when the user asks for a Play.
    void OnPlayWanted(std::function<void()> play);
    // Asked when the window is to close: false keeps it open, for now.
    void OnCloseWanted(std::function<bool()> mayClose);
    // Given each handler of the comment list's wishes (a page, a copy, an export), to run beside
    // the window.
    void OnCommentWork(std::function<void(std::function<void()>)> run);
    // Given each handler of the account's wishes (signing out), to run beside the window.
    void OnAccountWork(std::function<void(std::function<void()>)> run);
    void ShowAccount(const AccountView& view);
    AccountLink& Account() const { return *account_; }
    // Puts `address` in 地址框 and asks for a Play, as typing it and pressing 播放 would.
    void PlayAddress(const QString& address);
    // Busy while work that fills the window runs beside it (a Play, a page of comments): the
    // user's input to the window is dropped, its actions are disabled, and no wish of a shortcut,
    // a menu, a screen reader or the player's bar reaches a handler, which would meet that work
    // halfway.
    void SetBusy(bool busy);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* MakeControl(
        const ControlForm& form, const WindowForm& window, const NetworkOverrides& overrides);
    QWidget* MakePlayer(const WindowForm& window, const NetworkOverrides& overrides);
    // Sizes the client area so that client and frame together have the form's outer size.
    void FitFrameToOuterSize();
    void AskForPlay();
    // The one way from a wish of the user's to its handler: dropped while the window is busy.
    template <class... Arguments>
    std::function<void(Arguments...)> UnlessBusy(std::function<void(Arguments...)> handler);
    void EnableSaveVideo();
    void BindCommentList(CommentList& list);
    // The player alone on the whole screen, or back at its place in the window.
    void SetPlayerFullScreen(bool fullScreen);

    QSize outerSize_;
    std::map<Control, QWidget*> controls_;
    WindowEvents events_;
    std::vector<QMetaObject::Connection> bound_;
    // 保存视频…: Ctrl+S, in the menus of the download box and the player's picture, and on the
    // player's bar; enabled while the download box holds an http or https address.
    QAction* saveVideo_ = nullptr;
    void BuildSaveVideo();
    std::function<void()> playWanted_;
    std::function<bool()> mayClose_;
    std::function<void(std::function<void()>)> commentWork_;
    std::function<void(std::function<void()>)> accountWork_;
    // At the top right, in the room right of the cover's caption; no control of the form moves.
    AccountLink* account_ = nullptr;
    void BuildAccountLink();
    InputGuard inputGuard_;
    bool busy_ = false;
    bool closed_ = false;
    QRect playerPlace_;
    QRect windowPlace_;
};
