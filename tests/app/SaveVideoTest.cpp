// Saving a video file with the program's real host: its network client against the local fake
// service over TLS, and part files on a real file system, a full one among them.
#include "downloads/SaveFile.h"
#include "support/FakeService.h"
#include "support/RealWindow.h"
#include "support/SmallFilesystem.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

Bytes FileOf(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<unsigned char>(index * 13 + index / 512);
    return bytes;
}

Bytes Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

class SaveVideo : public testing::Test {
protected:
    SaveVideo()
        : video(FileOf(6 << 20))
    {
        served.open();
        served.write(reinterpret_cast<const char*>(video.data()), static_cast<qint64>(video.size()));
        served.flush();
    }

    QJsonObject Route(std::initializer_list<QPair<QString, QJsonValue>> extra = {}) const
    {
        QJsonObject route {
            {"file", served.fileName()}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}};
        for (const auto& [key, value] : extra)
            route[key] = value;
        return route;
    }

    SaveResult Save(RealWindow& program, const std::string& address, const std::filesystem::path& target)
    {
        const SaveOrder order {address, "https://www.bilibili.com/", "Browser/2", target, nullptr};
        return SaveFile(
            program.host(), order, [](const SaveProgress&) {}, [] { return SaveStop::No; });
    }

    Bytes video;
    QTemporaryFile served;
};

TEST_F(SaveVideo, AConnectionDroppedPartWayIsTakenUpAndTheFileIsRightByteForByte)
{
    FakeService service({{"/drops.mp4", Route({{"cut-after", 2'000'000}})}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    std::ofstream(target) << "an older file of that name";

    // The server drops every connection after 2 MB; each try goes on from the part file.
    EXPECT_EQ(Save(program, service.Url("/drops.mp4"), target),
        (SaveResult {SaveState::Done, SaveFault::None, 206}));
    EXPECT_EQ(Read(target), video);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part.note"));
    int ranges = 0;
    for (const FakeService::Request& request : service.Requests())
        ranges += request.headers.contains("range") ? 1 : 0;
    EXPECT_EQ(ranges, 3) << "6 MB in pieces of 2 MB";
}

TEST_F(SaveVideo, WithoutTheSitesReferrerTheServerRefusesAndNoFileIsMade)
{
    FakeService service({{"/v.mp4", Route()}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    const SaveOrder order {service.Url("/v.mp4"), "https://elsewhere.example/", "Browser/2", target, nullptr};
    const SaveResult result = SaveFile(
        program.host(), order, [](const SaveProgress&) {}, [] { return SaveStop::No; });
    EXPECT_EQ(result, (SaveResult {SaveState::Failed, SaveFault::Refused, 403}));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(SaveVideo, AFullDiskFailsTheSaveKeepsThePartFileAndLeavesNoTarget)
{
    SmallFilesystem disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    FakeService service({{"/v.mp4", Route()}});
    RealWindow program(service);
    const std::filesystem::path target = disk.Folder() / "video.mp4";
    disk.FillLeaving(3 << 20);

    EXPECT_EQ(Save(program, service.Url("/v.mp4"), target).fault, SaveFault::DiskFull);
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_TRUE(std::filesystem::exists(target.string() + ".part"));
    const auto kept = std::filesystem::file_size(target.string() + ".part");
    EXPECT_GT(kept, 0u);

    // Room made, the save goes on from the part file.
    std::filesystem::remove(disk.Folder() / "filler");
    EXPECT_EQ(Save(program, service.Url("/v.mp4"), target).end, SaveState::Done);
    EXPECT_EQ(Read(target), video);
    const auto requests = service.Requests();
    EXPECT_EQ(
        requests.back().headers["range"].toString().toStdString(), "bytes=" + std::to_string(kept) + "-");
}

} // namespace
