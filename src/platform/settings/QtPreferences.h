#pragma once

#include "core/Preferences.h"

#include <filesystem>

// The user's choices kept in the program's settings file through QSettings. Each call reads or
// writes the file afresh, so that any thread may call.
class QtPreferences : public virtual Preferences {
public:
    // The user's settings file of the program ($XDG_CONFIG_HOME/clipscope/clipscope.ini, or
    // ~/.config/…).
    QtPreferences();
    explicit QtPreferences(std::filesystem::path file);

    // A value that does not read as one the choice can have (a file edited by hand, a codec the
    // program no longer knows) reads as the default choice's.
    StreamChoice KeptStreamChoice() override;
    void KeepStreamChoice(const StreamChoice& choice) override;

private:
    std::filesystem::path file_;
};
