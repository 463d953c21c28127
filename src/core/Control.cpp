/*
 * Gives each control its form name as a view of a string literal, which stays valid for the whole
 * run.
 */
#include "core/Control.h"

std::string_view ControlName(Control control)
{
    switch (control) {
    case Control::描述: return "描述";
    case Control::超级链接框1: return "超级链接框1";
    case Control::标签1: return "标签1";
    case Control::播放器: return "播放器";
    case Control::封面: return "封面";
    case Control::发布者: return "发布者";
    case Control::上传时间: return "上传时间";
    case Control::播放量: return "播放量";
    case Control::复制: return "复制";
    case Control::下载地址框: return "下载地址框";
    case Control::标签2: return "标签2";
    case Control::地址框: return "地址框";
    case Control::播放: return "播放";
    case Control::超级列表框1: return "超级列表框1";
    case Control::通用对话框: return "通用对话框";
    }
    // Reached only by a value outside the enumerators; the view is then empty.
    return {};
}
