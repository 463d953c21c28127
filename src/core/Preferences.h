#pragma once

#include "core/Streams.h"

// What the user chose once and the program keeps for the next runs.
class Preferences {
public:
    virtual ~Preferences() = default;

    // The choice among separate streams that the 清晰度 menu last made; the default choice when
    // none was made.
    virtual StreamChoice KeptStreamChoice() = 0;
    virtual void KeepStreamChoice(const StreamChoice& choice) = 0;
};
