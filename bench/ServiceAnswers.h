#pragma once

// Realistic canned answers of the service, and a fake Host that gives them.
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <string>

namespace {

const Text VideoId = "1175133";

inline std::string DetailAnswer()
{
    std::string description;
    while (description.size() < 600)
        description += "今天拍的短视频\\n第二行 \\\"引号\\\" ";
    return R"({"code":0,"message":"success","msg":"success","data":{"user":{"uid":254631,"name":"发布视频的人",)"
           R"("head_url":"https://i0.example/face/254631.jpg","is_vip":0},"item":{"id":1175133,"cover":{"default":"x"},)"
           R"("video_playurl":"https://video.example/clip/1175133.mp4?e=abc&deadline=1500000000&gen=playurl",)"
           R"("first_pic":"https://i0.example/clip/1175133.jpg","upload_time":"2017-06-16 21:57:40",)"
           R"("watched_num":128937,"video_time":15,"reply":130,"tags":["日常","生活"],"description":")"
        + description + R"("}}})";
}

// Page `page` of a video's comments, `count` of them with ids from `firstId` on.
inline std::string RepliesAnswer(int count, int page = 1, int firstId = 100000)
{
    std::string answer = R"({"code":0,"message":"0","data":{"page":{"num":)" + std::to_string(page)
        + R"(,"size":20,"count":100000},"replies":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            answer += ",";
        answer += R"({"rpid":)" + std::to_string(firstId + i) + R"(,"ctime":1580377255,"like":3,"floor":)"
            + std::to_string(count - i) + R"(,"content":{"message":"好看！第)" + std::to_string(i)
            + R"(条评论\n再来一个","plat":2},)" + R"("member":{"mid":")" + std::to_string(5000 + i)
            + R"(","uname":"评论的人)" + std::to_string(i) + R"(","avatar":"https://i0.example/face/)"
            + std::to_string(i) + R"(.jpg","sex":"保密"}})";
    }
    return answer + "]}}";
}

// A Host whose address box holds the sample video and whose network answers with a detail
// answer, a 20 KB cover and a page of `replies` comments.
inline FakeHost HostAnswering(int replies)
{
    FakeHost host;
    host.TypeInto(Control::地址框, VideoPagePrefix + VideoId);
    host.AnswerGet(DetailRequestAddress(VideoId), Body(DetailAnswer()));
    host.AnswerGet("https://i0.example/clip/1175133.jpg", Bytes(20 * 1024, 0xAB));
    host.AnswerGet(ReplyRequestAddress(VideoId), Body(RepliesAnswer(replies)));
    return host;
}

} // namespace
