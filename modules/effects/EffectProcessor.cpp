#include "modules/effects/EffectProcessor.h"

#include "modules/synth/ModulatorSynth.h"

#include <cmath>
#include <cstdint>

namespace runa
{

namespace effect_processor_detail
{
/** The parent when it is a sound generator, else the parent's nearest
    sound-generator ancestor. */
ModulatorSynth* findOwnerSynth(Processor& effect)
{
    for (auto* p = effect.getParentProcessor(false); p != nullptr; p = p->getParentProcessor(false))
        if (auto* s = dynamic_cast<ModulatorSynth*>(p))
            return s;

    return nullptr;
}

bool isVoiceInSlotRange(int voiceIndex) noexcept
{
    return juce::isPositiveAndBelow(voiceIndex, ModulatorChain::MaxVoices);
}

/** Whether one pair of channels has a loud position or group. */
bool isPairLoud(const float* a, const float* b, int numSamples) noexcept
{
    const float threshold = EffectProcessor::SilenceThreshold;

    auto valueAt = [a, b](int i) { return juce::jmax(std::abs(a[i]), std::abs(b[i])); };

    // positions before the first 16-byte aligned one are tested one by one
    const auto address = reinterpret_cast<std::uintptr_t>(a);
    const int misalignedFloats = static_cast<int>((address % 16) / sizeof(float));
    const int numLeading = juce::jmin(numSamples, misalignedFloats == 0 ? 0 : 4 - misalignedFloats);

    int i = 0;

    for (; i < numLeading; ++i)
        if (valueAt(i) > threshold)
            return true;

    for (; i + 4 <= numSamples; i += 4)
        if (valueAt(i) + valueAt(i + 1) + valueAt(i + 2) + valueAt(i + 3) > threshold)
            return true;

    for (; i < numSamples; ++i)
        if (valueAt(i) > threshold)
            return true;

    return false;
}
} // namespace effect_processor_detail

//==============================================================================
EffectProcessor::EffectProcessor(MainController* mc, const juce::String& id, int numVoices)
    : Processor(mc, id, numVoices)
{
}

EffectProcessor::~EffectProcessor()
{
    modChains.destroyAll();
}

Processor* EffectProcessor::getChild(int index)
{
    return getModulationChain(index);
}

const Processor* EffectProcessor::getChild(int index) const
{
    return const_cast<EffectProcessor*>(this)->getModulationChain(index);
}

ModulatorChain* EffectProcessor::getModulationChain(int index) noexcept
{
    if (!juce::isPositiveAndBelow(index, modChains.size()))
        return nullptr;

    return modChains[index].getChain();
}

void EffectProcessor::addChainSetup(const ModulatorChain::BufferedChain::Setup& s)
{
    jassert(!setupFinished);

    if (!setupFinished)
        modChains.addSetup(s);
}

void EffectProcessor::writeAttributes(juce::ValueTree& v, int numAttributes) const
{
    for (int i = 0; i < numAttributes; ++i)
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);
}

void EffectProcessor::readAttributes(const juce::ValueTree& v, int numAttributes)
{
    for (int i = 0; i < numAttributes; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

void EffectProcessor::finishChainSetup()
{
    if (setupFinished)
        return;

    updateParameterSlots();
    modChains.build();

    // setParentProcessor also makes each chain the parent of its modulators
    for (auto& slot : modChains)
        if (auto* c = slot.getChain())
            c->setParentProcessor(this);

    setupFinished = true;
}

void EffectProcessor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    Processor::prepareToPlay(newSampleRate, samplesPerBlock);

    if (newSampleRate >= 0.0)
    {
        const double blockMilliseconds = static_cast<double>(samplesPerBlock) / newSampleRate * 1000.0;
        silenceBlockLimit = juce::roundToInt(500.0 / juce::jmax(1.0, blockMilliseconds));
    }

    auto* owner = effect_processor_detail::findOwnerSynth(*this);
    inSendContainer = owner != nullptr && owner->getType() == juce::Identifier("SendContainer");

    for (auto& slot : modChains)
        slot.prepareToPlay(newSampleRate, samplesPerBlock);
}

void EffectProcessor::handleEvent(RunaEvent& e)
{
    for (auto& slot : modChains)
        slot.handleEvent(e);
}

//==============================================================================
void EffectProcessor::renderModulationChains(int startSample, int numSamples, bool withVoiceValues)
{
    for (auto& slot : modChains)
    {
        auto* c = slot.getChain();

        if (c == nullptr || !c->needsProcessing())
        {
            slot.clear();
            continue;
        }

        slot.calculateMonophonicValues(startSample, numSamples);

        if (!withVoiceValues)
            continue;

        slot.calculateVoiceValues(0, startSample, numSamples);

        if (slot.isCheckingForConstantValues())
            slot.collapseConstantVoiceValues(0, startSample, numSamples);
    }
}

void EffectProcessor::startVoiceModulation(int voiceIndex)
{
    if (!effect_processor_detail::isVoiceInSlotRange(voiceIndex))
        return;

    for (auto& slot : modChains)
        if (auto* c = slot.getChain(); c != nullptr && c->needsProcessing())
            slot.startVoice(voiceIndex);
}

void EffectProcessor::stopVoiceModulation(int voiceIndex)
{
    if (!effect_processor_detail::isVoiceInSlotRange(voiceIndex))
        return;

    for (auto& slot : modChains)
        if (auto* c = slot.getChain(); c != nullptr && c->needsProcessing())
            slot.stopVoice(voiceIndex);
}

void EffectProcessor::resetVoiceModulation(int voiceIndex)
{
    if (!effect_processor_detail::isVoiceInSlotRange(voiceIndex))
        return;

    for (auto& slot : modChains)
    {
        if (auto* c = slot.getChain(); c != nullptr && c->needsProcessing())
        {
            slot.resetVoice(voiceIndex);
            slot.setExpectedStartValue(voiceIndex, c->getNeutralValue());
        }
    }
}

//==============================================================================
bool EffectProcessor::isSilent(const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return true;

    for (int c = 0; c < numChannels; c += 2)
    {
        const float* a = channels[c];
        const float* b = c + 1 < numChannels ? channels[c + 1] : a;

        if (a == nullptr || b == nullptr)
            continue;

        if (effect_processor_detail::isPairLoud(a, b, numSamples))
            return false;
    }

    return true;
}

bool EffectProcessor::isSilent(const juce::AudioSampleBuffer& b, int startSample, int numSamples) noexcept
{
    const int numChannels = b.getNumChannels();

    if (numChannels <= 0 || startSample < 0)
        return true;

    const int n = juce::jmin(numSamples, b.getNumSamples() - startSample);

    if (n <= 0)
        return true;

    for (int c = 0; c < numChannels; c += 2)
    {
        const float* pair[2] = {b.getReadPointer(c, startSample),
                                b.getReadPointer(c + 1 < numChannels ? c + 1 : c, startSample)};

        if (!isSilent(pair, 2, n))
            return false;
    }

    return true;
}

} // namespace runa
