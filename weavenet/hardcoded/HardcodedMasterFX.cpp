/*
 * Runs a compiled node as a master effect, on one of two paths chosen by the number of routed
 * channels. With two, processWholeBuffer() goes through the base class, whose step keeps the
 * silence count; with any other number it calls applyEffect() directly, which then counts silent
 * blocks itself. A flag set around the base call tells applyEffect() which path it is on.
 */
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include "ui/laf/ChainBarPathFactory.h"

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
    ChainBarPathFactory icons;
    return icons.createPath("master-effects");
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
    // Other channel counts skip the base's whole-buffer step, so its fade state does not apply to
    // them.
    return getNumRoutedChannels() == 2 && MasterEffectProcessor::isFadingOut();
}

void HardcodedMasterFX::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    // the master effect's step keeps its own silence count
    const bool checkSilence = !inBaseBufferStep && (opaqueNode == nullptr || opaqueNode->canBeSuspended);

    if (checkSilence && getNumSilentBlocks() > getSilenceBlockLimit() && startSample == 0)
    {
        // The count covers past blocks only, so the current input must be silent too; otherwise
        // the start of a new sound would be dropped.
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

    // Measured after the node ran in place, so a ringing output holds off suspension. With a limit
    // of 10, eleven silent blocks raise the count to 11, and the twelfth is skipped if it is
    // silent too.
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
