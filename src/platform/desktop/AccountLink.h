#pragma once

#include "core/Account.h"

#include <QLabel>

#include <functional>

// The link at the window's top right: 登录 when signed out, which asks to sign in; the account's
// name when signed in, whose menu has 退出登录. Its tooltip says what signing in gives.
class AccountLink : public QLabel {
public:
    explicit AccountLink(QWidget* parent);

    void Show(const AccountView& view);
    bool SignedIn() const { return signedIn_; }
    void OnSignInWanted(std::function<void()> wanted);
    void OnSignOutWanted(std::function<void()> wanted);
    // The menu of a signed-in account, as a press on the link opens it; for tests as well.
    QMenu* AccountMenu() const { return menu_; }

private:
    void Pressed();

    QMenu* menu_;
    bool signedIn_ = false;
    std::function<void()> signInWanted_;
    std::function<void()> signOutWanted_;
};
