/*
 * Keeps secrets in a map that keeping and forgetting change only while their own outcome is Done.
 */
#include "support/FakeSecrets.h"

SecretRead FakeSecrets::ReadSecret(const std::string& name)
{
    if (reading_ != KeyringOutcome::Done)
        return {reading_, std::nullopt};
    // An unknown name still reads as Done, but with no value, which tells it apart from a refusal.
    const auto found = secrets_.find(name);
    return {
        KeyringOutcome::Done, found == secrets_.end() ? std::nullopt : std::optional<Bytes>(found->second)};
}

KeyringOutcome FakeSecrets::KeepSecret(const std::string& name, const Bytes& secret)
{
    if (keeping_ == KeyringOutcome::Done)
        secrets_[name] = secret;
    return keeping_;
}

KeyringOutcome FakeSecrets::ForgetSecret(const std::string& name)
{
    if (forgetting_ == KeyringOutcome::Done)
        secrets_.erase(name);
    return forgetting_;
}
