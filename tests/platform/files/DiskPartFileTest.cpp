// The part file of a save on the real file system: large enough that its bytes are flushed to
// the disk while the rest still comes, started again part-way, and on a disk that fills.
#include "platform/files/DiskPartFile.h"
#include "support/SmallFilesystem.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened reads as an empty string, so where absence itself matters the tests
// ask exists() instead.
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
    // Sixteen blocks of 64 KiB make a megabyte. The fill byte repeats after 97 blocks, and as no
    // power of two is a multiple of 97, bytes displaced by a power-of-two number of blocks never
    // line up with the pattern.
    for (int block = 0; block < megabytes * 16; ++block)
        bytes += std::string(64 * 1024, static_cast<char>(seed + block % 97));
    return bytes;
}

void AppendInPieces(PartFile& part, const std::string& bytes)
{
    constexpr std::size_t Piece = 16 * 1024;
    // The min() shortens the last piece when the size is no multiple of 16 KiB. A failed ASSERT
    // leaves only this helper, and the calling test runs on.
    for (std::size_t at = 0; at < bytes.size(); at += Piece)
        ASSERT_EQ(part.Append(bytes.data() + at, std::min(Piece, bytes.size() - at)), FileFault::None);
}

// Every note counts as the program's own here.
std::unique_ptr<PartFile> Open(const std::filesystem::path& target)
{
    // Drops the inUse flag, so a target that another save holds shows up here only as a null
    // pointer.
    return OpenDiskPartFile(target, [](const std::string&) { return true; }).part;
}

class DiskPartFileTest : public testing::Test {
protected:
    // mkdtemp writes the chosen name over the XXXXXX, so it needs a writable array and not a
    // pointer to a literal. folder must stay declared before target, whose initialiser uses it.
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
    // The two runs differ in seed as well as length, so at no offset do their bytes agree, and
    // anything left from before the Restart would show in the finished file.
    const std::string thrownAway = Blocks(20, 'a');
    const std::string kept = Blocks(30, 'k');
    {
        const auto part = Open(target);
        ASSERT_NE(part, nullptr);
        AppendInPieces(*part, thrownAway);
        ASSERT_EQ(part->Restart("the other file"), FileFault::None);
        EXPECT_EQ(part->Size(), 0u);
        AppendInPieces(*part, kept);
        EXPECT_EQ(Read(target), "an older file") << "until the end the older file stays whole";
        ASSERT_EQ(part->Finish(), FileFault::None);
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, 30 MiB each, on a
    // mismatch.
    EXPECT_TRUE(Read(target) == kept) << "the file differs from what was appended";
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part.note"));
}

TEST_F(DiskPartFileTest, OneOpenedAgainGoesOnFromItsEnd)
{
    const std::string first = Blocks(10, 'f');
    const std::string second = Blocks(10, 's');
    // The part file object is a temporary and is gone at the end of this statement. Neither Finish
    // nor Remove was called, so its 10 MiB stay on disk and the next Open can take them up.
    ASSERT_EQ(Open(target)->Append(first.data(), first.size()), FileFault::None);
    const auto part = Open(target);
    EXPECT_EQ(part->Size(), first.size());
    AppendInPieces(*part, second);
    ASSERT_EQ(part->Finish(), FileFault::None);
    EXPECT_TRUE(Read(target) == first + second);
}

TEST_F(DiskPartFileTest, RemovedWhileItsBytesAreFlushedLeavesNothing)
{
    const auto part = Open(target);
    ASSERT_EQ(part->WriteNote("which file"), FileFault::None);
    // 17 MiB is more than twice the 8 MiB that the full-disk test below counts as the first
    // flushed stretch, so flushing may still be under way when Remove is called.
    AppendInPieces(*part, Blocks(17, 'r'));
    part->Remove();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(part->Append("x", 1), FileFault::Other) << "nothing is written once it is removed";
}

// What another copy of the program finds while this one writes the part file: a process of its
// own asks.
TEST_F(DiskPartFileTest, WhileOneSaveWritesItAnotherCopyOfTheProgramFindsItInUse)
{
    const auto inAnotherProcess = [this] {
        const pid_t child = ::fork();
        if (child == 0) {
            // Exit code 1 means that both the query and a real attempt to open found the file in
            // use. When the query says it is free, && stops there and the child opens nothing.
            const bool inUse = DiskPartFileInUse(target)
                && OpenDiskPartFile(target, [](const std::string&) { return true; }).inUse;
            ::_exit(inUse ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal fails WIFEXITED and so counts as not in use, which the check
        // during the save would report.
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    EXPECT_FALSE(DiskPartFileInUse(target));
    {
        const auto part = Open(target);
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(part->WriteNote("ours"), FileFault::None);
        ASSERT_EQ(part->Append("first", 5), FileFault::None);
        EXPECT_TRUE(inAnotherProcess());
        // The same process asks this time, so a lock that only keeps other processes out would not
        // be enough.
        const OpenedPart second = OpenDiskPartFile(target, [](const std::string&) { return true; });
        EXPECT_TRUE(second.inUse) << "another save in this program";
        EXPECT_EQ(second.part, nullptr);
        // The refused attempts must not have emptied or changed what the running save wrote.
        EXPECT_EQ(Read(target.string() + ".part"), "first");
    }
    EXPECT_FALSE(inAnotherProcess()) << "the lock goes with the save";
    // The save ended without Finish or Remove, so its five bytes wait for the next one.
    EXPECT_EQ(Open(target)->Size(), 5u);
}

TEST_F(DiskPartFileTest, AnotherProgramsPartFileStaysAsItWasAndTheSaveTakesTheNextName)
{
    // Ownership is decided by the note alone: a part file without a note, or with one this
    // function turns down, belongs to someone else.
    const auto isOurs = [](const std::string& note) { return note == "ours"; };
    const std::filesystem::path anothers = target.string() + ".part";
    struct Case {
        const char* what;
        const char* note; // beside the other's part file; none when null
    };
    for (const Case& c : {Case {"no note", nullptr}, Case {"a note not ours", "state=3"}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(anothers) << "another program's bytes";
        if (c.note)
            std::ofstream(anothers.string() + ".note") << c.note;
        {
            OpenedPart opened = OpenDiskPartFile(target, isOurs);
            ASSERT_NE(opened.part, nullptr);
            // Restart stores the note that marks the part file as the save's own, as the check of
            // .2.part.note shows.
            ASSERT_EQ(opened.part->Restart("ours"), FileFault::None);
            ASSERT_EQ(opened.part->Append("our bytes", 9), FileFault::None);
            // video.mp4.part is taken by the other program, so the save writes to
            // video.mp4.2.part.
            EXPECT_EQ(Read(target.string() + ".2.part"), "our bytes");
            EXPECT_EQ(Read(target.string() + ".2.part.note"), "ours");
            opened.part->Remove();
        }
        EXPECT_EQ(Read(anothers), "another program's bytes") << "a cancel removes only the save's own";
        {
            // The Remove above took away the .2 part file, so this save begins from nothing and
            // its nine bytes are the whole target. The number appears only in the working name;
            // Finish still gives the name that was asked for.
            OpenedPart opened = OpenDiskPartFile(target, isOurs);
            ASSERT_EQ(opened.part->Append("our bytes", 9), FileFault::None);
            ASSERT_EQ(opened.part->Finish(), FileFault::None);
        }
        EXPECT_EQ(Read(target), "our bytes") << "the chosen name";
        EXPECT_EQ(Read(anothers), "another program's bytes");
        EXPECT_EQ(c.note ? Read(anothers.string() + ".note") : "", c.note ? c.note : "");
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".2.part"));
        // The next case must start with neither a target nor a note; the other program's part file
        // is simply written anew at the top of the loop.
        std::filesystem::remove(target);
        std::filesystem::remove(anothers.string() + ".note");
    }
}

// A name of up to 255 bytes is the target's, and its part file's note fits beside it however
// long it is: what the save wrote is taken up again by the next one.
TEST_F(DiskPartFileTest, ATargetOfALongNameKeepsItsNoteAndItsNameAndTwoLongNamesKeepTwoPartFiles)
{
    std::string chinese;
    for (int character = 0; character < 82; ++character)
        chinese += "视"; // 3 bytes each
    // The names are 241, 255, 250 and 253 bytes long, and a file name may have 255. Adding
    // .part.note takes 10 more: the first still fits with 251, while the others would reach 265,
    // 260 and 263. At 250 bytes .part alone just fits, so the part file and its note cannot be
    // judged by the same length.
    for (const std::string& name : {std::string(237, 'v') + ".mp4", std::string(251, 'v') + ".mp4",
             chinese + ".mp4", chinese + "频.mp4"}) {
        SCOPED_TRACE(name.size());
        const std::filesystem::path longTarget = folder / name;
        {
            const auto part = Open(longTarget);
            ASSERT_NE(part, nullptr);
            ASSERT_EQ(part->Restart("which file"), FileFault::None);
            ASSERT_EQ(part->Append("kept", 4), FileFault::None);
        }
        // Finding the note and the four bytes again shows that the same target leads to the same
        // working names each time, even where these had to be shortened.
        const auto again = Open(longTarget);
        EXPECT_EQ(again->Note(), "which file");
        EXPECT_EQ(again->Size(), 4u);
    }
    // The names come in pairs that share their first 237 or 246 bytes, so merely cutting them
    // could make two targets share one part file. The notes are not counted, as their extension is
    // .note.
    std::size_t parts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        parts += entry.path().extension() == ".part" ? 1 : 0;
    EXPECT_EQ(parts, 4u) << "one for each name, though they begin alike";

    // With 255 bytes there is no room for even one more, yet Finish must produce the full name,
    // not a shortened one.
    const std::filesystem::path longest = folder / (std::string(251, 'w') + ".mp4");
    const auto part = Open(longest);
    ASSERT_EQ(part->Append("whole", 5), FileFault::None);
    ASSERT_EQ(part->Finish(), FileFault::None);
    EXPECT_EQ(Read(longest), "whole");
}

TEST(DiskPartFileOnAFullDisk, AnAppendPastTheRoomIsADiskFullAndWhatFitStays)
{
    SmallFilesystem disk(24 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    // 12 MiB are left free and 16 MiB are offered, so the appends must fail part-way, after the
    // first 8 MiB have gone in.
    disk.FillLeaving(12 << 20);
    const std::filesystem::path target = disk.Folder() / "video.mp4";
    const auto part = Open(target);
    const std::string bytes = Blocks(16, 'd');
    FileFault fault = FileFault::None;
    std::size_t at = 0;
    // 16 MiB is a whole number of 64 KiB pieces, so no short last piece is needed. The loop stops
    // at the first fault, which is the one checked.
    for (; at < bytes.size() && fault == FileFault::None; at += 64 * 1024)
        fault = part->Append(bytes.data() + at, 64 * 1024);
    EXPECT_EQ(fault, FileFault::DiskFull);
    EXPECT_GT(part->Size(), 8u << 20) << "past the first flushed stretch";
    // Asks only for a beginning of the data, since the disk may fill in the middle of a piece.
    // Finish is never called, so no target may exist.
    EXPECT_TRUE(bytes.starts_with(Read(target.string() + ".part")));
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
