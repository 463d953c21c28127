#pragma once

#include "platform/Text.h"

// The comments behind the rows of the comment list: entry k of each array belongs to row k.
struct CommentStore {
    TextArray CommentTexts;
    TextArray CommentAuthors;
    TextArray CommentAvatars;
};
