/*
 * Builds a layout's display name and its xkb source id from the fields.
 */
#include "ibus/LayoutVariant.h"

namespace wf {

std::string LayoutVariant::longName() const
{
    return layoutName + " — Wrenfold";
}

std::string LayoutVariant::xkbSourceId() const
{
    return variant.empty() ? layout : layout + "+" + variant;
}

} // namespace wf
