#pragma once

#include <juce_core/juce_core.h>

#include <random>

namespace runa::test
{

/** A folder name under the temporary directory that is unique across the
    test processes CTest runs side by side (the folder is not created). */
inline juce::File uniqueTempFolder(const juce::String& prefix)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(prefix + "_" + juce::String(juce::Time::getHighResolutionTicks()) + "_" +
                      juce::String::toHexString(static_cast<juce::int64>(std::random_device{}())));
}

} // namespace runa::test
