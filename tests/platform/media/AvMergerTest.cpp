// Streams saved apart merged into one file with the real libavformat: every packet copied as it
// was, the index at the front of an MP4, and a merge that ends early leaving nothing behind.
#include "platform/media/AvMerger.h"
#include "support/SmallFilesystem.h"
#include "support/TestStreams.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

std::filesystem::path PathOf(const QString& file)
{
    return file.toStdU16String();
}

// The data of every packet of each stream of `file`, read with libavformat.
std::vector<std::vector<std::string>> PacketsOf(const std::filesystem::path& file)
{
    // A null context has avformat_open_input allocate one. On failure nothing is left to free, so
    // the early return needs no clean-up.
    AVFormatContext* input = nullptr;
    // A file that cannot be opened gives an empty list, so a caller sees it as a wrong number of
    // streams and not as an error.
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
        return {};
    // One list for each stream, in the file's own order. A stream without packets keeps its empty
    // list, so the stream numbers still match.
    std::vector<std::vector<std::string>> packets(input->nb_streams);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        // The bytes are copied with their length, since the packet's buffer is given up below and
        // the data may hold zeros.
        packets[static_cast<unsigned>(packet->stream_index)].emplace_back(
            reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
        // Each packet read holds a reference to its buffer. Without this the buffers would pile up
        // over the whole file.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return packets;
}

// The types of the top-level boxes of an MP4 file, in their order.
std::vector<std::string> TopLevelBoxes(const std::filesystem::path& file)
{
    // Walks from header to header and skips what the boxes hold. A header cut short by the end of
    // the file ends the loop.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> boxes;
    unsigned char header[16];
    while (in.read(reinterpret_cast<char*>(header), 8)) {
        // The size is big-endian and counts the header too: bytes 00 00 00 20 make 32, so 24 bytes
        // are skipped after the 8 already read.
        std::uint64_t size = 0;
        for (int index = 0; index < 4; ++index)
            size = size << 8 | header[index];
        std::uint64_t headerSize = 8;
        // A size of 1 means that the real size follows the type as 64 bits, which makes the header
        // 16 bytes long.
        if (size == 1 && in.read(reinterpret_cast<char*>(header + 8), 8)) {
            size = 0;
            for (int index = 8; index < 16; ++index)
                size = size << 8 | header[index];
            headerSize = 16;
        }
        // Listed before the size is judged, so a last box that runs to the end of the file is in
        // the result too.
        boxes.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
        if (size < headerSize)
            break; // a box to the end of the file, or a broken one
        in.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
    }
    return boxes;
}

// The size of the moov box of an MP4 file.
std::size_t IndexSize(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char header[8];
    while (in.read(reinterpret_cast<char*>(header), 8)) {
        // The first byte is made unsigned before its shift, since a byte of 0x80 or more moved by
        // 24 bits does not fit an int.
        const std::uint32_t size
            = static_cast<std::uint32_t>(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
        if (std::string(reinterpret_cast<const char*>(header + 4), 4) == "moov")
            return size;
        // Sizes 0 and 1 end the search here, so a moov behind a box with a 64-bit size is not
        // found and the result is 0.
        if (size < 8)
            break;
        in.seekg(size - 8, std::ios::cur);
    }
    return 0;
}

// The whole file as bytes, to compare an input before and after a merge. A file that cannot be
// opened gives an empty string.
std::string ContentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The suffix is added to the full name, so merged.mp4 becomes merged.mp4.merging in the same
// folder. It has to be the name the merger really uses, or the checks that the file is gone would
// prove nothing; the cancelling test sees it exist during a merge.
std::filesystem::path TemporaryOf(const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    temporary += ".merging";
    return temporary;
}

// Gives each test its own folder, cancellation and merger, and records the progress of the merges
// it runs. Inputs come from the test streams; targets go into the folder.
class AvMergerTest : public testing::Test {
protected:
    AvMergerTest()
        : merger(cancellation)
    {
    }

    // Reports are added to the progress of earlier merges in the same test, so a test that judges
    // the progress merges once. Without a second argument the caller never cancels.
    MergeOutcome Merge(
        const MergeOrder& order, const std::function<bool()>& cancelled = [] { return false; })
    {
        return merger.Merge(
            order, [this](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); },
            cancelled);
    }
    std::filesystem::path Target(const std::string& name) const
    {
        return PathOf(folder.filePath(QString::fromStdString(name)));
    }

    // Removed with all it holds when the fixture is destroyed, so tests need not delete their
    // targets.
    QTemporaryDir folder;
    // Declared before the merger, which is built from it: members are made in this order and
    // destroyed in the reverse one.
    Cancellation cancellation;
    AvMerger merger;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

// One merge to try. A picture or sound that is not set leaves that input out.
struct MergeCase {
    const char* name;
    std::optional<TestPicture> picture;
    std::optional<TestSound> sound;
    const char* target;
    // Empty where no tag is expected: in Matroska, and in a file without a picture.
    const char* pictureTag; // as the output writes it
};

class MergesTest : public AvMergerTest, public testing::WithParamInterface<MergeCase> { };

// The picture comes before the sound. The merged file's streams are compared in this order, so it
// must not change.
std::vector<std::filesystem::path> InputsOf(const MergeCase& merge, int seconds)
{
    std::vector<std::filesystem::path> inputs;
    if (merge.picture)
        inputs.push_back(PathOf(TestPictureStream(*merge.picture, seconds)));
    if (merge.sound)
        inputs.push_back(PathOf(TestSoundStream(*merge.sound, seconds)));
    return inputs;
}

// Reads the packets of the inputs and of the merged file with the same function and compares them
// stream by stream, then checks the order of the boxes and what Inspect says of the result.
TEST_P(MergesTest, EveryPacketIsCopiedAsItWasAndTheIndexComesFirst)
{
    const MergeCase& merge = GetParam();
    const std::vector<std::filesystem::path> inputs = InputsOf(merge, 2);
    const std::filesystem::path target = Target(merge.target);

    ASSERT_EQ(Merge({inputs, target}), MergeOutcome::Done);

    EXPECT_FALSE(std::filesystem::exists(TemporaryOf(target)));
    std::vector<std::vector<std::string>> expected;
    for (const std::filesystem::path& input : inputs) {
        // The streams of all inputs in a row: stream 0 of the second input is expected right after
        // the last stream of the first.
        for (std::vector<std::string>& stream : PacketsOf(input))
            expected.push_back(std::move(stream));
    }
    const std::vector<std::vector<std::string>> written = PacketsOf(target);
    // Has to hold before the loop, which uses the index of an expected stream for the written ones
    // too.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t stream = 0; stream < expected.size(); ++stream) {
        EXPECT_EQ(written[stream].size(), expected[stream].size()) << "stream " << stream;
        // Compared inside EXPECT_TRUE, so a failure names the stream and does not print the binary
        // data of its packets.
        EXPECT_TRUE(written[stream] == expected[stream]) << "stream " << stream;
    }
    // The comparison minds the case, so merged.MP4 is checked as an MP4 as well.
    if (target.extension() != ".mkv") {
        const std::vector<std::string> boxes = TopLevelBoxes(target);
        // A missing moov is found at the end of the list, which is not before mdat, so the check
        // fails for it too.
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat")) << testing::PrintToString(boxes);
    }

    const std::optional<MediaFacts> facts = merger.Inspect(target);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->pictureStreams, merge.picture ? 1 : 0);
    EXPECT_EQ(facts->soundStreams, merge.sound ? 1 : 0);
    EXPECT_EQ(facts->pictureTag, merge.pictureTag);
    // Lengths are gathered in the same order as the packets, so each stream is held against its
    // own source. They may differ by 0.05 s, the whole file by 0.1 s from the 2 s asked for.
    std::vector<double> inputSeconds;
    for (const std::filesystem::path& input : inputs) {
        const std::optional<MediaFacts> inputFacts = merger.Inspect(input);
        ASSERT_TRUE(inputFacts.has_value());
        inputSeconds.insert(
            inputSeconds.end(), inputFacts->streamSeconds.begin(), inputFacts->streamSeconds.end());
    }
    ASSERT_EQ(facts->streamSeconds.size(), inputSeconds.size());
    for (std::size_t stream = 0; stream < inputSeconds.size(); ++stream)
        EXPECT_NEAR(facts->streamSeconds[stream], inputSeconds[stream], 0.05) << "stream " << stream;
    EXPECT_NEAR(facts->durationSeconds, 2, 0.1);
}

// Matroska with HEVC, E-AC-3 or FLAC is not yet known to work with this libavformat: its two cases
// here are what tells.
const MergeCase Merges[] = {
    {"AvcAacIntoMp4", TestPicture::Avc, TestSound::Aac, "合并.mp4", "avc1"},
    {"HevcAacIntoMp4TaggedHvc1", TestPicture::Hevc, TestSound::Aac, "merged.mp4", "hvc1"},
    {"Av1Eac3IntoMp4", TestPicture::Av1, TestSound::Eac3, "merged.mp4", "av01"},
    {"AvcFlacIntoMp4", TestPicture::Avc, TestSound::Flac, "merged.MP4", "avc1"},
    {"HevcEac3IntoMkv", TestPicture::Hevc, TestSound::Eac3, "merged.mkv", ""},
    {"AvcFlacIntoMkv", TestPicture::Avc, TestSound::Flac, "merged.mkv", ""},
    {"SilentPictureAlone", TestPicture::Avc, std::nullopt, "picture: only.mp4", "avc1"},
    {"SoundAloneIntoM4a", std::nullopt, TestSound::Aac, "sound.m4a", ""},
};

// The case's name ends the test's name, as in Streams/MergesTest.<test>/AvcAacIntoMp4. GoogleTest
// wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, MergesTest, testing::ValuesIn(Merges),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// The HEVC test stream carries hev1, while the merge of the same kind of stream into an MP4 is
// expected to carry hvc1. So the tag there comes from the merge and not from the input.
TEST_F(AvMergerTest, InspectTellsTheStreamsOfAFileAndTheTagOfItsPictureAsWritten)
{
    const std::optional<MediaFacts> picture = merger.Inspect(PathOf(TestPictureStream(TestPicture::Hevc, 2)));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pictureStreams, 1);
    EXPECT_EQ(picture->soundStreams, 0);
    EXPECT_EQ(picture->pictureTag, "hev1");
    ASSERT_EQ(picture->streamSeconds.size(), 1u);
    EXPECT_NEAR(picture->streamSeconds[0], 2, 0.05);
    // Compared exactly: with a single stream, the file's length is that stream's length.
    EXPECT_EQ(picture->durationSeconds, picture->streamSeconds[0]);

    const std::optional<MediaFacts> sound = merger.Inspect(PathOf(TestSoundStream(TestSound::Eac3, 3)));
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->pictureStreams, 0);
    EXPECT_EQ(sound->soundStreams, 1);
    EXPECT_EQ(sound->pictureTag, "");
    EXPECT_NEAR(sound->durationSeconds, 3, 0.05);
}

TEST_F(AvMergerTest, InspectFindsNothingInAFileThatIsNotMedia)
{
    // The name ends in .mp4, so the contents have to decide and not the extension.
    const std::filesystem::path text = Target("notes.mp4");
    std::ofstream(text) << "not a video at all";

    EXPECT_EQ(merger.Inspect(text), std::nullopt);
    EXPECT_EQ(merger.Inspect(Target("missing.mp4")), std::nullopt);
}

TEST_F(AvMergerTest, ProgressCountsTheBytesOfTheInputsReadUpToTheirWhole)
{
    const std::vector<std::filesystem::path> inputs
        = {PathOf(TestPictureStream(TestPicture::Avc, 4)), PathOf(TestSoundStream(TestSound::Aac, 4))};
    // The whole is the sum of the input files' sizes, not the size of the merged file, which is
    // only known at the end.
    const std::uint64_t total = std::filesystem::file_size(inputs[0]) + std::filesystem::file_size(inputs[1]);

    ASSERT_EQ(Merge({inputs, Target("merged.mp4")}), MergeOutcome::Done);

    // More than a first and a last report, so there is progress in between.
    ASSERT_GT(progress.size(), 2u);
    for (std::size_t index = 0; index < progress.size(); ++index) {
        EXPECT_EQ(progress[index].second, total);
        // Equal neighbours are allowed: the count may stand still between two reports but not go
        // back.
        if (index > 0) {
            EXPECT_GE(progress[index].first, progress[index - 1].first);
        }
    }
    // The first report has to come early. One that came only after most of the input was read
    // would fail here.
    EXPECT_LT(progress.front().first, total / 2);
    EXPECT_EQ(progress.back().first, total);
}

// Cancelled between two packets, by the caller or by the end of the host's work.
TEST_F(AvMergerTest, ACancelledMergeLeavesNeitherTheTargetNorTheTemporaryFile)
{
    const std::vector<std::filesystem::path> inputs
        = {PathOf(TestPictureStream(TestPicture::Avc, 4)), PathOf(TestSoundStream(TestSound::Aac, 4))};
    const std::filesystem::path target = Target("merged.mp4");
    // Counts how often the merge asks whether to stop. The answer is yes only at the 50th
    // question, so the inputs must be long enough for 50 questions.
    int asked = 0;
    bool temporarySeen = false;

    EXPECT_EQ(Merge({inputs, target},
                  [&] {
                      // Remembers whether the temporary file was ever there. Without this, the
                      // later check that it is gone would also pass for a merge that never made
                      // one.
                      temporarySeen = temporarySeen || std::filesystem::exists(TemporaryOf(target));
                      return ++asked == 50;
                  }),
        MergeOutcome::Cancelled);
    EXPECT_TRUE(temporarySeen);
    // Exactly 50: after the yes, the merge does not ask again.
    EXPECT_EQ(asked, 50);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(TemporaryOf(target)));

    // The second way to cancel: the caller's own function now says no each time, so only the
    // shared cancellation can end this merge.
    cancellation.Cancel();
    EXPECT_EQ(Merge({inputs, target}), MergeOutcome::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(TemporaryOf(target)));
}

TEST_F(AvMergerTest, AnInputThatIsMissingOrNotMediaCannotBeRead)
{
    const std::filesystem::path text = Target("sound.m4s");
    std::ofstream(text) << "<html>403 Forbidden</html>";
    // The first input is good, so the failure comes from the second one, and the merge must not
    // settle for a file with the picture alone.
    const std::filesystem::path picture = PathOf(TestPictureStream(TestPicture::Avc, 2));
    const std::filesystem::path target = Target("merged.mp4");

    for (const std::filesystem::path& input : {text, Target("missing.m4s")}) {
        EXPECT_EQ(Merge({{picture, input}, target}), MergeOutcome::CannotRead) << input;
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(TemporaryOf(target)));
    }
}

TEST_F(AvMergerTest, AFolderThatTakesNoFileCannotBeWritten)
{
    const std::vector<std::filesystem::path> inputs
        = {PathOf(TestPictureStream(TestPicture::Avc, 2)), PathOf(TestSoundStream(TestSound::Aac, 2))};
    const std::filesystem::path file = Target("a file");
    std::ofstream(file) << "x";

    // The merger is not expected to make a missing folder. The next line uses a plain file as the
    // folder.
    EXPECT_EQ(Merge({inputs, Target("missing folder") / "merged.mp4"}), MergeOutcome::CannotWrite);
    EXPECT_EQ(Merge({inputs, file / "merged.mp4"}), MergeOutcome::CannotWrite);

    SmallFilesystem disk(1 << 20);
    // By now the two checks above have run; a skip leaves out only the read-only disk.
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a read-only filesystem needs root";
    // Remounting turns the mounted filesystem read-only in place.
    ASSERT_EQ(mount("tmpfs", disk.Folder().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(Merge({inputs, disk.Folder() / "merged.mp4"}), MergeOutcome::CannotWrite);
    EXPECT_TRUE(std::filesystem::is_empty(disk.Folder()));
}

// A disk that fills while the packets are written, and one that has room for the packets but
// not for the index that the second pass puts before them.
TEST_F(AvMergerTest, AFullDiskEndsTheMergeWithNoTemporaryFileLeftAndTheInputsWhole)
{
    // Thirty seconds make enough packets for the index to pass the 16 KiB asked for below.
    const std::vector<std::filesystem::path> inputs
        = {PathOf(TestPictureStream(TestPicture::Avc, 30)), PathOf(TestSoundStream(TestSound::Aac, 30))};
    const std::string picture = ContentsOf(inputs[0]);
    const std::string sound = ContentsOf(inputs[1]);
    const std::filesystem::path whole = Target("whole.mp4");
    // A merge with enough room comes first, to measure the file and its index; the sizes of the
    // full disks are worked out from them.
    ASSERT_EQ(Merge({inputs, whole}), MergeOutcome::Done);
    const std::size_t size = std::filesystem::file_size(whole);
    const std::size_t index = IndexSize(whole);
    ASSERT_GT(index, 16u << 10) << "an index larger than the filesystem's rounding";

    // With a file of 1000 bytes and an index of 100, the last room is 950: the 900 bytes outside
    // the index fit, the full 1000 do not. The first two rooms, 0 and 500, run out earlier.
    for (const std::size_t room : {std::size_t {0}, size / 2, size - index / 2}) {
        // Twice the file's size, so each of the rooms can be left free on it.
        SmallFilesystem disk(size * 2);
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small filesystem needs root";
        disk.FillLeaving(room);
        const std::filesystem::path target = disk.Folder() / "merged.mp4";

        EXPECT_EQ(Merge({inputs, target}), MergeOutcome::DiskFull) << room << " bytes free";
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(TemporaryOf(target)));
        EXPECT_EQ(ContentsOf(inputs[0]), picture);
        EXPECT_EQ(ContentsOf(inputs[1]), sound);
    }
}

} // namespace
