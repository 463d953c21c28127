/*
 * Drives SaveFile from the first request to the finished file against a fake network, disk and
 * clock, so that breaks, refusals, a full disk and cut pauses come at chosen points. A Save holds
 * the three fakes and the order; a test queues answers, may place a part file with its note on the
 * disk, runs the save, then reads back the result, the ranges asked for and what the disk holds.
 * The fakes keep their state between runs, so a second run of one Save plays a later save that
 * finds what the first left.
 */
#include "downloads/SaveFile.h"

#include "support/FakeClock.h"
#include "support/FakeFiles.h"
#include "support/FakeNetwork.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The deadline in the query is compared with the fake clock's time. The notes placed by the tests
// below hold this address without its query and still count as notes of the same file.
const std::string Address = "https://upos-sz-mirrorcos.bilivideo.com/v.mp4?deadline=1766003600&upsig=abc";
const std::filesystem::path Target = "/videos/v.mp4";
// Globals of one file are initialised from top to bottom, so this must stay below Target.
const std::filesystem::path Part = FakeDisk::PartOf(Target);

Bytes FileOf(std::size_t size)
{
    Bytes bytes(size);
    // The index / 256 term moves the pattern on by one every 256 bytes: byte 0 is 0, and byte 256
    // is 1792 + 1, which is 1 once cut to a byte. Without it the content would repeat every 256
    // bytes, and a transfer resumed at a wrong offset could still compare equal.
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<unsigned char>(index * 7 + index / 256);
    return bytes;
}

const Bytes Video = FileOf(1'000'000);

StreamedReply Serving(const Bytes& body = Video)
{
    StreamedReply reply;
    reply.body = body;
    reply.entityTag = "\"v1\"";
    return reply;
}

// The count is of this answer's own bytes, not of the file's: with 300000 bytes already kept, a
// cut after 200000 leaves the part file at 500000.
StreamedReply CutAfter(std::size_t bytes, const Bytes& body = Video)
{
    StreamedReply reply = Serving(body);
    reply.cutAfter = bytes;
    return reply;
}

StreamedReply Status(long status)
{
    StreamedReply reply;
    reply.status = status;
    return reply;
}

// One save with its surroundings. The order has no freshAddress unless a test sets one, so by
// default a refused or expired address ends the save.
struct Save {
    FakeNetwork network;
    FakeFiles files;
    FakeClock clock;
    SaveOrder order {Address, "https://www.bilibili.com/", "Browser/2", Target, nullptr};
    std::vector<SaveProgress> progress;
    bool cancel = false;

    SaveResult Run()
    {
        return SaveFile(
            network, files, clock, order, [this](const SaveProgress& now) { progress.push_back(now); },
            [this] { return cancel ? SaveStop::Cancel : SaveStop::No; });
    }

    // Runs the save and asks it to end with `how` once it has reported three times.
    SaveResult RunEndingAfterThreeReports(SaveStop how)
    {
        // Once the third report has come the answer stays the same, so the save gets it at
        // whichever point it next asks.
        std::size_t reports = 0;
        return SaveFile(
            network, files, clock, order, [&](const SaveProgress&) { ++reports; },
            [&] { return reports >= 3 ? how : SaveStop::No; });
    }

    // The Range field of each request, or "" for none.
    std::vector<std::string> Ranges() const
    {
        // Requests of earlier runs of the same Save are listed too, which is why tests that run
        // twice look at back(). Cutting the seven characters of the field's name leaves a value
        // such as bytes=300000-.
        std::vector<std::string> ranges;
        for (const WebRequest& request : network.StreamedRequests()) {
            std::string range;
            for (const std::string& field : request.headers)
                if (field.rfind("Range: ", 0) == 0)
                    range = field.substr(7);
            ranges.push_back(range);
        }
        return ranges;
    }

    // Points into the fake disk rather than to a copy, and is null as long as the target does not
    // exist.
    const Bytes* Saved()
    {
        return files.Disk().files.contains(Target) ? &files.Disk().files.at(Target) : nullptr;
    }
    // Looks for the first part name only; a part file under the second name does not show here.
    bool PartKept() { return files.Disk().parts.contains(Part); }
};

// The last member is the status of the last answer, so this fits a save made with one full
// request. A save that was resumed ends with 206 instead.
const SaveResult Done {SaveState::Done, SaveFault::None, 200};

TEST(SaveFile, SavesTheWholeFileWithTheHeaderFieldsThePlayerSends)
{
    Save save;
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.Run(), Done);
    ASSERT_NE(save.Saved(), nullptr);
    EXPECT_EQ(*save.Saved(), Video);
    EXPECT_FALSE(save.PartKept()) << "the part file took the target's place";
    ASSERT_EQ(save.network.StreamedRequests().size(), 1u);
    // ElementsAre allows no third field, so this also shows that a save with nothing kept sends no
    // Range.
    EXPECT_THAT(save.network.StreamedRequests()[0].headers,
        ElementsAre("User-Agent: Browser/2", "Referer: https://www.bilibili.com/"));
    ASSERT_FALSE(save.progress.empty());
    EXPECT_EQ(save.progress.back().done, Video.size());
    EXPECT_EQ(save.progress.back().total, Video.size());
}

TEST(SaveFile, ATransferThatBreaksOffGoesOnFromItsBytesAfterAGrowingPause)
{
    Save save;
    save.network.AnswerStreamed(Address, CutAfter(300'000));
    save.network.AnswerStreamedThen(Address, CutAfter(200'000));
    save.network.AnswerStreamedThen(Address, Serving());
    EXPECT_EQ(save.Run(), (SaveResult {SaveState::Done, SaveFault::None, 206}));
    EXPECT_EQ(*save.Saved(), Video) << "byte for byte";
    EXPECT_THAT(save.Ranges(), ElementsAre("", "bytes=300000-", "bytes=500000-"));
    // The pauses are summed, so the check holds however each one is divided into waits: 1000 after
    // the first break and 2000 after the second.
    long waited = 0;
    for (const auto& wait : save.clock.Waits())
        waited += static_cast<long>(wait.count());
    EXPECT_EQ(waited, 1000 + 2000);
}

TEST(SaveFile, GivesUpAfterFiveBreaksAndKeepsWhatCame)
{
    Save save;
    // The only answer set, so every request gets it: the first and five more tries bring 6 times
    // 100000 bytes, the 600000 found in the part file.
    save.network.AnswerStreamed(Address, CutAfter(100'000));
    EXPECT_EQ(save.Run().fault, SaveFault::ConnectionLost);
    EXPECT_EQ(save.network.StreamedRequests().size(), 6u);
    EXPECT_EQ(save.Saved(), nullptr);
    EXPECT_TRUE(save.PartKept());
    EXPECT_EQ(save.files.Disk().parts.at(Part).bytes.size(), 600'000u);

    // A later save of the same address to the same file goes on from there.
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.Run().end, SaveState::Done);
    EXPECT_EQ(*save.Saved(), Video);
    EXPECT_EQ(save.Ranges().back(), "bytes=600000-");
}

TEST(SaveFile, StartsAgainFromNothingWhenTheServerSendsTheWholeFileOr416OrAnotherFile)
{
    struct Case {
        const char* what;
        StreamedReply second;
        std::vector<std::string> ranges;
    };
    // A 200 already carries the whole file, so its body replaces the 400000 kept bytes and two
    // requests are enough. With another tag or size the partial answer belongs to a different file
    // and cannot be joined to those bytes, so a third request asks for everything.
    StreamedReply wholeAgain = Serving();
    wholeAgain.honoursRange = false;
    StreamedReply otherTag = Serving();
    otherTag.entityTag = "\"v2\"";
    const Bytes longer = FileOf(1'200'000);
    for (const Case& c : {Case {"a 200 to a range", wholeAgain, {"", "bytes=400000-"}},
             Case {"another ETag", otherTag, {"", "bytes=400000-", ""}},
             Case {"another size", Serving(longer), {"", "bytes=400000-", ""}}}) {
        SCOPED_TRACE(c.what);
        Save save;
        save.network.AnswerStreamed(Address, CutAfter(400'000));
        save.network.AnswerStreamedThen(Address, c.second);
        EXPECT_EQ(save.Run().end, SaveState::Done);
        EXPECT_EQ(*save.Saved(), c.second.body);
        EXPECT_EQ(save.Ranges(), c.ranges);
    }

    // The kept part is twice as long as the served file, so the range begins past its end. The
    // note matches the address, and only the server's answer shows that the bytes are of no use.
    Save beyond;
    beyond.files.Disk().parts[Part]
        = {FileOf(2'000'000), R"({"address":"https://upos-sz-mirrorcos.bilivideo.com/v.mp4"})"};
    beyond.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(beyond.Run().end, SaveState::Done);
    EXPECT_EQ(*beyond.Saved(), Video);
    EXPECT_THAT(beyond.Ranges(), ElementsAre("bytes=2000000-", ""));
}

// Found by fuzzing: a head whose text is no UTF-8 ended the program, and an answer without a
// body left an older part file to become the target.
TEST(SaveFile, WhateverTheServersHeadHoldsThePartFileEndsAsTheFileItServed)
{
    StreamedReply oddTag = CutAfter(300'000);
    // The two bytes between the quotes are not valid UTF-8, yet the tag kept in the note must
    // still equal the one in the second answer. Otherwise that answer would look like another file
    // and the last request would have no range.
    oddTag.entityTag = "\"\x81\xfe\"";
    Save save;
    save.network.AnswerStreamed(Address, oddTag);
    StreamedReply rest = Serving();
    rest.entityTag = oddTag.entityTag;
    save.network.AnswerStreamedThen(Address, rest);
    EXPECT_EQ(save.Run().end, SaveState::Done);
    EXPECT_EQ(*save.Saved(), Video);
    EXPECT_EQ(save.Ranges().back(), "bytes=300000-") << "the same tag read back from the note";

    Save empty;
    // Five bytes are kept while the server sends a whole file of zero bytes, so the part file has
    // to be emptied on the head alone, as no data follows it.
    empty.files.Disk().parts[Part]
        = {FileOf(5), R"({"address":"https://upos-sz-mirrorcos.bilivideo.com/v.mp4"})"};
    StreamedReply nothing = Serving(Bytes());
    nothing.honoursRange = false;
    empty.network.AnswerStreamed(Address, nothing);
    EXPECT_EQ(empty.Run().end, SaveState::Done);
    EXPECT_EQ(*empty.Saved(), Bytes()) << "the whole file the server sent: none";
}

TEST(SaveFile, APartFileOfAnotherAddressIsNotTakenUp)
{
    Save save;
    // The note is well formed but names another address, so these bytes belong to a different file
    // and the one request starts from nothing.
    save.files.Disk().parts[Part] = {FileOf(500'000), R"({"address":"https://other.example/x.mp4"})"};
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.Run().end, SaveState::Done);
    EXPECT_THAT(save.Ranges(), ElementsAre(""));
    EXPECT_EQ(*save.Saved(), Video);
}

// Found by fuzzing: a member of another kind in the kept note ended the program.
TEST(SaveFile, ANoteWhoseMembersAreOfAnotherKindDescribesNoFile)
{
    Save save;
    // The address is there but is a number, so there is no text to compare with the order's. The
    // save starts from nothing instead of failing.
    save.files.Disk().parts[Part]
        = {FileOf(500'000), R"({"address":201156792,"etag":[1],"last-modified":{}})"};
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.Run().end, SaveState::Done);
    EXPECT_THAT(save.Ranges(), ElementsAre(""));
    EXPECT_EQ(*save.Saved(), Video);
}

// Another program's part file of the target's name: without a note, or with a note that is none
// of the program's. It is left as it was whether the save ends whole or cancelled.
TEST(SaveFile, APartFileThatAnotherProgramLeftIsNeverTouchedAndTheSaveTakesTheNextName)
{
    const FakeDisk::Part anothers {FileOf(300'000), ""};
    for (const auto& [what, foreign] : {std::pair {"no note", anothers},
             std::pair {"another note", FakeDisk::Part {FileOf(300'000), R"({"file":"v.mp4","got":300000})"}},
             std::pair {"a note of no JSON", FakeDisk::Part {FileOf(300'000), "v.mp4 300000"}}}) {
        SCOPED_TRACE(what);
        Save done;
        done.files.Disk().parts[Part] = foreign;
        done.network.AnswerStreamed(Address, Serving());
        EXPECT_EQ(done.Run(), Done);
        EXPECT_THAT(done.Ranges(), ElementsAre("")) << "nothing taken up from another's bytes";
        EXPECT_EQ(*done.Saved(), Video) << "under the chosen name";
        ASSERT_TRUE(done.PartKept());
        EXPECT_EQ(done.files.Disk().parts.at(Part).bytes, foreign.bytes);
        EXPECT_EQ(done.files.Disk().parts.at(Part).note, foreign.note);
        EXPECT_EQ(done.files.Disk().parts.size(), 1u) << "the save's own part file became the target";

        Save cancelled;
        cancelled.files.Disk().parts[Part] = foreign;
        cancelled.network.AnswerStreamed(Address, Serving());
        // The cancel removes the save's own part file. The foreign one must be the single part
        // left, with its bytes unchanged.
        EXPECT_EQ(cancelled.RunEndingAfterThreeReports(SaveStop::Cancel).end, SaveState::Cancelled);
        EXPECT_EQ(cancelled.files.Disk().parts.at(Part).bytes, foreign.bytes);
        EXPECT_EQ(cancelled.files.Disk().parts.size(), 1u);
    }

    // A part file of the second name that the save left before is taken up.
    Save resumed;
    // The foreign file still holds the first name, so the save goes on to the second, finds a note
    // of its own address there and resumes at 400000.
    resumed.files.Disk().parts[Part] = anothers;
    resumed.files.Disk().parts[FakeDisk::PartOf(Target, 2)]
        = {FileOf(400'000), R"({"address":"https://upos-sz-mirrorcos.bilivideo.com/v.mp4"})"};
    resumed.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(resumed.Run().end, SaveState::Done);
    EXPECT_THAT(resumed.Ranges(), ElementsAre("bytes=400000-"));
    EXPECT_EQ(*resumed.Saved(), Video);
}

TEST(SaveFile, APartFileThatAnotherSaveWritesIsLeftAloneAndTheSaveFailsSayingSo)
{
    Save save;
    save.files.Disk().parts[Part]
        = {FileOf(100'000), R"({"address":"https://upos-sz-mirrorcos.bilivideo.com/v.mp4"})"};
    // The note would allow the save to go on from these bytes, so the lock alone stops it. It
    // fails before any request, which is why the status is 0.
    save.files.Disk().locked.insert(Part);
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.Run(), (SaveResult {SaveState::Failed, SaveFault::InUse, 0}));
    EXPECT_THAT(save.network.StreamedRequests(), IsEmpty());
    EXPECT_EQ(save.files.Disk().parts.at(Part).bytes.size(), 100'000u);
    EXPECT_EQ(save.Saved(), nullptr);
}

TEST(SaveFile, AnAddressRefusedOrExpiredIsAskedForAfreshOnceAndTheSaveGoesOn)
{
    const std::string fresh = "https://upos-sz-mirrorcos.bilivideo.com/v.mp4?deadline=1766010000&upsig=new";
    for (const long status : {403L, 404L}) {
        Save save;
        int asked = 0;
        save.order.freshAddress = [&]() -> std::optional<std::string> {
            ++asked;
            return fresh;
        };
        // Three steps: 250000 bytes arrive, the next request is refused, and the fresh address
        // serves the rest. Only the query differs between the two addresses, so the part file
        // still fits and the range starts at 250000.
        save.network.AnswerStreamed(Address, CutAfter(250'000));
        save.network.AnswerStreamedThen(Address, Status(status));
        save.network.AnswerStreamed(fresh, Serving());
        EXPECT_EQ(save.Run().end, SaveState::Done) << status;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(*save.Saved(), Video);
        EXPECT_EQ(save.network.StreamedRequests().back().url, fresh);
        EXPECT_EQ(save.Ranges().back(), "bytes=250000-") << "from the part file";
    }
    // With no freshAddress to ask, the refusal is final. The two statuses give different faults
    // because the user is shown different words for them.
    for (const auto& [status, fault] :
        {std::pair {403L, SaveFault::Refused}, std::pair {404L, SaveFault::Expired}}) {
        Save save;
        save.network.AnswerStreamed(Address, Status(status));
        EXPECT_EQ(save.Run(), (SaveResult {SaveState::Failed, fault, status}));
        EXPECT_EQ(save.Saved(), nullptr);
    }
}

TEST(SaveFile, AnAddressPastItsDeadlineIsAskedForAfreshBeforeAnyRequest)
{
    const std::string fresh = "https://upos-sz-mirrorcos.bilivideo.com/v.mp4?deadline=1766010000";
    Save save;
    // Exactly the deadline in Address, so the second named there already counts as past. The fresh
    // address has 6400 seconds left.
    save.clock.SetUnixTime(1'766'003'600);
    save.order.freshAddress = [&]() -> std::optional<std::string> { return fresh; };
    save.network.AnswerStreamed(fresh, Serving());
    EXPECT_EQ(save.Run().end, SaveState::Done);
    EXPECT_EQ(save.network.StreamedRequests().front().url, fresh);

    Save without;
    without.clock.SetUnixTime(1'766'003'600);
    EXPECT_EQ(without.Run().fault, SaveFault::Expired);
    EXPECT_THAT(without.network.StreamedRequests(), IsEmpty());
}

TEST(SaveFile, AFullDiskFailsTheSaveAndKeepsThePartFileForALaterTry)
{
    Save save;
    // Room for 700000 of the million bytes, so the disk fills in the middle of the transfer. What
    // fitted stays in the part file, and the run after space is freed asks from that byte.
    save.files.Disk().free = 700'000;
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.Run().fault, SaveFault::DiskFull);
    EXPECT_EQ(save.Saved(), nullptr);
    EXPECT_EQ(save.files.Disk().parts.at(Part).bytes.size(), 700'000u);
    EXPECT_EQ(save.network.StreamedRequests().size(), 1u) << "not retried against a full disk";

    save.files.Disk().free = 10'000'000;
    EXPECT_EQ(save.Run().end, SaveState::Done);
    EXPECT_EQ(*save.Saved(), Video);
    EXPECT_EQ(save.Ranges().back(), "bytes=700000-");
}

TEST(SaveFile, ACancelEndsTheSaveAndRemovesThePartFile)
{
    Save save;
    save.network.AnswerStreamed(Address, Serving());
    EXPECT_EQ(save.RunEndingAfterThreeReports(SaveStop::Cancel).end, SaveState::Cancelled);
    EXPECT_FALSE(save.PartKept());
    EXPECT_EQ(save.Saved(), nullptr);
}

TEST(SaveFile, AStopForTheProgramsClosingKeepsWhatCameForALaterSave)
{
    Save stopped;
    stopped.network.AnswerStreamed(Address, Serving());
    // Interrupted at the same point as the cancel above but with the opposite outcome: Stopped
    // leaves the part file, Cancelled removes it.
    EXPECT_EQ(stopped.RunEndingAfterThreeReports(SaveStop::KeepWhatCame).end, SaveState::Stopped);
    EXPECT_TRUE(stopped.PartKept());
    EXPECT_EQ(stopped.Saved(), nullptr);

    Save pausing;
    pausing.network.AnswerStreamed(Address, CutAfter(1000));
    // The break after 1000 bytes leads to a pause, and a pause cut short must end as Stopped, not
    // as ConnectionLost.
    pausing.clock.CancelWaits();
    EXPECT_EQ(pausing.Run().end, SaveState::Stopped) << "a pause cut short by the window's going";
    EXPECT_TRUE(pausing.PartKept());
}

TEST(SaveFile, OtherAnswersAndFailuresEndTheSaveWithWordsAUserUnderstands)
{
    Save server;
    // An answer with a status is not a broken connection, and 500 is neither of the two statuses
    // with a fault of their own, so it becomes Other and keeps its number.
    server.network.AnswerStreamed(Address, Status(500));
    EXPECT_EQ(server.Run(), (SaveResult {SaveState::Failed, SaveFault::Other, 500}));

    Save unopened;
    unopened.files.Disk().opens = false;
    EXPECT_EQ(unopened.Run().fault, SaveFault::CannotWrite);

    // The status appears in the words for Refused and Other only; the 404 given with Expired
    // leaves no trace in them.
    EXPECT_EQ(FaultWords(SaveFault::DiskFull, 0).bytes, "磁盘空间不足");
    EXPECT_EQ(FaultWords(SaveFault::Refused, 403).bytes, "服务器拒绝 (403)，请重新播放该页面后再保存");
    EXPECT_EQ(FaultWords(SaveFault::Expired, 404).bytes, "地址已失效，请重新播放该页面后再保存");
    EXPECT_EQ(FaultWords(SaveFault::InUse, 0).bytes, "该文件正在下载中，请选择其他文件名");
    EXPECT_EQ(FaultWords(SaveFault::ConnectionLost, 0).bytes, "网络中断");
    EXPECT_EQ(FaultWords(SaveFault::Other, 500).bytes, "服务器的回答无法使用 (500)");
}

} // namespace
