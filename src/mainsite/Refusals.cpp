/*
 * Sorts the service's answers into kinds of refusal, words them for the user and keeps count of
 * how long each API must be left alone. RefusalOf reads the HTTP status before the code in the
 * body, and MessageFor words its result. Pauses works per API: Refused starts or lengthens a
 * pause, Left tells whether it still runs, and Answered must follow a success, or the next refusal
 * goes on doubling from the old length.
 */
#include "mainsite/Refusals.h"

#include <algorithm>

namespace {

constexpr std::int64_t FirstPauseSeconds = 60;
constexpr std::int64_t LongestPauseSeconds = 600;

// Rounds minutes up so that the wait told is never shorter than the real one: 60 gives 1 minute,
// 61 gives (61 + 59) / 60 = 2. Below a minute it shows at least 1 second.
std::string HowLong(std::int64_t seconds)
{
    if (seconds < 60)
        return std::to_string(std::max<std::int64_t>(seconds, 1)) + " 秒";
    return std::to_string((seconds + 59) / 60) + " 分钟";
}

} // namespace

Refusal RefusalOf(const ServiceAnswer& answer)
{
    if (answer.status == 0)
        return Refusal::NoAnswer;
    // Tested before the code, because such an answer may have a body without one.
    if (answer.status == 412)
        return Refusal::TooManyRequests;
    if (!answer.code)
        return Refusal::Other;
    switch (*answer.code) {
    // Code 0 counts only with status 200, so None means the same as ServiceAnswer::Succeeded.
    case 0: return answer.status == 200 ? Refusal::None : Refusal::Other;
    case -404: return Refusal::NotFound;
    case 62002:
    case 62004:
    case 62012: return Refusal::Hidden;
    case -403:
    case -101:
    case 87007: return Refusal::NeedsLogin;
    case -688:
    case -689: return Refusal::Restricted;
    case -352:
    case -412:
    case -799: return Refusal::TooManyRequests;
    default: return Refusal::Other;
    }
}

Utf8 MessageFor(Refusal refusal, WebFailure failure)
{
    switch (refusal) {
    case Refusal::NotFound: return {"未找到该视频！"};
    case Refusal::Hidden: return {"视频被隐藏！"};
    case Refusal::NeedsLogin: return {"该视频需要登录或开通会员才能观看！"};
    case Refusal::Restricted: return {"该视频因地区或版权限制无法观看！"};
    // `failure` matters in this case alone; a failure not listed leaves the switch for the general
    // message at the end.
    case Refusal::NoAnswer:
        switch (failure) {
        case WebFailure::NoConnection: return {"无法连接到服务，请检查网络连接！"};
        case WebFailure::TimedOut: return {"连接服务超时，请稍后再试！"};
        case WebFailure::CertificateNotTrusted: return {"服务的证书不受信任，已停止连接！"};
        case WebFailure::ConnectionLost: return {"与服务的连接中断了，请重试！"};
        default: break;
        }
        break;
    default: break;
    }
    return {"未知 / 其他错误！"};
}

std::optional<std::int64_t> Pauses::Left(const std::string& api, std::int64_t now) const
{
    const auto found = pauses_.find(api);
    // At the second `until` itself the API may be asked again. The entry stays in the map after
    // its pause, since its length is what the next refusal doubles.
    if (found == pauses_.end() || found->second.until <= now)
        return std::nullopt;
    return found->second.until - now;
}

Utf8 Pauses::Refused(const std::string& api, std::int64_t now)
{
    Pause& pause = pauses_[api];
    // A new entry has length 0 and gets the first pause; refusals in a row give 60, 120, 240, 480
    // and then 600 seconds, where 960 is capped.
    pause.length = pause.length == 0 ? FirstPauseSeconds : std::min(pause.length * 2, LongestPauseSeconds);
    pause.until = now + pause.length;
    return MessageFor(pause.length);
}

void Pauses::Answered(const std::string& api)
{
    // Forgets the length too, so that the next refusal starts again at 60 seconds.
    pauses_.erase(api);
}

Utf8 Pauses::MessageFor(std::int64_t secondsLeft)
{
    return {"请求过于频繁或被服务拦截，请稍后再试！\n" + HowLong(secondsLeft) + "内不再向服务请求。"};
}
