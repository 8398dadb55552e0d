#pragma once

#include "ui/data/RingBufferComponentBase.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class Processor;

/** The base of the analyser module's three views: a component that
    repaints every 30 ms and finds its colours on the enclosing panel. */
class AudioAnalyserComponent : public juce::Component, private juce::Timer
{
public:
    class Panel;

    explicit AudioAnalyserComponent(Processor* p);
    ~AudioAnalyserComponent() override;

    /** With an enclosing panel: 12 its background, 13 and 14 its first two
        item colours. Without one: 12 the component's own colour 12, 13 and
        14 dark grey. Other ids are transparent black. */
    juce::Colour getAnalyserColour(int colourId) const;

    Processor* getProcessor() const { return processor.get(); }

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<Processor> processor;
};

/** The goniometer of the analyser's ring buffer. */
class Goniometer : public AudioAnalyserComponent, public GoniometerBase
{
public:
    Goniometer(Processor* p, SimpleRingBuffer* buffer);
    ~Goniometer() override;

    void refresh() override { repaint(); }
    juce::Colour getColourForAnalyserBase(int colourId) override { return getAnalyserColour(colourId); }
    void paint(juce::Graphics& g) override;
};

/** The oscilloscope of the analyser's ring buffer. */
class Oscilloscope : public AudioAnalyserComponent, public OscilloscopeBase
{
public:
    Oscilloscope(Processor* p, SimpleRingBuffer* buffer);
    ~Oscilloscope() override;

    void refresh() override { repaint(); }
    juce::Colour getColourForAnalyserBase(int colourId) override { return getAnalyserColour(colourId); }
    void paint(juce::Graphics& g) override { drawWaveform(g); }
};

/** The spectrum of the analyser's ring buffer. */
class AnalyserSpectrum : public FFTDisplayBase, public AudioAnalyserComponent
{
public:
    AnalyserSpectrum(Processor* p, SimpleRingBuffer* buffer);
    ~AnalyserSpectrum() override;

    void refresh() override { repaint(); }
    juce::Colour getColourForAnalyserBase(int colourId) override { return getAnalyserColour(colourId); }
    void paint(juce::Graphics& g) override { drawSpectrum(g); }
};

/** The floating tile of an "Analyser" module: goniometer, oscilloscope or
    spectrum of its ring buffer; for another module with display buffers,
    the editor the buffer's property object makes. */
class AudioAnalyserComponent::Panel : public PanelWithProcessorConnection
{
public:
    enum Views
    {
        GoniometerView = 0,
        OscilloscopeView,
        SpectrumView,
        numViews
    };

    explicit Panel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "AudioAnalyser"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Identifier getModuleTypeId() const override { return "Analyser"; }

    void fillModuleIds(juce::StringArray& ids) override;
    void fillIndexNames(juce::StringArray& names) override;
    bool requiresIndex() const override { return true; }

    juce::Component* createContent(int index) override;
};

} // namespace runa
