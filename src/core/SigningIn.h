#pragma once

#include "core/Text.h"

#include <chrono>
#include <functional>
#include <optional>

// Signing in to the service, as the window shows it, and the desktop's keyring that keeps the
// session between runs.

// The link at the window's top right.
struct AccountView {
    Utf8 name = {}; // the signed-in account's; empty when signed out, and the link reads 登录
    Utf8 tooltip = {};
    bool operator==(const AccountView&) const = default;
};

// What the sign-in dialog shows.
struct SignInView {
    Utf8 code = {}; // the text its QR code holds; empty for no code
    Utf8 state = {}; // in words
    Utf8 note = {}; // a second line, such as where the session will be kept; may be empty
    bool offersNewCode = false;
    bool signedIn = false; // the dialog closes a moment later
    bool operator==(const SignInView&) const = default;
};

// The sign-in dialog as the work behind it sees it, from the work's own thread.
class SignInDialog {
public:
    virtual ~SignInDialog() = default;
    virtual void Show(const SignInView& view) = 0;
    // Waits for `duration`; false once the dialog has closed, which ends the wait at once.
    virtual bool Wait(std::chrono::milliseconds duration) = 0;
};

// The work behind the sign-in dialog: runs beside the window while the dialog is open, and once
// more each time the user asks for a new code.
struct SignInTask {
    std::function<void(SignInDialog& dialog)> run;
};

// How an operation on the keyring went.
enum class KeyringOutcome {
    Done,
    NoKeyring, // no keyring service answers on this desktop
    Failed, // it answered, and refused or failed
};

struct SecretRead {
    KeyringOutcome outcome = KeyringOutcome::Failed;
    std::optional<Bytes> secret; // with Done: the item, or nothing when the keyring holds none
};
