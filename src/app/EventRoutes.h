#pragma once

#include "core/EventRoutes.h"

// The one table of where each event of the window runs its handler. A Play, or work on the
// comment list, fills the window: the window is busy while either runs, and most wishes are
// dropped meanwhile. No event cancels work under way, a Play included; the window's close cancels
// all of it.
const EventRoutes& WindowEventRoutes();
