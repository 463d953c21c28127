#pragma once

#include <string_view>

// The controls of the main window, by their form names.
enum class Control {
    描述,
    超级链接框1,
    标签1,
    播放器,
    封面,
    发布者,
    上传时间,
    播放量,
    复制,
    下载地址框,
    标签2,
    地址框,
    播放,
    超级列表框1,
    通用对话框,
};

// The form name of a control, in UTF-8.
std::string_view ControlName(Control control);
