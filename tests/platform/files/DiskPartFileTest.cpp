// The part file of a save on the real file system: large enough that its bytes are flushed to
// the disk while the rest still comes, started again part-way, and on a disk that fills.
#include "platform/files/DiskPartFile.h"
#include "support/SmallFilesystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// `megabytes` of bytes that differ from one block to the next, so that a block lost, doubled or
// out of place shows.
std::string Blocks(int megabytes, char seed)
{
    std::string bytes;
    for (int block = 0; block < megabytes * 16; ++block)
        bytes += std::string(64 * 1024, static_cast<char>(seed + block % 97));
    return bytes;
}

void AppendInPieces(PartFile& part, const std::string& bytes)
{
    constexpr std::size_t Piece = 16 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += Piece)
        ASSERT_EQ(part.Append(bytes.data() + at, std::min(Piece, bytes.size() - at)), FileFault::None);
}

class DiskPartFileTest : public testing::Test {
protected:
    std::filesystem::path folder = [] {
        char name[] = "/tmp/clipscope-part-XXXXXX";
        return std::filesystem::path(mkdtemp(name));
    }();
    std::filesystem::path target = folder / "video.mp4";
    ~DiskPartFileTest() override { std::filesystem::remove_all(folder); }
};

TEST_F(DiskPartFileTest, AFileOfManyFlushedStretchesStartedAgainPartWayBecomesTheTargetWhole)
{
    std::ofstream(target) << "an older file";
    const std::string thrownAway = Blocks(20, 'a');
    const std::string kept = Blocks(30, 'k');
    {
        const auto part = OpenDiskPartFile(target);
        ASSERT_NE(part, nullptr);
        AppendInPieces(*part, thrownAway);
        ASSERT_EQ(part->Restart("the other file"), FileFault::None);
        EXPECT_EQ(part->Size(), 0u);
        AppendInPieces(*part, kept);
        EXPECT_EQ(Read(target), "an older file") << "until the end the older file stays whole";
        ASSERT_EQ(part->Finish(), FileFault::None);
    }
    EXPECT_TRUE(Read(target) == kept) << "the file differs from what was appended";
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part.note"));
}

TEST_F(DiskPartFileTest, OneOpenedAgainGoesOnFromItsEnd)
{
    const std::string first = Blocks(10, 'f');
    const std::string second = Blocks(10, 's');
    ASSERT_EQ(OpenDiskPartFile(target)->Append(first.data(), first.size()), FileFault::None);
    const auto part = OpenDiskPartFile(target);
    EXPECT_EQ(part->Size(), first.size());
    AppendInPieces(*part, second);
    ASSERT_EQ(part->Finish(), FileFault::None);
    EXPECT_TRUE(Read(target) == first + second);
}

TEST_F(DiskPartFileTest, RemovedWhileItsBytesAreFlushedLeavesNothing)
{
    const auto part = OpenDiskPartFile(target);
    ASSERT_EQ(part->WriteNote("which file"), FileFault::None);
    AppendInPieces(*part, Blocks(17, 'r'));
    part->Remove();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(part->Append("x", 1), FileFault::Other) << "nothing is written once it is removed";
}

TEST(DiskPartFileOnAFullDisk, AnAppendPastTheRoomIsADiskFullAndWhatFitStays)
{
    SmallFilesystem disk(24 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    disk.FillLeaving(12 << 20);
    const std::filesystem::path target = disk.Folder() / "video.mp4";
    const auto part = OpenDiskPartFile(target);
    const std::string bytes = Blocks(16, 'd');
    FileFault fault = FileFault::None;
    std::size_t at = 0;
    for (; at < bytes.size() && fault == FileFault::None; at += 64 * 1024)
        fault = part->Append(bytes.data() + at, 64 * 1024);
    EXPECT_EQ(fault, FileFault::DiskFull);
    EXPECT_GT(part->Size(), 8u << 20) << "past the first flushed stretch";
    EXPECT_TRUE(bytes.starts_with(Read(target.string() + ".part")));
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
