#include "ui/data/SamplerSoundWaveform.h"

#include "frontend/MainController.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "ui/data/SamplerDisplayWithTimeline.h"
#include "ui/data/VariantBuffer.h"
#include "ui/laf/SamplerLaf.h"

#include <cmath>

namespace runa
{

namespace
{

// the longest audio read for display
constexpr int maxLength = 1 << 24;

// a silent stand-in for audio that cannot be read holds at most this many
// samples, at a rate lowered so that it lasts as long as the sound
constexpr int maxSilentSamples = 1 << 16;

int getIntProperty(const ModulatorSamplerSound& s, const char* id)
{
    const auto v = s.getSampleProperty(id);
    return v.isVoid() ? 0 : static_cast<int>(v);
}

} // namespace

SamplerSoundWaveform::SamplerSoundWaveform(ModulatorSampler* s) : sampler(s)
{
    if (s != nullptr)
        s->addDeleteListener(this);

    for (int i = 0; i < numAreas; ++i)
        addArea(i);

    setColour(0, juce::Colour(0xff383838));
    setOpaque(true);
    startTimer(30);
}

SamplerSoundWaveform::~SamplerSoundWaveform()
{
    stopTimer();
    getThumbnail().setLookAndFeel(nullptr);

    if (auto* s = sampler.get())
        s->removeDeleteListener(this);
}

bool SamplerSoundWaveform::isReversed() const
{
    return currentSound != nullptr && static_cast<bool>(currentSound->getSampleProperty("Reversed"));
}

void SamplerSoundWaveform::setSoundToDisplay(ModulatorSamplerSound* s)
{
    setPlaybackPosition(0.0);
    timeProperties.sampleLength = 0.0;
    timeProperties.sampleRate = 0.0;

    // a purged sound has no data to show
    if (s != nullptr && s->isPurged())
        s = nullptr;

    currentSound = s;

    if (auto* owner = dynamic_cast<ModulatorSampler*>(sampler.get()))
    {
        juce::Component::SafePointer<SamplerSoundWaveform> safe(this);
        gammaListener.setCallback(owner->getSampleMap()->getValueTree(), {"CrossfadeGamma"},
                                  valuetree::AsyncMode::Asynchronously,
                                  [safe](const juce::Identifier&, const juce::var& v)
                                  {
                                      if (safe != nullptr && !v.isVoid())
                                          if (auto* a = safe->getSampleArea(LoopCrossfadeArea))
                                              a->setGamma(juce::jlimit(0.125f, 16.0f, static_cast<float>(v)));
                                  });
    }

    juce::var left, right;
    sampleRate = 0.0;
    double thumbnailRate = 0.0;

    if (s != nullptr)
    {
        const auto fileName = s->getPropertyAsString("FileName");
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (juce::File::isAbsolutePath(fileName))
            reader.reset(getFormatManager().createReaderFor(juce::File(fileName)));

        if (reader != nullptr && reader->lengthInSamples > 0 && reader->lengthInSamples <= maxLength)
        {
            const int n = static_cast<int>(reader->lengthInSamples);
            auto* l = new juce::VariantBuffer(n);
            auto* r = reader->numChannels > 1 ? new juce::VariantBuffer(n) : nullptr;
            left = juce::var(l);

            if (r != nullptr)
                right = juce::var(r);

            float* channels[2] = {l->getWritePointer(), r != nullptr ? r->getWritePointer() : nullptr};
            reader->read(channels, r != nullptr ? 2 : 1, 0, n);
            sampleRate = reader->sampleRate;
        }
        else
        {
            const int n = juce::jlimit(1, maxLength, getIntProperty(*s, "SampleEnd"));
            const int factor = (n + maxSilentSamples - 1) / maxSilentSamples;
            left = juce::var(new juce::VariantBuffer((n + factor - 1) / factor));
            sampleRate = 44100.0;
            thumbnailRate = sampleRate / factor;
        }
    }

    getThumbnail().setBuffer(thumbnailRate > 0.0 ? thumbnailRate : sampleRate, left, right, true);

    if (s != nullptr)
    {
        timeProperties.sampleLength = static_cast<double>(getTotalSampleAmount());
        timeProperties.sampleRate = sampleRate;
    }

    refreshDisplayGain(juce::dontSendNotification);
    updateRanges(nullptr);
    repaint();
}

void SamplerSoundWaveform::updateRanges(SampleArea* areaToSkip)
{
    auto* s = currentSound.get();

    const auto set = [](SampleArea* a, juce::Range<int> r)
    {
        if (a != nullptr)
        {
            a->setSampleRange(r);
            a->repaint();
        }
    };

    if (s == nullptr)
    {
        for (int i = 0; i < numAreas; ++i)
            set(getSampleArea(i), {});
    }
    else
    {
        const int start = getIntProperty(*s, "SampleStart");
        int end = getIntProperty(*s, "SampleEnd");

        if (end <= 0)
            end = getTotalSampleAmount();

        const int loopStart = getIntProperty(*s, "LoopStart");
        const int loopEnd = getIntProperty(*s, "LoopEnd");
        const int startMod = juce::jmax(0, getIntProperty(*s, "SampleStartMod"));
        const int crossfade = juce::jmax(0, getIntProperty(*s, "LoopXFade"));
        const bool loopOn = static_cast<bool>(s->getSampleProperty("LoopEnabled"));
        const bool reversed = isReversed();

        // reversed sounds start from their end and fade into the loop end
        set(getSampleArea(PlayArea), {start, juce::jmax(start, end)});
        set(getSampleArea(SampleStartArea), reversed ? juce::Range<int>(end - startMod, juce::jmax(end - startMod, end))
                                                     : juce::Range<int>(start, start + startMod));
        set(getSampleArea(LoopArea), {loopStart, juce::jmax(loopStart, loopEnd)});
        set(getSampleArea(LoopCrossfadeArea), reversed
                                                  ? juce::Range<int>(loopEnd, loopEnd + crossfade)
                                                  : juce::Range<int>(juce::jmax(0, loopStart - crossfade), loopStart));
        getSampleArea(LoopCrossfadeArea)->setReversed(reversed);
        getSampleArea(LoopArea)->setVisible(loopOn);

        if (reducedInteraction)
            getSampleArea(LoopCrossfadeArea)->setVisible(loopOn);
    }

    refreshSampleAreaBounds(areaToSkip);
}

void SamplerSoundWaveform::applySamplerStyle()
{
    reducedInteraction = false;
    setOpaque(true);
    setMouseCursor(juce::MouseCursor::NormalCursor);

    auto& th = getThumbnail();
    th.setBufferedToImage(false);
    th.setDrawHorizontalLines(true);
    th.setDisplayMode(1);
    th.setColour(RunaAudioThumbnail::backgroundColour, juce::Colours::transparentBlack);
    th.setColour(RunaAudioThumbnail::fillColour, juce::Colours::transparentBlack);
    th.setColour(RunaAudioThumbnail::outlineColour, juce::Colours::white.withAlpha(0.7f));

    th.setLookAndFeel(nullptr);
    samplerLaf = std::make_unique<SamplerLaf>();
    th.setLookAndFeel(samplerLaf.get());
}

//==============================================================================
void SamplerSoundWaveform::setClickArea(int areaIndex, bool toggle)
{
    clickArea = toggle && areaIndex == clickArea ? static_cast<int>(numAreas) : areaIndex;

    for (int i = 0; i < getNumAreas(); ++i)
        getSampleArea(i)->setAreaEnabled(i == clickArea);

    setMouseCursor(clickArea == numAreas ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
}

void SamplerSoundWaveform::toggleAreaEnabled(int areaIndex)
{
    if (juce::isPositiveAndBelow(areaIndex, getNumAreas()))
        getSampleArea(areaIndex)->toggleEnabled();
}

juce::Identifier SamplerSoundWaveform::getPropertyForArea(int areaIndex, bool rightButtonDown)
{
    switch (areaIndex)
    {
    case PlayArea:
        return rightButtonDown ? "SampleEnd" : "SampleStart";
    case SampleStartArea:
        return "SampleStartMod";
    case LoopArea:
        return rightButtonDown ? "LoopEnd" : "LoopStart";
    default:
        return {};
    }
}

float SamplerSoundWaveform::getDisplayGain() const
{
    if (currentSound == nullptr)
        return gainFactor;

    const auto db = static_cast<float>(currentSound->getSampleProperty("Volume"));
    const float volumeGain = db <= -100.0f ? 0.0f : std::pow(10.0f, db * 0.05f);
    return volumeGain * gainFactor;
}

void SamplerSoundWaveform::setGainFactor(float newFactor)
{
    if (newFactor == gainFactor)
        return;

    gainFactor = newFactor;
    refreshDisplayGain(juce::sendNotificationSync);
}

void SamplerSoundWaveform::refreshDisplayGain(juce::NotificationType n)
{
    getThumbnail().setDisplayGain(getDisplayGain(), n);
}

//==============================================================================
void SamplerSoundWaveform::timerCallback()
{
    auto* p = sampler.get();
    const bool preview = p != nullptr && p->getMainController()->getPreviewBufferPosition() > 0;

    if (preview != previewActive)
    {
        previewActive = preview;
        repaint();
    }

    auto* owner = dynamic_cast<ModulatorSampler*>(sampler.get());
    auto* voice = owner != nullptr ? owner->getLastStartedVoice() : nullptr;

    if (owner == nullptr || (voice == nullptr && !previewActive))
        return;

    if (currentSound == nullptr ||
        (!previewActive && voice != nullptr && voice->getCurrentlyPlayingSound().get() != currentSound.get()))
    {
        setPlaybackPosition(0.0);
        return;
    }

    const auto values = owner->getSamplerDisplayValues();
    const double marker = isReversed() ? 1.0 - values.currentSampleStartPos : values.currentSampleStartPos;

    if (marker != startMarkerPosition)
    {
        startMarkerPosition = marker;
        repaint();
    }

    setPlaybackPosition(values.currentSamplePos);
}

//==============================================================================
void SamplerSoundWaveform::paint(juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll(findColour(0));

    auto* startArea = getSampleArea(SampleStartArea);

    if (getTotalSampleAmount() == 0 || startArea == nullptr || startArea->getSampleRange().isEmpty() ||
        startMarkerPosition == -1.0)
        return;

    const auto c = AudioDisplayComponent::SampleArea::getAreaColour(SampleStartArea);
    const int x = getSampleArea(PlayArea)->getX() + startArea->getX() +
                  static_cast<int>(startArea->getWidth() * startMarkerPosition);
    g.setColour(c);
    g.drawVerticalLine(x, 1.0f, static_cast<float>(getHeight() - 1));
    g.setColour(c.withAlpha(0.3f));
    g.fillRect(juce::jmax(0, x - 5), 1, 10, getHeight() - 2);
}

void SamplerSoundWaveform::paintOverChildren(juce::Graphics& g)
{
    AudioDisplayComponent::paintOverChildren(g);

    const int total = getTotalSampleAmount();

    if (currentSound != nullptr && total > 0)
    {
        const int releaseStart = getIntProperty(*currentSound, "ReleaseStart");

        if (releaseStart != 0)
        {
            const juce::Colour c(0xFF944891);
            const int x = juce::roundToInt(static_cast<double>(getWidth()) * releaseStart / total);
            g.setColour(c.withAlpha(0.7f));
            g.drawVerticalLine(x, 0.0f, static_cast<float>(getHeight()));
            g.fillRect(x, 0, 30, 7);

            auto* owner = dynamic_cast<ModulatorSampler*>(sampler.get());
            const auto options = owner != nullptr ? owner->getSampleMap()->getReleaseStartOptions() : nullptr;

            if (options != nullptr)
            {
                const int w = juce::roundToInt(static_cast<double>(options->releaseFadeTime) * getWidth() / total);
                const juce::Rectangle<float> fade(static_cast<float>(x), 0.0f, static_cast<float>(w),
                                                  static_cast<float>(getHeight()));
                g.setColour(c.withAlpha(0.2f));
                g.fillRect(fade);

                juce::Path curve;
                curve.startNewSubPath(0.0f, 0.0f);
                curve.quadraticTo(0.5f, std::pow(0.5f, options->fadeGamma), 1.0f, 1.0f);

                if (!fade.isEmpty())
                {
                    curve.applyTransform(juce::AffineTransform::scale(fade.getWidth(), fade.getHeight())
                                             .translated(fade.getX(), fade.getY()));
                    g.setColour(c.withAlpha(0.7f));
                    g.strokePath(curve, juce::PathStrokeType(1.0f));
                }
            }
        }
    }

    if (hoverPosition == -1)
        return;

    const auto x = static_cast<float>(hoverPosition);

    if (previewHover)
    {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.drawVerticalLine(hoverPosition, 0.0f, static_cast<float>(getHeight()));
        return;
    }

    const auto c = AudioDisplayComponent::SampleArea::getAreaColour(juce::jlimit(0, 3, clickArea));
    g.setColour(c);
    const float dashes[] = {4.0f, 2.0f};
    g.drawDashedLine(juce::Line<float>(x, 0.0f, x, static_cast<float>(getHeight())), dashes, 2, 1.0f);

    const auto text = hoverText;
    const juce::Font f("Lato", 14.0f, juce::Font::bold);
    const juce::Rectangle<float> box(x, 0.0f, static_cast<float>(f.getStringWidth(text)) + 15.0f, 20.0f);
    g.fillRect(box);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.setFont(f);
    g.drawText(text, box, juce::Justification::centred);
}

void SamplerSoundWaveform::mouseMove(const juce::MouseEvent& e)
{
    if (reducedInteraction)
        return;

    AudioDisplayComponent::mouseMove(e);

    if (currentSound == nullptr || getWidth() <= 0)
        return;

    const double position = static_cast<double>(e.x) / getWidth();
    const auto t = SamplerDisplayWithTimeline::formatTime(timeProperties, position);

    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown())
    {
        previewHover = true;
        setTooltip("Click to preview from " + t);
        hoverPosition = e.x;
        hoverText = t;
        repaint();
        return;
    }

    previewHover = false;
    const auto id = getPropertyForArea(clickArea, e.mods.isRightButtonDown());

    if (id.isValid() && timeProperties.sampleLength > 0.0)
    {
        auto sample = static_cast<int>(std::nearbyint(position * timeProperties.sampleLength));
        const int total = getTotalSampleAmount();
        sample = getThumbnail().getNextZero(juce::jlimit(0, juce::jmax(0, total - 1), sample));
        hoverPosition = static_cast<int>(std::nearbyint(sample / timeProperties.sampleLength * getWidth()));
        hoverText = SamplerDisplayWithTimeline::formatTime(timeProperties, sample / timeProperties.sampleLength);
        setTooltip("Set " + id.toString() + " to " + t);
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }
    else
    {
        hoverPosition = -1;
        setTooltip(t);
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }

    repaint();
}

void SamplerSoundWaveform::mouseExit(const juce::MouseEvent&)
{
    hoverPosition = -1;
    repaint();
}

} // namespace runa
