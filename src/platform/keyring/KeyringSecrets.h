#pragma once

#include "core/Cancellation.h"
#include "core/Secrets.h"

#include <memory>

class QObject;

// The program's items in the keyring from whichever thread asks. The keyring's jobs need Qt's
// event loop, so each is started on the application's thread (the one that makes this object),
// while the asking thread waits for its answer; a wait that the cancel ends gives the empty
// outcome at once.
class KeyringSecrets : public virtual Secrets {
public:
    explicit KeyringSecrets(Cancellation& cancellation);
    ~KeyringSecrets() override;
    KeyringSecrets(const KeyringSecrets&) = delete;
    KeyringSecrets& operator=(const KeyringSecrets&) = delete;

    SecretRead ReadSecret(const std::string& name) override;
    KeyringOutcome KeepSecret(const std::string& name, const Bytes& secret) override;
    KeyringOutcome ForgetSecret(const std::string& name) override;

private:
    // Starts on the application's thread a job that answers later, through the function it is
    // given, and waits for the answer; `cancelled` when cancelled first.
    template <class Result, class Start> Result Answer(Start start, Result cancelled);

    Cancellation& cancellation_;
    // What the jobs asked from another thread are posted to; when it goes, those not yet started
    // go with it.
    std::unique_ptr<QObject> applicationThread_;
};
