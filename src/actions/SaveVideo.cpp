#include "actions/SaveVideo.h"

#include "downloads/SaveFile.h"
#include "downloads/SaveStreams.h"

#include <memory>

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

SaveEnding EndingOf(const SaveResult& result)
{
    return {result.end, result.end == SaveState::Failed ? FaultWords(result.fault, result.status) : Utf8 {}};
}

// The order of the stream at `stream` with what its server wants to be sent.
SaveOrder OrderOf(const VideoToSave& video, const StreamAddress& stream)
{
    return {stream.address, video.referrer, video.userAgent, {}, stream.freshAddress};
}

// Where the user wants the file that `address` serves saved, unless a save of it runs or waits.
std::optional<std::filesystem::path> AskTarget(Window& window, Shell& shell, SaveList& saves,
    const std::string& address, const char* title, const FileNaming& naming)
{
    if (!IsWebAddress(address) || saves.ShowSaveOf(FileAt(address)))
        return std::nullopt;
    return window.AskSaveFilePath(
        Control::通用对话框, Utf8 {title}, shell.VideoFolder() / PathOf(ProposedFileName(naming)));
}

// One row of the 下载 window for streams saved and merged; what of them is whole already is kept
// from one run of the row to the next.
SaveTask StreamsTask(Network& network, Files& files, Clock& clock, Merger& merger, const std::string& address,
    const StreamsOrder& order)
{
    auto saved = std::make_shared<StreamsSaved>();
    return {order.target, FileAt(address),
        [&network, &files, &clock, &merger, order, saved](const auto& report, const auto& stop) {
            return EndingOf(SaveStreams(network, files, clock, merger, order, *saved, report, stop));
        }};
}

} // namespace

void SaveVideo(Window& window, Shell& shell, SaveList& saves, Network& network, Files& files, Clock& clock,
    Merger& merger, const VideoToSave& video)
{
    FileNaming naming = video.naming;
    if (video.streams)
        naming.extension = ".mp4";
    const std::optional<std::filesystem::path> target
        = AskTarget(window, shell, saves, video.address, "保存视频", naming);
    if (!target)
        return;
    const StreamAddress picture {video.address, video.freshAddress};
    if (!video.streams) {
        SaveOrder order = OrderOf(video, picture);
        order.target = *target;
        saves.StartSave({*target, FileAt(video.address),
            [&network, &files, &clock, order](const auto& report, const auto& stop) {
                return EndingOf(SaveFile(network, files, clock, order, report, stop));
            }});
        return;
    }
    StreamsOrder order {OrderOf(video, picture), std::nullopt, *target, video.streams->durationSeconds};
    if (video.streams->sound)
        order.sound = OrderOf(video, *video.streams->sound);
    saves.StartSave(StreamsTask(network, files, clock, merger, video.address, order));
}

void SaveAudio(Window& window, Shell& shell, SaveList& saves, Network& network, Files& files, Clock& clock,
    Merger& merger, const VideoToSave& video)
{
    if (!video.streams || !video.streams->sound)
        return;
    const StreamAddress& sound = *video.streams->sound;
    FileNaming naming = video.naming;
    naming.address = sound.address;
    naming.extension = ".m4a";
    const std::optional<std::filesystem::path> target
        = AskTarget(window, shell, saves, sound.address, "保存音频", naming);
    if (!target)
        return;
    const StreamsOrder order {std::nullopt, OrderOf(video, sound), *target, video.streams->durationSeconds};
    saves.StartSave(StreamsTask(network, files, clock, merger, sound.address, order));
}
