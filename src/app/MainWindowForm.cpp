/*
 * Describes the main window as plain data, to be built by whoever receives the form.
 */
#include "app/MainWindowForm.h"

#include "app/Settings.h"
#include "shortvideo/VideoDetail.h"

WindowForm MainWindowForm()
{
    using enum Control;
    using enum ControlKind;
    // The address box opens with a complete page address, so there is something to play before
    // anything is typed.
    const std::string sampleAddress = VideoPagePrefix + "1175133";
    // The rectangles are left, top, width and height, and line up with each other by hand. The
    // player ends at 16 + 490 = 506, left of the cover at 517, and its bottom, 39 + 373 = 412,
    // matches the download box's 340 + 72. Moving or resizing one control means adjusting its
    // neighbours too.
    return WindowForm{
        .title = "Clipscope",
        .outer = {50, 50, 711, 698},
        .icon = WindowIcon(),
        .startingPicture = StartingCoverPicture(),
        .playerReferrer = VideoPageSite,
        .font = {"微软雅黑", {"Noto Sans CJK SC", "WenQuanYi Micro Hei"}, 12},
        .controls =
            {
                {描述, Label, {16, 15, 392, 12}, "描述：", false},
                {超级链接框1, HyperlinkLabel, {418, 13, 89, 16}, "项目主页", false, HomePageUrl()},
                {标签1, Label, {517, 15, 72, 12}, "视频封面：", false},
                {播放器, MediaPlayer, {16, 39, 490, 373}, {}, true, {}, "视频播放器"},
                {封面, PictureBox, {517, 39, 176, 173}, {}, false, {}, "视频封面，点击保存"},
                {发布者, Label, {518, 226, 168, 12}, "发布者：", false},
                {上传时间, Label, {516, 252, 168, 12}, "上传时间：", false},
                {播放量, Label, {517, 280, 168, 12}, "播放量：", false},
                {复制, Button, {516, 306, 172, 24}, "复制下载地址", true},
                {下载地址框, MultiLineEdit, {516, 340, 173, 72}, {}, true, {}, "视频文件地址"},
                {标签2, Label, {16, 429, 64, 12}, "视频地址：", false},
                {地址框, SingleLineEdit, {80, 422, 520, 28}, sampleAddress, true, {}, "视频页面地址"},
                {播放, Button, {608, 422, 80, 28}, "播放", true},
                {超级列表框1, ListView, {16, 460, 672, 193}, {}, true, {}, "评论列表"},
                {通用对话框, FileDialog, {}, {}, false},
            },
        .listColumns = {{"楼层", 80}, {"评论内容", 550}},
    };
}
