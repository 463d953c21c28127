/*
 * Pins how pasted text becomes a video, a short link or a refusal, and how video ids and signed
 * queries are computed. Tables of inputs with fixed answers drive most tests; the loops name the
 * failing input in their messages. ReadPastedAddress is tested on a text that is one address or
 * id, FindPastedAddress on text with words around it, and the two are then compared on whole
 * addresses. The id conversions are checked against known pairs first and by round trips after
 * that, since a round trip alone would accept a wrong but reversible mapping.
 */
#include "mainsite/Addresses.h"
#include "mainsite/Signing.h"
#include "mainsite/VideoIds.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The defaults stand for what an address leaves unsaid: part 1, starting at 0 seconds. Rows are
// filled in member order, so one that gives a part must also write the av number, as in
// "BV1bK411W797", 0, 4. A video is named by one of the two ids, and the other keeps its empty or
// zero default.
struct AddressCase {
    const char* pasted;
    PageKind kind;
    const char* bvId = "";
    std::uint64_t avNumber = 0;
    int part = 1;
    double startSeconds = 0;
};

TEST(ReadPastedAddress, TellsEachFormThatUsersPasteFromTheRest)
{
    // Values of p and t that aren't usable fall back without losing the video: p=0 and p=x both
    // give part 1, t=-3 and t=1m both give 0 seconds. A lower-case bv prefix comes back as BV,
    // while the rest of the id keeps its case. The host has to match as a whole, so a known name
    // followed by more labels, or standing before an @, is Other. Unsupported is kept for
    // recognised pages that hold no video this can read, apart from Other.
    const AddressCase cases[] = {
        {"https://www.bilibili.com/video/BV1xx411c7mD/", PageKind::Video, "BV1xx411c7mD"},
        {"https://www.bilibili.com/video/BV1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {"http://www.bilibili.com/video/BV1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {"www.bilibili.com/video/BV1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {"https://bilibili.com/video/BV1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {"  \thttps://www.bilibili.com/video/BV1xx411c7mD/ \r\n", PageKind::Video, "BV1xx411c7mD"},
        {"HTTPS://WWW.BILIBILI.COM/video/BV1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {"https://www.bilibili.com/video/bv1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {"https://www.bilibili.com/video/BV1bK411W797?p=4", PageKind::Video, "BV1bK411W797", 0, 4},
        {"https://www.bilibili.com/video/BV1bK411W797/?p=2&t=95", PageKind::Video, "BV1bK411W797", 0, 2, 95},
        {"https://www.bilibili.com/video/BV1bK411W797?t=12.5", PageKind::Video, "BV1bK411W797", 0, 1, 12.5},
        {"https://www.bilibili.com/video/BV1bK411W797?p=0&t=-3", PageKind::Video, "BV1bK411W797"},
        {"https://www.bilibili.com/video/BV1bK411W797?p=x&t=1m", PageKind::Video, "BV1bK411W797"},
        {"https://www.bilibili.com/video/BV1GJ411x7h7?spm_id_from=333.1007.tianma.1-1-1.click&vd_source=0a1b",
            PageKind::Video, "BV1GJ411x7h7"},
        {"https://www.bilibili.com/video/BV1GJ411x7h7/?share_source=copy_web&vd_source=9f&p=3",
            PageKind::Video, "BV1GJ411x7h7", 0, 3},
        {"https://m.bilibili.com/video/"
         "BV15u4y1r7SV?p=1&share_medium=android_i&share_plat=android&share_source="
         "COPY&share_tag=s_i&timestamp=1695000000&unique_k=kpyCEQ1",
            PageKind::Video, "BV15u4y1r7SV"},
        {"https://www.bilibili.com/video/BV1GJ411x7h7#reply123", PageKind::Video, "BV1GJ411x7h7"},
        {"https://www.bilibili.com/video/av170001", PageKind::Video, "", 170001},
        {"http://www.bilibili.com/video/av1074402/", PageKind::Video, "", 1074402},
        {"https://www.bilibili.com/video/AV85440373?p=2", PageKind::Video, "", 85440373, 2},
        {"BV1xx411c7mD", PageKind::Video, "BV1xx411c7mD"},
        {" bv1xx411c7mD ", PageKind::Video, "BV1xx411c7mD"},
        {"av2", PageKind::Video, "", 2},
        {"AV111298867365120", PageKind::Video, "", 111298867365120},
        {"https://www.bilibili.com/festival/2023honkaiimpact3gala?bvid=BV1ay4y1d77f", PageKind::Video,
            "BV1ay4y1d77f"},
        {"https://www.bilibili.com/list/1958703906?sid=547718&oid=687146339&bvid=BV1DU4y1r7tz",
            PageKind::Video, "BV1DU4y1r7tz"},
        {"https://www.bilibili.com/list/1958703906?bvid=BV1DU4y1r7tz&p=2", PageKind::Video, "BV1DU4y1r7tz", 0,
            2},
        {"https://b23.tv/pigt3PQ", PageKind::ShortLink},
        {"b23.tv/av80433022", PageKind::ShortLink},
        {"https://bili2233.cn/BV1iA411L7LW", PageKind::ShortLink},
        {"https://www.bilibili.com/bangumi/play/ep12345", PageKind::Unsupported},
        {"https://www.bilibili.com/bangumi/media/md28229233", PageKind::Unsupported},
        {"https://www.bilibili.com/cheese/play/ep1027", PageKind::Unsupported},
        {"https://vc.bilibili.com/video/1175133", PageKind::Other},
        {"1175133", PageKind::Other},
        {"", PageKind::Other},
        {"https://www.bilibili.com/", PageKind::Other},
        {"https://www.bilibili.com/list/ml1103407912", PageKind::Other},
        {"https://www.bilibili.com/festival/gala?bvid=nonsense", PageKind::Other},
        {"https://www.bilibili.com/video/BV1xx411c7m", PageKind::Other}, // one character short
        {"https://www.bilibili.com/video/BV1xx411c7m0", PageKind::Other}, // 0 is not of the alphabet
        {"https://www.bilibili.com/video/BV2xx411c7mD", PageKind::Other},
        {"https://www.bilibili.com/video/av0", PageKind::Other},
        {"https://www.bilibili.com/video/av2251799813685248", PageKind::Other}, // 2^51
        {"https://www.bilibili.com/video/av12abc", PageKind::Other},
        {"https://evil.example/video/BV1xx411c7mD", PageKind::Other},
        {"https://www.bilibili.com.evil.example/video/BV1xx411c7mD", PageKind::Other},
        {"https://www.bilibili.com@evil.example/video/BV1xx411c7mD", PageKind::Other},
        {"ftp://www.bilibili.com/video/BV1xx411c7mD", PageKind::Other},
        {"https://b23.tv/", PageKind::Other},
        {"https://b23.tv/ab\ncd", PageKind::Other},
        {"https://b23.tv/ab cd", PageKind::Other},
        {"https://b23.tv/\xff\xfe", PageKind::Other},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.pasted);
        const PastedAddress read = ReadPastedAddress(c.pasted);
        EXPECT_EQ(read.kind, c.kind);
        // The video's fields mean something for this kind alone; for the other kinds the table
        // pins just the kind.
        if (c.kind == PageKind::Video) {
            EXPECT_EQ(read.video.bvId, c.bvId);
            EXPECT_EQ(read.video.avNumber, c.avNumber);
            EXPECT_EQ(read.video.part, c.part);
            // Exact comparison of doubles holds here because 95 and 12.5 have exact binary forms.
            EXPECT_EQ(read.video.startSeconds, c.startSeconds);
        }
    }
}

// The meaning of the named text depends on the kind, and it stays empty for Unsupported and Other,
// where nothing is compared with it.
struct FoundCase {
    const char* text;
    PageKind kind;
    const char* named = ""; // the BV id of a video, the address of a short link
    int part = 1;
};

TEST(FindPastedAddress, FindsTheFirstPageThatAShareTextNamesAmongItsWords)
{
    // An id may touch Chinese text or punctuation but not further Latin letters, so the BV id with
    // an x at either end is not found. A bare av number counts only when it is the whole text:
    // alone it is a video, between words it is Other. When two videos are named the first wins,
    // and an address carried inside another site's query is not picked out. A comma after a link
    // is not part of it.
    const FoundCase cases[] = {
        {"【某某视频】 https://b23.tv/AbCdEfG", PageKind::ShortLink, "https://b23.tv/AbCdEfG"},
        {"【某某视频】https://b23.tv/AbCdEfG", PageKind::ShortLink, "https://b23.tv/AbCdEfG"},
        {"【某某视频-哔哩哔哩】 https://b23.tv/AbCdEfG 复制链接打开", PageKind::ShortLink,
            "https://b23.tv/AbCdEfG"},
        {"看看这个视频\nhttps://www.bilibili.com/video/BV117411r7R1/?share_source=copy_web", PageKind::Video,
            "BV117411r7R1"},
        {"第三集 https://www.bilibili.com/video/BV1GJ411x7h7/?share_source=copy_web&p=3\r\n", PageKind::Video,
            "BV1GJ411x7h7", 3},
        {"快来看BV1xx411c7mD！", PageKind::Video, "BV1xx411c7mD"},
        {"see (BV1xx411c7mD).", PageKind::Video, "BV1xx411c7mD"},
        {"see:https://b23.tv/pigt3PQ, now", PageKind::ShortLink, "https://b23.tv/pigt3PQ"},
        {"链接：b23.tv/pigt3PQ", PageKind::ShortLink, "https://b23.tv/pigt3PQ"},
        {"https://www.bilibili.com/video/BV1xx411c7mD 和 BV117411r7R1", PageKind::Video, "BV1xx411c7mD"},
        {"番剧 https://www.bilibili.com/bangumi/play/ep12345", PageKind::Unsupported},
        {"av170001", PageKind::Video, ""},
        {"片头 av170001 片尾", PageKind::Other},
        {"旧视频 https://vc.bilibili.com/video/1175133", PageKind::Other},
        {"https://evil.example/?u=https://www.bilibili.com/video/BV1xx411c7mD", PageKind::Other},
        {"BV1xx411c7mDx 与 xBV1xx411c7mD", PageKind::Other},
        {"没有地址的文字", PageKind::Other},
        {"", PageKind::Other},
    };
    for (const FoundCase& c : cases) {
        SCOPED_TRACE(c.text);
        const PastedAddress found = FindPastedAddress(c.text);
        EXPECT_EQ(found.kind, c.kind);
        // The av number is not compared here, so the av170001 row shows only that a video is found
        // and that it has no BV id.
        if (c.kind == PageKind::Video) {
            EXPECT_EQ(found.video.bvId, c.named);
            EXPECT_EQ(found.video.part, c.part);
        }
        if (c.kind == PageKind::ShortLink) {
            EXPECT_EQ(found.shortLink, c.named);
        }
    }
}

// A whole text is read as the address box always read it.
TEST(FindPastedAddress, ReadsAWholeAddressOrIdAsItStands)
{
    // Each of these texts is also a row of the ReadPastedAddress table, so agreement between the
    // two functions ties this test to the answers given there.
    for (const char* text : {"https://www.bilibili.com/video/BV1bK411W797/?p=2&t=95", " bv1xx411c7mD ",
             "AV111298867365120", "https://b23.tv/pigt3PQ", "https://www.bilibili.com/cheese/play/ep1027",
             "https://vc.bilibili.com/video/1175133", "1175133"}) {
        const PastedAddress found = FindPastedAddress(text);
        const PastedAddress read = ReadPastedAddress(text);
        EXPECT_EQ(found.kind, read.kind) << text;
        EXPECT_EQ(found.video, read.video) << text;
        EXPECT_EQ(found.shortLink, read.shortLink) << text;
    }
}

TEST(ReadPastedAddress, KeepsAShortLinkToAskOverHttps)
{
    // The scheme is replaced when it is http and added when there is none; the path and query are
    // kept, as share=1 shows.
    EXPECT_EQ(ReadPastedAddress("http://b23.tv/pigt3PQ").shortLink, "https://b23.tv/pigt3PQ");
    EXPECT_EQ(ReadPastedAddress("b23.tv/av80433022?share=1").shortLink, "https://b23.tv/av80433022?share=1");
}

TEST(ServiceHosts, AreTheSiteItsSubdomainsAndTheShortLinkHostsAlone)
{
    for (const char* host : {"bilibili.com", "www.bilibili.com", "m.bilibili.com", "api.bilibili.com",
             "b23.tv", "bili2233.cn", "WWW.BILIBILI.COM"})
        EXPECT_TRUE(IsServiceHost(host)) << host;
    // A subdomain needs a dot before the site's name, so a host that merely ends in the same
    // letters is refused, as is one that only begins with the name. The empty host is refused too,
    // which matters because HostOf returns it for text it finds no host in.
    for (const char* host : {"qr.qq.com", "gaoneng.ks5.uno", "evilbilibili.com", "bilibili.com.evil.example",
             "b23.tv.evil.example", "", "i0.hdslb.com"})
        EXPECT_FALSE(IsServiceHost(host)) << host;
    // The main site is narrower than the service: a short link host passes IsServiceHost but not
    // this check.
    EXPECT_FALSE(IsMainSiteHost("b23.tv"));
    // HostOf gives the host in lower case, whatever the case in the address.
    EXPECT_EQ(HostOf("https://M.Bilibili.com/video/x"), "m.bilibili.com");
    EXPECT_EQ(HostOf("mailto:someone@bilibili.com"), "");
}

struct IdPair {
    std::uint64_t avNumber;
    const char* bvId;
};

// The last number, 111298867365120, needs more than 32 bits, so a conversion that narrowed to 32
// would fail on it in both directions.
TEST(VideoIds, ConvertTheKnownPairsBothWays)
{
    for (const IdPair& pair :
        {IdPair {2, "BV1xx411c7mD"}, IdPair {170001, "BV17x411w7KC"}, IdPair {85440373, "BV117411r7R1"},
            IdPair {99999999, "BV1y7411Q7Eq"}, IdPair {1500013807, "BV12U421o7x5"},
            IdPair {1804383120, "BV1Tb421b7mi"}, IdPair {111298867365120, "BV1L9Uoa9EUx"}}) {
        EXPECT_EQ(BvIdOf(pair.avNumber), pair.bvId) << pair.avNumber;
        EXPECT_EQ(AvNumberOf(pair.bvId), pair.avNumber) << pair.bvId;
    }
}

TEST(VideoIds, GoAndComeBackForNumbersOfEverySizeUpToTheLimit)
{
    std::mt19937_64 random(20261218);
    // Both ends of this distribution are included, hence the limit less one; the fixed seed makes
    // a failing run repeatable.
    std::uniform_int_distribution<std::uint64_t> numbers(1, AvNumberLimit - 1);
    // The smallest and largest numbers are tried by name, as are both sides of 2^30 and one just
    // past 2^32, because random draws over so wide a range would hardly ever hit them.
    for (std::uint64_t number : {std::uint64_t {1}, (std::uint64_t {1} << 30) - 1, std::uint64_t {1} << 30,
             (std::uint64_t {1} << 32) + 7, AvNumberLimit - 1}) {
        EXPECT_TRUE(IsBvId(BvIdOf(number))) << number;
        EXPECT_EQ(AvNumberOf(BvIdOf(number)), number);
    }
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t number = numbers(random);
        // ASSERT ends the test at the first mismatch, where EXPECT could report up to 2000 of
        // them.
        ASSERT_EQ(AvNumberOf(BvIdOf(number)), number);
    }
}

TEST(VideoIds, RefuseWhatIsNoBvId)
{
    // Besides wrong lengths and prefixes, the rows end in 0, I, O and l, which the id alphabet
    // leaves out. The last ends in a byte above 0x7F, which is negative where char is signed and
    // so must not index a table as it stands.
    for (const char* text : {"", "BV1", "BV1xx411c7m", "BV1xx411c7mDD", "AB1xx411c7mD", "BV2xx411c7mD",
             "BV1xx411c7m0", "BV1xx411c7mI", "BV1xx411c7mO", "BV1xx411c7ml", "BV1xx411c7m\xe4"})
        EXPECT_EQ(AvNumberOf(text), std::nullopt) << text;
}

TEST(Signing, MixesTheKeysAndSignsTheSortedQueryAsTheServiceChecksIt)
{
    const std::string key = MixinKey("7cd084941338484aae1ad9425b84077c", "49233f0f9f75f51d72dbd1aec9d243f7");
    EXPECT_EQ(key, "ea1db124af3c7062474693fa704f4ff8");
    // The time joins the parameters as wts before sorting, which puts it between foo and zab;
    // w_rid is added after sorting and so stays last.
    EXPECT_EQ(SignedQuery({{"foo", "114"}, {"bar", "514"}, {"zab", "1919810"}}, key, 1702204169),
        "bar=514&foo=114&wts=1702204169&zab=1919810&w_rid=8f6f2b5b3d485fe1886cec6a0be8c5d4");
}

TEST(Signing, EncodesValuesAsAQueryPartAndDropsTheCharactersTheServiceIgnores)
{
    // A space becomes %20 and not a plus sign, and é becomes two escapes because each of its UTF-8
    // bytes is encoded by itself.
    EXPECT_EQ(QueryEncoded("a b&c=d/é~._-"), "a%20b%26c%3Dd%2F%C3%A9~._-");
    const std::string signedQuery = SignedQuery({{"q", "it's (a)*!"}}, "k", 1);
    // The quote, brackets, star and exclamation mark are dropped and not escaped, leaving "its a",
    // whose space is then encoded. The signature is cut off first, so that only the cleaned query
    // is compared.
    EXPECT_EQ(signedQuery.substr(0, signedQuery.find("&w_rid=")), "q=its%20a&wts=1");
}

} // namespace
