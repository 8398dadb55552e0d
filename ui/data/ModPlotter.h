#pragma once

#include "ui/data/SimpleRingBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Plots a modulation signal from a ring buffer: channel 0 of the last read,
    0 at the bottom and 1 at the top, filled in the path colour. The owner
    gives it a look and feel and the path colour. */
class ModPlotter : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColour = 0,
        pathColour = 1
    };

    ModPlotter();
    ~ModPlotter() override;

    void setRingBuffer(SimpleRingBuffer* b);
    SimpleRingBuffer* getRingBuffer() const { return ringBuffer.get(); }

    /** Reads the ring buffer's latest samples and repaints. */
    void refresh();

    /** The samples of the last read (one channel). */
    const juce::AudioSampleBuffer& getReadBuffer() const { return readBuffer; }

    void paint(juce::Graphics& g) override;

private:
    juce::WeakReference<SimpleRingBuffer> ringBuffer;
    juce::AudioSampleBuffer readBuffer;

    JUCE_DECLARE_NON_COPYABLE(ModPlotter)
};

} // namespace runa
