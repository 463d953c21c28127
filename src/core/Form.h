#pragma once

#include "core/Control.h"
#include "core/Streams.h"
#include "core/Text.h"

#include <functional>
#include <string>
#include <vector>

// What the main window is made of: a description that the window toolkit builds as it stands. Its
// texts are in UTF-8.

enum class ControlKind {
    Label,
    HyperlinkLabel,
    MediaPlayer,
    PictureBox,
    Button,
    SingleLineEdit, // one line, text centred
    MultiLineEdit, // several lines, left-aligned, wrapping, no scroll bars
    ListView, // report view; several rows selectable
    FileDialog, // never shown on the window itself
};

// Pixels; for a control, from the top-left corner of the window's client area.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlForm {
    Control name;
    ControlKind kind;
    Geometry geometry;
    std::string caption; // starting text of labels, buttons and edit boxes
    bool takesFocus;
    std::string target = {}; // the address a hyperlink label opens
    std::string accessibleName = {}; // what a screen reader calls the control; its caption when empty
};

struct ListColumn {
    std::string caption;
    int width;
};

struct FontForm {
    std::string face;
    std::vector<std::string> substitutes; // faces used where `face` is not installed
    int pixelHeight;
};

struct WindowForm {
    std::string title;
    Geometry outer; // screen position and outer size, frame included
    Bytes icon; // an image file
    Bytes startingPicture; // an image file, the picture box's first content
    std::string playerReferrer; // the page site the player names when it fetches media
    FontForm font;
    std::vector<ControlForm> controls;
    std::vector<ListColumn> listColumns;
};

// The handlers bound to the window's events; an unset one leaves its event unhandled.
struct WindowEvents {
    std::function<void()> created = {};
    std::function<void()> destroying = {};
    std::function<void()> playClicked = {};
    std::function<void()> copyClicked = {};
    // Left button pressed on the picture box: position and modifier keys.
    std::function<void(int x, int y, int modifiers)> coverPressed = {};
    std::function<void()> commentSelectionChanged = {};
    // 保存视频… in a menu, the player's save button, or Ctrl+S.
    std::function<void()> saveVideoWanted = {};
    // The comment list scrolled to its end, or its last row selected with the keyboard.
    std::function<void()> commentsEndReached = {};
    // Ctrl+C in the comment list, or 复制评论 in its menu.
    std::function<void()> copyCommentsWanted = {};
    // 导出评论… (`all` false) or 导出全部评论… (`all` true) in the comment list's menu.
    std::function<void(bool all)> exportCommentsWanted = {};
    // Right after the window shows, beside it: the account kept from an earlier run.
    std::function<void()> accountCheckWanted = {};
    // 登录 pressed, on the window's thread.
    std::function<void()> signInWanted = {};
    // 退出登录 in the account's menu, beside the window.
    std::function<void()> signOutWanted = {};
    // An entry of the 清晰度 menu chosen: what plays, with that entry changed.
    std::function<void(StreamChoice)> qualityChosen = {};
    // The media that played ended with an error (its addresses expired), `seconds` into it; once
    // for each media.
    std::function<void(double seconds)> mediaExpired = {};
    // 复制音频地址 in 下载地址框's menu.
    std::function<void()> copyAudioClicked = {};
    // 保存音频… in a menu or on the player's bar.
    std::function<void()> saveAudioWanted = {};
};
