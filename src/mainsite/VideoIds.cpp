#include "mainsite/VideoIds.h"

#include <utility>

namespace {

constexpr std::string_view Alphabet = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf";
constexpr std::uint64_t Mixer = 23442827791579;
constexpr std::size_t IdLength = 12;
constexpr std::size_t FirstDigit = 3; // after "BV1"

// The id's digits are stored with two pairs of places exchanged; exchanging them again undoes it.
void ExchangePlaces(std::string& id)
{
    std::swap(id[3], id[9]);
    std::swap(id[4], id[7]);
}

} // namespace

bool IsBvId(std::string_view text)
{
    if (text.size() != IdLength || (text[0] != 'B' && text[0] != 'b') || (text[1] != 'V' && text[1] != 'v')
        || text[2] != '1')
        return false;
    for (std::size_t index = FirstDigit; index < IdLength; ++index)
        if (Alphabet.find(text[index]) == std::string_view::npos)
            return false;
    return true;
}

std::string BvIdOf(std::uint64_t avNumber)
{
    std::string id = "BV1000000000";
    std::uint64_t rest = (avNumber | AvNumberLimit) ^ Mixer;
    for (std::size_t index = IdLength - 1; index >= FirstDigit; --index) {
        id[index] = Alphabet[rest % Alphabet.size()];
        rest /= Alphabet.size();
    }
    ExchangePlaces(id);
    return id;
}

std::optional<std::uint64_t> AvNumberOf(std::string_view bvId)
{
    if (!IsBvId(bvId))
        return std::nullopt;
    std::string id(bvId);
    ExchangePlaces(id);
    std::uint64_t value = 0;
    for (std::size_t index = FirstDigit; index < IdLength; ++index)
        value = value * Alphabet.size() + Alphabet.find(id[index]);
    return (value & (AvNumberLimit - 1)) ^ Mixer;
}
