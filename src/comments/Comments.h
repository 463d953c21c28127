#pragma once

#include "comments/CommentStore.h"
#include "core/Window.h"

// Warns when more than one comment row is selected, once for a selection that goes on growing;
// with exactly one, shows its author and its text with real line breaks beside the row.
void OnCommentSelection(Window& window, CommentStore& store);
