#pragma once

#include "core/gui/PathFactory.h"

namespace runa
{

/** The icons of the broadcaster display and its map items: "workspace",
    "reset", "breakpoint", "enable", "delay" and "goto". */
class BroadcasterPathFactory : public PathFactory
{
public:
    juce::Path createPath(const juce::String& name) override;
};

} // namespace runa
