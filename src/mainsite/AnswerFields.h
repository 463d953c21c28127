#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The fields of the service's answers, each read as absent when it is missing or of another type
// than expected: nothing read from an answer throws.
namespace answer_fields {

inline const nlohmann::json* Member(const nlohmann::json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

inline std::string TextAt(const nlohmann::json& object, const char* name)
{
    const nlohmann::json* member = Member(object, name);
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

inline std::optional<std::uint64_t> CountAt(const nlohmann::json& object, const char* name)
{
    const nlohmann::json* member = Member(object, name);
    if (!member || !member->is_number_unsigned())
        return std::nullopt;
    return member->get<std::uint64_t>();
}

inline const nlohmann::json& ObjectAt(const nlohmann::json& object, const char* name)
{
    static const nlohmann::json none = nlohmann::json::object();
    const nlohmann::json* member = Member(object, name);
    return member && member->is_object() ? *member : none;
}

} // namespace answer_fields
