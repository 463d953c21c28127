#pragma once

#include <string>

// The project's home page, a file installed with the program (and in the build tree, for a
// program run from there), as a file: URL. Opened in the browser whenever the main window
// closes, and the hyperlink label's target.
const std::string& HomePageUrl();
