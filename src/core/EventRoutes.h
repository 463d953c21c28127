#pragma once

#include "core/Form.h"

// Where the handler of an event of the window runs.
enum class HandlerLane {
    Window, // the window's thread
    Play, // the Play's lane; the window is busy while it runs
    CommentWork, // on the Play's thread, in turn with the Play; the window is busy while it runs
    Account, // the account's lane, beside the window
};

// How an event of the window reaches its handler.
struct EventRoute {
    HandlerLane lane;
    // Dropped while the window is busy, since the handler would meet the work that fills the window
    // halfway; what asks for it is disabled meanwhile.
    bool droppedWhileBusy;
};

// One route for each event of WindowEvents, by the same name.
struct EventRoutes {
    EventRoute created;
    EventRoute destroying;
    EventRoute playClicked;
    EventRoute copyClicked;
    EventRoute coverPressed;
    EventRoute commentSelectionChanged;
    EventRoute saveVideoWanted;
    EventRoute commentsEndReached;
    EventRoute copyCommentsWanted;
    EventRoute exportCommentsWanted;
    EventRoute accountCheckWanted;
    EventRoute signInWanted;
    EventRoute signOutWanted;
    EventRoute qualityChosen;
    EventRoute mediaExpired;
    EventRoute copyAudioClicked;
    EventRoute saveAudioWanted;
};

// Calls `each(handler, route)` for each event of `events` with its route.
template <class Each> void ForEachEvent(WindowEvents& events, const EventRoutes& routes, Each each)
{
    each(events.created, routes.created);
    each(events.destroying, routes.destroying);
    each(events.playClicked, routes.playClicked);
    each(events.copyClicked, routes.copyClicked);
    each(events.coverPressed, routes.coverPressed);
    each(events.commentSelectionChanged, routes.commentSelectionChanged);
    each(events.saveVideoWanted, routes.saveVideoWanted);
    each(events.commentsEndReached, routes.commentsEndReached);
    each(events.copyCommentsWanted, routes.copyCommentsWanted);
    each(events.exportCommentsWanted, routes.exportCommentsWanted);
    each(events.accountCheckWanted, routes.accountCheckWanted);
    each(events.signInWanted, routes.signInWanted);
    each(events.signOutWanted, routes.signOutWanted);
    each(events.qualityChosen, routes.qualityChosen);
    each(events.mediaExpired, routes.mediaExpired);
    each(events.copyAudioClicked, routes.copyAudioClicked);
    each(events.saveAudioWanted, routes.saveAudioWanted);
}
