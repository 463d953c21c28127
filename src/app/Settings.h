#pragma once

#include "platform/Text.h"

// Opened in the browser whenever the main window closes, and the hyperlink label's target.
inline const Text HomePageUrl = "https://clipscope.example.org/";
