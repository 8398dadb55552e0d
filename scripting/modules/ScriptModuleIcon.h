#pragma once

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** The icon every script module with a network shares: a page of script
    lines with a small node graph beside it. */
struct ScriptModuleIcon
{
    static juce::Path create();
};

} // namespace runa
