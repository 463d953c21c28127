#pragma once

#include "core/Text.h"

// The comments behind the rows of the comment list: entry k of each array belongs to row k.
struct CommentStore {
    TextArray CommentTexts;
    TextArray CommentAuthors;
    TextArray CommentAvatars;
    // The texts are the main site's, in UTF-8, rather than in the local code page.
    bool inUtf8 = false;
    // Whether the selection of several rows was already warned of: it is warned of once, until
    // the selection is back to one row or none.
    bool warnedOfSeveralRows = false;
};
