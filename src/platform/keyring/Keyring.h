#pragma once

#include "core/SigningIn.h"

#include <functional>
#include <string>

// The program's items in the desktop's keyring, through QtKeychain: the Secret Service
// (gnome-keyring, KWallet) on Linux, the system's own store elsewhere. Never a plain file: the
// library's fallback to one stays off. Each operation starts a job on the calling thread, which
// must run Qt's event loop, and hands its outcome to `done` on that thread once the keyring has
// answered.
namespace Keyring {

void Read(const std::string& name, std::function<void(SecretRead)> done);
void Keep(const std::string& name, const Bytes& secret, std::function<void(KeyringOutcome)> done);
// Done also when there was no such item.
void Forget(const std::string& name, std::function<void(KeyringOutcome)> done);

} // namespace Keyring
