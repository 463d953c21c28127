#pragma once

#include "core/Form.h"

// The main window as it opens: every control with its kind, place, size and starting content.
WindowForm MainWindowForm();

// The starting picture of the cover box and the window icon, drawn at build time.
Bytes StartingCoverPicture();
Bytes WindowIcon();
