#pragma once

#include "model/Settings.h"
#include "model/SnippetCodec.h"

#include <string>
#include <string_view>
#include <variant>

namespace wf {

// The settings file's JSON form: one object, members sorted by name, pretty-printed UTF-8.
class SettingsCodec {
public:
    // Deeper than this, a file is refused rather than built in memory.
    static constexpr int kMaxNestingLevels = 100;

    static std::string encode(const Settings& settings);
    static std::variant<Settings, DecodeError> decode(std::string_view json);
};

} // namespace wf
