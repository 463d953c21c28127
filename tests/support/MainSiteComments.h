#pragma once

// A main-site video and its pages of comments as the tests' fake service answers them.
#include "support/Answers.h"

#include <QJsonObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

inline const QString CommentedVideo = "BV117411r7R1";
constexpr int CommentedAvNumber = 85440373;

struct Reply {
    int id;
    std::string text;
};

// Reply `id` by 作者<id>, posted <id> seconds after 2020-01-30 17:40:55 (the service's time), with
// <id> × 10 likes.
inline nlohmann::json ReplyObject(const Reply& reply)
{
    const std::string id = std::to_string(reply.id);
    return {{"rpid", reply.id}, {"ctime", 1580377255 + reply.id}, {"like", reply.id * 10},
        {"content", {{"message", reply.text}}},
        {"member", {{"uname", "作者" + id}, {"avatar", "https://i0.example/" + id + ".jpg"}}}};
}

// Replies `from` to `to`, each saying which it is.
inline std::vector<Reply> Replies(int from, int to)
{
    std::vector<Reply> replies;
    for (int id = from; id <= to; ++id)
        replies.push_back({id, "第 " + std::to_string(id) + " 条评论"});
    return replies;
}

inline QJsonObject JsonText(const nlohmann::json& body)
{
    return {{"text", QString::fromStdString(body.dump())}};
}

inline QJsonObject PageAnswer(int page, std::int64_t total, const std::vector<Reply>& replies)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Reply& reply : replies)
        array.push_back(ReplyObject(reply));
    return JsonText({{"code", 0},
        {"data", {{"page", {{"num", page}, {"size", 20}, {"count", total}}}, {"replies", array}}}});
}

inline QString CommentPageTarget(int page)
{
    return QString("/x/v2/reply?type=1&pn=%1&oid=%2&sort=1").arg(page).arg(CommentedAvNumber);
}

// The video, its file refused, and its pages of comments, page k answered by pages[k - 1].
inline QJsonObject VideoWithComments(const std::vector<QJsonObject>& pages)
{
    QJsonObject routes {
        {"/x/frontend/finger/spi", JsonText(nlohmann::json::parse(DeviceIdAnswer()))},
        {"/x/web-interface/nav",
            JsonText({{"code", -101},
                {"data", {{"wbi_img", {{"img_url", "https://a/b/k1.png"}, {"sub_url", "https://a/b/k2.png"}}}}}})},
        {"/x/web-interface/view?bvid=" + CommentedVideo,
            JsonText({{"code", 0},
                {"data",
                    {{"bvid", CommentedVideo.toStdString()}, {"aid", CommentedAvNumber}, {"title", "有很多评论的视频"},
                        {"pubdate", 1580377255}, {"owner", {{"name", "UP"}}}, {"stat", {{"view", 1}}},
                        {"pages", {{{"cid", 7}, {"part", "正片"}}}}}}})},
        {"/x/player/wbi/playurl?bvid=" + CommentedVideo + "&*",
            JsonText({{"code", 0}, {"data", {{"durl", {{{"url", "https://localhost:{port}/none.mp4"}}}}}}})},
    };
    for (std::size_t index = 0; index < pages.size(); ++index)
        routes[CommentPageTarget(static_cast<int>(index) + 1)] = pages[index];
    return routes;
}
