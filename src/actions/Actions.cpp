/*
 * Clipboard and cover actions that work through the window and file interfaces handed to them and
 * tell the user the outcome in messages.
 */
#include "actions/Actions.h"

void CopyAddress(Window& window, const Utf8& address)
{
    if (window.SetClipboardText(address))
        window.ShowMessage(Utf8 {"复制成功！"}, MessageStyle::Information);
    else
        window.ShowMessage(Utf8 {"复制失败！"}, MessageStyle::Error);
}

void CopyDownloadAddress(Window& window)
{
    CopyAddress(window, window.ReadEditText(Control::下载地址框));
}

void SaveCover(Window& window, Files& files, int, int, int)
{
    if (window.ReadPicture(Control::封面).empty()) {
        window.ShowMessage(Utf8 {"无图片数据！"}, MessageStyle::None);
        return;
    }
    const auto path = window.AskSaveFilePath(Control::通用对话框, Utf8 {"保存封面"});
    // Without a path from the dialog, nothing is written and no message appears; a successful save
    // is silent too.
    if (!path)
        return;
    if (files.WriteFile(*path, window.ReadPicture(Control::封面)) != FileFault::None)
        window.ShowMessage(Utf8 {"保存失败！"}, MessageStyle::Error);
}
