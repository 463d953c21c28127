/*
 * Sends a batch of service calls side by side and turns each reply into an outcome, holding back
 * the calls whose API is paused. Calls refused for too many requests go through a second round
 * after a wait and an identity renewal, and only a refusal there starts a pause. The identity and
 * the pauses live in the MainSiteState passed in, so they carry over from one batch to the next.
 * AskSideBySide does not load the kept identity before its first round, so KnowTheIdentity has to
 * run earlier for those requests to carry it.
 */
#include "mainsite/Asking.h"

#include <chrono>

namespace {

constexpr std::chrono::seconds PauseBeforeRetry {3};

Moment Now(Clock& clock)
{
    return {clock.UnixTime(), clock.SteadyTime()};
}

// The outcome of a call that was not sent: it looks like a refusal by the service, but `web` and
// `answer` keep their defaults.
CallOutcome Paused(std::size_t call, std::int64_t secondsLeft, Clock& clock)
{
    CallOutcome outcome;
    outcome.answered = Now(clock);
    outcome.call = call;
    outcome.refusal = Refusal::TooManyRequests;
    outcome.pauseMessage = Pauses::MessageFor(secondsLeft);
    return outcome;
}

CallOutcome OutcomeOf(std::size_t index, const ApiCall& call, WebAnswer web, Clock& clock)
{
    CallOutcome outcome;
    outcome.call = index;
    // Without an API the reply is not read as a service answer and the refusal stays None even on
    // a failure, so the caller has to look at `web`.
    if (!call.api.empty()) {
        outcome.answer = ReadServiceAnswer(web);
        outcome.refusal = RefusalOf(outcome.answer);
    }
    // Moved only now, because ReadServiceAnswer above still reads it.
    outcome.web = std::move(web);
    outcome.answered = Now(clock);
    return outcome;
}

// The outcomes of the calls `which`, sent side by side, in the order they came.
std::vector<CallOutcome> SendSideBySide(Network& network, Clock& clock, const MainSiteState& site,
    const std::vector<ApiCall>& calls, const std::vector<std::size_t>& which)
{
    std::vector<WebRequest> requests;
    for (const std::size_t index : which) {
        const std::string url = calls[index].url(site.identity, clock.UnixTime());
        requests.push_back({url, HeaderFieldsFor(url, site.identity, site.session)});
    }
    std::vector<CallOutcome> outcomes;
    // The position counts within `requests`, and `which` leads back to `calls`: with `which` = {0,
    // 2}, position 1 is call 2.
    network.HttpGetSideBySide(requests, [&](std::size_t position, WebAnswer web) {
        const std::size_t index = which[position];
        outcomes.push_back(OutcomeOf(index, calls[index], std::move(web), clock));
    });
    return outcomes;
}

} // namespace

Utf8 CallOutcome::Message() const
{
    return pauseMessage ? *pauseMessage : MessageFor(refusal, answer.failure);
}

void KnowTheIdentity(Network& network, Clock& clock, Files& files, MainSiteState& site, bool renewAll)
{
    // The flag is set even when no identity was kept, so the file is tried once per state.
    if (!site.identityRead)
        site.identity = KeptIdentity(files);
    site.identityRead = true;
    site.identity = FreshIdentity(network, files, site.identity, site.session, clock.UnixTime(), renewAll);
}

std::vector<CallOutcome> AskSideBySide(
    Network& network, Clock& clock, Files& files, MainSiteState& site, const std::vector<ApiCall>& calls)
{
    std::vector<CallOutcome> settled;
    const auto settle = [&](CallOutcome outcome) {
        if (outcome.refusal == Refusal::None && !calls[outcome.call].api.empty())
            site.pauses.Answered(calls[outcome.call].api);
        settled.push_back(std::move(outcome));
    };
    std::vector<std::size_t> sent;
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const std::optional<std::int64_t> left = site.pauses.Left(calls[index].api, clock.UnixTime());
        if (left && !calls[index].api.empty())
            settled.push_back(Paused(index, *left, clock));
        else
            sent.push_back(index);
    }
    std::vector<std::size_t> refused;
    for (CallOutcome& outcome : SendSideBySide(network, clock, site, calls, sent)) {
        if (outcome.refusal == Refusal::TooManyRequests)
            refused.push_back(outcome.call);
        else
            settle(std::move(outcome));
    }
    // The result can therefore be shorter than `calls`; match outcomes by their `call` index, not
    // by position.
    if (refused.empty() || !clock.Wait(PauseBeforeRetry))
        return settled;
    // Has to come before the second sending, which builds both addresses and header fields from
    // site.identity.
    KnowTheIdentity(network, clock, files, site, true);
    for (CallOutcome& outcome : SendSideBySide(network, clock, site, calls, refused)) {
        // The refusal stays set, so settle does not report this API as answered and the pause just
        // started stands.
        if (outcome.refusal == Refusal::TooManyRequests)
            outcome.pauseMessage = site.pauses.Refused(calls[outcome.call].api, clock.UnixTime());
        settle(std::move(outcome));
    }
    return settled;
}
