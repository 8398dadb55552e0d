#pragma once

#include "modules/dsp/MultiChannelFilter.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/PrepareSpecs.h"

#include <array>
#include <memory>

namespace runa
{

/** The low-pass filter of the sample envelopes: up to five one-pole low-pass
    stages in series, each with its own state for 256 voices.

    The caller names the voice through getVoiceHandler() before processing; a
    polyphonic bank selects each stage's state through that handler, and
    processing without a voice uses the state of voice 0. Nothing allocates
    after construction.
*/
class EnvelopeFilterBank
{
public:
    static constexpr int NumStages = 5;
    static constexpr int NumVoices = 256;

    explicit EnvelopeFilterBank(bool isPolyphonic);
    ~EnvelopeFilterBank();

    /** A polyphonic bank puts its own voice handler in place of the one of
        the specs; every stage is prepared and reset. */
    void prepare(const weavenet::PrepareSpecs& specs);

    /** Resets the stages of the current voice, of all voices without one. */
    void reset();

    /** Filters count samples from start (0: all that follow start) through
        the stages in use at the frequency, limited to 20..20000 Hz. */
    void process(double frequency, juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** The number of stages in use, limited to 1..5. */
    void setOrder(int newOrder) noexcept { order = juce::jlimit(1, NumStages, newOrder); }
    int getOrder() const noexcept { return order; }

    PolyHandler& getVoiceHandler() noexcept { return voiceHandler; }
    bool isPolyphonic() const noexcept { return polyphonic; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    using Filter = MultiChannelFilter<SimpleOnePoleSubType>;

    struct Stage
    {
        Stage();

        // the state of the current voice, or of every voice without one
        template <class F>
        void forEachVoice(F&& f);

        // the voice a block is filtered with: 0 without one
        int getProcessingIndex(bool polyphonicBank) const noexcept;

        void prepare(const weavenet::PrepareSpecs& specs);
        void reset();
        void setFrequency(double f);

        std::array<Filter, NumVoices> voices;
        PolyHandler* handler = nullptr;
    };

    const bool polyphonic;
    PolyHandler voiceHandler;
    int order = 1;
    std::array<std::unique_ptr<Stage>, NumStages> stages;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE(EnvelopeFilterBank)
};

} // namespace runa
