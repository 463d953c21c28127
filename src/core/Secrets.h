#pragma once

#include "core/SigningIn.h"
#include "core/Text.h"

#include <string>

// The program's items in the desktop's keyring (the Secret Service), by name: what a user's other
// programs cannot read without the keyring's consent, and nothing kept in a file. Each returns
// once the keyring has answered.
class Secrets {
public:
    virtual ~Secrets() = default;

    virtual SecretRead ReadSecret(const std::string& name) = 0;
    virtual KeyringOutcome KeepSecret(const std::string& name, const Bytes& secret) = 0;
    // Done also when there was no such item.
    virtual KeyringOutcome ForgetSecret(const std::string& name) = 0;
};
