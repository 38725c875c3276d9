/*
 * Converts Settings to the text of the settings file and back. Settings holds each value as
 * compact JSON text, so encoding parses each value into one object and decoding dumps each one
 * again, without looking at names or kinds.
 */
#include "model/SettingsCodec.h"

#include "model/JsonDocument.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace wf {

namespace {

using Json = nlohmann::json;

constexpr int kIndentSpaces = 2;

} // namespace

std::string SettingsCodec::encode(const Settings& settings)
{
    Json object = Json::object();
    for (const auto& [name, json] : settings.members()) {
        object[name] = Json::parse(json);
    }
    // Names go into the object unparsed, so bytes in them that are not UTF-8 become U+FFFD here,
    // where the strict handler would throw.
    return object.dump(kIndentSpaces, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::variant<Settings, DecodeError> SettingsCodec::decode(std::string_view json)
{
    auto parsed = JsonDocument::parse(json, "the settings file", kMaxNestingLevels);
    if (auto* error = std::get_if<DecodeError>(&parsed)) {
        return std::move(*error);
    }
    const Json& document = std::get<Json>(parsed);
    if (!document.is_object()) {
        return DecodeError{"the settings file must hold one JSON object { ... }, not " +
                           std::string(document.is_array() ? "a list" : "a single value")};
    }
    Settings settings;
    for (const auto& [name, value] : document.items()) {
        settings.setMemberJson(name, value.dump());
    }
    return settings;
}

} // namespace wf
