/*
 * Displays one sampler sound's waveform with coloured areas for its playback, start, loop and
 * crossfade ranges. showSound() resets the view, hands a reader to the thumbnail and records
 * length and rate; updateAreaRange() then turns the sound's properties into areas. A timer polls
 * the sampler for the playback position and the start marker. Mouse moves store a hover state that
 * paintOverChildren() draws. Preview processors can run on the thumbnail's reading thread, so
 * their list is reached under previewLock.
 */
#include "ui/data/SamplerSoundWaveform.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/dsp/VariantBuffer.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "ui/data/SamplerDisplayWithTimeline.h"
#include "ui/laf/SamplerLaf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runa
{

namespace
{

// Reads a property that may never have been set: a void value counts as 0, so the range arithmetic
// below needs no special case.
int getIntProperty(const ModulatorSamplerSound& s, const char* id)
{
    const auto v = s.getSampleProperty(id);
    return v.isVoid() ? 0 : StoredNumber::toInt(v);
}

} // namespace

SamplerSoundWaveform::SamplerSoundWaveform(ModulatorSampler* s) : sampler(s)
{
    if (s != nullptr)
        s->addDeleteListener(this);

    // Areas are added in index order because the code below looks them up by index: area i must be
    // the one updateAreaRange() fills for i.
    for (int i = 0; i < numAreas; ++i)
        addArea(i);

    setColour(0, juce::Colour(0xff383838));
    setOpaque(true);

    // The listener is registered under its base class pointer, and the destructor has to remove it
    // with the same one. The callback casts back to reach processPreview().
    getThumbnail().getAudioDataBroadcaster().addListener(
        static_cast<AudioDisplayComponent&>(*this),
        [](AudioDisplayComponent& d, juce::var l, juce::var r)
        { static_cast<SamplerSoundWaveform&>(d).processPreview(l, r); },
        false);

    startTimer(30);
}

SamplerSoundWaveform::~SamplerSoundWaveform()
{
    // waits for a preview being processed on the reading thread
    getThumbnail().getAudioDataBroadcaster().removeListener(static_cast<AudioDisplayComponent*>(this));
    clearPreviewProcessors();

    stopTimer();
    // The look and feel belongs to this class and is destroyed with its members, so the thumbnail
    // must let go of it first.
    getThumbnail().setLookAndFeel(nullptr);

    if (auto* s = sampler.get())
        s->removeDeleteListener(this);
}

void SamplerSoundWaveform::setReader(juce::AudioFormatReader* reader, juce::int64 length)
{
    getThumbnail().setReader(reader, length);
}

// Drops every processor tied to the object. processPreview() holds the same lock for its whole
// pass, so a call from another thread waits for a running pass; after it returns, the list no
// longer leads to the object.
void SamplerSoundWaveform::removePreviewProcessor(const void* object)
{
    const juce::ScopedLock sl(previewLock);
    previewProcessors.erase(std::remove_if(previewProcessors.begin(), previewProcessors.end(),
                                           [object](const auto& p) { return p->matches(object); }),
                            previewProcessors.end());
}

void SamplerSoundWaveform::clearPreviewProcessors()
{
    const juce::ScopedLock sl(previewLock);
    previewProcessors.clear();
}

int SamplerSoundWaveform::getNumPreviewProcessors() const
{
    const juce::ScopedLock sl(previewLock);
    return static_cast<int>(previewProcessors.size());
}

// Runs the processors over the audio in place: the buffer built here only points at the channels'
// own memory, so each processor sees what the one before it wrote, and the caller's buffers change
// directly.
void SamplerSoundWaveform::processPreview(const juce::var& left, const juce::var& right)
{
    auto* l = dynamic_cast<juce::VariantBuffer*>(left.getObject());
    auto* r = dynamic_cast<juce::VariantBuffer*>(right.getObject());

    if (l == nullptr || l->getNumSamples() == 0)
        return;

    // A right channel counts only when it is as long as the left: with 1000 samples left and 500
    // right, the left alone is processed as mono.
    const bool stereo = r != nullptr && r->getNumSamples() == l->getNumSamples();
    float* channels[2] = {l->getWritePointer(), stereo ? r->getWritePointer() : nullptr};
    juce::AudioSampleBuffer b(channels, stereo ? 2 : 1, l->getNumSamples());

    const juce::ScopedLock sl(previewLock);

    for (auto& p : previewProcessors)
        if (p->isValid())
            p->call(b);
}

bool SamplerSoundWaveform::isReversed() const
{
    auto* first = currentSound != nullptr ? currentSound->getReferenceToSound(0) : nullptr;
    return first != nullptr && first->isReversed();
}

void SamplerSoundWaveform::showSound(ModulatorSamplerSound* s, int micIndex)
{
    setPlaybackPosition(0.0);
    // Zeroed first, so that a return further down leaves no old times behind: with a rate of 0
    // formatTime() gives empty text.
    timeProperties.sampleLength = 0.0;
    timeProperties.sampleRate = 0.0;

    // another sound's envelopes no longer apply
    if (s != currentSound.get())
    {
        clearPreviewProcessors();
        currentSound = s;
    }

    if (auto* owner = dynamic_cast<ModulatorSampler*>(sampler.get()))
    {
        // The callback arrives asynchronously, when this component may already be deleted. A void
        // gamma is ignored; other values are limited to 0.125 to 16.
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

    const auto hasMissingFile = [](ModulatorSamplerSound& sound)
    {
        for (int i = 0; i < sound.getNumMultiMicSamples(); ++i)
            if (sound.getReferenceToSound(i)->isMissing())
                return true;

        return false;
    };

    // nothing stale is shown for a sound without data
    if (s == nullptr || hasMissingFile(*s) || s->isPurged())
    {
        // In the condition above, the null test has to come first, since the other two look into
        // the sound. Dropping currentSound makes the timer, hover and range code treat the view as
        // empty.
        currentSound = nullptr;
        numSamples = 0;

        for (int i = 0; i < getNumAreas(); ++i)
        {
            getSampleArea(i)->setSampleRange({});
            getSampleArea(i)->setBounds({});
        }

        getThumbnail().setBuffer(0.0, {}, {}, true);
        repaint();
        return;
    }

    auto* first = s->getReferenceToSound(0);
    const bool reversed = first != nullptr && first->isReversed();
    const auto showHandles = [](SampleArea* a, bool left, bool right)
    {
        a->getEdge(true).setVisible(left);
        a->getEdge(false).setVisible(right);
    };

    // Each of these areas shows only its free edge. Played forwards, the start area grows
    // rightwards from SampleStart and the crossfade leftwards from LoopStart; reversed, both grow
    // the other way.
    showHandles(getSampleArea(SampleStartArea), reversed, !reversed);
    showHandles(getSampleArea(LoopCrossfadeArea), !reversed, reversed);

    std::unique_ptr<juce::AudioFormatReader> reader(s->createAudioReader(micIndex));

    if (reader == nullptr)
        return;

    // Lengths beyond the int range are cut to 2147483647 rather than wrapping to a negative count.
    numSamples =
        static_cast<int>(juce::jlimit<juce::int64>(0, std::numeric_limits<int>::max(), reader->lengthInSamples));
    refreshDisplayGain(juce::dontSendNotification);
    // release() gives up ownership, so the reader must not be used after this line; its length has
    // to be read before.
    getThumbnail().setReader(reader.release(), numSamples);

    timeProperties.sampleLength = first->getLengthInSamples();
    timeProperties.sampleRate = first->getSampleRate();
    refreshAreaRanges();
}

void SamplerSoundWaveform::updateRanges(SampleArea* areaToSkip)
{
    if (currentSound == nullptr)
    {
        for (int i = 0; i < numAreas; ++i)
            getSampleArea(i)->setSampleRange({});
    }
    else
    {
        for (int i = 0; i < numAreas; ++i)
            updateAreaRange(i, false);
    }

    // Bounds are placed once, after all ranges are up to date, instead of once per area in the
    // loops above.
    refreshSampleAreaBounds(areaToSkip);
}

void SamplerSoundWaveform::refreshAreaRanges()
{
    if (currentSound == nullptr)
    {
        refreshSampleAreaBounds();
        return;
    }

    for (int i = 0; i < numAreas; ++i)
        updateAreaRange(i, i == LoopCrossfadeArea);
}

void SamplerSoundWaveform::updateAreaRange(int areaIndex, bool refreshBounds)
{
    auto* s = currentSound.get();
    auto* a = getSampleArea(areaIndex);

    if (s == nullptr || a == nullptr || !juce::isPositiveAndBelow(areaIndex, static_cast<int>(numAreas)))
        return;

    const auto range = [s](const char* id)
    {
        const auto r = s->getPropertyRange(id);
        return juce::Range<int>(r.first, r.second);
    };

    // An end before the start collapses to an empty range at the start: 500 to 200 becomes 500 to
    // 500.
    const auto set = [a](int start, int end)
    {
        a->setSampleRange({start, juce::jmax(start, end)});
        a->repaint();
    };

    const int start = getIntProperty(*s, "SampleStart");
    const int end = getIntProperty(*s, "SampleEnd");
    const int startMod = getIntProperty(*s, "SampleStartMod");
    const int loopStart = getIntProperty(*s, "LoopStart");
    const int loopEnd = getIntProperty(*s, "LoopEnd");
    const int crossfade = getIntProperty(*s, "LoopXFade");
    const bool reversed = isReversed();

    switch (areaIndex)
    {
    case PlayArea:
        set(start, end);
        a->setAllowedPixelRanges(range("SampleStart"), range("SampleEnd"));
        break;
    case SampleStartArea:
        // reversed sounds start from their end
        if (reversed)
        {
            set(end - startMod, end);
            // Counted back from the end: with SampleEnd 50000 and SampleStartMod 2000 the area is
            // 48000 to 50000, and its left edge may move between 0 and the end.
            a->setAllowedPixelRanges({0, juce::jmax(end, 0)}, range("SampleEnd"));
        }
        else
        {
            set(start, start + startMod);
            // SampleStartMod is an offset, so its range is shifted by the start to become
            // positions: offsets of 0 to 5000 with a start of 1000 allow the right edge 1000 to
            // 6000.
            a->setAllowedPixelRanges(range("SampleStart"), range("SampleStartMod") + start);
        }
        break;
    case LoopArea:
        set(loopStart, loopEnd);
        a->setVisible(static_cast<bool>(s->getSampleProperty("LoopEnabled")));
        a->setAllowedPixelRanges(range("LoopStart"), range("LoopEnd"));
        break;
    case LoopCrossfadeArea:
        // Played forwards, the fade lies before the loop start, 19500 to 20000 for a start of
        // 20000 and a crossfade of 500; reversed, it lies after the loop end.
        if (reversed)
            set(loopEnd, loopEnd + crossfade);
        else
            set(loopStart - crossfade, loopStart);

        a->setReversed(reversed);

        // The loop area follows LoopEnabled in either mode, the crossfade area only when
        // interaction is reduced; otherwise its visibility is left as it was.
        if (reducedInteraction)
            a->setVisible(static_cast<bool>(s->getSampleProperty("LoopEnabled")));
        break;
    default:
        break;
    }

    if (refreshBounds)
        refreshSampleAreaBounds();
}

double SamplerSoundWaveform::getSampleRate() const
{
    auto* first = currentSound != nullptr ? currentSound->getReferenceToSound(0) : nullptr;
    return first != nullptr ? first->getSampleRate() : -1.0;
}

float SamplerSoundWaveform::getNormalisationGain() const
{
    return currentSound != nullptr ? currentSound->getNormalizedPeak() : 1.0f;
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

    // A second call replaces samplerLaf and so destroys the old one; the thumbnail must be
    // detached before that.
    th.setLookAndFeel(nullptr);
    samplerLaf = std::make_unique<SamplerLaf>();
    th.setLookAndFeel(samplerLaf.get());
}

//==============================================================================
void SamplerSoundWaveform::setClickArea(int areaIndex, bool toggle)
{
    // With toggle, choosing the active area again selects numAreas, an index that stands for no
    // area: starting from none, choosing 2 twice enables area 2 and then nothing.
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

// The crossfade area and the no-area index give an invalid identifier, which makes mouseMove()
// hide its marker.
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

float SamplerSoundWaveform::getSoundGain() const
{
    if (currentSound == nullptr)
        return 1.0f;

    const auto db = static_cast<float>(currentSound->getSampleProperty("Volume"));
    // Volume is in decibels and must become a factor before multiplying: -6 dB is about 0.5, so
    // with a normalisation gain of 2 the product is about 1.
    return getNormalisationGain() * juce::Decibels::decibelsToGain(db);
}

float SamplerSoundWaveform::getDisplayGain() const
{
    return getSoundGain() * gainFactor;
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

    // the voice's own sound belongs to the audio thread; the sampler keeps the last started one atomically
    if (currentSound == nullptr ||
        (!previewActive && voice != nullptr && !owner->isLastStartedSound(currentSound.get())))
    {
        // Either no sound is shown or the sampler last started another one, whose position does
        // not apply here. A running preview bypasses the second test, since it needs no voice.
        setPlaybackPosition(0.0);
        return;
    }

    const auto values = owner->getSamplerDisplayValues();
    // Reversed sounds measure the marker from the other side: 0.25 becomes 0.75.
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
    // The start area's x is relative to the play area, so both offsets are added: 100 plus 10 plus
    // half of a width of 80 gives 150, and the translucent bar covers 145 to 155.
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
            // The product is formed in double because width times samples can exceed an int. At
            // 800 pixels for 96000 samples, a release start of 48000 lands at x 400.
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
                // The curve is built in a unit square with y 0 at the top, so it falls from full
                // height to the bottom. A gamma of 1 puts the control point at 0.5 and gives a
                // straight line; 2 puts it at 0.25, so the curve stays high for longer.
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

    // clickArea can be numAreas when nothing is chosen, so it is limited to an index that has a
    // colour.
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

    // With Shift, Ctrl or Alt held, the marker follows the mouse exactly; without them it is
    // limited to the property's range and then adjusted by getNextZero().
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
        auto range = currentSound->getPropertyRange(id);

        // the start properties may go wherever their end partner may go
        const auto widen = [&range, this](const char* other)
        {
            const auto o = currentSound->getPropertyRange(other);
            range = {juce::jmin(range.first, o.first), juce::jmax(range.second, o.second)};
        };

        if (id == juce::Identifier("SampleStartMod"))
        {
            const int start = getIntProperty(*currentSound, "SampleStart");
            range = {range.first + start, range.second + start};
        }
        else if (id == juce::Identifier("LoopStart"))
            widen("LoopEnd");
        else if (id == juce::Identifier("SampleStart"))
            widen("SampleEnd");

        sample = sample < range.first ? range.first : juce::jmin(sample, range.second);
        sample = getThumbnail().getNextZero(sample);
        // The marker is placed from the adjusted sample, not from the mouse: sample 24000 of 96000
        // at a width of 800 puts it at x 200.
        hoverPosition = static_cast<int>(std::nearbyint(sample / timeProperties.sampleLength * getWidth()));
        hoverText = SamplerDisplayWithTimeline::formatTime(timeProperties, sample / timeProperties.sampleLength);
        setTooltip("Set " + id.toString() + " to " + t);
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }
    else
    {
        // -1 hides the marker in paintOverChildren(), while the tooltip still gives the time under
        // the mouse.
        hoverPosition = -1;
        setTooltip(t);
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }

    repaint();
}

void SamplerSoundWaveform::mouseExit(const juce::MouseEvent&)
{
    // hoverText can keep its old value, as paintOverChildren() returns on -1 before reading it.
    hoverPosition = -1;
    repaint();
}

} // namespace runa
