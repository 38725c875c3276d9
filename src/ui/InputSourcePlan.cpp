/*
 * Decides on plain lists, leaving the reading and writing of GNOME's setting to the caller.
 * offer() names the variant to ask about and withVariant() then builds the list to store.
 */
#include "ui/InputSourcePlan.h"

#include "ibus/LayoutVariants.h"

#include <algorithm>

namespace wf {

namespace {

bool isWrenfold(const InputSource& source)
{
    return source.type == InputSourcePlan::kIbusType && variantForEngine(source.id) != nullptr;
}

bool contains(const std::vector<InputSource>& list, const InputSource& source)
{
    return std::find(list.begin(), list.end(), source) != list.end();
}

} // namespace

const LayoutVariant* InputSourcePlan::offer(const std::vector<InputSource>& sources,
                                            const std::vector<InputSource>& mru)
{
    if (hasWrenfold(sources)) {
        return nullptr;
    }
    // Used sources that are no longer configured are passed over: with de and us configured and
    // fr, us used, us is taken.
    for (const auto& used : mru) {
        if (used.type == kXkbType && contains(sources, used)) {
            // The first match settles it, even when it has no variant: no other layout is offered
            // in its place.
            return variantForXkbSource(used.id);
        }
    }
    for (const auto& source : sources) {
        if (source.type == kXkbType) {
            return variantForXkbSource(source.id);
        }
    }
    return nullptr;
}

bool InputSourcePlan::hasWrenfold(const std::vector<InputSource>& sources)
{
    return std::any_of(sources.begin(), sources.end(), isWrenfold);
}

std::vector<InputSource> InputSourcePlan::withVariant(const std::vector<InputSource>& sources,
                                                      const LayoutVariant& variant)
{
    // No check for duplicates here: offer() gives no variant while a Wrenfold source is in the
    // list.
    std::vector<InputSource> list{{kIbusType, variant.engineName}};
    list.insert(list.end(), sources.begin(), sources.end());
    return list;
}

} // namespace wf
