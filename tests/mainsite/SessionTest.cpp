/*
 * Checks what a session takes from Set-Cookie fields, how it survives the trip into a keyring item
 * and back, and which addresses its cookies are sent to. Cookies come in through TakeCookies or
 * ReadSession; CookiePairs, Cookie and HeaderFieldsFor show what comes out. Tests of single cookie
 * fields start from an empty session, so that SignedIn() alone tells whether the field was taken.
 * The limits on what fits a header and on how many cookies are held are checked on both ways in.
 */
#include "mainsite/Session.h"

#include "mainsite/Identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Copies the text byte for byte, without a terminating zero. The unnamed namespace keeps it local,
// so a helper of the same name in another test source does not clash with it at link time.
Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The host that sets the session's cookies: a sign-in poll.
const std::string Passport = "https://passport.bilibili.com/x/passport-login/web/qrcode/poll?qrcode_key=k";

// As the poll that confirms a code sets them, SESSDATA with the '*' and the escaped commas that
// browsers keep byte for byte.
const std::vector<std::string> SignedInCookies = {
    "SESSDATA=0b1c2d3e%2C1781234567%2Cab12c*d1; Path=/; Domain=bilibili.com; Expires=Tue, 16 Jun 2026 "
    "12:00:00 GMT; HttpOnly; Secure",
    "bili_jct=6f8ab0505b5eea241fc5521f6e2b0bc0; Path=/; Domain=bilibili.com",
    "DedeUserID=178547325; Path=/; Domain=bilibili.com",
    "DedeUserID__ckMd5=d90ee02c8bad0cdd; Path=/; Domain=.bilibili.com",
    "sid=8h7g770c; Path=/; Domain=bilibili.com",
};

// The token, the name and the time are no cookies, so they are set by hand after TakeCookies. Each
// holds a value of its own, so a field lost on the way through the keyring item makes the
// comparison of whole sessions fail. The name also puts text beyond ASCII through the item.
Session SignedIn()
{
    Session session;
    TakeCookies(session, Passport, SignedInCookies);
    session.refreshToken = "9a8b7c6d5e4f3a2b1c0d";
    session.accountName = "测试账号";
    session.refreshCheckedAt = 1'766'000'000;
    return session;
}

TEST(Session, TakesTheCookiesThatTheSignInSetsValueForValue)
{
    const Session session = SignedIn();
    EXPECT_TRUE(session.SignedIn());
    // The escapes stay as they came: %2C is not decoded to a comma, and the '*' is not escaped.
    EXPECT_EQ(session.Cookie("SESSDATA"), "0b1c2d3e%2C1781234567%2Cab12c*d1");
    EXPECT_EQ(session.Cookie("bili_jct"), "6f8ab0505b5eea241fc5521f6e2b0bc0");
    // The pairs follow the order in which the cookies were set, and attributes such as Path and
    // Domain are gone.
    EXPECT_EQ(CookiePairs(session),
        "SESSDATA=0b1c2d3e%2C1781234567%2Cab12c*d1; bili_jct=6f8ab0505b5eea241fc5521f6e2b0bc0; "
        "DedeUserID=178547325; DedeUserID__ckMd5=d90ee02c8bad0cdd; sid=8h7g770c");
}

TEST(Session, KeepsOnlyCookiesForTheMainSiteFitForAHeader)
{
    struct Case {
        const char* field;
        bool kept;
    };
    // A leading dot and the case of the domain do not matter, but a match has to begin at a dot:
    // evilbilibili.com ends in the right letters and is still refused. The later rows have values
    // or names that would break a Cookie header, such as a space, quotes, a line break or no name
    // at all.
    for (const Case& c : {
             Case {"SESSDATA=s1; Domain=bilibili.com", true},
             Case {"SESSDATA=s1; domain=.BILIBILI.COM", true},
             Case {"SESSDATA=s1; Path=/", true}, // set by the answering host itself
             Case {"SESSDATA=s1; Domain=biligame.com", false},
             Case {"SESSDATA=s1; Domain=evilbilibili.com", false},
             Case {"SESSDATA=s1; Domain=bilibili.com.example", false},
             Case {"SESSDATA=s 1; Domain=bilibili.com", false},
             Case {"SESSDATA=\"s1\"; Domain=bilibili.com", false},
             Case {"SESSDATA=s1\r\nX-Injected: 1", false},
             Case {"SESS DATA=s1", false},
             Case {"=s1", false},
         }) {
        // A new session for each row, since a SESSDATA left by an earlier row would make a refused
        // field look kept.
        Session session;
        TakeCookies(session, Passport, {c.field});
        EXPECT_EQ(session.SignedIn(), c.kept) << c.field;
    }
}

TEST(Session, ABlankedOrExpiredCookieGoesAndANewValueReplacesTheOld)
{
    Session session = SignedIn();
    // Three ways to remove a cookie: an empty value, Max-Age=0 and a negative Max-Age. The last
    // field has no Domain, yet it removes the DedeUserID that was set for bilibili.com, so a
    // cookie is found by its name alone.
    TakeCookies(session, Passport,
        {"SESSDATA=; Path=/; Domain=bilibili.com", "bili_jct=j2; Domain=bilibili.com",
            "sid=x; Max-Age=0; Domain=bilibili.com", "DedeUserID=1; Max-Age=-1"});
    EXPECT_FALSE(session.SignedIn());
    EXPECT_EQ(session.Cookie("bili_jct"), "j2");
    // A cookie that is gone reads as an empty string, the same as one that was never set.
    EXPECT_EQ(session.Cookie("sid"), "");
    EXPECT_EQ(session.Cookie("DedeUserID"), "");
    EXPECT_EQ(session.Cookie("DedeUserID__ckMd5"), "d90ee02c8bad0cdd");
}

TEST(Session, TheKeyringItemGivesTheSameSessionBack)
{
    const Session session = SignedIn();
    // ReadSession gives an optional, so this fails both when nothing could be read and when a
    // field differs.
    EXPECT_EQ(ReadSession(SessionSecret(session)), session);
    // An empty session is still a session: it reads back as a present, empty value and not as
    // none. Signing out relies on this when it can only overwrite the item.
    EXPECT_EQ(ReadSession(SessionSecret(Session {})), Session {});
}

TEST(Session, AnItemThatIsNotASessionGivesNone)
{
    // The last two are JSON objects but lack the needed shape: "order" is a string instead of an
    // array, or "cookies" is absent.
    for (const char* item : {
             "",
             "not json",
             "[]",
             R"({"cookies":{},"order":"SESSDATA"})",
             R"({"order":["SESSDATA"]})",
         })
        EXPECT_FALSE(ReadSession(B(item))) << item;
}

// What cannot be used (a cookie unfit for a header, a damaged token) is left out, and the rest of
// the session stays: the user stays signed in.
TEST(Session, AnItemReadableInPartKeepsWhatItCan)
{
    struct Case {
        const char* item;
        const char* cookies;
        const char* refreshToken;
    };
    // A name in "order" without a usable value is skipped, as is an entry that is not a string,
    // and a name listed twice gives one pair. A token with a space or of the wrong type reads as
    // empty.
    for (const Case& c : {
             Case {R"({"cookies":{"SESSDATA":"s1"},"order":["SESSDATA","bili_jct"]})", "SESSDATA=s1", ""},
             Case {R"({"cookies":{"SESSDATA":"s1","sid":"s 1"},"order":["SESSDATA","sid"]})", "SESSDATA=s1",
                 ""},
             Case {R"({"cookies":{"SESSDATA":"s1","sid":"s1\r\nX: 1"},"order":["sid","SESSDATA"]})",
                 "SESSDATA=s1", ""},
             Case {R"({"cookies":{"SESSDATA":"s1","sid":7},"order":["SESSDATA","sid"]})", "SESSDATA=s1", ""},
             Case {R"({"cookies":{"SESSDATA":"s1"},"order":[7,"SESSDATA","SESSDATA"]})", "SESSDATA=s1", ""},
             Case {R"({"cookies":{"SESSDATA":"s1"},"order":["SESSDATA"],"refresh_token":"a b"})",
                 "SESSDATA=s1", ""},
             Case {R"({"cookies":{"SESSDATA":"s1"},"order":["SESSDATA"],"refresh_token":7})", "SESSDATA=s1",
                 ""},
             Case {R"({"cookies":{"SESSDATA":"s1"},"order":["SESSDATA"],"refresh_token":"t1"})",
                 "SESSDATA=s1", "t1"},
         }) {
        const std::optional<Session> session = ReadSession(B(c.item));
        // Stops the test here on none, because the lines below dereference the result.
        ASSERT_TRUE(session) << c.item;
        EXPECT_EQ(CookiePairs(*session), c.cookies) << c.item;
        EXPECT_EQ(session->refreshToken, c.refreshToken) << c.item;
        EXPECT_TRUE(session->SignedIn()) << c.item;
    }
}

TEST(Session, ARefreshTokenIsKeptOnlyWhenItCanBeSentBack)
{
    EXPECT_TRUE(IsRefreshToken("9a8b7c6d5e4f3a2b1c0d9a8b7c6d5e4f"));
    // 1024 characters is the longest token accepted; the list below starts again at 1025.
    EXPECT_TRUE(IsRefreshToken(std::string(1024, 'a')));
    // The failure message prints the length, since the tokens hold line breaks or run to a
    // thousand characters.
    for (const std::string& odd : {std::string(), std::string(1025, 'a'), std::string("a b"),
             std::string("a\r\nb"), std::string("a;b"), std::string("令牌")})
        EXPECT_FALSE(IsRefreshToken(odd)) << odd.size();
    Session session = SignedIn();
    session.refreshToken = std::string(1025, 'a');
    // The overlong token costs the session only its token: the item still reads, and the cookies
    // come back whole.
    EXPECT_EQ(ReadSession(SessionSecret(session))->refreshToken, "");
    EXPECT_EQ(ReadSession(SessionSecret(session))->Cookie("SESSDATA"), SignedIn().Cookie("SESSDATA"));
}

// An answer with hundreds of Set-Cookie fields, or an item that holds hundreds of cookies, leaves
// a session of a bounded size, the service's own cookies first.
TEST(Session, HundredsOfCookiesAreBounded)
{
    // The service's five cookies go first, followed by 500 others, so a limit that keeps the
    // earliest leaves SESSDATA and sid in place.
    std::vector<std::string> fields = SignedInCookies;
    for (int n = 0; n < 500; ++n)
        fields.push_back("extra" + std::to_string(n) + "=v; Domain=bilibili.com");
    Session session;
    TakeCookies(session, Passport, fields);
    EXPECT_EQ(session.cookies.size(), MaxSessionCookies);
    EXPECT_EQ(session.Cookie("SESSDATA"), SignedIn().Cookie("SESSDATA"));
    EXPECT_EQ(session.Cookie("sid"), "8h7g770c");
    // The session is full at this point. The limit applies to new names, so a renewed SESSDATA
    // must still get in.
    TakeCookies(session, Passport, {"SESSDATA=s2; Domain=bilibili.com"});
    EXPECT_EQ(session.Cookie("SESSDATA"), "s2") << "a cookie it holds is still replaced";

    std::string cookies;
    std::string order;
    for (int n = 0; n < 500; ++n) {
        const std::string name = "c" + std::to_string(n);
        // The comma goes before each entry but the first, giving "c0":"v","c1":"v" without a
        // trailing comma that would make the JSON invalid.
        cookies += (n ? "," : "") + ("\"" + name + "\":\"v\"");
        order += (n ? "," : "") + ("\"" + name + "\"");
    }
    const std::optional<Session> read
        = ReadSession(B("{\"cookies\":{" + cookies + "},\"order\":[" + order + "]}"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cookies.size(), MaxSessionCookies);
}

// Only the answers of the main site's https hosts set the session's cookies, each for a domain
// that covers the host that answered.
TEST(Session, CookiesAreTakenOnlyFromTheMainSitesHttpsHostsForThemselves)
{
    struct Case {
        const char* asked;
        const char* field;
        bool kept;
    };
    // The scheme and host of the asked address are checked before the cookie's domain. Without a
    // Domain the cookie belongs to the answering host; with one, it must cover that host, so
    // passport may set cookies for itself or for bilibili.com but not for its sibling api. An
    // empty address matches no host.
    for (const Case& c : {
             Case {"https://passport.bilibili.com/login/exit/v2", "SESSDATA=s1", true},
             Case {"https://PASSPORT.bilibili.com/x", "SESSDATA=s1; Domain=bilibili.com", true},
             Case {"https://passport.bilibili.com/x", "SESSDATA=s1; Domain=passport.bilibili.com", true},
             Case {"https://passport.bilibili.com/x", "SESSDATA=s1; Domain=api.bilibili.com", false},
             Case {"http://passport.bilibili.com/x", "SESSDATA=s1; Domain=bilibili.com", false},
             Case {"http://collector.example/x", "SESSDATA=s1", false},
             Case {"https://collector.example/x", "SESSDATA=s1; Domain=bilibili.com", false},
             Case {"https://passport.biligame.com/crossDomain", "SESSDATA=s1", false},
             Case {"https://bilibili.com.example/x", "SESSDATA=s1", false},
             Case {"", "SESSDATA=s1", false},
         }) {
        Session session;
        TakeCookies(session, c.asked, {c.field});
        EXPECT_EQ(session.SignedIn(), c.kept) << c.asked << " " << c.field;
    }
}

TEST(Session, TheCookiesGoOnlyToTheMainSitesOwnHttpsHosts)
{
    const Session session = SignedIn();
    Identity device;
    device.buvid3 = "AAAA-infoc";
    device.buvid4 = "BBBB-023";
    device.handedOutAt = 1'700'000'000;
    struct Case {
        const char* url;
        bool sent;
    };
    for (const Case& c : {
             Case {"https://api.bilibili.com/x/player/wbi/playurl?bvid=BV1", true},
             Case {"https://passport.bilibili.com/login/exit/v2", true},
             Case {"https://www.bilibili.com/correspond/1/ab", true},
             Case {"http://api.bilibili.com/x/v2/reply", false},
             Case {"https://upos-sz-mirrorcos.bilivideo.com/video.mp4", false},
             Case {"https://i1.hdslb.com/bfs/archive/cover.jpg", false},
             Case {"https://passport.biligame.com/crossDomain", false},
             Case {"https://api.bilibili.com.example/x", false},
         }) {
        const std::vector<std::string> fields = HeaderFieldsFor(c.url, device, session);
        // Joined into one text, so that the checks below cover the header fields whatever their
        // order.
        std::string all;
        for (const std::string& field : fields)
            all += field + "\n";
        if (c.sent) {
            // The device's cookies and the session's share one Cookie field, the device's first;
            // b_nut is the handedOutAt time.
            EXPECT_THAT(
                all, HasSubstr("Cookie: buvid3=AAAA-infoc; buvid4=BBBB-023; b_nut=1700000000; SESSDATA="))
                << c.url;
        } else {
            // Only the session's cookies are ruled out here; what else is sent to these hosts is
            // left open.
            EXPECT_THAT(all, Not(HasSubstr("SESSDATA"))) << c.url;
            EXPECT_THAT(all, Not(HasSubstr("bili_jct"))) << c.url;
        }
    }
}

} // namespace
