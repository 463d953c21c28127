#include "actions/SaveVideo.h"

#include "downloads/SaveFile.h"

namespace {

// Which file the address serves, whatever its expiring query says.
std::string FileAt(const std::string& address)
{
    return address.substr(0, address.find('?'));
}

std::filesystem::path PathOf(const std::string& utf8Name)
{
    return std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

} // namespace

void SaveVideo(Window& window, Shell& shell, SaveList& saves, Network& network, Files& files, Clock& clock,
    const VideoToSave& video)
{
    if (!IsWebAddress(video.address))
        return;
    const std::string file = FileAt(video.address);
    if (saves.ShowSaveOf(file))
        return;
    const std::optional<std::filesystem::path> target = window.AskSaveFilePath(
        Control::通用对话框, Utf8 {"保存视频"}, shell.VideoFolder() / PathOf(ProposedFileName(video.naming)));
    if (!target)
        return;
    const SaveOrder order {video.address, video.referrer, video.userAgent, *target, video.freshAddress};
    saves.StartSave(
        {*target, file, [&network, &files, &clock, order](const auto& report, const auto& stop) {
             const SaveResult result = SaveFile(network, files, clock, order, report, stop);
             return SaveEnding {result.end,
                 result.end == SaveState::Failed ? FaultWords(result.fault, result.status) : Utf8 {}};
         }});
}
