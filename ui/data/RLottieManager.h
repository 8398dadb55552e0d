#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Stands for the vector-animation library: a status text (empty once
    initialised) and the folder a library file would be looked for in.
    Weak references to it see it go. */
class RLottieManager
{
public:
    RLottieManager();
    virtual ~RLottieManager();

    /** The folder in which the library file is looked for. */
    virtual juce::File getLibraryFolder() const = 0;

    /** Clears the status text and returns it; nothing is loaded at run
        time, so this never fails. */
    juce::String init();

    /** Stores the text and returns it. */
    juce::String setStatusText(const juce::String& text);

    const juce::String& getStatusText() const noexcept { return statusText; }

private:
    juce::String statusText;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RLottieManager)
    JUCE_DECLARE_NON_COPYABLE(RLottieManager)
};

} // namespace runa
