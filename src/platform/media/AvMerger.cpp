#include "platform/media/AvMerger.h"

#include "core/Trace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace {

// libav's messages of warnings and worse, line by line, as media traces.
void TraceLibav(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING || !Tracing(TraceArea::Media))
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string message = std::string("libav: ") + line;
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
        message.pop_back();
    Trace(TraceArea::Media, message);
}

// The callback is the process's, and the player's libmpv sets its own as it starts, so each merge
// and inspection sets it again: libav never prints on the user's terminal.
void RouteLibavMessages()
{
    av_log_set_callback(TraceLibav);
}

std::string Described(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void TraceFault(const std::string& what, const std::filesystem::path& file, int error)
{
    if (Tracing(TraceArea::Media))
        Trace(TraceArea::Media, what + " " + file.string() + ": " + Described(error));
}

// An address that libav reads as the local file whatever its name holds (a ':' would otherwise
// name a protocol).
std::string FileAddress(const std::filesystem::path& file)
{
    return "file:" + std::filesystem::absolute(file).string();
}

struct InputCloser {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
    void operator()(AVFormatContext* output) const
    {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

// The local file opened as media with its streams found; nothing, traced, where it does not open.
Input OpenInput(const std::filesystem::path& file)
{
    AVFormatContext* opened = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int error = avformat_open_input(&opened, FileAddress(file).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (error < 0) {
        TraceFault("cannot open", file, error);
        return nullptr;
    }
    Input input(opened);
    if (error = avformat_find_stream_info(input.get(), nullptr); error < 0) {
        TraceFault("cannot find the streams of", file, error);
        return nullptr;
    }
    return input;
}

bool Kept(const AVStream& stream)
{
    const AVMediaType type = stream.codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE;
}

bool Matroska(const std::filesystem::path& target)
{
    std::string ending = target.extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(),
        [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return ending == ".mkv";
}

// One input of a merge: its streams' places in the output, and its next packet.
struct Source {
    Input input;
    std::vector<int> outputStream; // of each of its streams, -1 where not kept
    Packet next; // null once it has ended
    std::int64_t time = AV_NOPTS_VALUE; // of its latest packet with a time, in AV_TIME_BASE units
    std::uint64_t read = 0; // bytes of the file, as far as read
    std::uint64_t size = 0;
};

// What a failed write of the output file comes to.
MergeOutcome FileFault(int error)
{
    return error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT) ? MergeOutcome::DiskFull
                                                                : MergeOutcome::CannotWrite;
}

// What a failed write into the output comes to: the output file's fault where it has one, else
// the streams' (which this container cannot take).
MergeOutcome OutcomeOfWriting(const AVFormatContext& output, int error)
{
    if (output.pb != nullptr && output.pb->error < 0)
        return FileFault(output.pb->error);
    return error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT) ? MergeOutcome::DiskFull
                                                                : MergeOutcome::CannotRead;
}

class Merging {
public:
    Merging(std::vector<Source> sources, const MergeProgress& progress, const std::function<bool()>& stop)
        : sources_(std::move(sources))
        , progress_(progress)
        , stop_(stop)
    {
        for (const Source& source : sources_)
            total_ += source.size;
    }

    MergeOutcome WriteTo(const std::filesystem::path& file, bool matroska)
    {
        AVFormatContext* allocated = nullptr;
        int error = avformat_alloc_output_context2(
            &allocated, nullptr, matroska ? "matroska" : "mp4", FileAddress(file).c_str());
        if (error < 0) {
            TraceFault("cannot make the output", file, error);
            return MergeOutcome::CannotWrite;
        }
        output_.reset(allocated);
        if (!AddStreams(matroska))
            return MergeOutcome::CannotRead;
        if (error = avio_open(&output_->pb, output_->url, AVIO_FLAG_WRITE); error < 0) {
            TraceFault("cannot write", file, error);
            return FileFault(error);
        }
        if (error = WriteHeader(matroska); error < 0) {
            TraceFault("cannot write the header of", file, error);
            return OutcomeOfWriting(*output_, error);
        }
        if (const MergeOutcome copied = CopyPackets(file); copied != MergeOutcome::Done)
            return copied;
        if (error = av_write_trailer(output_.get()); error < 0) {
            TraceFault("cannot finish", file, error);
            return OutcomeOfWriting(*output_, error);
        }
        if (error = avio_closep(&output_->pb); error < 0) {
            TraceFault("cannot close", file, error);
            return FileFault(error);
        }
        progress_(total_, total_);
        return MergeOutcome::Done;
    }

private:
    bool AddStreams(bool matroska)
    {
        for (Source& source : sources_) {
            for (unsigned index = 0; index < source.input->nb_streams; ++index) {
                const AVStream& in = *source.input->streams[index];
                source.outputStream.push_back(Kept(in) ? static_cast<int>(output_->nb_streams) : -1);
                if (Kept(in) && !AddStream(in, matroska))
                    return false;
            }
        }
        return output_->nb_streams > 0;
    }

    bool AddStream(const AVStream& in, bool matroska)
    {
        AVStream* out = avformat_new_stream(output_.get(), nullptr);
        if (out == nullptr || avcodec_parameters_copy(out->codecpar, in.codecpar) < 0)
            return false;
        // Each container tags the codec its own way, except that HEVC in MP4 is marked as
        // carrying its parameter sets in the header, which more players take.
        out->codecpar->codec_tag
            = !matroska && in.codecpar->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
        out->time_base = in.time_base; // so that MP4 keeps the times exactly
        // Such as the Dolby Vision configuration.
        for (int index = 0; index < in.nb_side_data; ++index) {
            const AVPacketSideData& data = in.side_data[index];
            std::uint8_t* copy = av_stream_new_side_data(out, data.type, data.size);
            if (copy == nullptr)
                return false;
            std::memcpy(copy, data.data, data.size);
        }
        return true;
    }

    int WriteHeader(bool matroska)
    {
        AVDictionary* options = nullptr;
        if (!matroska)
            av_dict_set(&options, "movflags", "+faststart", 0);
        // Dolby Vision's side data is written only where unofficial extensions are allowed, and
        // FLAC in MP4 only where experimental ones are.
        const bool flac = std::any_of(output_->streams, output_->streams + output_->nb_streams,
            [](const AVStream* stream) { return stream->codecpar->codec_id == AV_CODEC_ID_FLAC; });
        av_dict_set(&options, "strict", !matroska && flac ? "experimental" : "unofficial", 0);
        const int written = avformat_write_header(output_.get(), &options);
        av_dict_free(&options);
        return written;
    }

    MergeOutcome CopyPackets(const std::filesystem::path& file)
    {
        for (Source& source : sources_) {
            if (const MergeOutcome read = ReadNext(source); read != MergeOutcome::Done)
                return read;
        }
        while (Source* behind = FurthestBehind()) {
            if (stop_())
                return MergeOutcome::Cancelled;
            if (const int error = Write(*behind); error < 0) {
                TraceFault("cannot write a packet to", file, error);
                return OutcomeOfWriting(*output_, error);
            }
            if (const MergeOutcome read = ReadNext(*behind); read != MergeOutcome::Done)
                return read;
            ReportProgress();
        }
        return MergeOutcome::Done;
    }

    // The next packet of a kept stream of `source` into its `next`, or none at its end.
    MergeOutcome ReadNext(Source& source)
    {
        Packet packet(av_packet_alloc());
        if (packet == nullptr)
            return MergeOutcome::CannotRead;
        for (;;) {
            const int error = av_read_frame(source.input.get(), packet.get());
            if (error == AVERROR_EOF) {
                source.next = nullptr;
                source.read = source.size;
                return MergeOutcome::Done;
            }
            if (error < 0) {
                TraceFault("cannot read", source.input->url, error);
                return MergeOutcome::CannotRead;
            }
            source.read = std::max(source.read,
                static_cast<std::uint64_t>(std::max<std::int64_t>(avio_tell(source.input->pb), 0)));
            // A stream that appears only after the header is not kept.
            const auto index = static_cast<std::size_t>(packet->stream_index);
            if (index < source.outputStream.size() && source.outputStream[index] >= 0)
                break;
            av_packet_unref(packet.get());
        }
        const AVStream& stream = *source.input->streams[packet->stream_index];
        if (packet->dts != AV_NOPTS_VALUE)
            source.time = av_rescale_q(packet->dts, stream.time_base, AV_TIME_BASE_Q);
        source.next = std::move(packet);
        return MergeOutcome::Done;
    }

    // The source whose next packet comes first in time, a packet without one at the time of its
    // source's latest; none once all have ended.
    Source* FurthestBehind()
    {
        Source* behind = nullptr;
        for (Source& source : sources_) {
            if (source.next != nullptr && (behind == nullptr || source.time < behind->time))
                behind = &source;
        }
        return behind;
    }

    int Write(Source& source)
    {
        AVPacket& packet = *source.next;
        const AVStream& in = *source.input->streams[packet.stream_index];
        packet.stream_index = source.outputStream[static_cast<unsigned>(packet.stream_index)];
        av_packet_rescale_ts(&packet, in.time_base, output_->streams[packet.stream_index]->time_base);
        packet.pos = -1;
        return av_interleaved_write_frame(output_.get(), &packet);
    }

    void ReportProgress()
    {
        std::uint64_t done = 0;
        for (const Source& source : sources_)
            done += source.read;
        if (done - reported_ < total_ / 1000 + 1)
            return;
        reported_ = done;
        progress_(done, total_);
    }

    std::vector<Source> sources_;
    const MergeProgress& progress_;
    const std::function<bool()>& stop_;
    Output output_;
    std::uint64_t total_ = 0;
    std::uint64_t reported_ = 0;
};

std::filesystem::path TemporaryOf(const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    temporary += ".merging";
    return temporary;
}

std::string TagText(std::uint32_t tag)
{
    std::string text;
    for (int shift = 0; shift < 32 && tag != 0; shift += 8)
        text += static_cast<char>((tag >> shift) & 0xff);
    return text;
}

// The time a stream's "DURATION" tag gives (Matroska's, as "01:02:03.040000000"), if any.
std::optional<double> TaggedSeconds(const AVStream& stream)
{
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    unsigned hours = 0;
    unsigned minutes = 0;
    double seconds = 0;
    if (tag == nullptr || std::sscanf(tag->value, "%u:%u:%lf", &hours, &minutes, &seconds) != 3)
        return std::nullopt;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

double SecondsOf(const AVFormatContext& file, const AVStream& stream)
{
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    // Matroska's tag is the time of the stream's end.
    if (const std::optional<double> end = TaggedSeconds(stream)) {
        const double start = stream.start_time == AV_NOPTS_VALUE
            ? 0
            : static_cast<double>(stream.start_time) * av_q2d(stream.time_base);
        return std::max(*end - start, 0.0);
    }
    if (file.duration != AV_NOPTS_VALUE && file.duration > 0)
        return static_cast<double>(file.duration) / AV_TIME_BASE;
    return 0;
}

} // namespace

MergeOutcome AvMerger::Merge(
    const MergeOrder& order, const MergeProgress& progress, const std::function<bool()>& cancelled)
{
    RouteLibavMessages();
    std::vector<Source> sources;
    for (const std::filesystem::path& file : order.inputs) {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(file, missing);
        if (missing) {
            TraceFault("cannot find", file, AVERROR(missing.value()));
            return MergeOutcome::CannotRead;
        }
        Input input = OpenInput(file);
        if (input == nullptr)
            return MergeOutcome::CannotRead;
        Source& source = sources.emplace_back();
        source.input = std::move(input);
        source.size = size;
    }
    const std::function<bool()> stop = [&] { return cancellation_.Cancelled() || cancelled(); };
    const std::filesystem::path temporary = TemporaryOf(order.target);
    MergeOutcome outcome
        = Merging(std::move(sources), progress, stop).WriteTo(temporary, Matroska(order.target));
    std::error_code fault;
    if (outcome == MergeOutcome::Done) {
        std::filesystem::rename(temporary, order.target, fault);
        if (fault) {
            Trace(TraceArea::Media, "cannot rename " + temporary.string() + ": " + fault.message());
            outcome = MergeOutcome::CannotWrite;
        }
    }
    if (outcome != MergeOutcome::Done)
        std::filesystem::remove(temporary, fault);
    return outcome;
}

std::optional<MediaFacts> AvMerger::Inspect(const std::filesystem::path& file)
{
    RouteLibavMessages();
    const Input input = OpenInput(file);
    if (input == nullptr)
        return std::nullopt;
    MediaFacts facts;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVStream& stream = *input->streams[index];
        const AVCodecParameters& codec = *stream.codecpar;
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO
            && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            if (facts.pictureStreams++ == 0)
                facts.pictureTag = TagText(codec.codec_tag);
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
            ++facts.soundStreams;
        }
        facts.streamSeconds.push_back(SecondsOf(*input, stream));
        facts.durationSeconds = std::max(facts.durationSeconds, facts.streamSeconds.back());
    }
    return facts;
}
