#pragma once

#include "weavenet/node/NodeProperty.h"

#include <atomic>

namespace weavenet
{
namespace faders
{

/** The fade curves of the crossfader, chosen by the node property "Mode":
    the value of output I (0 to 8) of N outputs for an input x. */
class dynamic
{
public:
    enum Mode
    {
        Switch,
        Linear,
        Overlap,
        Squared,
        RMS,
        Cosine,
        CosineHalf,
        Harmonics,
        Threshold,
        numModes
    };

    static constexpr int MaxOutputs = 9;

    class editor;

    dynamic();

    /** "Switch", "Linear", ... "Threshold", in mode order. */
    static juce::StringArray getModes();

    /** Binds "Mode" to the node and applies its text. */
    void initialise(NodeBase* n);

    /** The mode of that exact name; any other text selects no curve. */
    void setMode(const juce::String& name);

    int getMode() const noexcept { return mode.load(std::memory_order_relaxed); }

    /** The fade value of output I (at most 8); 0 for other outputs and for
        a text that names no mode. */
    template <int I>
    double getFadeValue(int numElements, double x) const noexcept
    {
        static_assert(I >= 0 && I < MaxOutputs, "the crossfader fades up to nine outputs");
        return getFadeValue(I, numElements, x);
    }

    double getFadeValue(int outputIndex, int numElements, double x) const noexcept;

    /** The curve of one mode, for any output. */
    static double getFadeValue(int modeIndex, int outputIndex, int numElements, double x) noexcept;

private:
    NodePropertyT<juce::String> modeProperty;
    std::atomic<int> mode{Linear};
};

} // namespace faders
} // namespace weavenet
