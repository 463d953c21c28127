/*
 * Plays main-site addresses against FakeHost, which answers web requests from a table and supplies
 * the clock, the files and the window's controls, so no test needs a network or real time. Site
 * sets up answers for a play that succeeds, and a test replaces those it is about before calling
 * Play. Play first turns the address into a video and then plays it, and Show writes the result
 * into the controls the way the program does. The tests read the found page, the log of requests
 * and their headers, the waits and the controls.
 */
#include "mainsite/MainSitePlay.h"

#include "app/ShowPage.h"
#include "comments/Comments.h"
#include "mainsite/ShortLinks.h"
#include "mainsite/Signing.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// These strings are initialised in the order they stand in, so Api has to come before those built
// from it. They carry no query: the fake host is given an answer under the bare address and uses
// it for a request with any query.
const std::string Api = "https://api.bilibili.com";
const std::string View = Api + "/x/web-interface/view";
const std::string FileApi = Api + "/x/player/wbi/playurl";
const std::string Replies = Api + "/x/v2/reply";
// The details give this cover with http, but the request goes out with https, so the answer is
// stored under the https address.
const std::string CoverUrl = "https://i1.hdslb.com/bfs/archive/cover.jpg";

Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The status is 200 unless given, because the service reports its own refusals in the body's code
// field. Answer(Refused(-404)) is thus an HTTP success that carries a refusal.
WebAnswer Answer(const std::string& body, long status = 200)
{
    WebAnswer answer;
    answer.status = status;
    answer.body = B(body);
    return answer;
}

WebAnswer Redirect(const std::string& location)
{
    WebAnswer answer;
    answer.status = 302;
    answer.location = location;
    return answer;
}

std::string Refused(int code)
{
    return R"({"code":)" + std::to_string(code) + R"(,"message":"no","ttl":1,"data":null})";
}

// The code is -101 because nobody is signed in, yet the data holds the signing keys, so this
// answer must not be treated as a failure. The keys are the file names of the two pictures without
// folder and extension, as the MixinKey call in a later test shows.
const std::string Keys = R"({"code":-101,"data":{"isLogin":false,"wbi_img":{
    "img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
    "sub_url":"https://i0.hdslb.com/bfs/wbi/49233f0f9f75f51d72dbd1aec9d243f7.png"}}})";

std::string Details(const std::string& pages, const std::string& desc = "第一行\n第二行")
{
    return R"({"code":0,"message":"0","ttl":1,"data":{"bvid":"BV117411r7R1","aid":85440373,
        "title":"当我给拜年祭的快板加了电音配乐😀","desc":")"
        + (desc == "第一行\n第二行" ? std::string("第一行\\n第二行") : desc) + R"(",
        "pic":"http://i1.hdslb.com/bfs/archive/cover.jpg","pubdate":1580377255,"videos":2,
        "owner":{"mid":66606350,"name":"陈楒潼桶桶桶"},"stat":{"view":2404179},"cid":146044693,
        "pages":)"
        + pages + "}}";
}
// Its cid equals the cid of the details themselves, whereas the two parts below have cids of their
// own, 11 and 22, which tell in a request which part was asked for.
const std::string OnePart = R"([{"cid":146044693,"page":1,"part":"正片"}])";
const std::string TwoParts = R"([{"cid":11,"page":1,"part":"上"},{"cid":22,"page":2,"part":"下集"}])";

// The main address is on a peer host and the two backups are not, so the expected order is first
// backup, second backup, main address.
const std::string Files = R"({"code":0,"data":{"durl":[{"order":1,
    "url":"https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/upgcxcode/v.mp4?deadline=1",
    "backup_url":["https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1\u0026b=2",
                  "https://cn-gddg-ct-01-01.bilivideo.com/upgcxcode/v.mp4"]}]}})";

// The pinned comment 900 stands both under upper and among the replies, as the first of three. It
// must be listed once, so a play shows three rows and not four.
const std::string Comments = R"({"code":0,"data":{"page":{"num":1,"count":3},
    "upper":{"mid":66606350,"top":{"rpid":900,"content":{"message":"置顶的话"},"member":{"uname":"UP","avatar":"a0"}}},
    "replies":[{"rpid":900,"content":{"message":"置顶的话"},"member":{"uname":"UP","avatar":"a0"}},
               {"rpid":901,"content":{"message":"第一条\n换行"},"member":{"uname":"甲","avatar":"a1"}},
               {"rpid":902,"content":{"message":"第二条"},"member":{"uname":"乙","avatar":"a2"}}]}})";

// The window, the session's state and the last play of one test. The state outlives a single Play,
// so the identity, the signing keys and the pauses carry over to the next Play on the same Site.
struct Site {
    FakeHost host;
    MainSiteState state;
    MainSitePlay played;
    bool reachedAVideo = false;
    CommentStore comments;

    // Sets one answer for each request of a plain play. Calling AnswerWeb again for the same
    // address replaces the answer, also between two plays.
    Site()
    {
        host.AnswerWeb(DeviceIdRequest, Answer(DeviceIdAnswer()));
        host.AnswerWeb(SigningKeyRequest, Answer(Keys));
        host.AnswerWeb(View, Answer(Details(OnePart)));
        host.AnswerWeb(FileApi, Answer(Files));
        host.AnswerWeb(Replies, Answer(Comments));
        host.AnswerWeb(CoverUrl, Answer("JPEG"));
    }

    // As the program plays a page: the video reached first, then played.
    void Play(const std::string& address)
    {
        // May itself make requests, as a short link does, or refuse the address without one. Then
        // there is no page, just a message, and PlayVideoPage is not called.
        const VideoReached reached
            = ReachVideoPage(host, state.identity, state.session, ReadPastedAddress(address));
        // Remembered apart from the message, since a video can be reached and then refused by the
        // details. Show needs to know which of the two happened.
        reachedAVideo = reached.page.has_value();
        played = reached.page ? PlayVideoPage(host, host, host, state, *reached.page)
                              : MainSitePlay {.page = {.message = reached.message}};
    }
    bool ReachedAVideo() const { return reachedAVideo; }
    const FoundPage& Found() const { return played.page; }
    // value() throws when the page has no details, so a test that expects a refusal looks at
    // Found().details instead.
    const PageDetails& FoundDetails() const { return played.page.details.value(); }
    const std::vector<Comment>& FoundComments() const { return played.page.comments.value().page.comments; }
    // The found page as the window shows it, emptied first once a video was reached.
    void Show()
    {
        // An address that led to no video must leave the window as it was, so the page is emptied
        // just when a video was reached. Emptying comes before showing, or it would wipe what
        // ShowPage has written.
        if (reachedAVideo)
            EmptyPage(host, host, comments);
        ShowPage(host, host, comments, played.page);
    }

    std::vector<std::string> Urls() const { return host.WebRequestUrls(); }
    long Count(const std::string& path) const
    {
        const std::vector<std::string> paths = Paths();
        return std::count(paths.begin(), paths.end(), path);
    }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        // An address without a query is kept whole: find then returns npos, and substr takes the
        // text to its end.
        for (const std::string& url : Urls())
            paths.push_back(url.substr(0, url.find('?')));
        return paths;
    }
    std::vector<std::string> HeadersOf(const std::string& urlStart) const
    {
        // The first request whose address begins with the text decides, so after a retry these are
        // the headers of the first try. rfind with position 0 compares at the start of the string
        // alone. Without a match the list is empty.
        for (const WebRequest& request : host.WebRequests())
            if (request.url.rfind(urlStart, 0) == 0)
                return request.headers;
        return {};
    }
};

TEST(MainSitePlay, FindsWhatTheShortVideoPlayShows)
{
    Site site;
    site.Play("https://www.bilibili.com/video/BV117411r7R1/?spm_id_from=333.1007&t=30");

    const FoundPage& found = site.Found();
    EXPECT_EQ(found.message, std::nullopt);
    EXPECT_TRUE(site.ReachedAVideo());
    EXPECT_EQ(site.FoundDetails().publisher, "发布者：陈楒潼桶桶桶");
    // 1580377255 is 09:40:55 UTC on 30 January 2020.
    EXPECT_EQ(site.FoundDetails().uploaded, "上传时间：2020-01-30");
    EXPECT_EQ(site.FoundDetails().views, "播放量：2404179");
    // The title opens the description and the video's own text follows on the next line. For a
    // video of several parts the part's name takes its place there, as a later test shows.
    EXPECT_EQ(site.FoundDetails().description, "当我给拜年祭的快板加了电音配乐😀\n第一行\n第二行");
    EXPECT_EQ(found.fileAddress, "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1&b=2");
    EXPECT_EQ(found.cover, B("JPEG"));

    EXPECT_THAT(found.media.addresses,
        ElementsAre("https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1&b=2",
            "https://cn-gddg-ct-01-01.bilivideo.com/upgcxcode/v.mp4",
            "https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/upgcxcode/v.mp4?deadline=1"));
    EXPECT_EQ(found.media.referrer, "https://www.bilibili.com/");
    EXPECT_EQ(found.media.userAgent, BrowserUserAgent);
    // Taken from t=30 in the address. The other parameter, spm_id_from, has no effect on the play.
    EXPECT_EQ(found.media.startSeconds, 30);
    ASSERT_TRUE(site.played.file);
    EXPECT_EQ(site.played.file->media, found.media);
    EXPECT_EQ(site.played.file->bvId, "BV117411r7R1");
    EXPECT_EQ(site.played.file->cid, 146044693u);
    // No p in the address leaves the part at 0, which is kept apart from a part that was asked for
    // by number.
    EXPECT_EQ(site.played.file->part, 0);

    ASSERT_TRUE(found.comments);
    EXPECT_EQ(found.comments->source, CommentSource::MainSite);
    // The comments are asked for and remembered by the av number, not by the BV id that was
    // pasted.
    EXPECT_EQ(found.comments->videoId, "85440373");
    EXPECT_TRUE(found.comments->keptInUtf8);
    EXPECT_EQ(found.comments->page.outcome, CommentOutcome::Comments);
    EXPECT_EQ(found.comments->page.total, 3);
    std::vector<std::string> texts, authors, avatars;
    for (const Comment& comment : site.FoundComments()) {
        texts.push_back(comment.text);
        authors.push_back(comment.author);
        avatars.push_back(comment.avatar);
    }
    EXPECT_THAT(texts, ElementsAre("置顶的话", "第一条\n换行", "第二条"));
    EXPECT_THAT(authors, ElementsAre("UP", "甲", "乙"));
    EXPECT_THAT(avatars, ElementsAre("a0", "a1", "a2"));
    EXPECT_TRUE(site.FoundComments()[0].pinned);
    EXPECT_FALSE(site.FoundComments()[1].pinned);
}

TEST(MainSitePlay, IsShownInTheControlsTheShortVideoPlayWrites)
{
    Site site;
    site.Play("https://www.bilibili.com/video/BV117411r7R1/?spm_id_from=333.1007&t=30");
    site.Show();

    const FakeHost& host = site.host;
    EXPECT_THAT(host.Messages(), IsEmpty());
    EXPECT_EQ(host.Caption(Control::发布者), "发布者：陈楒潼桶桶桶");
    EXPECT_EQ(host.Caption(Control::上传时间), "上传时间：2020-01-30");
    EXPECT_EQ(host.Caption(Control::播放量), "播放量：2404179");
    EXPECT_EQ(host.Caption(Control::描述), "当我给拜年祭的快板加了电音配乐😀\n第一行\n第二行");
    EXPECT_EQ(host.EditText(Control::下载地址框),
        "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4?a=1&b=2");
    EXPECT_EQ(host.PictureOf(Control::封面), B("JPEG"));

    ASSERT_EQ(host.PlayerMedia().size(), 1u);
    EXPECT_EQ(host.PlayerMedia().front(), site.Found().media);
    // The player is closed before the new media reaches it, so the earlier video does not run on
    // while the page changes.
    EXPECT_EQ(host.PlayerCalls().front(), "close");

    ASSERT_EQ(host.Rows().size(), 3u);
    // The first column is the row's number, with the pinned mark after it. Rows have a single
    // line, so the line break of the second comment becomes a space here, while the stored text
    // below keeps it.
    EXPECT_EQ(host.Rows()[0], (std::vector<Text> {"1 置顶", "置顶的话"}));
    EXPECT_EQ(host.Rows()[1], (std::vector<Text> {"2", "第一条 换行"}));
    EXPECT_EQ(host.Rows()[2], (std::vector<Text> {"3", "第二条"}));
    EXPECT_TRUE(site.comments.inUtf8);
    EXPECT_THAT(site.comments.CommentTexts, ElementsAre("置顶的话", "第一条\n换行", "第二条"));
    EXPECT_THAT(site.comments.CommentAuthors, ElementsAre("UP", "甲", "乙"));
    EXPECT_THAT(site.comments.CommentAvatars, ElementsAre("a0", "a1", "a2"));
    EXPECT_EQ(site.comments.paging.source, CommentSource::MainSite);
    EXPECT_EQ(site.comments.paging.videoId, "85440373");
}

TEST(MainSitePlay, AsksForTheDetailsFirstThenForTheFileTheCommentsAndTheCoverSideBySide)
{
    Site site;
    site.Play("BV117411r7R1");

    EXPECT_THAT(
        site.Paths(), ElementsAre(DeviceIdRequest, SigningKeyRequest, View, FileApi, Replies, CoverUrl));
    // The numbers are positions in the list of requests above. Device ids and signing keys go
    // together, the details go alone, and the last three go together. They must wait for the
    // details, which supply the cid for the file, the av number for the comments and the address
    // of the cover.
    EXPECT_THAT(
        site.host.SideBySideSets(), ElementsAre(ElementsAre(0, 1), ElementsAre(2), ElementsAre(3, 4, 5)));
    EXPECT_EQ(site.Urls()[2], View + "?bvid=BV117411r7R1");
    EXPECT_EQ(site.Urls()[4], Replies + "?type=1&pn=1&oid=85440373&sort=1");
    const std::string mixin
        = MixinKey("7cd084941338484aae1ad9425b84077c", "49233f0f9f75f51d72dbd1aec9d243f7");
    // The expected address is signed with the program's own SignedQuery, so this checks the
    // parameters, the key and the time, and not the signing method itself.
    EXPECT_EQ(site.Urls()[3],
        FileApi + "?"
            + SignedQuery({{"bvid", "BV117411r7R1"}, {"cid", "146044693"}, {"qn", "127"}, {"fnval", "4048"},
                              {"fnver", "0"}, {"fourk", "1"}, {"try_look", "1"}},
                mixin, site.host.UnixTime()));
}

TEST(FileAddressRequest, AsksForEveryStreamUpToTheQualityWantedAndForATrialOnlySignedOut)
{
    Identity identity;
    identity.imageKey = "7cd084941338484aae1ad9425b84077c";
    identity.subKey = "49233f0f9f75f51d72dbd1aec9d243f7";
    const std::string mixin = MixinKey(identity.imageKey, identity.subKey);
    struct Case {
        bool signedIn;
        int quality;
        QueryParameters parameters;
    };
    // A quality of 0 means none wanted and is sent as 127, while 64 and 16 are sent as they are.
    // try_look is added when signed out, whichever quality is wanted, and left out when signed in.
    for (const Case& c : {
             Case {false, 0,
                 {{"bvid", "BV1rp4y1e745"}, {"cid", "244954665"}, {"qn", "127"}, {"fnval", "4048"},
                     {"fnver", "0"}, {"fourk", "1"}, {"try_look", "1"}}},
             Case {true, 0,
                 {{"bvid", "BV1rp4y1e745"}, {"cid", "244954665"}, {"qn", "127"}, {"fnval", "4048"},
                     {"fnver", "0"}, {"fourk", "1"}}},
             Case {true, 64,
                 {{"bvid", "BV1rp4y1e745"}, {"cid", "244954665"}, {"qn", "64"}, {"fnval", "4048"},
                     {"fnver", "0"}, {"fourk", "1"}}},
             Case {false, 16,
                 {{"bvid", "BV1rp4y1e745"}, {"cid", "244954665"}, {"qn", "16"}, {"fnval", "4048"},
                     {"fnver", "0"}, {"fourk", "1"}, {"try_look", "1"}}},
         }) {
        SCOPED_TRACE(testing::Message() << c.signedIn << " " << c.quality);
        const std::string request
            = FileAddressRequest("BV1rp4y1e745", 244954665, identity, 1700000000, c.signedIn, c.quality);
        EXPECT_EQ(request, FileApi + "?" + SignedQuery(c.parameters, mixin, 1700000000));
        EXPECT_THAT(request, Not(HasSubstr("platform=")));
        EXPECT_THAT(request, Not(HasSubstr("high_quality")));
    }
}

TEST(MainSitePlay, AnAvPageIsAskedForByItsNumber)
{
    Site site;
    site.Play("https://www.bilibili.com/video/av85440373");
    // The first two requests are for the identity and the keys, so index 2 is the details. An av
    // page is asked for with aid, since its address holds no BV id.
    EXPECT_EQ(site.Urls()[2], View + "?aid=85440373");
    EXPECT_EQ(site.Found().message, std::nullopt);
}

TEST(MainSitePlay, TakesTheSideBySideAnswersInWhicheverOrderTheyArrive)
{
    Site site;
    // The answers come back last first, so an answer stored by its order of arrival would put the
    // cover's bytes where the file address belongs.
    site.host.AnswerSideBySideInReverse();
    site.Play("BV117411r7R1");
    EXPECT_EQ(site.Found().cover, B("JPEG"));
    EXPECT_EQ(site.FoundComments().size(), 3u);
    EXPECT_EQ(site.Found().media.addresses.size(), 3u);
    EXPECT_EQ(site.Found().message, std::nullopt);
}

TEST(MainSitePlay, SendsItsIdentityToTheSiteAloneAndKeepsItForTheNextPlays)
{
    Site site;
    site.Play("BV117411r7R1");
    // The two ids come from the service's answer, and b_nut is the host's time when they were
    // taken.
    const std::string cookie = "Cookie: buvid3=" + DeviceId3 + "; buvid4=" + DeviceId4
        + "; b_nut=" + std::to_string(site.host.UnixTime());
    EXPECT_THAT(site.HeadersOf(View),
        testing::IsSupersetOf(
            {"User-Agent: " + BrowserUserAgent, std::string("Referer: https://www.bilibili.com/"),
                std::string("Origin: https://www.bilibili.com"), cookie}));
    EXPECT_THAT(site.HeadersOf(FileApi), testing::Contains(cookie));
    // ElementsAre leaves no room for a further header: the cover's host gets the User-Agent and
    // the Referer, but not the Cookie.
    EXPECT_THAT(site.HeadersOf(CoverUrl),
        ElementsAre("User-Agent: " + BrowserUserAgent, std::string("Referer: https://www.bilibili.com/")));

    const std::string kept(site.host.CacheFiles().at(IdentityFileName).begin(),
        site.host.CacheFiles().at(IdentityFileName).end());
    EXPECT_THAT(kept, HasSubstr(DeviceId3));
    EXPECT_THAT(kept, HasSubstr(DeviceId4));
    EXPECT_THAT(kept, HasSubstr("7cd084941338484aae1ad9425b84077c"));

    // A later run reads the file and asks for neither until the keys are a day old.
    Site later;
    // A second Site with the first one's file behaves like a new run of the program with an empty
    // state.
    later.host.PutCacheFile(IdentityFileName, site.host.CacheFiles().at(IdentityFileName));
    later.host.SetUnixTime(site.host.UnixTime() + 3600);
    later.Play("BV117411r7R1");
    EXPECT_THAT(later.Paths(), ElementsAre(View, FileApi, Replies, CoverUrl));
    EXPECT_THAT(later.HeadersOf(View), testing::Contains(cookie));
    // The time is a full day after the first site's clock, when the keys were taken. The device
    // ids have no such limit in this test, the keys do.
    later.host.SetUnixTime(site.host.UnixTime() + 24 * 3600);
    later.Play("BV117411r7R1");
    // The first play of this site made four requests, 0 to 3. The fifth is therefore the first of
    // the second play, and it asks for the keys and not for device ids.
    EXPECT_EQ(later.Paths().at(4), SigningKeyRequest);
}

TEST(MainSitePlay, AKeptIdentityThatIsDamagedOrUnfitForAHeaderIsAskedForAgain)
{
    // The second file is good JSON, but its \r\n are escapes that turn into a real line break when
    // read. Sent in a Cookie header, that would start a header of its own, so the kept identity is
    // dropped and asked for again.
    for (const std::string& file :
        {std::string("not json"),
            std::string(
                R"({"buvid3":"a;\r\nSet-Cookie: x","buvid4":"b","b_nut":1,"img_key":"k","sub_key":"s","keys_taken_at":1766000000})")}) {
        Site site;
        site.host.PutCacheFile(IdentityFileName, B(file));
        site.Play("BV117411r7R1");
        EXPECT_EQ(site.Paths().front(), DeviceIdRequest) << file;
        for (const WebRequest& request : site.host.WebRequests())
            for (const std::string& field : request.headers)
                EXPECT_THAT(field, Not(HasSubstr("\r"))) << file;
    }
}

TEST(MainSitePlay, APlayGoesOnWithoutCookiesWhenTheServiceHandsOutNone)
{
    Site site;
    // "x; y" would end the cookie in the middle, so it cannot be sent. The other id is fine, but
    // the two go together or not at all, and the play continues without a Cookie header.
    site.host.AnswerWeb(DeviceIdRequest, Answer(R"({"code":0,"data":{"b_3":"x; y","b_4":"z"}})"));
    site.Play("BV117411r7R1");
    EXPECT_THAT(site.HeadersOf(View), Not(testing::Contains(HasSubstr("Cookie"))));
    EXPECT_EQ(site.Found().message, std::nullopt);
}

// Every character of a cookie-octet may stand in an id; one that would end or split the Cookie
// header, or is no ASCII, makes the pair unfit to send.
TEST(MainSitePlay, DeviceIdsAreSentWhenEachOfTheirCharactersIsACookieOctet)
{
    struct Case {
        std::string buvid4;
        bool sent;
    };
    for (const Case& c : {Case {DeviceId4, true}, Case {"a=b+c/d==", true},
             Case {"!#$%&'()*+-./:<=>?@[]^_`{|}~", true}, Case {std::string(256, 'x'), true},
             Case {std::string(257, 'x'), false}, Case {"", false}, Case {"a b", false}, Case {"a;b", false},
             Case {"a,b", false}, Case {"a\\\"b", false}, Case {"a\\\\b", false}, Case {"a\\tb", false},
             Case {"a\\u007fb", false}, Case {"a\\u00e9b", false}, Case {"a\\r\\nSet-Cookie: x", false}}) {
        SCOPED_TRACE(c.buvid4);
        Site site;
        site.host.AnswerWeb(DeviceIdRequest, Answer(DeviceIdAnswer(DeviceId3, c.buvid4)));
        site.Play("BV117411r7R1");
        const Bytes& file = site.host.CacheFiles().at(IdentityFileName);
        const std::string kept(file.begin(), file.end());
        if (c.sent) {
            EXPECT_THAT(
                site.HeadersOf(View), testing::Contains(HasSubstr("buvid4=" + c.buvid4 + "; b_nut=")));
            EXPECT_THAT(kept, HasSubstr('"' + c.buvid4 + '"'));
        } else {
            // One unfit id takes the whole header away, although buvid3 is good in each of these
            // cases. The kept file then holds an empty buvid4, so an unfit id does not come back
            // in a later run.
            EXPECT_THAT(site.HeadersOf(View), Not(testing::Contains(HasSubstr("Cookie"))));
            EXPECT_THAT(kept, HasSubstr(R"("buvid4": "")"));
        }
    }
}

// The extremes of each number the answers hold: a time beyond the year 9999 or before 1970 is
// none, a count beyond the signed range is the largest, an av number from 2^51 on is no video.
TEST(MainSitePlay, NumbersFromTheServiceAreReadWithinTheirRange)
{
    struct Case {
        const char* number;
        const char* date; // shown for it as the pubdate
        std::int64_t time; // kept for it as a comment's ctime
        std::int64_t likes; // kept for it as a comment's like
        bool isAvNumber;
    };
    // 253402271999 is the last second of the year 9999 in UTC, and one more is no date.
    // 2251799813685247 is 2^51 - 1, the largest av number taken. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so a reader that went through double would change it.
    // 18446744073709551615 is the largest unsigned 64-bit number and is cut to INT64_MAX.
    for (const Case& c : {
             Case {"0", "", 0, 0, false},
             Case {"-1", "", 0, 0, false},
             Case {"1580377255", "2020-01-30", 1580377255, 1580377255, true},
             Case {"2147483648", "2038-01-19", 2147483648, 2147483648, true},
             Case {"253402271999", "9999-12-31", 253402271999, 253402271999, true},
             Case {"253402272000", "", 0, 253402272000, true},
             Case {"2251799813685247", "", 0, 2251799813685247, true},
             Case {"2251799813685248", "", 0, 2251799813685248, false},
             Case {"9007199254740993", "", 0, 9007199254740993, false},
             Case {"9223372036854775807", "", 0, INT64_MAX, false},
             Case {"18446744073709551615", "", 0, INT64_MAX, false},
         }) {
        SCOPED_TRACE(c.number);
        const std::string n = c.number;
        Site site;
        // A number that is no av number would end the play at the details, so a good one takes its
        // place as aid, and the date, the view count and the comment can still be checked.
        site.host.AnswerWeb(View,
            Answer(R"({"code":0,"data":{"bvid":"BV117411r7R1","aid":)" + (c.isAvNumber ? n : "85440373")
                + R"(,"pubdate":)" + n + R"(,"stat":{"view":)" + n + R"(},"pages":[{"cid":1}]}})"));
        site.host.AnswerWeb(Replies,
            Answer(R"({"code":0,"data":{"page":{"num":1,"count":1},"replies":[{"rpid":1,"ctime":)" + n
                + R"(,"like":)" + n + R"(,"content":{"message":"m"}}]}})"));
        site.Play("BV117411r7R1");
        EXPECT_EQ(site.Found().message, std::nullopt);
        EXPECT_EQ(site.FoundDetails().uploaded, std::string("上传时间：") + c.date);
        ASSERT_EQ(site.FoundComments().size(), 1u);
        EXPECT_EQ(site.FoundComments()[0].time, c.time);
        EXPECT_EQ(site.FoundComments()[0].likes, c.likes);

        // Here the number itself is the aid. In range, it must appear digit for digit in the
        // request for comments; out of range, the details count as unusable and the general
        // message is shown.
        Site av;
        av.host.AnswerWeb(View,
            Answer(R"({"code":0,"data":{"bvid":"BV117411r7R1","aid":)" + n + R"(,"pages":[{"cid":1}]}})"));
        av.Play("BV117411r7R1");
        if (c.isAvNumber) {
            EXPECT_THAT(av.Urls(), testing::Contains(Replies + "?type=1&pn=1&oid=" + n + "&sort=1"));
        } else {
            EXPECT_EQ(av.Found().message, Utf8 {"未知 / 其他错误！"});
        }
    }
}

TEST(MainSitePlay, APartOfAVideoOfSeveralPartsIsNamedInTheDescriptionAndAskedForByItsCid)
{
    Site site;
    site.host.AnswerWeb(View, Answer(Details(TwoParts, "-")));
    site.Play("https://www.bilibili.com/video/BV117411r7R1?p=2");
    EXPECT_EQ(site.FoundDetails().description, "当我给拜年祭的快板加了电音配乐😀\nP2 下集");
    const std::vector<std::string> urls = site.Urls();
    // Index 3 is the file request, after the two for the identity and the one for the details. p=2
    // picks the second entry of TwoParts, whose cid is 22. The "&" in the text keeps a longer
    // number such as 221 from matching.
    EXPECT_THAT(urls[3], HasSubstr("cid=22&"));

    Site missing;
    missing.host.AnswerWeb(View, Answer(Details(TwoParts)));
    // Two parts and p=3: the details did arrive, but they are not handed on, so the window keeps
    // what it shows beside the message.
    missing.Play("https://www.bilibili.com/video/BV117411r7R1?p=3");
    EXPECT_EQ(missing.Found().message, Utf8 {"该视频没有第 3 P！"});
    EXPECT_EQ(missing.Found().details, std::nullopt);
}

struct RefusalCase {
    WebAnswer answer;
    const char* shown;
};

// Shared by two tests, one for the details and one for the file address, because both must turn
// the same failure into the same words. It covers refusal codes in the body, an HTTP error without
// JSON, a success that lacks what is needed, and connections that failed.
std::vector<RefusalCase> RefusalsAndFailures()
{
    const auto failed = [](WebFailure why) { return WebAnswer::Failed(why); };
    return {
        {Answer(Refused(-404)), "未找到该视频！"},
        {Answer(Refused(62002)), "视频被隐藏！"},
        {Answer(Refused(62004)), "视频被隐藏！"},
        {Answer(Refused(62012)), "视频被隐藏！"},
        {Answer(Refused(-403)), "该视频需要登录或开通会员才能观看！"},
        {Answer(Refused(-101)), "该视频需要登录或开通会员才能观看！"},
        {Answer(Refused(87007)), "该视频需要登录或开通会员才能观看！"},
        {Answer(Refused(-688)), "该视频因地区或版权限制无法观看！"},
        {Answer(Refused(-689)), "该视频因地区或版权限制无法观看！"},
        {Answer(Refused(-400)), "未知 / 其他错误！"},
        {Answer("<html>bad gateway</html>", 502), "未知 / 其他错误！"},
        {Answer(R"({"code":0,"data":{"title":"no ids"}})"), "未知 / 其他错误！"},
        {failed(WebFailure::NoConnection), "无法连接到服务，请检查网络连接！"},
        {failed(WebFailure::TimedOut), "连接服务超时，请稍后再试！"},
        {failed(WebFailure::CertificateNotTrusted), "服务的证书不受信任，已停止连接！"},
        {failed(WebFailure::ConnectionLost), "与服务的连接中断了，请重试！"},
    };
}

TEST(MainSitePlay, ADetailsRefusalIsOneMessageInTheUsersWordsAndTheWindowStaysAsItWas)
{
    for (const RefusalCase& c : RefusalsAndFailures()) {
        SCOPED_TRACE(c.shown);
        Site site;
        site.host.AnswerWeb(View, c.answer);
        site.Play("BV117411r7R1");
        EXPECT_EQ(site.Found().message, Utf8 {c.shown});
        // The address did name a video, and the refusal came from the details afterwards, so the
        // video counts as reached.
        EXPECT_TRUE(site.ReachedAVideo());
        EXPECT_EQ(site.Found().details, std::nullopt);
        EXPECT_EQ(site.Found().fileAddress, std::nullopt);
        EXPECT_EQ(site.Found().cover, std::nullopt);
        EXPECT_THAT(site.Found().media.addresses, IsEmpty());
        EXPECT_EQ(site.Found().comments, std::nullopt);
        // The file's address needs the cid from the details, so nothing more is asked after a
        // refusal. There is no wait either: unlike the codes for too many requests, these are not
        // tried again.
        EXPECT_THAT(site.Paths(), Not(testing::Contains(FileApi)));
        EXPECT_THAT(site.host.Waits(), IsEmpty());
    }
}

TEST(MainSitePlay, AFileAddressRefusalIsOneMessageAndLeavesNoAddressOfAnotherVideo)
{
    for (const RefusalCase& c : RefusalsAndFailures()) {
        SCOPED_TRACE(c.shown);
        Site site;
        site.host.AnswerWeb(FileApi, c.answer);
        site.host.TypeInto(Control::下载地址框, "https://earlier.example/v.mp4");
        site.Play("BV117411r7R1");
        EXPECT_EQ(site.Found().message, Utf8 {c.shown});
        // Empty and not nullopt, in contrast to a refusal of the details. The details of the new
        // video are shown here, so an address left over from the earlier one would seem to belong
        // to it.
        EXPECT_EQ(site.Found().fileAddress, "");
        EXPECT_EQ(site.Found().fileHint, "");
        EXPECT_EQ(site.Found().audioAddress, "");
        EXPECT_EQ(site.Found().qualities, QualityMenu {});
        EXPECT_THAT(site.Found().media.addresses, IsEmpty());
        EXPECT_EQ(site.played.file, std::nullopt);
        // The three side-by-side answers are judged one by one: the refused file address costs
        // neither the details nor the comments.
        EXPECT_EQ(site.FoundDetails().publisher, "发布者：陈楒潼桶桶桶");
        EXPECT_EQ(site.FoundComments().size(), 3u);
        site.Show();
        EXPECT_EQ(site.host.EditText(Control::下载地址框), "");
    }
}

TEST(MainSitePlay, SeparateStreamsWithoutAPictureThatCanBeFetchedGiveWayToTheOneFile)
{
    Site site;
    // Neither picture can be used: codec number 99 is unknown, and the second stream has no
    // address. The sound alone does not make separate streams, so the play turns to the durl in
    // the same answer.
    site.host.AnswerWeb(FileApi, Answer(R"({"code":0,"data":{"dash":{"duration":4,
        "video":[{"id":80,"codecid":99,"baseUrl":"https://upos-sz-mirrorcos.bilivideo.com/v-1-30080.m4s"},
                 {"id":64,"codecid":7,"baseUrl":"","backupUrl":null}],
        "audio":[{"id":30280,"baseUrl":"https://upos-sz-mirrorcos.bilivideo.com/v-1-30280.m4s"}]},
        "durl":[{"order":1,"url":"https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4"}]}})"));
    site.Play("BV117411r7R1");
    EXPECT_EQ(site.Found().message, std::nullopt);
    EXPECT_EQ(site.Found().fileAddress, "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.mp4");
    EXPECT_THAT(site.Found().media.audioAddresses, IsEmpty());
    EXPECT_EQ(site.Found().audioAddress, "");
    EXPECT_EQ(site.Found().qualities, QualityMenu {});
    ASSERT_TRUE(site.played.file);
    EXPECT_EQ(site.played.file->streams, std::nullopt);

    // The same without a durl to fall back on, so the play ends in the general message. It runs on
    // the same Site, and the address found before must not show through.
    site.host.AnswerWeb(FileApi, Answer(R"({"code":0,"data":{"dash":{"video":[],"audio":null}}})"));
    site.Play("BV117411r7R1");
    EXPECT_EQ(site.Found().message, Utf8 {"未知 / 其他错误！"});
    EXPECT_EQ(site.Found().fileAddress, "");
}

TEST(MainSitePlay, CommentsThatCannotBeHadLeaveTheListEmptyWithoutAMessage)
{
    // A refusal, a failed connection, an answer whose replies are null, and broken JSON. Comments
    // are no reason to trouble the user, so in each case the list is present but empty and the
    // video plays.
    for (const WebAnswer& answer : {Answer(Refused(-404)), WebAnswer::Failed(WebFailure::TimedOut),
             Answer(R"({"code":0,"data":{"replies":null}})"), Answer("[1,2")}) {
        Site site;
        site.host.AnswerWeb(Replies, answer);
        site.Play("BV117411r7R1");
        ASSERT_TRUE(site.Found().comments);
        EXPECT_THAT(site.FoundComments(), IsEmpty());
        EXPECT_EQ(site.Found().message, std::nullopt);
        EXPECT_EQ(site.Found().media.addresses.size(), 3u);
    }
}

TEST(MainSitePlay, TooManyRequestsIsRetriedOnceAfterAPauseWithANewIdentity)
{
    // The three codes arrive in a body with status 200, the last case as a bare HTTP 412 without
    // JSON. All four have to count as too many requests.
    for (const WebAnswer& refusal : {Answer(Refused(-352)), Answer(Refused(-412)), Answer(Refused(-799)),
             Answer("<html>Precondition Failed</html>", 412)}) {
        Site site;
        site.host.AnswerWeb(View, refusal);
        // AnswerWeb sets the first answer and AnswerWebThen the one that follows it, so the first
        // try is refused and the second gets the details. The device ids change between the tries
        // in the same way.
        site.host.AnswerWebThen(View, Answer(Details(OnePart)));
        site.host.AnswerWebThen(DeviceIdRequest, Answer(DeviceIdAnswer(RenewedDeviceId3, RenewedDeviceId4)));
        site.Play("BV117411r7R1");
        EXPECT_THAT(site.host.Waits(), ElementsAre(std::chrono::milliseconds(3000)));
        // The retry starts over with both device ids and signing keys before the details. The
        // file, the comments and the cover are asked for once, after the second try has succeeded.
        EXPECT_THAT(site.Paths(),
            ElementsAre(DeviceIdRequest, SigningKeyRequest, View, DeviceIdRequest, SigningKeyRequest, View,
                FileApi, Replies, CoverUrl));
        std::vector<std::string> viewCookies;
        for (const WebRequest& request : site.host.WebRequests())
            if (request.url.rfind(View, 0) == 0)
                for (const std::string& field : request.headers)
                    if (field.rfind("Cookie: ", 0) == 0)
                        viewCookies.push_back(field.substr(0, field.find("; b_nut=")));
        EXPECT_THAT(viewCookies,
            ElementsAre("Cookie: buvid3=" + DeviceId3 + "; buvid4=" + DeviceId4,
                "Cookie: buvid3=" + RenewedDeviceId3 + "; buvid4=" + RenewedDeviceId4));
        EXPECT_EQ(site.Found().message, std::nullopt);
        EXPECT_EQ(site.FoundDetails().publisher, "发布者：陈楒潼桶桶桶");
    }
}

TEST(MainSitePlay, TooManyRequestsAgainPausesThatApiForLongerAtEachRefusal)
{
    Site site;
    site.host.AnswerWeb(View, Answer(Refused(-412)));
    const auto tooMany = [](const char* howLong) {
        return Utf8 {
            std::string("请求过于频繁或被服务拦截，请稍后再试！\n") + howLong + "内不再向服务请求。"};
    };

    site.Play("BV117411r7R1");
    EXPECT_EQ(site.Found().message, tooMany("1 分钟"));
    // The refused request and its one retry. After the second refusal the play gives up, and the
    // pause for this address begins.
    EXPECT_EQ(site.Count(View), 2);

    // Within the pause nothing is asked of that API.
    const std::size_t asked = site.Urls().size();
    // Half of the one minute has passed since the second refusal, so the message counts the 30
    // seconds that are left and does not start a new minute.
    site.host.SetUnixTime(site.host.UnixTime() + 30);
    site.Play("BV117411r7R1");
    EXPECT_EQ(site.Urls().size(), asked);
    EXPECT_EQ(site.Found().message, tooMany("30 秒"));

    // After it, a further refusal doubles the pause, up to ten minutes.
    for (const char* howLong : {"2 分钟", "4 分钟", "8 分钟", "10 分钟", "10 分钟"}) {
        // Ten minutes is the longest pause, so moving on by 600 seconds ends whichever pause was
        // running. The doubling goes 2, 4, 8 and then stops at 10 instead of 16.
        site.host.SetUnixTime(site.host.UnixTime() + 600);
        site.Play("BV117411r7R1");
        EXPECT_EQ(site.Found().message, tooMany(howLong));
    }

    // An answer ends the pauses.
    site.host.SetUnixTime(site.host.UnixTime() + 600);
    site.host.AnswerWeb(View, Answer(Details(OnePart)));
    site.Play("BV117411r7R1");
    site.host.AnswerWeb(View, Answer(Refused(-412)));
    site.host.SetUnixTime(site.host.UnixTime() + 1);
    site.Play("BV117411r7R1");
    // One minute again and not ten: the successful answer between the refusals has set the length
    // back to its start.
    EXPECT_EQ(site.Found().message, tooMany("1 分钟"));
}

// The retry waits out its pause before the list learns of the refusal, and the pages that the list
// may ask for later count their pause from when that answer came.
TEST(MainSitePlay, ACommentPageRefusedTwiceHoldsTheListBackFromWhenTheSecondRefusalCame)
{
    Site site;
    site.host.AnswerWeb(Replies, Answer(Refused(-412)));
    const std::int64_t pressed = site.host.UnixTime();
    site.Play("BV117411r7R1");
    ASSERT_TRUE(site.Found().comments);
    EXPECT_EQ(site.Found().comments->page.outcome, CommentOutcome::TooManyRequests);
    // The 3 is the wait before the retry, which moves the fake clock. The answer's time is that of
    // the second refusal and not of the moment the user pressed Play.
    EXPECT_EQ(site.Found().comments->answered.unixTime, pressed + 3);
    EXPECT_EQ(
        site.Found().message, Utf8 {"请求过于频繁或被服务拦截，请稍后再试！\n1 分钟内不再向服务请求。"});

    site.Show();
    // The list has its own pause of 30 seconds, counted from the second refusal: pressed + 3 + 30.
    // It is apart from the one minute in the message above.
    EXPECT_EQ(site.comments.paging.pausedUntil, pressed + 3 + 30);
    EXPECT_EQ(site.host.ListStatus(), "请求过于频繁，请稍后再试（30 秒）");
}

TEST(MainSitePlay, AWaitCutShortByTheWindowGoingEndsThePlay)
{
    Site site;
    site.host.AnswerWeb(View, Answer(Refused(-352)));
    // A cancelled wait means that the window is going away. The play must then end at once, with
    // no second request and no message that nobody could read.
    site.host.CancelWaits();
    site.Play("BV117411r7R1");
    EXPECT_EQ(site.Count(View), 1);
    EXPECT_EQ(site.Found().message, std::nullopt);
}

TEST(MainSitePlay, SeriesFilmsAndCoursesAreRefusedWithoutARequest)
{
    for (const char* address :
        {"https://www.bilibili.com/bangumi/play/ep1", "https://www.bilibili.com/cheese/play/ep2"}) {
        Site site;
        site.Play(address);
        EXPECT_EQ(site.Found().message, Utf8 {"暂不支持番剧、影视和课程页面，请换一个视频页面的地址！"});
        EXPECT_FALSE(site.ReachedAVideo());
        EXPECT_THAT(site.Urls(), IsEmpty());
        site.Show();
        // Show ran, but no video was reached, so the page was not emptied, and the found page
        // holds a message and no content. The video that was playing goes on, since the player is
        // not called.
        EXPECT_FALSE(site.host.WroteAnyControl());
        EXPECT_THAT(site.host.PlayerCalls(), IsEmpty());
    }
}

TEST(MainSitePlay, AShortLinkIsFollowedToTheServicesOwnPagesWithoutFollowingRedirects)
{
    Site site;
    // Two redirects lead from one short host to the other and then to the mobile page. The BV id
    // and t=7 are taken from that last address.
    site.host.AnswerWeb("https://b23.tv/pigt3PQ", Redirect("https://bili2233.cn/BV117411r7R1"));
    site.host.AnswerWeb("https://bili2233.cn/BV117411r7R1",
        Redirect("https://m.bilibili.com/video/BV117411r7R1?p=1&share_medium=android&unique_k=kpyCEQ1&t=7"));
    site.Play("https://b23.tv/pigt3PQ");
    EXPECT_THAT(site.Paths(),
        testing::IsSupersetOf(
            {std::string("https://b23.tv/pigt3PQ"), std::string("https://bili2233.cn/BV117411r7R1"), View}));
    // The link is asked for first, before any identity. Redirects are not left to the network,
    // because each next address has to be checked before it is asked for, and the short host gets
    // no Cookie.
    EXPECT_FALSE(site.host.WebRequests()[0].followRedirects);
    EXPECT_THAT(site.host.WebRequests()[0].headers, Not(testing::Contains(HasSubstr("Cookie"))));
    EXPECT_EQ(site.Found().message, std::nullopt);
    EXPECT_EQ(site.Found().media.startSeconds, 7);
}

TEST(MainSitePlay, AShortLinkThatLeadsAnywhereElseIsRefusedWithAMessage)
{
    struct Case {
        std::vector<std::pair<std::string, WebAnswer>> answers;
        const char* shown;
    };
    const std::string link = "https://b23.tv/x";
    // The second address begins with the service's name but belongs to another domain, so
    // comparing the beginning of the host would wrongly let it in. The live page does belong to
    // the service but is no video, which has its own message. In the last case the chain would
    // reach a video, but only after more jumps than are followed.
    for (const Case& c : {
             Case {{{link, Redirect("https://qr.qq.com/page")}}, "该短链接指向服务以外的网站，已拒绝打开！"},
             Case {{{link, Redirect("https://www.bilibili.com.evil.example/video/BV117411r7R1")}},
                 "该短链接指向服务以外的网站，已拒绝打开！"},
             Case {{{link, Redirect("javascript:alert(1)")}}, "该短链接指向服务以外的网站，已拒绝打开！"},
             Case {{{link, Redirect("https://live.bilibili.com/123")}}, "该短链接指向的不是视频页面！"},
             Case {{{link, Redirect("https://www.bilibili.com/bangumi/play/ep1")}},
                 "暂不支持番剧、影视和课程页面，请换一个视频页面的地址！"},
             Case {{{link, Answer("<a>gone</a>", 404)}}, "该短链接无效或已失效！"},
             Case {{{link, WebAnswer::Failed(WebFailure::NoConnection)}}, "无法连接到服务，请检查网络连接！"},
             Case {{{link, Redirect("https://b23.tv/y")}, {"https://b23.tv/y", Redirect("https://b23.tv/z")},
                       {"https://b23.tv/z", Redirect("https://b23.tv/w")},
                       {"https://b23.tv/w", Redirect("https://www.bilibili.com/video/BV117411r7R1")}},
                 "该短链接跳转次数过多，已停止！"},
         }) {
        SCOPED_TRACE(c.shown);
        Site site;
        for (const auto& [address, answer] : c.answers)
            site.host.AnswerWeb(address, answer);
        site.Play(link);
        EXPECT_EQ(site.Found().message, Utf8 {c.shown});
        EXPECT_THAT(site.Paths(), Not(testing::Contains(View)));
        // The limit is three requests. In the long chain x, y and z are asked for, and z's answer
        // names w, which is not asked for.
        EXPECT_LE(site.Urls().size(), 3u);
    }
}

TEST(MainSitePlay, ASelectedCommentShowsItsAuthorAndItsTextWithItsLineBreaks)
{
    Site site;
    site.Play("BV117411r7R1");
    site.Show();
    // Row 1 is the second comment. The details come from the store that Show filled, so Play and
    // Show must run first. The author stands on a line of its own, and the text keeps the break
    // that the row shows as a space.
    site.host.SelectRows({1});
    OnCommentSelection(site.host, site.comments);
    EXPECT_EQ(site.host.RowDetails().at(1), "甲：\r\n第一条\n换行");
}

TEST(MainSitePlay, ACoverThatIsNoPictureOrNoWebAddressLeavesTheCoverEmpty)
{
    Site site;
    site.host.AnswerWeb(CoverUrl, Answer("missing", 404));
    site.Play("BV117411r7R1");
    // An empty value and not nullopt, so that showing the page removes the cover of the earlier
    // video. The body of the 404 is not taken for a picture.
    EXPECT_EQ(site.Found().cover, Bytes());

    Site other;
    // The cover names a local file. It must never reach the network layer, so the test looks for
    // "file:" among the requests as well as for an empty cover. These details have no pages, just
    // a cid, and still count as a video.
    other.host.AnswerWeb(View,
        Answer(
            R"({"code":0,"data":{"bvid":"BV117411r7R1","aid":85440373,"cid":5,"pic":"file:///etc/passwd"}})"));
    other.Play("BV117411r7R1");
    EXPECT_EQ(other.Found().cover, Bytes());
    EXPECT_THAT(other.Paths(), Not(testing::Contains(HasSubstr("file:"))));
}

} // namespace

namespace {

TEST(FreshFileAddress, AsksForTheFileOfTheLastPlayAgain)
{
    Site site;
    // Captures site by reference and reads the last play at each call, so the same lambda serves
    // before and after the Play. Without a play it passes an empty id and a cid of 0, for which
    // the answer is nullopt.
    const auto fresh = [&site] {
        const LastPlay file = site.played.file.value_or(LastPlay {});
        return FreshFileAddress(
            site.host, site.host, site.state.identity, site.state.session, file.bvId, file.cid);
    };
    EXPECT_EQ(fresh(), std::nullopt) << "no Play has found a file yet";
    site.host.AnswerWeb(View, Answer(Details(TwoParts)));
    site.Play("https://www.bilibili.com/video/BV117411r7R1?p=2");
    // Replaces the answer after the Play, so the address expected below can only come from a new
    // request. The main address is on a peer host, so the backup is the one returned.
    site.host.AnswerWeb(
        FileApi, Answer(R"({"code":0,"data":{"durl":[{"url":"https://x.mcdn.bilivideo.cn/v.mp4",
        "backup_url":["https://upos-sz-mirrorcos.bilivideo.com/fresh.mp4"]}]}})"));
    site.host.SetUnixTime(site.host.UnixTime() + 7200);
    ASSERT_TRUE(site.played.file);
    EXPECT_EQ(site.played.file->title, "当我给拜年祭的快板加了电音配乐😀");
    EXPECT_EQ(site.played.file->part, 2);
    EXPECT_EQ(fresh(), "https://upos-sz-mirrorcos.bilivideo.com/fresh.mp4");
    const std::vector<std::string> urls = site.Urls();
    EXPECT_THAT(urls.back(), HasSubstr("bvid=BV117411r7R1&cid=22&"));
    // Signed with the time two hours later. The request names the part by the cid kept from the
    // play, 22 for the second part, and needs no new look at the details.
    EXPECT_THAT(urls.back(), HasSubstr("wts=" + std::to_string(site.host.UnixTime())));

    site.host.AnswerWeb(FileApi, Answer(Refused(-404)));
    // A refusal gives nullopt and never the earlier address, so the caller can tell that it has
    // nothing newer.
    EXPECT_EQ(fresh(), std::nullopt);
}

} // namespace
