/*
 * Connects a convolution engine to the node's data slot and parameters. setExternalData() takes
 * over the slot and reloads the impulse if the engine is ready, and the engine gets its audio
 * through getImpulseBufferBase(). Parameter callbacks convert their values and pass them on to the
 * engine's setters.
 */
#include "weavenet/filters/Convolution.h"

#include "ui/data/MultiChannelAudioBuffer.h"
#include "weavenet/core/Error.h"
#include "weavenet/templates/NodeParameters.h"

#include <cmath>

namespace weavenet
{
namespace filters
{

convolution::convolution() : emptyImpulse(new runa::MultiChannelAudioBuffer()) {}

convolution::~convolution() = default;

// Gives null for a slot of another type, and also when the object is missing or is not an audio
// buffer.
runa::MultiChannelAudioBuffer* convolution::getSlotBuffer() const noexcept
{
    if (externalData.dataType != kolt::ExternalData::DataType::AudioFile)
        return nullptr;

    return dynamic_cast<runa::MultiChannelAudioBuffer*>(externalData.obj);
}

runa::MultiChannelAudioBuffer& convolution::getImpulseBufferBase()
{
    auto* b = getSlotBuffer();
    // The engine expects a reference, so the empty buffer steps in when the slot has none.
    return b != nullptr ? *b : *emptyImpulse;
}

const runa::MultiChannelAudioBuffer& convolution::getImpulseBufferBase() const
{
    auto* b = getSlotBuffer();
    return b != nullptr ? *b : *emptyImpulse;
}

void convolution::setExternalData(const kolt::ExternalData& d, int index)
{
    // Has to come first, as getSlotBuffer() reads the stored slot.
    base::setExternalData(d, index);

    const bool hasAudio = d.dataType != kolt::ExternalData::DataType::numDataTypes && d.numSamples > 0 &&
                          d.numChannels > 0 && d.data != nullptr;

    if (hasAudio)
        if (auto* b = getSlotBuffer())
            b->setDisabledXYZProviders({juce::Identifier("SampleMap"), juce::Identifier("SFZ")});

    if (isReady())
    {
        // Drops a queued update before running it directly, so the same change is not handled
        // twice.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
}

// The order of the calls matches the Parameters enum and must stay so, since connections may
// address parameters by index.
void convolution::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using C = convolution;
    const juce::StringArray onOff{"Off", "On"};

    P::addNamed(list, "Gate", onOff, 1.0, this, [](void* o, double v) { static_cast<C*>(o)->setGate(v); });
    P::add(list, "Predelay", {0.0, 1000.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<C*>(o)->setPredelayMs(v); });
    P::add(list, "Damping", {-100.0, 0.0, 0.1}, -12.0, 0.0, this,
           [](void* o, double v) { static_cast<C*>(o)->setDampingDb(v); });
    P::add(list, "HiCut", {20.0, 20000.0, 1.0}, 1000.0, 20000.0, this,
           [](void* o, double v) { static_cast<C*>(o)->setHiCutHz(v); });
    P::addNamed(list, "Multithread", onOff, 0.0, this,
                [](void* o, double v) { static_cast<C*>(o)->setMultithread(v); });
}

void convolution::prepare(PrepareSpecs ps)
{
    // A block size of 1 means frame processing, so it is refused before the engine is set up.
    if (ps.blockSize == 1)
        Error::throwError(Error::IllegalFrameCall);

    prepareBase(ps.sampleRate, ps.blockSize);
}

void convolution::setDampingDb(double dB)
{
    // Converts decibels to a gain factor: -12 dB gives about 0.25. At -100 dB the formula would
    // still give 0.00001, so the lower end is set to exact zero.
    setDamping(dB > -100.0 ? static_cast<float>(std::pow(10.0, dB * 0.05)) : 0.0f);
}

} // namespace filters
} // namespace weavenet
