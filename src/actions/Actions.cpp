#include "actions/Actions.h"

#include "platform/conversion/TextConversion.h"

void CopyDownloadAddress(Host& host)
{
    const bool copied = host.SetClipboardText(host.ReadEditText(Control::下载地址框));
    if (copied)
        host.ShowMessage(Local("复制成功！"), MessageStyle::Information);
    else
        host.ShowMessage(Local("复制失败！"), MessageStyle::Error);
}

void SaveCover(Host& host, int, int, int)
{
    if (host.ReadPicture(Control::封面).empty()) {
        host.ShowMessage(Local("无图片数据！"), MessageStyle::None);
        return;
    }
    const auto path = host.AskSaveFilePath(Control::通用对话框, Local("保存封面"));
    if (!path)
        return;
    if (host.WriteFile(*path, host.ReadPicture(Control::封面)) != FileFault::None)
        host.ShowMessage(Local("保存失败！"), MessageStyle::Error);
}
