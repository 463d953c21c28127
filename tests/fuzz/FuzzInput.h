#pragma once

#include "core/Text.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Splits a fuzz input into parts at a separator byte, so that one input can carry several texts.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : rest_(reinterpret_cast<const char*>(data), size)
    {
    }

    Text Next()
    {
        const size_t end = rest_.find('\x01');
        const Text part(rest_.substr(0, end));
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        return part;
    }

    int SmallNumber()
    {
        const Text part = Next();
        return part.empty() ? 0 : static_cast<signed char>(part[0]);
    }

    // The next part read as a decimal number; 0 when it is none or out of range.
    std::int64_t Number()
    {
        const Text part = Next();
        std::int64_t number = 0;
        std::from_chars(part.data(), part.data() + part.size(), number);
        return number;
    }

private:
    std::string_view rest_;
};

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
inline void Require(bool holds)
{
    if (!holds)
        std::abort();
}
