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
// with the choice that the 清晰度 menu last made, once ReachVideoPage has found it and the window
// is emptied; any other address is a short-video page: the player is closed, the comments emptied,
// the video and its comments looked up, and the last found video address handed to the player.
void OnPlayClicked(Host& host, GlobalState& state);

// Saves the video file whose address the download box shows, with the referrer and user agent
// that the player sends for it: a main-site video of separate streams as one file of both, each
// stream's address asked for afresh once it expires.
void OnSaveVideoWanted(Host& host, GlobalState& state);

// 保存音频…: the sound stream of the main-site video that the download box shows, saved alone.
void OnSaveAudioWanted(Host& host, GlobalState& state);

// An entry of the 清晰度 menu chosen: the choice is kept for the next Plays, and the main site's
// file that plays is reopened at the second it had come to, with the streams chosen, without a
// request.
void OnQualityChosen(Host& host, GlobalState& state, const StreamChoice& choice);

// The main site's file stopped `seconds` into it as its addresses expired: they are asked for
// afresh with the kept choice and the file reopened at that second. Addresses that expired once
// are not asked for again; when they expire again, or the service gives none, a message says so.
void OnMediaExpired(Host& host, GlobalState& state, double seconds);

// 复制音频地址: the separate sound stream's address that the window shows, copied as
// CopyDownloadAddress copies the box's.
void OnCopyAudioClicked(Host& host, const GlobalState& state);

// Asks for the next page of the list's comments, of the short-video section or of the main site
// as the last Play found them.
void OnCommentsEndReached(Host& host, GlobalState& state);

// 导出评论… or, with `all`, 导出全部评论…: the list's comments to a file the user picks.
void OnExportCommentsWanted(Host& host, GlobalState& state, bool all);
