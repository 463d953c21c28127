#pragma once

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
};
