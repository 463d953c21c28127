#pragma once

#include "platform/Host.h"

// Runs the program: global state, the main window and its event loop. Returns the exit code.
int RunClipscope();

void OnMainWindowCreated();
void OnMainWindowDestroying(Host& host);
