#pragma once

#include "core/SigningIn.h"

#include <QPushButton>

#include <functional>

// The link at the window's top right: 登录 when signed out, which asks to sign in; the account's
// name when signed in, whose menu has 退出登录. Its tooltip says what signing in gives. It is a
// button drawn as a link: Tab reaches it, Enter or Space presses it, as a screen reader can, and
// it covers its text and no more, at the right end of the room it is given.
class AccountLink : public QPushButton {
public:
    explicit AccountLink(QWidget* parent);

    // The room the link may fill; it takes the right end of it that its text needs.
    void PlaceIn(const QRect& room);
    void Show(const AccountView& view);
    bool SignedIn() const { return signedIn_; }
    // What the link shows, as it reads: the account's name (cut short with … where it does not
    // fit) or 登录.
    QString Caption() const { return caption_; }
    void OnSignInWanted(std::function<void()> wanted);
    void OnSignOutWanted(std::function<void()> wanted);
    // The menu of a signed-in account, as a press on the link opens it; for tests as well.
    QMenu* AccountMenu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Pressed();
    void Fit();

    QMenu* menu_;
    QRect room_;
    QString name_;
    QString caption_;
    bool signedIn_ = false;
    std::function<void()> signInWanted_;
    std::function<void()> signOutWanted_;
};
