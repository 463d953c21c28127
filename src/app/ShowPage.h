#pragma once

#include "comments/CommentStore.h"
#include "core/Page.h"
#include "core/Player.h"
#include "core/Window.h"

// What a Play does once it knows the video it plays, before it asks for anything of it: the player
// closed and the comment list emptied, so that the video before stops at once.
void EmptyPage(Window& window, Player& player, CommentStore& comments);

// Shows what a Play found, as FoundPage says: the details, the file's address, the player's media,
// the cover and the first page of comments, whose store `comments` then holds, and last its
// message.
void ShowPage(Window& window, Player& player, CommentStore& comments, const FoundPage& found);
