/*
 * Mixes a signal gathered in the internal buffer into the parent's output. Each block handles the
 * events, runs the effect chain in place over the buffer, adds the connected channels to the
 * output and then clears the buffer for the next round. The buffer must therefore be filled before
 * renderBlock runs, and prepareToPlay must have given it a size.
 */
#include "modules/synth/SendContainer.h"

#include "modules/effects/EffectProcessorChain.h"
#include "modules/synth/NoMidiInputConstrainer.h"

namespace runa
{

SendContainer::SendContainer(MainController* mc, const juce::String& id) : ModulatorSynth(mc, id, 1)
{
    finishChainSetup();

    if (auto* f = getEffectChain()->getFactoryType())
        f->setConstrainer(new NoMidiInputConstrainer(), true);

    getEffectChain()->setMonophonicVoiceEffects(true);
}

SendContainer::~SendContainer() = default;

void SendContainer::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    if (samplesPerBlock <= 0)
        return;

    ModulatorSynth::prepareToPlay(newSampleRate, samplesPerBlock);

    const int numSources = getMatrix().getNumSourceChannels();

    // The old content is not kept on a resize, so the buffer starts silent at its new size. An
    // unchanged size leaves the buffer and its content alone.
    if (internalBuffer.getNumChannels() != numSources || internalBuffer.getNumSamples() != samplesPerBlock)
        internalBuffer.setSize(numSources, samplesPerBlock, false, true, false);
}

void SendContainer::renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer)
{
    const int numSamples = output.getNumSamples();

    processEventBuffer(inputMidiBuffer, numSamples);

    const int n = juce::jmin(numSamples, internalBuffer.getNumSamples());

    if (n < internalBuffer.getNumSamples())
    {
        // a view of the block's first samples
        juce::AudioBuffer<float> view(internalBuffer.getArrayOfWritePointers(), internalBuffer.getNumChannels(), n);
        // The master effects get no sample count, so the view's length is what limits them to n
        // samples: with 512 prepared and 200 requested, both calls see 200.
        getEffectChain()->renderNextBlock(view, 0, n);
        getEffectChain()->renderMasterEffects(view);
    }
    else
    {
        getEffectChain()->renderNextBlock(internalBuffer, 0, n);
        getEffectChain()->renderMasterEffects(internalBuffer);
    }

    const auto& matrix = getMatrix();
    const int numSources = matrix.getNumSourceChannels();
    const int numDestinations = matrix.getNumDestinationChannels();

    // A buffer still marked clear would add nothing, so the routing is skipped.
    if (n > 0 && !internalBuffer.hasBeenCleared())
    {
        for (int i = 0; i < internalBuffer.getNumChannels(); ++i)
        {
            if (i >= numSources)
                break;

            const int target = matrix.getConnectedDestination(i);

            // An unconnected source gives a negative target, and the matrix may name more
            // destinations than this output has channels.
            if (target < 0 || target >= numDestinations || target >= output.getNumChannels())
                continue;

            // adds, or copies into a buffer that is marked clear
            output.addFrom(target, 0, internalBuffer, i, 0, juce::jmin(n, output.getNumSamples()));
        }
    }

    getMatrix().handleDisplayValues(internalBuffer, output, true);
    updateRootDisplayValues(n);
    // Without this, the next block would mix the same signal again.
    internalBuffer.clear();
}

} // namespace runa
