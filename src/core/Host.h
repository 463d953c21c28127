#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Network.h"
#include "core/Player.h"
#include "core/Saves.h"
#include "core/Secrets.h"
#include "core/Shell.h"
#include "core/Window.h"

// Every kind of surroundings at once, for the callers that have not yet been narrowed to the ports
// they use.
class Host : public Window,
             public Player,
             public Shell,
             public SaveList,
             public Network,
             public Clock,
             public Files,
             public Secrets {
};
