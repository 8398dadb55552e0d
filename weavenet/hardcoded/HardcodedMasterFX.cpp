#include "weavenet/hardcoded/HardcodedMasterFX.h"

namespace runa
{

HardcodedMasterFX::HardcodedMasterFX(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), HardcodedSwappableEffect(mc, false)
{
    finishChainSetup();

    getMatrix().setChannelLimit(RoutableProcessor::MatrixData::NumMaxChannels);
    numSourceChannelsChanged();
}

HardcodedMasterFX::~HardcodedMasterFX() = default;

juce::Path HardcodedMasterFX::getIcon() const
{
    // a chip with pins on both sides
    juce::Path p;
    p.addRoundedRectangle(20.0f, 10.0f, 60.0f, 80.0f, 6.0f);

    for (int i = 0; i < 4; ++i)
    {
        const auto y = 18.0f + 18.0f * static_cast<float>(i);
        p.addRectangle(5.0f, y, 12.0f, 6.0f);
        p.addRectangle(83.0f, y, 12.0f, 6.0f);
    }

    return p;
}

void HardcodedMasterFX::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    prepareHardcoded();
}

juce::ValueTree HardcodedMasterFX::saveToValueTree() const
{
    return writeHardcodedData(MasterEffectProcessor::saveToValueTree());
}

void HardcodedMasterFX::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    restoreHardcodedData(v);
}

void HardcodedMasterFX::handleEvent(RunaEvent& e)
{
    MasterEffectProcessor::handleEvent(e);
    sendEventToNode(e);
}

bool HardcodedMasterFX::isFadingOut() const
{
    return getNumRoutedChannels() == 2 && MasterEffectProcessor::isFadingOut();
}

void HardcodedMasterFX::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    // the master effect's step keeps its own silence count
    const bool checkSilence = !inBaseBufferStep && (opaqueNode == nullptr || opaqueNode->canBeSuspended);

    if (checkSilence && getNumSilentBlocks() > getSilenceBlockLimit() && startSample == 0)
    {
        if (isSilent(buffer, 0, buffer.getNumSamples()))
        {
            updateMatrixMeters(buffer, false);
            setSuspended(true);
            return;
        }

        setNumSilentBlocks(0);
    }

    setSuspended(false);

    if (inBaseBufferStep)
    {
        processHardcodedInOrder(buffer, getEventBuffer(), startSample, numSamples);
        return;
    }

    processHardcoded(buffer, getEventBuffer(), startSample, numSamples);
    updateMatrixMeters(buffer, false);

    if (checkSilence)
        setNumSilentBlocks(isSilent(buffer, startSample, numSamples) ? getNumSilentBlocks() + 1 : 0);
}

void HardcodedMasterFX::processWholeBuffer(juce::AudioSampleBuffer& buffer)
{
    if (getNumRoutedChannels() == 2)
    {
        inBaseBufferStep = true;
        MasterEffectProcessor::processWholeBuffer(buffer);
        inBaseBufferStep = false;
        return;
    }

    applyEffect(buffer, 0, buffer.getNumSamples());
}

} // namespace runa
