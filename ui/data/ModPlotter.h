#pragma once

#include "ui/data/ComponentWithDefinedSize.h"
#include "ui/data/RingBufferComponentBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

/** The compact modulation display, the default editor of every property
    object: channel 0 of the read buffer as a filled curve, one point per
    pixel column. Magnitudes are drawn from the bottom until the buffer shows
    a negative value; from then on the seen range is normalised. Hosts show
    it at 256 by 80. */
class ModPlotter : public juce::Component, public RingBufferComponentBase, public ComponentWithDefinedSize
{
public:
    juce::Rectangle<int> getFixedBounds() const override { return {0, 0, 256, 80}; }

    enum ColourIds
    {
        backgroundColour = 0,
        pathColour = 1,
        outlineColour = 2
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

        RingBufferComponentBase* createComponent() override;

        bool allowModDragger() const override { return true; }

        /** Reshapes channel 0 with the transform function when one is set. */
        void transformReadBuffer(juce::AudioSampleBuffer& b) override;

        std::function<void(float*, int)> transformFunction;
    };

    ModPlotter();
    ~ModPlotter() override;

    /** 12, 13 and 14 map to the plotter's colours 0, 1 and 2. */
    juce::Colour getColourForAnalyserBase(int colourId) override;

    int getSamplesPerPixel(float step) const;

    void refresh() override;
    void paint(juce::Graphics& g) override;

    /** The path has one point per pixel column: a new width rebuilds it. */
    void resized() override { refresh(); }

    bool isBipolar() const noexcept { return bipolar; }
    const juce::Path& getPlotPath() const noexcept { return path; }

private:
    bool bipolar = false;
    float lowestSeen = 0.0f;
    float highestSeen = 1.0f;
    juce::Path path;

    JUCE_DECLARE_NON_COPYABLE(ModPlotter)
};

} // namespace runa
