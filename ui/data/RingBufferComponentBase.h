#pragma once

#include "ui/data/SimpleRingBuffer.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace runa
{

/** The base of every display of a ring buffer. It holds the buffer by
    counted reference, listens to its bus and rebuilds what it draws on the
    message thread, after the ring buffer has filled its read buffer. The
    concrete class is also a juce::Component. */
class RingBufferComponentBase : public ComplexDataUIBase::EditorBase, public ComplexDataUIUpdaterBase::EventListener
{
public:
    enum ColourId
    {
        bgColour = 12,
        fillColour = 13,
        lineColour = 14
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        virtual void drawAnalyserBackground(juce::Graphics& g, RingBufferComponentBase& ac,
                                            juce::Rectangle<float> area);
        virtual void drawAnalyserPath(juce::Graphics& g, RingBufferComponentBase& ac, const juce::Path& p);

        /** index 0 is the newest list, drawn opaque; older ones fade. */
        virtual void drawGonioMeterDots(juce::Graphics& g, RingBufferComponentBase& ac,
                                        const juce::RectangleList<float>& dots, int index);
        virtual void drawAnalyserGrid(juce::Graphics& g, RingBufferComponentBase& ac, const juce::Path& grid);
    };

    struct DefaultLookAndFeel : public GlobalRunaLookAndFeel, public LookAndFeelMethods
    {
    };

    RingBufferComponentBase();
    ~RingBufferComponentBase() override;

    /** Moves the listener to the new buffer (none for other kinds) and refreshes. */
    void setComplexDataUIBase(ComplexDataUIBase* newData) override;

    /** Rebuilds what is drawn from the read buffer; message thread only. */
    virtual void refresh() = 0;

    /** 12 background, 13 fill, 14 line: the component's colour when it has one. */
    virtual juce::Colour getColourForAnalyserBase(int colourId);

    /** Refreshes on the message thread, at once when already there. */
    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

    SimpleRingBuffer* getRingBuffer() const noexcept { return rb.get(); }

    /** The look-and-feel's ring-buffer methods, or the defaults. */
    LookAndFeelMethods& getRingBufferLookAndFeel();

    /** Raw samples as a path in sample units, drawn at minus each block's
        maximum (two blocks per pixel of width). Above 100 samples a block it
        outlines the signal: the positive maxima forwards, then the negative
        minima backwards. Empty for no samples. */
    static juce::Path createPathFromSamples(const float* data, int numSamples, float width);

protected:
    /** Sets the owned look-and-feel on the component part; call from the
        concrete constructor, where that part exists. */
    void applyOwnedLookAndFeel();

    /** Clears the component's look-and-feel before the owned one goes. */
    void releaseLookAndFeel();

    SimpleRingBuffer::Ptr rb;

private:
    LookAndFeelMethods fallbackLaf;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RingBufferComponentBase)
    JUCE_DECLARE_NON_COPYABLE(RingBufferComponentBase)
};

/** The oscilloscope's drawing: background, a grid and the ring's path over -1..1. */
class OscilloscopeBase : public RingBufferComponentBase
{
public:
    /** A line in the middle of each half and a divider between them. */
    static juce::Path createGrid(juce::Rectangle<float> bounds);

    /** Skips the frame while the buffer is being resized. */
    void drawWaveform(juce::Graphics& g);
};

/** The spectrum's drawing: background, a log-frequency grid and the property object's path. */
class FFTDisplayBase : public RingBufferComponentBase
{
public:
    /** x of a frequency on a log axis from 20 Hz to 20 kHz. */
    static float getXForFrequency(float frequency, float width);

    /** Vertical lines at 100 Hz, 1 kHz and 10 kHz over the full height. */
    static juce::Path createGrid(juce::Rectangle<float> bounds);

    void drawSpectrum(juce::Graphics& g);
};

/** The goniometer's drawing: the last six lists of 128 stereo dots, older ones fainter. */
class GoniometerBase : public RingBufferComponentBase
{
public:
    static constexpr int NumDotLists = 6;
    static constexpr int NumDots = 128;

    /** A buffer without a second channel draws nothing; neither does a resize in progress. */
    void paintSpacialDots(juce::Graphics& g);

private:
    std::array<juce::RectangleList<float>, NumDotLists> dotLists;
    int currentIndex = 0;
};

} // namespace runa
