#pragma once

#include "comments/CommentStore.h"
#include "core/Page.h"
#include "core/Player.h"
#include "core/Window.h"

// Shows what a Play found, as FoundPage says: the player closed and the comment list emptied
// when it reached a video, then the details, the file's address, the player's media, the cover
// and the first page of comments, whose store `comments` then holds, and last its message.
void ShowPage(Window& window, Player& player, CommentStore& comments, const FoundPage& found);
