#pragma once

#include "comments/CommentStore.h"
#include "core/Page.h"
#include "core/Player.h"
#include "core/Window.h"

// What a Play does once it knows the video it plays, before it asks for anything of it: the player
// closed without a 清晰度 menu, 下载地址框 without a hint, no sound stream offered and the comment
// list emptied, so that the video before stops at once and nothing of it is left to choose.
void EmptyPage(Window& window, Player& player, CommentStore& comments);

// Shows what a Play found, as FoundPage says: the details, the file's address and its hint, whether
// a sound stream is offered, the 清晰度 menu, the player's media, the cover and the first page of
// comments, whose store `comments` then holds, and last its message.
void ShowPage(Window& window, Player& player, CommentStore& comments, const FoundPage& found);
