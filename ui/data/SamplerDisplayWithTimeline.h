#pragma once

#include "ui/data/SamplerSoundWaveform.h"
#include "ui/data/TableEditor.h"
#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

/** A sampler sound's waveform below a 24-pixel time ruler; a click on the
    ruler chooses the time unit. An editor of one of the sound's envelopes
    can lie over the waveform. */
class SamplerDisplayWithTimeline : public juce::Component
{
public:
    static constexpr int TimelineHeight = 24;

    /** Takes the waveform as its first child. */
    explicit SamplerDisplayWithTimeline(std::unique_ptr<SamplerSoundWaveform> waveform);
    ~SamplerDisplayWithTimeline() override;

    SamplerSoundWaveform* getWaveform() const;

    /** Sets the unit of both the ruler and the waveform. */
    void setTimeUnit(int newUnit);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    /** The position's time: samples, "N ms" or "MM:SS:mmm"; empty without a rate. */
    static juce::String formatTime(const SamplerSoundWaveform::TimeProperties& p, double normalisedPosition);

    /** 3 to 6 the area colours, 8 to 10 the envelope colours, else white. */
    static juce::Colour getColourForKind(int kind);

    /** With show, a sound and a kind 0 (gain), 1 (pitch) or 2 (low pass) the
        sound has a table of: an editor of that table over the waveform, in
        the kind's colour, its times in the waveform's unit. Otherwise the
        editor goes. */
    void setEnvelope(int kind, ModulatorSamplerSound* sound, bool show);

    TableEditor* getEnvelopeEditor() const noexcept { return envelopeEditor.get(); }

    /** The kind last given to setEnvelope(); 4 before. */
    int getEnvelopeKind() const noexcept { return envelopeKind; }

    const SamplerSoundWaveform::TimeProperties& getTimeProperties() const noexcept { return properties; }

private:
    std::unique_ptr<SamplerSoundWaveform> waveform;

    // after the waveform, which listens to its mouse events
    std::unique_ptr<TableEditor> envelopeEditor;
    int envelopeKind = 4;
    SamplerSoundWaveform::TimeProperties properties;
    PopupLookAndFeel popupLaf;

    JUCE_DECLARE_NON_COPYABLE(SamplerDisplayWithTimeline)
};

} // namespace runa
