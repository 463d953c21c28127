#pragma once

#include "app/GlobalState.h"
#include "core/Form.h"
#include "core/Host.h"

#include <vector>

// Runs the program: reads the command line, then the global state, the main window and its
// event loop. Returns the exit code.
int RunClipscope(const std::vector<const char*>& arguments);

// The handlers of the main window's events, working on `host` and `state`.
WindowEvents MainWindowEvents(Host& host, GlobalState& state);

void OnMainWindowCreated();
void OnMainWindowDestroying(Host& host);

// Plays the page at the address in the address box. A main-site page plays as PlayVideoPage says,
// once ReachVideoPage has found it and the window is emptied; any other address is a short-video page: the player is closed, the comments emptied,
// the video and its comments looked up, and the last found video address handed to the player.
void OnPlayClicked(Host& host, GlobalState& state);

// Saves the video file whose address the download box shows, with the referrer and user agent
// that the player sends for it.
void OnSaveVideoWanted(Host& host, GlobalState& state);

// Asks for the next page of the list's comments, of the short-video section or of the main site
// as the last Play found them.
void OnCommentsEndReached(Host& host, GlobalState& state);

// 导出评论… or, with `all`, 导出全部评论…: the list's comments to a file the user picks.
void OnExportCommentsWanted(Host& host, GlobalState& state, bool all);
