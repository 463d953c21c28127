#include "mainsite/Session.h"

#include "mainsite/Identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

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

Session SignedIn()
{
    Session session;
    TakeCookies(session, SignedInCookies);
    session.refreshToken = "9a8b7c6d5e4f3a2b1c0d";
    session.accountName = "测试账号";
    session.refreshCheckedAt = 1'766'000'000;
    return session;
}

TEST(Session, TakesTheCookiesThatTheSignInSetsValueForValue)
{
    const Session session = SignedIn();
    EXPECT_TRUE(session.SignedIn());
    EXPECT_EQ(session.Cookie("SESSDATA"), "0b1c2d3e%2C1781234567%2Cab12c*d1");
    EXPECT_EQ(session.Cookie("bili_jct"), "6f8ab0505b5eea241fc5521f6e2b0bc0");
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
        Session session;
        TakeCookies(session, {c.field});
        EXPECT_EQ(session.SignedIn(), c.kept) << c.field;
    }
}

TEST(Session, ABlankedOrExpiredCookieGoesAndANewValueReplacesTheOld)
{
    Session session = SignedIn();
    TakeCookies(session,
        {"SESSDATA=; Path=/; Domain=bilibili.com", "bili_jct=j2; Domain=bilibili.com",
            "sid=x; Max-Age=0; Domain=bilibili.com", "DedeUserID=1; Max-Age=-1"});
    EXPECT_FALSE(session.SignedIn());
    EXPECT_EQ(session.Cookie("bili_jct"), "j2");
    EXPECT_EQ(session.Cookie("sid"), "");
    EXPECT_EQ(session.Cookie("DedeUserID"), "");
    EXPECT_EQ(session.Cookie("DedeUserID__ckMd5"), "d90ee02c8bad0cdd");
}

TEST(Session, TheKeyringItemGivesTheSameSessionBack)
{
    const Session session = SignedIn();
    EXPECT_EQ(ReadSession(SessionSecret(session)), session);
    EXPECT_EQ(ReadSession(SessionSecret(Session {})), Session {});
}

TEST(Session, ADamagedItemGivesNoSession)
{
    for (const char* item : {
             "",
             "not json",
             "[]",
             R"({"cookies":{},"order":"SESSDATA"})",
             R"({"cookies":{"SESSDATA":"s1"},"order":["SESSDATA","bili_jct"]})",
             R"({"cookies":{"SESSDATA":"s 1"},"order":["SESSDATA"]})",
             R"({"cookies":{"SESSDATA":"s1\r\nX: 1"},"order":["SESSDATA"]})",
             R"({"cookies":{"SESSDATA":7},"order":["SESSDATA"]})",
             R"({"cookies":{"SESSDATA":"s1"},"order":[7]})",
             R"({"cookies":{"SESSDATA":"s1"},"order":["SESSDATA"],"refresh_token":"a b"})",
         })
        EXPECT_FALSE(ReadSession(B(item))) << item;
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
        std::string all;
        for (const std::string& field : fields)
            all += field + "\n";
        if (c.sent) {
            EXPECT_THAT(
                all, HasSubstr("Cookie: buvid3=AAAA-infoc; buvid4=BBBB-023; b_nut=1700000000; SESSDATA="))
                << c.url;
        } else {
            EXPECT_THAT(all, Not(HasSubstr("SESSDATA"))) << c.url;
            EXPECT_THAT(all, Not(HasSubstr("bili_jct"))) << c.url;
        }
    }
}

} // namespace
