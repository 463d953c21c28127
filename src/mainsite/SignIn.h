#pragma once

#include "core/Clock.h"
#include "core/Network.h"
#include "core/Secrets.h"
#include "core/SigningIn.h"
#include "core/Window.h"
#include "mainsite/Identity.h"
#include "mainsite/Session.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// Signing in to the main site as its own web page does, with a QR code that the service's phone
// app scans; the session kept in the desktop's keyring, checked at start, renewed when the
// service asks (once a day at most), and ended on both sides when the user signs out.

inline const std::string PassportSite = "https://passport.bilibili.com";
inline const std::string QrCodeRequest
    = PassportSite + "/x/passport-login/web/qrcode/generate?source=main-fe-header";
// The poll of the code whose key is `key`.
std::string QrCodePollRequest(const std::string& key);
inline const std::string& SessionCheckRequest = SigningKeyRequest;
inline const std::string SignOutRequest = PassportSite + "/login/exit/v2";
inline const std::string RefreshInfoRequest = PassportSite + "/x/passport-login/web/cookie/info";
inline const std::string RefreshRequest = PassportSite + "/x/passport-login/web/cookie/refresh";
inline const std::string RefreshConfirmRequest = PassportSite + "/x/passport-login/web/confirm/refresh";
// The page that holds the token a refresh must send, at the path that proves the time.
std::string RefreshTokenPage(const std::string& correspondPath);

// A code is good for this long; then a new one is asked for only on the user's demand.
inline constexpr std::chrono::seconds QrCodeLifetime {180};
inline constexpr std::chrono::milliseconds PollInterval {1500};
// The service is asked whether the session needs renewing at most this often.
inline constexpr std::int64_t RefreshCheckSeconds = 24 * 60 * 60;
// The service's key for the path of the refresh page (public, published with its web page).
extern const std::string ServiceRefreshKey;

// The account of this run, shared by the Plays (which send its cookies) and the work of signing
// in and out; safe to use from any thread.
class Account {
public:
    Account() = default;
    // Copies what the other holds, under its lock.
    Account(const Account& other);
    Account& operator=(const Account&) = delete;

    Session Current() const;
    // Whether the keyring holds the current session.
    bool Kept() const;
    // What the link at the window's top right shows.
    AccountView View() const;
    // Signed in: `kept` tells whether the keyring holds the session, or it lives for this run.
    void SignedIn(Session session, bool kept);
    // Signed out: by the user, or (`ended`) because the service no longer accepts the session.
    void SignedOut(bool ended);
    // How the service's page answers are read (the key of the refresh page's path); for tests.
    std::string refreshKey = ServiceRefreshKey;

private:
    mutable std::mutex lock_;
    Session session_;
    bool kept_ = false;
    bool ended_ = false;
};

// The work behind the sign-in dialog: a new code, then its state polled one request at a time
// until it is confirmed, expires or the dialog closes; on success the session is checked with
// the service, kept in the keyring (for this run alone where no keyring answers) and the link
// shows the account.
SignInTask SignInWithQrCode(
    Window& window, Network& network, Clock& clock, Secrets& secrets, Account& account);

// At start: the session kept in the keyring, if any, checked with the service. One that the
// service no longer accepts is forgotten quietly and the link says so; one the service cannot be
// asked about stays. Where the service asks for it (once a day at most), the session is renewed:
// the new one is kept, then the old one retired. Only the service's word that the session is over
// signs the user out; a renewal that fails otherwise keeps the session, and the next start asks
// again.
void CheckKeptSession(Window& window, Network& network, Clock& clock, Secrets& secrets, Account& account);

// 退出登录: the service is asked to end the session, then it is forgotten here whatever the
// service said; a message says so when the service could not be told, and another when the
// keyring could not forget it (its item is then overwritten with an empty session).
void SignOut(Window& window, Network& network, Secrets& secrets, Account& account);
