#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Merging.h"
#include "core/Network.h"
#include "core/Player.h"
#include "core/Preferences.h"
#include "core/Saves.h"
#include "core/Secrets.h"
#include "core/Shell.h"
#include "core/Window.h"

// Every kind of surroundings at once, for the callers that have not yet been narrowed to the ports
// they use. The ports are virtual bases, so that a Host is made of one implementation per port
// (each deriving virtually from its port) without repeating a single operation.
class Host : public virtual Window,
             public virtual Player,
             public virtual Shell,
             public virtual SaveList,
             public virtual Network,
             public virtual Clock,
             public virtual Files,
             public virtual Secrets,
             public virtual Preferences,
             public virtual Merger {
};
