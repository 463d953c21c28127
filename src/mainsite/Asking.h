#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Network.h"
#include "core/Page.h"
#include "mainsite/Identity.h"
#include "mainsite/Refusals.h"
#include "mainsite/ServiceAnswers.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How the Play asks the service side by side, and what it does when the service refuses for
// too many requests.

// A request to one of the main site's APIs, named by the API's address so that its pause is its own;
// made anew for a retry, since a signed query holds the time and the identity may be renewed. A
// request elsewhere (the cover) has no API and is neither paused nor retried.
struct ApiCall {
    std::string api;
    std::function<std::string(const Identity& identity, std::int64_t now)> url;
};

// What a call came to.
struct CallOutcome {
    std::size_t call = 0; // its index among the calls
    ServiceAnswer answer;
    WebAnswer web;
    Refusal refusal = Refusal::None;
    std::optional<Utf8> pauseMessage; // for an API that the service asked to leave alone
    Moment answered;

    // The message that tells the user of the refusal.
    Utf8 Message() const;
};

// What the program keeps of the main site for the whole run: who it is to the service, and the
// APIs that the service asked to leave alone for a while.
struct MainSiteState {
    Identity identity;
    bool identityRead = false; // whether the kept identity was read yet
    // The signed-in session as the Play or the comment page under way began; none signed out.
    Session session;
    Pauses pauses;
};

// The identity read from the cache file once, then kept fresh: see FreshIdentity.
void KnowTheIdentity(Network& network, Clock& clock, Files& files, MainSiteState& site, bool renewAll);

// Sends the calls side by side; the outcomes in the order they came. An API that is paused is
// not asked. One that answers "too many requests" is asked once more, after a pause and with a
// renewed identity; when it says so again, its pause starts. A wait cut short leaves out the calls
// that were to be asked again.
std::vector<CallOutcome> AskSideBySide(
    Network& network, Clock& clock, Files& files, MainSiteState& site, const std::vector<ApiCall>& calls);
