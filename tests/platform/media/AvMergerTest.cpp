// Streams saved apart merged into one file with the real libavformat: every packet copied as it
// was, the index at the front of an MP4, and a merge that ends early leaving nothing behind.
#include "platform/media/AvMerger.h"
#include "support/TestStreams.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
        return {};
    std::vector<std::vector<std::string>> packets(input->nb_streams);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        packets[static_cast<unsigned>(packet->stream_index)].emplace_back(
            reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return packets;
}

// The types of the top-level boxes of an MP4 file, in their order.
std::vector<std::string> TopLevelBoxes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> boxes;
    unsigned char header[16];
    while (in.read(reinterpret_cast<char*>(header), 8)) {
        std::uint64_t size = 0;
        for (int index = 0; index < 4; ++index)
            size = size << 8 | header[index];
        std::uint64_t headerSize = 8;
        if (size == 1 && in.read(reinterpret_cast<char*>(header + 8), 8)) {
            size = 0;
            for (int index = 8; index < 16; ++index)
                size = size << 8 | header[index];
            headerSize = 16;
        }
        boxes.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
        if (size < headerSize)
            break; // a box to the end of the file, or a broken one
        in.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
    }
    return boxes;
}

std::filesystem::path TemporaryOf(const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    temporary += ".merging";
    return temporary;
}

class AvMergerTest : public testing::Test {
protected:
    AvMergerTest()
        : merger(cancellation)
    {
    }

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

    QTemporaryDir folder;
    Cancellation cancellation;
    AvMerger merger;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

struct MergeCase {
    const char* name;
    std::optional<TestPicture> picture;
    std::optional<TestSound> sound;
    const char* target;
    const char* pictureTag; // as the output writes it
};

class MergesTest : public AvMergerTest, public testing::WithParamInterface<MergeCase> { };

std::vector<std::filesystem::path> InputsOf(const MergeCase& merge, int seconds)
{
    std::vector<std::filesystem::path> inputs;
    if (merge.picture)
        inputs.push_back(PathOf(TestPictureStream(*merge.picture, seconds)));
    if (merge.sound)
        inputs.push_back(PathOf(TestSoundStream(*merge.sound, seconds)));
    return inputs;
}

TEST_P(MergesTest, EveryPacketIsCopiedAsItWasAndTheIndexComesFirst)
{
    const MergeCase& merge = GetParam();
    const std::vector<std::filesystem::path> inputs = InputsOf(merge, 2);
    const std::filesystem::path target = Target(merge.target);

    ASSERT_EQ(Merge({inputs, target}), MergeOutcome::Done);

    EXPECT_FALSE(std::filesystem::exists(TemporaryOf(target)));
    std::vector<std::vector<std::string>> expected;
    for (const std::filesystem::path& input : inputs) {
        for (std::vector<std::string>& stream : PacketsOf(input))
            expected.push_back(std::move(stream));
    }
    const std::vector<std::vector<std::string>> written = PacketsOf(target);
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t stream = 0; stream < expected.size(); ++stream) {
        EXPECT_EQ(written[stream].size(), expected[stream].size()) << "stream " << stream;
        EXPECT_TRUE(written[stream] == expected[stream]) << "stream " << stream;
    }
    if (target.extension() != ".mkv") {
        const std::vector<std::string> boxes = TopLevelBoxes(target);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat")) << testing::PrintToString(boxes);
    }
}

const MergeCase Merges[] = {
    {"AvcAacIntoMp4", TestPicture::Avc, TestSound::Aac, "merged.mp4", "avc1"},
};

INSTANTIATE_TEST_SUITE_P(Streams, MergesTest, testing::ValuesIn(Merges),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

} // namespace
