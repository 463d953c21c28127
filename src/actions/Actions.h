#pragma once

#include "core/Files.h"
#include "core/Window.h"

// Puts `address` on the clipboard and says whether that worked.
void CopyAddress(Window& window, const Utf8& address);

// Copies the text of the download-address box, as it is now, as CopyAddress does.
void CopyDownloadAddress(Window& window);

// Saves the cover picture's bytes, exactly as they are held, to a file the user picks. The
// pointer position and the modifier keys of the press make no difference.
void SaveCover(Window& window, Files& files, int x, int y, int modifiers);
