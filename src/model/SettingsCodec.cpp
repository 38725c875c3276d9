/*
 * Converts Settings to the text of the settings file and back, with nlohmann's JSON library.
 * encode parses each member's stored text into one object and prints it; decode parses the file,
 * tells the kinds of failure apart for the user, and stores each member again as compact text
 * without judging its name or type.
 */
#include "model/SettingsCodec.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace wf {

namespace {

using Json = nlohmann::json;

constexpr int kIndentSpaces = 2;

std::string where(std::string_view text, std::size_t byte)
{
    const std::size_t before = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(before), '\n');
    return " (at line " + std::to_string(line) + ", byte " + std::to_string(byte) + ")";
}

} // namespace

std::string SettingsCodec::encode(const Settings& settings)
{
    // Starting from an object rather than the default null makes empty settings come out as {}.
    Json object = Json::object();
    for (const auto& [name, json] : settings.members()) {
        object[name] = Json::parse(json);
    }
    return object.dump(kIndentSpaces, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::variant<Settings, DecodeError> SettingsCodec::decode(std::string_view json)
{
    bool tooDeep = false;
    // A value nested too deeply is dropped while parsing, so it is never built in memory.
    const Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        // Once set, the flag refuses every later value too, but parsing still runs to the end, so
        // a syntax error further on is reported instead of the depth.
        if (depth > kMaxNestingLevels) {
            tooDeep = true;
        }
        return !tooDeep;
    };
    Json document;
    try {
        document = Json::parse(json.begin(), json.end(), limitDepth);
    } catch (const Json::parse_error& error) {
        // A position past the last byte means the parser wanted more text; an empty file lands
        // here as well.
        if (error.byte > json.size()) {
            return DecodeError{"the settings file ends in the middle of its JSON" + where(json, error.byte)};
        }
        // The library reports bad UTF-8 as an ordinary syntax error, so its message is the one
        // thing that tells them apart.
        const bool badUtf8 =
            std::string_view(error.what()).find("ill-formed UTF-8") != std::string_view::npos;
        return DecodeError{std::string(badUtf8 ? "the settings file is not UTF-8 text"
                                               : "the settings file is not valid JSON") +
                           where(json, error.byte)};
    }
    // Must come before the object test, because a document with refused values no longer shows
    // what the file held.
    if (tooDeep) {
        return DecodeError{"the settings file nests deeper than " + std::to_string(kMaxNestingLevels) +
                           " levels"};
    }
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
