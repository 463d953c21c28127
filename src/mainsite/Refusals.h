#pragma once

#include "core/Text.h"
#include "core/Web.h"
#include "mainsite/ServiceAnswers.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The main site's ways of saying no, and what the program tells the user of each.

enum class Refusal {
    None,
    NotFound,
    Hidden, // not visible, under review, or the uploader's alone
    NeedsLogin, // or membership
    Restricted, // by region or copyright
    TooManyRequests, // risk control, or requests too frequent
    NoAnswer, // the network failed; the answer's failure says how
    Other,
};

Refusal RefusalOf(const ServiceAnswer& answer);

// The message for a refusal other than TooManyRequests, which Pauses words.
Utf8 MessageFor(Refusal refusal, WebFailure failure);

// The pauses after the service said too many requests: no request to that API until its pause
// has passed; the pause doubles with each further refusal, from a minute to at most ten.
class Pauses {
public:
    // Seconds left of the API's pause; nothing when it may be asked.
    std::optional<std::int64_t> Left(const std::string& api, std::int64_t now) const;
    // Starts the API's next pause, and gives the message that says how long it is.
    Utf8 Refused(const std::string& api, std::int64_t now);
    void Answered(const std::string& api);

    // The message for an API that is still paused.
    static Utf8 MessageFor(std::int64_t secondsLeft);

private:
    struct Pause {
        std::int64_t until = 0;
        std::int64_t length = 0;
    };
    std::map<std::string, Pause> pauses_;
};
