/*
 * Runs a block of audio in place through up to five one-pole low-pass stages, one after the other.
 * Each stage keeps a filter per voice, and the voice handler it receives in prepare() decides
 * which of them a call touches: the current voice's, or all of them when no voice is set.
 * prepare() therefore comes first, and a voice set during it limits the preparation to that
 * voice's filters.
 */
#include "modules/sampler/EnvelopeFilterBank.h"

#include <cmath>

namespace runa
{

namespace
{
// the ramp time of the filter nodes' "Smoothing" default
constexpr double SmoothingSeconds = 0.01;
} // namespace

EnvelopeFilterBank::Stage::Stage()
{
    for (auto& v : voices)
    {
        v.setType(0);
        v.setSmoothingTime(SmoothingSeconds);
        v.setFrequency(FilterLimits::MaxFrequency);
        v.reset();
    }
}

template <class F>
void EnvelopeFilterBank::Stage::forEachVoice(F&& f)
{
    const auto index = PolyHandler::getVoiceIndex(handler);

    if (index < 0)
    {
        for (int i = 0; i < NumVoices; ++i)
            f(i);
    }
    else
    {
        // Voice numbers past the last filter share that filter instead of running off the array.
        f(juce::jmin(index, NumVoices - 1));
    }
}

int EnvelopeFilterBank::Stage::getProcessingIndex(bool polyphonicBank) const noexcept
{
    // Without a voice the handler's index is negative, which the limit turns into 0.
    return polyphonicBank ? juce::jlimit(0, NumVoices - 1, PolyHandler::getVoiceIndex(handler)) : 0;
}

void EnvelopeFilterBank::Stage::prepare(const weavenet::PrepareSpecs& specs)
{
    handler = specs.polyHandler;

    forEachVoice(
        [&](int i)
        {
            auto& v = voices[static_cast<size_t>(i)];
            v.setNumChannels(specs.numChannels);
            v.setSampleRate(specs.sampleRate);
        });
}

void EnvelopeFilterBank::Stage::reset()
{
    forEachVoice([this](int i) { voices[static_cast<size_t>(i)].reset(); });
}

void EnvelopeFilterBank::Stage::setFrequency(double f)
{
    // a change before the first block after a reset applies at once
    forEachVoice([&](int i) { voices[static_cast<size_t>(i)].setFrequency(f); });
}

//==============================================================================
EnvelopeFilterBank::EnvelopeFilterBank(bool isPolyphonic) : polyphonic(isPolyphonic), voiceHandler(isPolyphonic)
{
    for (auto& s : stages)
        s = std::make_unique<Stage>();
}

EnvelopeFilterBank::~EnvelopeFilterBank() = default;

void EnvelopeFilterBank::prepare(const weavenet::PrepareSpecs& specs)
{
    // The copy lets a polyphonic bank swap in its own handler without touching the caller's specs.
    auto ownSpecs = specs;

    if (polyphonic)
        ownSpecs.polyHandler = &voiceHandler;

    sampleRate = specs.sampleRate;

    for (auto& s : stages)
        s->prepare(ownSpecs);

    for (auto& s : stages)
        s->reset();
}

void EnvelopeFilterBank::reset()
{
    for (auto& s : stages)
        s->reset();
}

void EnvelopeFilterBank::process(double frequency, juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (startSample < 0 || startSample >= buffer.getNumSamples())
        return;

    const int left = buffer.getNumSamples() - startSample;
    // The count is cut to what is left: with 512 samples and a start of 480, a request for 64
    // filters 32.
    const int count = numSamples != 0 ? juce::jlimit(0, left, numSamples) : left;

    if (count == 0)
        return;

    // NaN or infinity would otherwise be passed on to the filters; the highest frequency takes its
    // place.
    if (!std::isfinite(frequency))
        frequency = FilterLimits::MaxFrequency;

    for (int i = 0; i < order; ++i)
    {
        auto& s = *stages[static_cast<size_t>(i)];
        s.setFrequency(frequency);

        const auto index = static_cast<size_t>(s.getProcessingIndex(polyphonic));
        s.voices[index].render(FilterRenderSpec(buffer, -1, startSample, count));
    }
}

} // namespace runa
