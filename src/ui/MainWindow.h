#pragma once

class QAction;

#include "core/EventRoutes.h"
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

// The program's only window, built from its form description. A press on 播放, Enter in the
// address box and a dropped link are each a Play wished for; it asks for leave to close, and a
// close that is allowed reports the window's end once, however often it is asked for. While it is
// busy, no wish whose route says so reaches its handler.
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

    // Binds each handler to its event; those whose route says so are dropped while the window is
    // busy. The handlers run where they are called: whoever binds them puts them on their lanes.
    void Bind(const WindowEvents& events, const EventRoutes& routes);
    // Lets go of the handlers and of whoever answers for closes: nothing the window does
    // afterwards, its destruction included, reaches them.
    void Unbind();

    // Asked when the window is to close: false keeps it open, for now.
    void OnCloseWanted(std::function<bool()> mayClose);
    void ShowAccount(const AccountView& view);
    AccountLink& Account() const { return *account_; }
    // Puts `address` in 地址框 and asks for a Play, as typing it and pressing 播放 would.
    void PlayAddress(const QString& address);
    // Busy while work that fills the window runs beside it (a Play, a page of comments): the
    // user's input to the window is dropped, the actions of wishes dropped while busy are
    // disabled, and no such wish of a shortcut, a menu, a screen reader or the player's bar
    // reaches a handler, which would meet that work halfway.
    void SetBusy(bool busy);
    // Enables 复制音频地址 and 保存音频…: the video has a sound stream of its own.
    void OfferAudio(bool offered);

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
    // The one way from a wish of the user's to its handler: dropped while the window is busy if
    // its route says so.
    template <class... Arguments>
    std::function<void(Arguments...)> Wish(
        std::function<void(Arguments...)> handler, const EventRoute& route);
    // Enables the saves, the copy of the sound's address and the 清晰度 menu for what the window
    // holds and whether their wishes are dropped while it is busy.
    void EnableWishes();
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
    // 保存音频… beside 保存视频… and 复制音频地址 in the download box's menu, enabled while the
    // video has a sound stream of its own.
    QAction* saveAudio_ = nullptr;
    QAction* copyAudio_ = nullptr;
    bool audioOffered_ = false;
    void BuildSaves();
    std::optional<EventRoutes> routes_;
    std::function<bool()> mayClose_;
    // At the top right, in the room right of the cover's caption; no control of the form moves.
    AccountLink* account_ = nullptr;
    void BuildAccountLink();
    InputGuard inputGuard_;
    bool busy_ = false;
    bool closed_ = false;
    QRect playerPlace_;
    QRect windowPlace_;
};
