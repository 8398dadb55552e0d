/*
 * Ends a voice when its note is no longer held and the block it renders is silent.
 * handleRunaEvent() keeps a held flag per voice, and process() reads the flag of the current voice
 * before it scans the samples. The parameters are shared by the voices, and prepare() has to run
 * first to set up the voice data.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/core/VoiceManagerBase.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <cmath>

namespace weavenet
{
namespace envelope
{

/** "envelope.silent_killer": ends the current voice once its note is
    released and its block is silent (no sample above 10^-4.5). The
    "Threshold" is stored as a gain; the silence test does not use it. */
template <int NV>
struct silent_killer : public voice_manager_base, public polyphonic_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;

    enum Parameters
    {
        Threshold = 0,
        Active,
        numParameters
    };

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id("silent_killer");
        return id;
    }

    static const char* getDescription() { return "Send a voice reset message as soon when silence is detected"; }

    silent_killer() : polyphonic_base(getStaticId(), false) {}

    // Clears the weak references to the node before its members are destroyed.
    ~silent_killer() override { mothernode::masterReference.clear(); }

    void prepare(PrepareSpecs ps)
    {
        voice_manager_base::prepare(ps);
        noteHeld.prepare(ps);
    }

    void process(ProcessData& d)
    {
        // The sample scan comes last, so it is skipped while the node is inactive or the note is
        // held. A held note keeps its voice through silent blocks.
        if (active.get() && !noteHeld.get() && isSilent(d))
            sendVoiceResetMessage(polyHandler, false);
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        // Events other than note-on and note-off leave the flag as it was.
        if (e.isNoteOn())
            noteHeld.get() = true;
        else if (e.isNoteOff())
            noteHeld.get() = false;
    }

    template <int P>
    void setParameter(double v)
    {
        // Decibels to gain: -60 gives 0.001, while -100 and below give exactly 0.
        if constexpr (P == Threshold)
            thresholdGain = v > -100.0 ? std::pow(10.0, v / 20.0) : 0.0;
        else
            active = v > 0.5;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using S = silent_killer;

        // appended "Active" first; the list is ordered by index
        NodeParameters::add(list, "Active", {0.0, 1.0, 1.0}, NodeParameters::linear(), 1.0, this,
                            StaticCallbacks::setParameter<S, Active>)
            .index = Active;
        NodeParameters::add(list, "Threshold", {-120.0, -60.0, 1.0}, NodeParameters::linear(), -100.0, this,
                            StaticCallbacks::setParameter<S, Threshold>)
            .index = Threshold;
    }

    /** No sample of any channel above 10^-4.5 in magnitude. */
    static bool isSilent(const ProcessData& d) noexcept
    {
        // Equal to -90 dB. A sample exactly at the limit still counts as silent, and so does a
        // block without channels or samples.
        constexpr float limit = 3.16227766e-5f;

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                if (std::abs(d.data[c][i]) > limit)
                    return false;

        return true;
    }

    // Takes an explicit voice index, unlike process(), which uses the current voice.
    bool isNoteHeld(int voice) const noexcept { return noteHeld.getVoice(voice); }

    runa::RelaxedAtomic<bool> active{true};
    runa::RelaxedAtomic<double> thresholdGain{0.0};
    PolyData<bool, NV> noteHeld;
};

} // namespace envelope
} // namespace weavenet
