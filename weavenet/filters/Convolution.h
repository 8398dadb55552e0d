#pragma once

#include "modules/convolution/ConvolutionEffectBase.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DataBase.h"

namespace weavenet
{
namespace filters
{

/** A convolution reverb node: the impulse is the audio file of its data
    slot. Block processing only; frames are refused at prepare. */
struct convolution : public data::base, public runa::ConvolutionEffectBase
{
    enum Parameters
    {
        Gate = 0,
        Predelay,
        Damping,
        HiCut,
        Multithread,
        numParameters
    };

    convolution();
    ~convolution() override;

    /** The slot's audio file, or an empty buffer while the slot holds none. */
    runa::MultiChannelAudioBuffer& getImpulseBufferBase() override;
    const runa::MultiChannelAudioBuffer& getImpulseBufferBase() const override;

    /** A slot with audio refuses sample-map and SFZ references; once
        prepared, the impulse reloads at once. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    void createParameters(ParameterDescriptionList& list);

    /** Throws error 5 for a block size of 1. */
    void prepare(PrepareSpecs ps);
    void reset() { resetBase(); }

    void process(ProcessData& d) { processBase(d.data, d.numChannels, d.numSamples); }

    void setGate(double v) { setProcessInput(v >= 0.5); }
    void setPredelayMs(double ms) { setPredelay(static_cast<float>(ms)); }

    /** -100 dB and below is silence. */
    void setDampingDb(double dB);
    void setHiCutHz(double hz) { setHiCut(hz); }
    void setMultithread(double v) { setUseBackgroundThread(v > 0.5); }

private:
    runa::MultiChannelAudioBuffer* getSlotBuffer() const noexcept;

    juce::ReferenceCountedObjectPtr<runa::MultiChannelAudioBuffer> emptyImpulse;
};

} // namespace filters
} // namespace weavenet
