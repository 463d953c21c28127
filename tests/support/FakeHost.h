#pragma once

#include "core/Host.h"
#include "support/FakeClock.h"
#include "support/FakeFiles.h"
#include "support/FakeMerger.h"
#include "support/FakeNetwork.h"
#include "support/FakePlayer.h"
#include "support/FakePreferences.h"
#include "support/FakeSaveList.h"
#include "support/FakeSecrets.h"
#include "support/FakeShell.h"
#include "support/FakeWindow.h"

// A Host made of one fake per port, each answering from canned values and remembering every
// call, for the callers that take the whole Host.
struct FakeHost : Host,
                  FakeWindow,
                  FakePlayer,
                  FakeShell,
                  FakeSaveList,
                  FakeNetwork,
                  FakeClock,
                  FakeFiles,
                  FakeSecrets,
                  FakePreferences,
                  FakeMerger {
};
