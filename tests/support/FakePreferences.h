#pragma once

#include "core/Preferences.h"

// Kept choices that live as long as it does: the default choice until one is kept.
class FakePreferences : public virtual Preferences {
public:
    StreamChoice KeptStreamChoice() override { return kept_; }
    void KeepStreamChoice(const StreamChoice& choice) override { kept_ = choice; }

private:
    StreamChoice kept_;
};
