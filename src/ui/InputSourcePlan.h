#pragma once

#include "ibus/LayoutVariant.h"
#include "ui/InputSource.h"

#include <optional>
#include <vector>

namespace wf {

// Which Wrenfold input source to offer a GNOME user, and the list after adding it.
class InputSourcePlan {
public:
    static constexpr const char* kXkbType = "xkb";
    static constexpr const char* kIbusType = "ibus";

    // The variant of the layout in use (the first used source that is a plain layout, else the
    // first such source); none when a Wrenfold source is there already or no engine types exactly
    // like that layout.
    static const LayoutVariant* offer(const std::vector<InputSource>& sources,
                                      const std::vector<InputSource>& mru);

    static bool hasWrenfold(const std::vector<InputSource>& sources);

    // The same list with the variant's source at the top.
    static std::vector<InputSource> withVariant(const std::vector<InputSource>& sources,
                                                const LayoutVariant& variant);
};

} // namespace wf
