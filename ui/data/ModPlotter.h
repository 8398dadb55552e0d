#pragma once

#include "ui/data/SimpleRingBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    /** The plotter's ring-buffer rules: one channel, a power-of-two length
        in 4096..131072, 65536 samples on an empty buffer. */
    class ModPlotterPropertyObject : public SimpleRingBuffer::PropertyObject
    {
    public:
        static constexpr int PropertyIndex = 1000;

        explicit ModPlotterPropertyObject(SimpleRingBuffer::WriterBase* writer);

        int getClassIndex() const override { return PropertyIndex; }

        /** "BufferLength" goes up to the next power of two within the range;
            "NumChannels" is always 1 (answers true when it was not). */
        bool validateInt(const juce::Identifier& id, int& value) const override;

        bool allowModDragger() const override { return true; }

        /** Reshapes channel 0 with the transform function when one is set. */
        void transformReadBuffer(juce::AudioSampleBuffer& b) override;

        std::function<void(float*, int)> transformFunction;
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
