#include "app/EventRoutes.h"

const EventRoutes& WindowEventRoutes()
{
    using enum HandlerLane;
    // The comment list's wishes read the comments that a Play or a page being loaded writes, so
    // they take their turn on the Play's thread.
    static const EventRoutes routes {
        //                          lane          dropped while busy
        .created = {Window, false},
        .destroying = {Window, false},
        .playClicked = {Play, false},
        .copyClicked = {Window, true},
        .coverPressed = {Window, true},
        .commentSelectionChanged = {Window, true},
        .saveVideoWanted = {Window, true},
        .commentsEndReached = {CommentWork, true},
        .copyCommentsWanted = {CommentWork, true},
        .exportCommentsWanted = {CommentWork, true},
        .accountCheckWanted = {Account, false},
        .signInWanted = {Window, true},
        .signOutWanted = {Account, true},
        .qualityChosen = {Play, true},
        .mediaExpired = {Play, true},
        .copyAudioClicked = {Window, true},
        .saveAudioWanted = {Window, true},
    };
    return routes;
}
