// A main-site Play of a video served as separate picture and sound streams, with the real network
// client against the local fake service over TLS: the one play-address request, what the page
// shows of the streams chosen, the 清晰度 menu, the streams' files behind the site's Referer, a
// new choice among the kept streams, and the streams asked for again.
#include "mainsite/MainSitePlay.h"

#include "core/ServiceHosts.h"
#include "mainsite/Identity.h"
#include "platform/http/HttpNetwork.h"
#include "support/Answers.h"
#include "support/DashAnswers.h"
#include "support/FakeHost.h"
#include "support/FakeService.h"

#include <QFile>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Used in two ways: followed by "?*" it is the key of the play route, because the query carries a
// time and a signature that differ between requests, and alone it is the prefix by which
// PlayRequests picks the play requests out of the service's log.
const char* const PlayTarget = "/x/player/wbi/playurl";

QJsonObject Text(const std::string& utf8)
{
    // An object rather than a bare string, so that PlayAnswer can set "cookie" and "otherwise"
    // beside the text and have one route give two answers. fromStdString reads the bytes as UTF-8,
    // which keeps the Chinese text of the answers intact.
    return {{"text", QString::fromStdString(utf8)}};
}

// The guest's answer: what the service gives a visitor, 1080P and above missing.
DashFiles GuestFiles()
{
    DashFiles files;
    // The qualities name five, but streams exist for 32 and 16 alone, so 120, 80 and 64 must show
    // up in the menu as unavailable. Quality 32 has two codecs to give the codec menu something to
    // list and to test that AVC is taken first.
    files.pictures = {{32, VideoCodec::Avc}, {32, VideoCodec::Hevc}, {16, VideoCodec::Avc}};
    files.qualities = {120, 80, 64, 32, 16};
    return files;
}

// A signed-in user's: every quality but those for members.
DashFiles MemberFiles()
{
    DashFiles files;
    // Quality 64 has AVC alone, so that asking for it in HEVC has to fall back, and 120 is named
    // below without a stream, so that a signed-in user still meets one quality that cannot be had.
    files.pictures = {{80, VideoCodec::Avc}, {80, VideoCodec::Hevc}, {64, VideoCodec::Avc},
        {32, VideoCodec::Avc}, {16, VideoCodec::Avc}};
    files.qualities = {120, 80, 64, 32, 16};
    return files;
}

QJsonObject Routes(const QJsonObject& playAnswer)
{
    QJsonObject routes {
        {"/x/frontend/finger/spi", Text(DeviceIdAnswer())},
        {"/x/web-interface/nav", Text(R"({"code":-101,"message":"账号未登录","ttl":1,"data":{"isLogin":false,
            "wbi_img":{"img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
            "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"}}})")},
        {"/x/web-interface/view?bvid=BV1rp4y1e745", Text(R"({"code":0,"message":"0","ttl":1,"data":{
            "bvid":"BV1rp4y1e745","aid":287639008,"title":"分开的画面与声音","desc":"-",
            "pic":"http://i1.hdslb.com/bfs/archive/cover.jpg","pubdate":1605974400,
            "owner":{"mid":1,"name":"UP主"},"stat":{"view":12},"cid":244954665,
            "pages":[{"cid":244954665,"page":1,"part":"正片"}]}})")},
        {QString(PlayTarget) + "?*", playAnswer},
        {"/x/v2/reply?type=1&pn=1&oid=287639008&sort=1",
            Text(R"({"code":0,"message":"0","ttl":1,"data":{"page":{"num":1,"count":0},"replies":[]}})")},
    };
    // The files of both answers are routed whichever play answer is in use. Addresses that the two
    // sets share do no harm, because QJsonObject::insert replaces the value of a key that is
    // already there.
    for (const DashFiles& files : {GuestFiles(), MemberFiles()}) {
        const QJsonObject streams = DashStreamRoutes(files);
        for (auto route = streams.begin(); route != streams.end(); ++route)
            routes.insert(route.key(), route.value());
    }
    return routes;
}

// The guest's answer, or the member's to a request that carries the session's cookie.
QJsonObject PlayAnswer()
{
    // The member's text goes with the cookie condition and the guest's stands under "otherwise",
    // so the answer depends on whether the client really sent SESSDATA=s1, the value that
    // Site::SignIn puts into the session.
    QJsonObject answer = Text(DashAnswer(MemberFiles()));
    answer.insert("cookie", "SESSDATA=s1");
    answer.insert("otherwise", Text(DashAnswer(GuestFiles())));
    return answer;
}

// Holds one client and one service for a test. The members are initialised in the order they are
// declared and destroyed in reverse: network's initializer uses both service and cancellation, so
// it must stand after them, and it is then gone before the service it talks to.
struct Site {
    FakeService service {Routes(PlayAnswer())};
    Cancellation cancellation;
    HttpNetwork network {HttpClient({}, service.Reaching({ApiHost, "i1.hdslb.com"})), cancellation};
    FakeHost host; // the clock and the files
    MainSiteState state;

    // Writes the cookies straight into the session, with no request. It has to come before Play,
    // and SESSDATA must stay equal to the value in PlayAnswer, or the service gives the guest's
    // answer.
    void SignIn() { state.session.cookies = {{"SESSDATA", "s1"}, {"bili_jct", "j1"}}; }

    MainSitePlay Play(const StreamChoice& wanted = {})
    {
        // The bvid has to be the one in the view route of Routes, which is matched with its query.
        // FakeHost is passed twice because it fills two parameters, the clock and the files, while
        // the requests go through the real network client.
        return PlayVideoPage(network, host, host, state, {"BV1rp4y1e745", 0, 1, 0}, wanted);
    }

    // An address of the answers, on this service's port.
    std::string Here(std::string address) const
    {
        address.replace(address.find("{port}"), 6, std::to_string(service.Port()));
        return address;
    }

    // Gives the targets with their queries in the order the service logged them, so size() counts
    // the play requests and back() is the latest one.
    std::vector<std::string> PlayRequests() const
    {
        std::vector<std::string> asked;
        for (const FakeService::Request& request : service.Requests())
            if (request.target.starts_with(PlayTarget))
                asked.push_back(request.target);
        return asked;
    }
};

Bytes FileBytes(const QString& path)
{
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. If the file does not open, readAll gives nothing and the caller's
    // comparison fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

TEST(DashPlay, AsksForTheStreamsOnceAndShowsTheBestAGuestMayHave)
{
    Site site;
    const MainSitePlay played = site.Play();
    const FoundPage& found = played.page;
    const DashFiles files = GuestFiles();

    EXPECT_EQ(found.message, std::nullopt);
    // ASSERT stops the test here when the count is wrong, so that the [0] below never reads past
    // the end of an empty list.
    ASSERT_EQ(site.PlayRequests().size(), 1u);
    EXPECT_THAT(site.PlayRequests()[0], HasSubstr("fnval=4048"));
    // No quality was wanted, and the request then asks with 127, above the 120 that heads the
    // answer's list. What the visitor gets is decided by the streams that come back.
    EXPECT_THAT(site.PlayRequests()[0], HasSubstr("qn=127"));
    EXPECT_THAT(site.PlayRequests()[0], HasSubstr("try_look=1"));
    EXPECT_THAT(site.PlayRequests()[0], HasSubstr("w_rid="));

    // The expected picture is 32 in AVC: 32 is the highest quality among the guest's streams, and
    // AVC goes before the HEVC stream of the same quality.
    const std::string picture = site.Here(DashPictureAddress(files, {32, VideoCodec::Avc}));
    const std::string sound = site.Here(DashSoundAddress(files, Audio192K));
    EXPECT_EQ(found.fileAddress, picture);
    EXPECT_EQ(found.fileHint, "480P 标清 · AVC");
    EXPECT_EQ(found.audioAddress, sound);
    EXPECT_EQ(found.media.addresses,
        (std::vector<std::string> {picture,
            site.Here("https://127.0.0.1:{port}" + DashPictureTarget(files, {32, VideoCodec::Avc})
                + dash_answers::Query)}));
    EXPECT_EQ(found.media.audioAddresses.front(), sound);
    EXPECT_EQ(found.media.audioAddresses.size(), 2u);
    EXPECT_EQ(found.media.referrer, "https://www.bilibili.com/");
    EXPECT_EQ(found.media.userAgent, BrowserUserAgent);
    EXPECT_EQ(found.media.startSeconds, 0);

    ASSERT_TRUE(found.qualities);
    // Reduced to name and reason, so that one ElementsAre checks the order, the names and which
    // entries can be had. An empty reason marks a quality that can be played.
    std::vector<std::pair<std::string, std::string>> qualities;
    for (const QualityEntry& entry : found.qualities->qualities)
        qualities.emplace_back(entry.name, entry.unavailable);
    EXPECT_THAT(qualities,
        ElementsAre(std::pair("4K 超清", "需要登录"), std::pair("1080P 高清", "需要登录"),
            std::pair("720P 准高清", "需要登录"), std::pair("480P 标清", ""), std::pair("360P 流畅", "")));
    EXPECT_THAT(found.qualities->codecs, ElementsAre(VideoCodec::Avc, VideoCodec::Hevc));
    // The menu's current choice is what was really chosen and not what was asked for: the Play
    // passed an empty choice, and the entry reads 32, AVC and 192K.
    EXPECT_EQ(found.qualities->current, (StreamChoice {32, VideoCodec::Avc, Audio192K}));
    EXPECT_EQ(found.qualities->currentName, "480P 标清");

    // The file part of the result is what later steps work from: ChooseStreamsOf picks again among
    // its streams without a request, and AskFileAgain asks again for the same video. It must
    // therefore hold the same media as the page.
    ASSERT_TRUE(played.file);
    EXPECT_EQ(played.file->media, found.media);
    EXPECT_EQ(played.file->cid, 244954665u);
    ASSERT_TRUE(played.file->streams);
    // Three picture streams are kept, the two of quality 32 and the one of 16, and not just the
    // one that plays.
    EXPECT_EQ(played.file->streams->video.size(), 3u);
    ASSERT_TRUE(played.file->chosen);
    EXPECT_EQ(played.file->chosen->video.quality, 32);
}

TEST(DashPlay, TheStreamsFilesAreServedWithTheSitesRefererAlone)
{
    Site site;
    const FoundPage found = site.Play().page;
    // Both are optionals that are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(found.fileAddress && found.audioAddress);
    const auto fetch = [&](const std::string& address, std::vector<std::string> headers) {
        return site.network.HttpGet(WebRequest {address, std::move(headers), false});
    };
    // The headers are built from the media's own fields, so this checks the very values that the
    // Play hands to the player.
    const std::vector<std::string> asThePlayerAsks
        = {"Referer: " + found.media.referrer, "User-Agent: " + found.media.userAgent};
    const WebAnswer picture = fetch(*found.fileAddress, asThePlayerAsks);
    EXPECT_EQ(picture.status, 200);
    // Comparing with the whole clip on disk shows that the address chosen leads to the AVC picture
    // itself, which the status alone would not tell.
    EXPECT_EQ(picture.body, FileBytes(TestPictureStream(TestPicture::Avc, GuestFiles().seconds)));
    const WebAnswer sound = fetch(*found.audioAddress, asThePlayerAsks);
    EXPECT_EQ(sound.status, 200);
    EXPECT_EQ(sound.body, FileBytes(TestSoundStream(TestSound::Aac, GuestFiles().seconds)));
    // The same address with the User-Agent alone gets 403, which proves that the 200 above was
    // owed to the Referer.
    EXPECT_EQ(fetch(*found.fileAddress, {"User-Agent: " + found.media.userAgent}).status, 403);
}

TEST(DashPlay, SignedInThePlayGetsTheQualitiesAGuestsAnswerLacks)
{
    Site site;
    site.SignIn();
    const MainSitePlay played = site.Play();
    const FoundPage& found = played.page;

    ASSERT_EQ(site.PlayRequests().size(), 1u);
    EXPECT_THAT(site.PlayRequests()[0], Not(HasSubstr("try_look")));
    EXPECT_EQ(found.fileAddress, site.Here(DashPictureAddress(MemberFiles(), {80, VideoCodec::Avc})));
    EXPECT_EQ(found.fileHint, "1080P 高清 · AVC");
    ASSERT_TRUE(found.qualities);
    // Quality 120 has no stream in the member's answer either, but the reason now speaks of
    // membership, where the guest's menu told the user to sign in.
    EXPECT_EQ(found.qualities->qualities.front(), (QualityEntry {120, "4K 超清", "需要大会员"}));
    EXPECT_EQ(found.qualities->qualities[1], (QualityEntry {80, "1080P 高清", ""}));
    EXPECT_EQ(found.qualities->currentName, "1080P 高清");

    // A second Play on the same Site, so there are now two play requests and back() is this one.
    // Quality 64 exists in AVC alone: the wanted quality is kept and the codec gives way, not the
    // other way round.
    const MainSitePlay hevc = site.Play({64, VideoCodec::Hevc, Audio64K});
    EXPECT_THAT(site.PlayRequests().back(), HasSubstr("qn=64"));
    EXPECT_EQ(hevc.page.fileHint, "720P 准高清 · AVC") << "720P has no HEVC stream";
    EXPECT_EQ(hevc.page.audioAddress, site.Here(DashSoundAddress(MemberFiles(), Audio64K)));
}

TEST(DashPlay, ASilentVideoOffersNoSound)
{
    Site site;
    DashFiles silent = GuestFiles();
    silent.sounds = {};
    // Replaces the routes that the constructor set, this time with no cookie condition. The
    // picture files stay reachable, since the silent video has the guest's pictures, whose routes
    // Routes adds anyway.
    site.service.SetRoutes(Routes(Text(DashAnswer(silent))));
    const MainSitePlay played = site.Play();
    EXPECT_EQ(played.page.message, std::nullopt);
    EXPECT_EQ(played.page.fileAddress, site.Here(DashPictureAddress(silent, {32, VideoCodec::Avc})));
    // An empty string and not nullopt: a value that is present replaces what the page showed, so
    // the sound address of an earlier video goes away.
    EXPECT_EQ(played.page.audioAddress, "");
    EXPECT_TRUE(played.page.media.audioAddresses.empty());
    ASSERT_TRUE(played.page.qualities);
    EXPECT_TRUE(played.page.qualities->audio.empty());
}

TEST(DashPlay, AnAnswerOfOneFilePlaysItAsBeforeAndClearsTheMenu)
{
    Site site;
    site.service.SetRoutes(
        Routes(Text(R"({"code":0,"message":"0","ttl":1,"data":{"quality":64,"format":"mp4720",
        "timelength":4000,"accept_quality":[64,32],"video_codecid":7,"durl":[{"order":1,"length":4000,"size":1000,
        "url":"https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/upgcxcode/v.mp4?deadline=1",
        "backup_url":["https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1\u0026b=2"]}],
        "support_formats":[{"quality":64,"format":"mp4720","new_description":"720P 准高清","codecs":null}]}})")));
    const MainSitePlay played = site.Play();
    const FoundPage& found = played.page;
    EXPECT_EQ(found.message, std::nullopt);
    EXPECT_EQ(found.fileAddress, "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1&b=2");
    EXPECT_THAT(found.media.addresses,
        ElementsAre("https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1&b=2",
            "https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/upgcxcode/v.mp4?deadline=1"));
    EXPECT_TRUE(found.media.audioAddresses.empty());
    EXPECT_EQ(found.fileHint, "");
    EXPECT_EQ(found.audioAddress, "");
    // A menu that is present but empty clears the choices of an earlier video, whereas nullopt
    // would leave them standing.
    EXPECT_EQ(found.qualities, QualityMenu {});
    ASSERT_TRUE(played.file);
    EXPECT_EQ(played.file->streams, std::nullopt);
    EXPECT_EQ(played.file->chosen, std::nullopt);
}

TEST(DashPlay, AnotherChoiceAmongTheKeptStreamsAsksNothing)
{
    Site site;
    site.SignIn();
    LastPlay play = site.Play().file.value();
    // The count of all requests so far, not just the play requests, so that a request of another
    // kind made by ChooseStreamsOf would be noticed too.
    const std::size_t asked = site.service.Requests().size();

    // Takes the LastPlay and changes it: play.media and play.chosen follow the new choice, as
    // checked below, so that a further choice starts from what is playing now. The 12.5 comes back
    // as the second at which the new streams start.
    const FoundPage found = ChooseStreamsOf(play, {80, VideoCodec::Hevc, Audio132K}, true, 12.5);
    EXPECT_EQ(site.service.Requests().size(), asked);
    EXPECT_EQ(found.fileAddress, site.Here(DashPictureAddress(MemberFiles(), {80, VideoCodec::Hevc})));
    EXPECT_EQ(found.fileHint, "1080P 高清 · HEVC");
    EXPECT_EQ(found.audioAddress, site.Here(DashSoundAddress(MemberFiles(), Audio132K)));
    EXPECT_EQ(found.media.startSeconds, 12.5);
    ASSERT_TRUE(found.qualities);
    EXPECT_EQ(found.qualities->current, (StreamChoice {80, VideoCodec::Hevc, Audio132K}));
    EXPECT_EQ(play.media, found.media);
    ASSERT_TRUE(play.chosen);
    EXPECT_EQ(play.chosen->video.codec, VideoCodec::Hevc);
    EXPECT_EQ(found.details, std::nullopt) << "the rest of the page stays";
    EXPECT_EQ(found.comments, std::nullopt);

    // A play of one file has no streams to choose among. The wanted quality of 64 then changes
    // nothing: the address stays, the start moves to 3 and the menu is empty.
    LastPlay oneFile;
    oneFile.media = {{"https://upos-sz-mirrorcos.bilivideo.com/v.mp4"}, SiteReferrer, BrowserUserAgent};
    const FoundPage same = ChooseStreamsOf(oneFile, {64}, true, 3);
    EXPECT_EQ(same.fileAddress, "https://upos-sz-mirrorcos.bilivideo.com/v.mp4");
    EXPECT_EQ(same.media.startSeconds, 3);
    EXPECT_EQ(same.qualities, QualityMenu {});
    EXPECT_EQ(same.fileHint, "");
}

TEST(AskFileAgain, AsksForThePartsStreamsAfreshWithTheChoiceApplied)
{
    Site site;
    site.SignIn();
    const LastPlay before = site.Play().file.value();

    DashFiles renewed = MemberFiles();
    // Another base address makes the renewed streams differ from the first ones, so the checks
    // below would fail if the addresses kept in before were handed back.
    renewed.site = "https://localhost:{port}/renewed";
    QJsonObject answer = Text(DashAnswer(renewed));
    answer.insert("cookie", "SESSDATA=s1");
    answer.insert("otherwise", Text(R"({"code":-404,"message":"啥都木有","ttl":1,"data":null})"));
    site.service.SetRoutes(Routes(answer));
    // Moving the clock by two hours shows that the request is signed with the time of asking: wts
    // is compared with the new time below.
    site.host.SetUnixTime(site.host.UnixTime() + 7200);

    const std::optional<LastPlay> again = AskFileAgain(site.network, site.host, site.state.identity,
        site.state.session, before, {64, VideoCodec::Avc, Audio64K});
    ASSERT_TRUE(again);
    ASSERT_EQ(site.PlayRequests().size(), 2u);
    EXPECT_THAT(site.PlayRequests().back(), HasSubstr("bvid=BV1rp4y1e745&cid=244954665&"));
    EXPECT_THAT(site.PlayRequests().back(), HasSubstr("qn=64"));
    EXPECT_THAT(site.PlayRequests().back(), HasSubstr("wts=" + std::to_string(site.host.UnixTime())));
    EXPECT_EQ(again->media.addresses.front(), site.Here(DashPictureAddress(renewed, {64, VideoCodec::Avc})));
    EXPECT_EQ(again->media.audioAddresses.front(), site.Here(DashSoundAddress(renewed, Audio64K)));
    EXPECT_EQ(again->media.referrer, before.media.referrer);
    EXPECT_EQ(again->bvId, before.bvId);
    EXPECT_EQ(again->title, "分开的画面与声音");
    ASSERT_TRUE(again->chosen);
    EXPECT_EQ(again->chosen->qualityName, "720P 准高清");

    // A new Site has no session cookies, so the same routes give it the -404. The refusal comes
    // back as nullopt and not as an empty LastPlay.
    Site refused;
    refused.service.SetRoutes(Routes(answer)); // signed out: the -404
    EXPECT_EQ(AskFileAgain(
                  refused.network, refused.host, refused.state.identity, refused.state.session, before, {}),
        std::nullopt);
    // This site is signed in and its service would answer, so the nullopt comes from the empty
    // LastPlay, which names no video to ask for.
    EXPECT_EQ(AskFileAgain(site.network, site.host, site.state.identity, site.state.session, LastPlay {}, {}),
        std::nullopt);
}

} // namespace
