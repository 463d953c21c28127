#pragma once

#include "core/Text.h"

// The comments behind the rows of the comment list: entry k of each array belongs to row k.
struct CommentStore {
    TextArray CommentTexts;
    TextArray CommentAuthors;
    TextArray CommentAvatars;
    // Whether the selection of several rows was already warned of: it is warned of once, until
    // the selection is back to one row or none.
    bool warnedOfSeveralRows = false;
};
