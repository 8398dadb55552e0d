/*
 * Renders a modulation signal with a compiled node: the modulator base supplies the buffer, rates
 * and saved tree, while the hardcoded base supplies the node, its parameters and the lock.
 * Preparing, saving and restoring run the modulator's part first and the node's second. Each audio
 * block is then written in place into the modulation buffer.
 */
#include "weavenet/hardcoded/HardcodedTimeVariantModulator.h"

namespace runa
{

HardcodedTimeVariantModulator::HardcodedTimeVariantModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), TimeVariantModulator(mc, id, mode), HardcodedSwappableEffect(mc, false)
{
    channelsMatch.store(checkHardcodedChannelCount());
}

HardcodedTimeVariantModulator::~HardcodedTimeVariantModulator() = default;

void HardcodedTimeVariantModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // The node's specs are read back from getSampleRate() and getBlockSize(), so the modulator has
    // to be prepared first.
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);
    prepareHardcoded();
}

juce::ValueTree HardcodedTimeVariantModulator::saveToValueTree() const
{
    return writeHardcodedData(TimeVariantModulator::saveToValueTree());
}

void HardcodedTimeVariantModulator::loadFromValueTree(const juce::ValueTree& v)
{
    TimeVariantModulator::loadFromValueTree(v);
    restoreHardcodedData(v);
}

void HardcodedTimeVariantModulator::calculateBlock(int startSample, int numSamples)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    auto* values = getCalculatedValues();

    // Returning here leaves the buffer range as it was, because clearing comes later. A range may
    // end exactly at the buffer's end: 448 + 64 passes for a size of 512.
    if (opaqueNode == nullptr || !channelsMatch.load(std::memory_order_relaxed) || prepareFailed.load() ||
        values == nullptr || numSamples <= 0 || startSample < 0 ||
        startSample + numSamples > getModulationBufferSize() || opaqueNode->processFunc == nullptr)
        return;

    juce::FloatVectorOperations::clear(values + startSample, numSamples);

    // The pointer is already offset, so the node's sample 0 is startSample.
    float* channels[1] = {values + startSample};

    weavenet::ProcessData d;
    d.data = channels;
    d.numSamples = numSamples;
    d.numChannels = 1;
    opaqueNode->process(d);
}

bool HardcodedTimeVariantModulator::checkHardcodedChannelCount()
{
    return getNodeNumChannels() == 1;
}

juce::Result HardcodedTimeVariantModulator::prepareOpaqueNode(weavenet::OpaqueNode* n)
{
    // The negated comparison also rejects a NaN rate.
    if (n == nullptr || !(getSampleRate() > 0.0) || getBlockSize() <= 0)
        return juce::Result::ok();

    weavenet::PrepareSpecs ps;
    ps.sampleRate = getSampleRate();
    ps.blockSize = getBlockSize();
    ps.numChannels = 1;
    ps.polyHandler = &getPolyHandler();

    return prepareNodeWithSpecs(*n, ps);
}

} // namespace runa
