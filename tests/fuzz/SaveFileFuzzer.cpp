// A save fed with any kept note and part file, and any sequence of answers, through the fakes of the network,
// files and clock; and the file name proposed for any title, id and address.
#include "FuzzInput.h"
#include "downloads/FileNames.h"
#include "downloads/SaveFile.h"
#include "support/FakeClock.h"
#include "support/FakeFiles.h"
#include "support/FakeNetwork.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string address = "https://files.example/v.mp4?deadline=" + input.Next();
    const std::filesystem::path target = "/videos/v.mp4";
    FakeNetwork network;
    FakeFiles files;
    FakeClock clock;
    const Text note = input.Next();
    const Text file = input.Next();
    const Bytes served(file.begin(), file.end());
    // A part file left by an earlier save of this same file holds its first bytes; one left by
    // another file is told apart by its note, which the fuzzed note may or may not match.
    const auto keptLength
        = std::min<std::size_t>(static_cast<unsigned char>(input.SmallNumber()), served.size());
    const FakeDisk::Part left {
        Bytes(served.begin(), served.begin() + static_cast<std::ptrdiff_t>(keptLength)), note};
    const std::filesystem::path leftAt = FakeDisk::PartOf(target);
    files.Disk().parts[leftAt] = left;
    files.Disk().free = static_cast<std::size_t>(static_cast<unsigned char>(input.SmallNumber())) * 97 + 1;
    for (int turn = 0; turn < 8; ++turn) {
        StreamedReply reply;
        reply.body = served;
        const int what = input.SmallNumber();
        reply.status = what % 7 == 0 ? 200
            : what % 7 == 1          ? 403
            : what % 7 == 2          ? 404
            : what % 7 == 3          ? 500
                                     : 200;
        reply.honoursRange = what % 5 != 0;
        if (what % 3 == 0)
            reply.cutAfter = static_cast<std::size_t>(static_cast<unsigned char>(input.SmallNumber()));
        reply.entityTag = input.Next();
        network.AnswerStreamedThen(address.substr(0, address.find('?')), reply);
    }
    std::uint64_t lastDone = 0;
    bool ordered = true;
    const SaveOrder order {address, "r", "u", target, nullptr};
    const SaveResult result = SaveFile(
        network, files, clock, order,
        [&](const SaveProgress& progress) {
            ordered = ordered && (progress.done >= lastDone || progress.done <= 64 * 1024);
            lastDone = progress.done;
        },
        [] { return SaveStop::No; });
    if (result.end == SaveState::Done)
        Require(files.Disk().files.at(target) == served);
    else
        Require(!files.Disk().files.contains(target));
    Require(network.StreamedRequests().size() <= 16);
    // A part file that the save did not take up, being another program's, is as it was.
    const bool leftAlone = files.Disk().parts.contains(FakeDisk::PartOf(target, 2))
        || (result.end == SaveState::Done && files.Disk().parts.contains(leftAt));
    if (leftAlone)
        Require(files.Disk().parts.at(leftAt).bytes == left.bytes
            && files.Disk().parts.at(leftAt).note == left.note);

    const std::string name
        = ProposedFileName({note, static_cast<int>(served.size() % 3), file, address + file});
    Require(!name.empty() && name.size() < 120 && name.find_first_of("/\\:*?\"<>|") == std::string::npos);
    Require(name.front() != ' ' && name.front() != '.');
    for (const char character : name)
        Require(static_cast<unsigned char>(character) >= 0x20 && character != 0x7F);
    return 0;
}
