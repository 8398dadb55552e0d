/*
 * Sits between the host and the engine: it publishes the engine's controls as host parameters,
 * passes values and pending changes along, and delays the dry signal for the bypass.
 * addScriptedParameters() creates parameters from the custom slots and the front interface, and
 * bindScriptedParameters() lets the interface bind to them; later calls walk the parameter list.
 * updateBypassLatency() builds one delay line per main output channel, and processBypassed() runs
 * the buffer through them. Each line guards its ring and positions with a spin lock, shared by its
 * setters and its processing.
 */
#include "modules/plugin/PluginParameterAudioProcessor.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/plugin/CustomAutomationParameter.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <algorithm>

namespace runa
{

//==============================================================================
PluginParameterAudioProcessor::BypassDelayLine::BypassDelayLine() : buffer(static_cast<size_t>(BufferSize), 0.0f) {}

void PluginParameterAudioProcessor::BypassDelayLine::setSampleRate(double newSampleRate) noexcept
{
    const juce::SpinLock::ScopedLockType sl(processLock);
    sampleRate = newSampleRate;
}

void PluginParameterAudioProcessor::BypassDelayLine::setFadeLength(int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType sl(processLock);
    fadeLength = std::max(0, numSamples);
}

void PluginParameterAudioProcessor::BypassDelayLine::setDelay(int newDelay) noexcept
{
    const juce::SpinLock::ScopedLockType sl(processLock);
    applyDelay(newDelay);
}

// The caller must hold processLock. setDelay() and processBlock() both do, and since the spin lock
// is not re-entrant, processBlock() has to come here rather than to setDelay().
void PluginParameterAudioProcessor::BypassDelayLine::applyDelay(int newDelay) noexcept
{
    newDelay = juce::jlimit(0, MaxDelay, newDelay);

    // The counter is -1 when idle, 0 when a fade is about to start and positive while one runs. A
    // running fade is not cut off: the new delay waits, and only the latest request is kept.
    if (fadeLength == 0 || fadeCounter <= 0)
    {
        lastReadIndex = readIndex;
        delayInSamples = newDelay;
        pendingDelay = -1;
        // The mask wraps negative results: were it 1023, write position 10 with delay 100 would
        // give -90 and read from 934.
        readIndex = (writeIndex - newDelay) & PositionMask;
        fadeCounter = 0;
    }
    else
    {
        pendingDelay = newDelay;
    }
}

void PluginParameterAudioProcessor::BypassDelayLine::processBlock(float* data, int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType sl(processLock);

    auto* ring = buffer.data();

    for (int i = 0; i < numSamples; ++i)
    {
        // Written before reading, so a delay of 0 returns the sample just stored.
        ring[writeIndex] = data[i];

        // Testing the length here also keeps the division below from a zero divisor.
        if (fadeCounter == -1 || fadeLength == 0)
        {
            data[i] = ring[readIndex];
        }
        else
        {
            // With a length of 4 the new position weighs 0, 0.25, 0.5 and 0.75; the next sample
            // comes from it alone, unless another delay is waiting.
            const float alpha = static_cast<float>(fadeCounter) / static_cast<float>(fadeLength);
            data[i] = (1.0f - alpha) * ring[lastReadIndex] + alpha * ring[readIndex];

            if (++fadeCounter >= fadeLength)
            {
                // Must be reset before applyDelay(), which would otherwise see a running fade and
                // put the delay back as pending.
                fadeCounter = -1;

                if (pendingDelay != -1)
                    applyDelay(pendingDelay);
            }
        }

        // Moving the positions together keeps each delay constant.
        writeIndex = (writeIndex + 1) & PositionMask;
        readIndex = (readIndex + 1) & PositionMask;
        lastReadIndex = (lastReadIndex + 1) & PositionMask;
    }
}

//==============================================================================
PluginParameterAudioProcessor::PluginParameterAudioProcessor(const juce::String& processorName)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input " + juce::String(1), juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output " + juce::String(1), juce::AudioChannelSet::stereo(), true)),
      name(processorName)
{
}

PluginParameterAudioProcessor::~PluginParameterAudioProcessor() = default;

bool PluginParameterAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    // the engine takes any pair as left and right (a discrete pair, side or
    // surround pairs too); mono, more channels and a disabled bus are refused
    return layout.getMainInputChannels() == 2 && layout.getMainOutputChannels() == 2;
}

const juce::String PluginParameterAudioProcessor::getInputChannelName(int channelIndex) const
{
    return channelIndex == 1 ? "Right" : "Left";
}

const juce::String PluginParameterAudioProcessor::getOutputChannelName(int channelIndex) const
{
    return channelIndex == 1 ? "Right" : "Left";
}

void PluginParameterAudioProcessor::setNonRealtime(bool isNonRealtime) noexcept
{
    if (auto* mc = getMainControllerOfProcessor())
        mc->setNonRealtime(isNonRealtime);

    juce::AudioProcessor::setNonRealtime(isNonRealtime);
}

MainController* PluginParameterAudioProcessor::getMainControllerOfProcessor() noexcept
{
    // Succeeds only when the concrete object is a MainController too, hence the null checks at the
    // callers.
    return dynamic_cast<MainController*>(this);
}

//==============================================================================
void PluginParameterAudioProcessor::addScriptedParameters()
{
    auto* mc = getMainControllerOfProcessor();

    if (mc == nullptr)
        return;

    auto& presetHandler = mc->getUserPresetHandler();

    if (presetHandler.isUsingCustomDataModel())
    {
        // Custom slots go first and so take lower parameter indexes than the interface's;
        // addParameter() takes ownership.
        for (int i = 0; i < presetHandler.getNumCustomAutomationData(); ++i)
        {
            if (auto slot = presetHandler.getCustomAutomationData(i))
            {
                if (slot->isHostAutomationAllowed())
                    addParameter(new CustomAutomationParameter(slot));
            }
        }
    }

    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock, true);

    // With the lock refused, the interface's parameters are not added; those of the custom slots
    // stay.
    if (!sl.isRefused())
        addFrontInterfaceParameters();
}

void PluginParameterAudioProcessor::addFrontInterfaceParameters()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    auto* mc = getMainControllerOfProcessor();
    auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (auto* p = Content::findFrontInterfaceProcessor(chain))
        if (auto* content = dynamic_cast<Content*>(p))
            content->createPluginParameters(*this);
}

void PluginParameterAudioProcessor::bindScriptedParameters()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    auto* mc = getMainControllerOfProcessor();

    if (mc == nullptr)
        return;

    // Held weakly because the processor is used after the lock is released; if it is deleted in
    // between, the cast below gets null and nothing is bound.
    juce::WeakReference<Processor> front;

    {
        const LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock, true);

        if (sl.isRefused())
            return;

        front = Content::findFrontInterfaceProcessor(mc->getMainSynthChain());
    }

    // the bind runs control callbacks, which take the script lock: not
    // under the iterator lock
    if (auto* content = dynamic_cast<Content*>(front.get()))
        content->bindPluginParameters(*this);
}

bool PluginParameterAudioProcessor::hasDescribedParameters()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    auto* mc = getMainControllerOfProcessor();
    auto* p = mc != nullptr ? Content::findFrontInterfaceProcessor(mc->getMainSynthChain()) : nullptr;
    auto* content = dynamic_cast<Content*>(p);
    return content != nullptr && content->describesPluginParameters();
}

void PluginParameterAudioProcessor::setScriptedParameter(const juce::Identifier& parameterId, float newValue)
{
    const auto idText = parameterId.toString();
    const auto& parameters = getParameters();

    // The loop goes on after a match, so scripted parameters sharing the id all receive the value.
    for (int i = 0; i < parameters.size(); ++i)
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters.getUnchecked(i)))
        {
            if (p->paramID == idText)
                setScriptedParameterValue(*p, i, newValue);
        }
    }
}

void PluginParameterAudioProcessor::setScriptedParameterValue(juce::AudioProcessorParameterWithID& parameter,
                                                              int parameterIndex, float newValue)
{
    if (auto* scripted = dynamic_cast<ScriptedParameter*>(&parameter))
        scripted->forwardToHost(parameterIndex, newValue);
}

void PluginParameterAudioProcessor::applyPendingHostChanges()
{
    forEachScriptedParameter([](ScriptedParameter& p) { p.applyPendingHostChange(); });
}

bool PluginParameterAudioProcessor::hasPendingHostChanges()
{
    bool pending = false;
    forEachScriptedParameter([&pending](ScriptedParameter& p) { pending = pending || p.hasPendingHostChange(); });
    return pending;
}

bool PluginParameterAudioProcessor::tryApplyPendingHostChanges()
{
    bool applied = true;
    // The call must stand left of &&: the other way round, one failure would keep the remaining
    // parameters from being tried.
    forEachScriptedParameter([&applied](ScriptedParameter& p) { applied = p.tryApplyPendingHostChange() && applied; });
    return applied;
}

void PluginParameterAudioProcessor::discardPendingParameterChanges()
{
    forEachScriptedParameter([](ScriptedParameter& p) { p.discardPendingChanges(); });
}

void PluginParameterAudioProcessor::stopScriptedParameterNotifications()
{
    forEachScriptedParameter([](ScriptedParameter& p) { p.stopHostNotifications(); });
}

//==============================================================================
void PluginParameterAudioProcessor::updateBypassLatency(double sampleRate)
{
    const int latency = getLatencySamples();

    if (latency == bypassLatency)
        return;

    // A latency that went back to 0 must not leave the dry signal late.
    if (latency == 0)
    {
        bypassLatency = 0;
        bypassDelayLines.clear();
        return;
    }

    bypassLatency = latency;

    // Built aside and swapped in at the end; the old lines are then deleted with this local array.
    juce::OwnedArray<BypassDelayLine> newLines;
    const int numChannels = getMainBusNumOutputChannels();

    for (int i = 0; i < numChannels; ++i)
    {
        auto* line = newLines.add(new BypassDelayLine());
        line->setSampleRate(sampleRate);
        // With no fade length, the delay set next takes effect at once.
        line->setFadeLength(0);
        // bypassLatency keeps the full latency even when the delay is capped, so the comparison
        // above still matches next time.
        line->setDelay(std::min(latency, BypassDelayLine::MaxDelay));
    }

    bypassDelayLines.swapWith(newLines);
}

void PluginParameterAudioProcessor::processBypassed(juce::AudioBuffer<float>& buffer)
{
    if (bypassLatency == 0)
        return;

    // Channels beyond the lines pass through undelayed.
    const int numChannels = std::min(bypassDelayLines.size(), buffer.getNumChannels());

    for (int i = 0; i < numChannels; ++i)
        bypassDelayLines.getUnchecked(i)->processBlock(buffer.getWritePointer(i), buffer.getNumSamples());

    // A buffer marked clear on arrival may now hold delayed sound, which JUCE could treat as
    // silence if the mark stayed.
    buffer.setNotClear();
}

} // namespace runa
