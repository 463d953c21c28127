#pragma once

#include "core/Secrets.h"

#include <map>
#include <string>

// A keyring that holds its items in memory and answers as it is told to.
class FakeSecrets : public virtual Secrets {
public:
    // How the keyring answers from now on: Done keeps, reads and forgets; the others refuse.
    void KeyringAnswers(KeyringOutcome outcome) { reading_ = keeping_ = forgetting_ = outcome; }
    // How the keyring answers writes, or deletes, from now on; the other operations as before.
    void KeyringKeepingAnswers(KeyringOutcome outcome) { keeping_ = outcome; }
    void KeyringForgettingAnswers(KeyringOutcome outcome) { forgetting_ = outcome; }
    void PutSecret(const std::string& name, const Bytes& secret) { secrets_[name] = secret; }
    const std::map<std::string, Bytes>& Secrets() const { return secrets_; }

    SecretRead ReadSecret(const std::string& name) override;
    KeyringOutcome KeepSecret(const std::string& name, const Bytes& secret) override;
    KeyringOutcome ForgetSecret(const std::string& name) override;

private:
    KeyringOutcome reading_ = KeyringOutcome::Done;
    KeyringOutcome keeping_ = KeyringOutcome::Done;
    KeyringOutcome forgetting_ = KeyringOutcome::Done;
    std::map<std::string, Bytes> secrets_;
};
