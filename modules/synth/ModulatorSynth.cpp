#include "modules/synth/ModulatorSynth.h"

#include "core/logging/DebugLogger.h"
#include "core/util/Balance.h"
#include "core/util/FloatSanitizers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "modules/synth/SynthGroupFXConstrainer.h"
#include "modules/synth/UniformVoiceHandler.h"

#include <cmath>
#include <limits>

namespace runa
{

namespace modulator_synth_cpp_helpers
{

std::atomic<int>& colourSchemeIndex() noexcept
{
    static std::atomic<int> index{0};
    return index;
}

juce::String gainToText(float v)
{
    const float dB = v <= 0.0f ? -100.0f : juce::jmax(-100.0f, 20.0f * std::log10(v));
    return juce::String(dB, 1) + " dB";
}

juce::String pitchToText(float v)
{
    return juce::String(v * 12.0f, 2) + " st";
}

/** The keys of the host transport information; created before the audio
    thread first asks for them. */
struct HostInfoIds
{
    juce::Identifier isPlaying{"isPlaying"};
    juce::Identifier ppqPosition{"ppqPosition"};
};

const HostInfoIds& getHostInfoIds()
{
    static const HostInfoIds ids;
    return ids;
}

float fadeGainFromDecibels(int dB) noexcept
{
    return dB > -100 ? std::pow(10.0f, 0.05f * static_cast<float>(dB)) : 0.0f;
}

} // namespace modulator_synth_cpp_helpers

//==============================================================================
ModulatorSynth::ModulatorSynth(MainController* mc, const juce::String& id, int numVoices)
    : juce::Synthesiser(), Processor(mc, id, numVoices), RoutableProcessor(), internalBuffer(2, 0), workBuffer(1, 0),
      workBuffer2(1, 0)
{
    for (int i = 0; i < NumSynthTimers; ++i)
    {
        timerIntervals[i].store(0.0);
        nextTimerCallbackTimes[i].store(0.0);
    }

    midiProcessorChain = std::make_unique<MidiProcessorChain>(mc, "Midi Processor", this);
    effectChain = std::make_unique<EffectProcessorChain>(this, "FX", numVoices);

    addChainSetup({this, "GainModulation", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    addChainSetup({this, "PitchModulation", ModulatorChain::BufferedChain::Normal, Modulation::PitchMode});

    effectChain->setParentProcessor(this);
    midiProcessorChain->setParentProcessor(this);

    setVoiceLimit(numVoices);

    for (int i = 0; i < NumSynthTimers; ++i)
    {
        timerIntervals[i].exchange(0.0);
        nextTimerCallbackTimes[i].exchange(0.0);
    }

    getMatrix().setOwnerProcessor(this);
    getMatrix().resetToDefault();

    parameterNames.add("Gain");
    parameterNames.add("Balance");
    parameterNames.add("VoiceLimit");
    parameterNames.add("KillFadeTime");

    editorStateIdentifiers.add("OverviewFolded");
    editorStateIdentifiers.add("MidiProcessorShown");
    editorStateIdentifiers.add("GainModulationShown");
    editorStateIdentifiers.add("PitchModulationShown");
    editorStateIdentifiers.add("EffectChainShown");

    updateParameterSlots();

    leftBalanceGain.exchange(1.0f);
    rightBalanceGain.exchange(1.0f);

    modulator_synth_cpp_helpers::getHostInfoIds();
}

ModulatorSynth::~ModulatorSynth()
{
    juce::OwnedArray<juce::SynthesiserVoice> removedVoices;

    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);
        releaseAllVoices(removedVoices);
    }

    removedVoices.clear();

    midiProcessorChain = nullptr;
    effectChain = nullptr;
    soundCollector = nullptr;
    modChains.destroyAll();
    gainChain = nullptr;
    pitchChain = nullptr;

    masterReference.clear();
    uniformVoiceHandler = juce::WeakReference<UniformVoiceHandler>();
}

void ModulatorSynth::addChainSetup(const ModulatorChain::BufferedChain::Setup& s)
{
    jassert(!setupFinished);

    if (!setupFinished)
        modChains.addSetup(s);
}

void ModulatorSynth::finishChainSetup()
{
    jassert(!setupFinished);

    if (setupFinished)
        return;

    modChains.build();

    gainChain = modChains[0].getChain();
    pitchChain = modChains[1].getChain();

    modChains[0].setIncludeMonophonicValues(false);
    modChains[1].setCopyMonophonicValues(true);
    modChains[0].setCheckForConstantValues(true);
    modChains[1].setCheckForConstantValues(true);

    gainChain->setTableValueConverter(modulator_synth_cpp_helpers::gainToText);
    pitchChain->setTableValueConverter(modulator_synth_cpp_helpers::pitchToText);

    disabledChains.setBit(GainChain, false);
    disabledChains.setBit(PitchChain, false);
    disabledChains.setBit(MidiChain, false);
    disabledChains.setBit(FxChain, false);

    for (auto& slot : modChains)
        slot.getChain()->setParentProcessor(this);

    setupFinished = true;
}

//==============================================================================
// Attributes.

float ModulatorSynth::getAttribute(int parameterIndex) const
{
    switch (parameterIndex)
    {
    case Gain:
        return gain.load();
    case Balance:
        return balance.load();
    case VoiceLimit:
        return static_cast<float>(voiceLimit);
    case KillFadeTime:
        return killFadeTime.load();
    default:
        return 0.0f;
    }
}

float ModulatorSynth::getDefaultAttribute(int parameterIndex) const
{
    switch (parameterIndex)
    {
    case Gain:
        return 1.0f;
    case Balance:
        return 0.0f;
    case VoiceLimit:
        return 64.0f;
    case KillFadeTime:
        return 20.0f;
    default:
        return 0.0f;
    }
}

void ModulatorSynth::applyAttribute(int parameterIndex, float newValue, dispatch::DispatchType)
{
    switch (parameterIndex)
    {
    case Gain:
        gain.exchange(newValue);
        break;
    case Balance:
        setBalance(newValue);
        break;
    case VoiceLimit:
        setVoiceLimit(FloatSanitizers::toClampedInt(newValue, 0, NumMaxVoices,
                                                    static_cast<int>(getDefaultAttribute(VoiceLimit))));
        break;
    case KillFadeTime:
        setKillFadeTime(std::isfinite(newValue) ? newValue : getDefaultAttribute(KillFadeTime));
        break;
    default:
        break;
    }
}

void ModulatorSynth::setVoiceLimit(int newVoiceLimit)
{
    if (newVoiceLimit > 1)
    {
        voiceLimit = juce::jmin(newVoiceLimit, NumMaxVoices);
        effectiveVoiceLimit = voiceLimit;

        if (voiceLimit > 8)
        {
            const float multiplier = getMainController()->getVoiceAmountMultiplier();
            effectiveVoiceLimit = juce::jmax(8, static_cast<int>(multiplier * static_cast<float>(voiceLimit)));
        }
    }
    else
    {
        voiceLimit = 2;
        effectiveVoiceLimit = 2;
    }
}

void ModulatorSynth::setBalance(float newBalance)
{
    balance.exchange(newBalance);
    leftBalanceGain.exchange(balanceGain(100.0f * newBalance, true));
    rightBalanceGain.exchange(balanceGain(100.0f * newBalance, false));
}

float ModulatorSynth::getBalance(int channelIndex) const noexcept
{
    const int c = channelIndex % 256;
    jassert(c == 0 || c == 1);
    return c == 0 ? leftBalanceGain.load() : rightBalanceGain.load();
}

void ModulatorSynth::setKillFadeTime(double fadeTimeMilliseconds)
{
    killFadeTime.exchange(static_cast<float>(fadeTimeMilliseconds));
    updateKillFadeFactor();
}

void ModulatorSynth::updateKillFadeFactor()
{
    const double sr = getSampleRate();
    const int n = FloatSanitizers::toClampedInt(static_cast<double>(killFadeTime.load()) * 0.001 * sr, 0,
                                                std::numeric_limits<int>::max(), 0);
    const float factor = n > 0 ? std::pow(0.001f, 1.0f / static_cast<float>(n)) : 0.0f;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getModulatorSynthVoice(i))
            v->setKillFadeFactor(factor);
}

//==============================================================================
// Children.

Processor* ModulatorSynth::getChild(int processorIndex)
{
    switch (processorIndex)
    {
    case MidiChain:
        return midiProcessorChain.get();
    case GainChain:
        return gainChain;
    case PitchChain:
        return pitchChain;
    case FxChain:
        return effectChain.get();
    default:
        return nullptr;
    }
}

const Processor* ModulatorSynth::getChild(int processorIndex) const
{
    return const_cast<ModulatorSynth*>(this)->getChild(processorIndex);
}

//==============================================================================
// Appearance.

void ModulatorSynth::setColourSchemeIndex(int newIndex) noexcept
{
    modulator_synth_cpp_helpers::colourSchemeIndex().store(newIndex);
}

int ModulatorSynth::getColourSchemeIndex() noexcept
{
    return modulator_synth_cpp_helpers::colourSchemeIndex().load();
}

juce::Colour ModulatorSynth::getColour() const
{
    switch (getColourSchemeIndex())
    {
    case 0:
        return juce::Colour(0xff414141);
    case 1:
        return juce::Colour(0xff5e5e5e);
    default:
        return getDefaultIconColour();
    }
}

void ModulatorSynth::setIconColour(juce::Colour newIconColour)
{
    iconColour = newIconColour;
    getDispatcher().sendColourChange();
}

ModulatorSynth::Documentation::Documentation()
{
    addParameter({Gain,
                  "Gain",
                  "Gain",
                  "The volume of the synth. It is stored as gain value from `0...1` so you need to use the "
                  "conversion functions when using decibel ranges",
                  {}});
    addParameter({Balance, "Balance", "Balance", "The stereo balance of the synth. The range is `-100...100`", {}});
    addParameter({VoiceLimit, "VoiceLimit", "VoiceLimit", "The number of voices that this synth can play.", {}});
    addParameter({KillFadeTime,
                  "KillFadeTime",
                  "KillFadeTime",
                  "If you play more than the number of available voices this determines the fade out time of the "
                  "voice that is going to be killed in ms",
                  {}});

    addChain({MidiChain,
              "MidiProcessor",
              "MIDI",
              "Every MIDI message that is received by the sound generator will be processed by this chain. If "
              "you ignore the message here, it won't be passed to child modules",
              {}});
    addChain({GainChain,
              "GainModulation",
              "Gain",
              "The volume modulation of this sound generator. The modulation range 0...1 will be used as gain "
              "value",
              {}});
    addChain({PitchChain,
              "PitchModulation",
              "Pitch",
              "The pitch modulation of this sound generator. The modulation range 0...1 will be converted to "
              "pitch values according to the BiPolar parameter",
              {}});
    addChain({FxChain, "EffectChain", "FX", "the effect chain of this module", {}});
}

ProcessorDocumentation* ModulatorSynth::makeDocumentation() const
{
    return new Documentation();
}

//==============================================================================
// State.

juce::ValueTree ModulatorSynth::saveToValueTree() const
{
    auto v = Processor::saveToValueTree();

    v.addChild(getMatrix().saveToValueTree(), -1, nullptr);

    v.setProperty("Gain", getAttribute(Gain), nullptr);
    v.setProperty("Balance", getAttribute(Balance), nullptr);
    v.setProperty("VoiceLimit", getAttribute(VoiceLimit), nullptr);
    v.setProperty("KillFadeTime", getAttribute(KillFadeTime), nullptr);
    v.setProperty("IconColour", iconColour.toString().paddedLeft('0', 8), nullptr);

    return v;
}

void ModulatorSynth::loadFromValueTree(const juce::ValueTree& v)
{
    getMatrix().loadFromValueTree(v.getChildWithName("RoutingMatrix"));

    static const juce::Identifier ids[] = {"Gain", "Balance", "VoiceLimit", "KillFadeTime"};

    for (int i = 0; i < numModulatorSynthParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(ids[i], 0.0f)), dispatch::DispatchType::dontSendNotification);

    iconColour = juce::Colour::fromString(v.getProperty("IconColour", getDefaultIconColour().toString()).toString());

    Processor::loadFromValueTree(v);
}

//==============================================================================
// Preparation and channels.

void ModulatorSynth::resizeBufferForDevice(juce::AudioBuffer<float>& b, int numChannels, int numSamples)
{
    const bool exact = MainController::isMemoryLimitedDevice();

    if ((exact && b.getNumSamples() != numSamples) || (!exact && numSamples > b.getNumSamples()))
        b.setSize(numChannels, numSamples, true, true, true);
    else if (b.getNumChannels() != numChannels)
        b.setSize(numChannels, b.getNumSamples(), true, true, true);
}

void ModulatorSynth::increaseBufferIfNeeded(juce::AudioBuffer<float>& b, int numSamples)
{
    if (numSamples <= 0 || numSamples == b.getNumSamples())
        return;

    if (MainController::isMemoryLimitedDevice() || numSamples > b.getNumSamples())
    {
        b.setSize(b.getNumChannels(), numSamples, true, true, true);
        b.clear();
    }
}

void ModulatorSynth::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

    if (sl.isRefused() || newSampleRate == -1.0)
        return;

    const int numSources = getMatrix().getNumSourceChannels();
    internalBuffer.setSize(numSources, internalBuffer.getNumSamples(), true, true, true);

    if (samplesPerBlock > 0)
    {
        resizeBufferForDevice(workBuffer, workBuffer.getNumChannels(), samplesPerBlock);
        resizeBufferForDevice(workBuffer2, workBuffer2.getNumChannels(), samplesPerBlock);
        resizeBufferForDevice(internalBuffer, numSources, samplesPerBlock);
    }

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getModulatorSynthVoice(i))
            v->prepareToPlay(newSampleRate, samplesPerBlock);

    setCurrentPlaybackSampleRate(newSampleRate);
    Processor::prepareToPlay(newSampleRate, samplesPerBlock);

    midiProcessorChain->prepareToPlay(newSampleRate, samplesPerBlock);

    for (auto& slot : modChains)
        slot.prepareToPlay(newSampleRate, samplesPerBlock);

    effectChain->prepareToPlay(newSampleRate, samplesPerBlock);

    updateKillFadeFactor();
    updateRequiresGainEnvelope();
}

void ModulatorSynth::updateChildMatrices()
{
    const int n = juce::jlimit(1, 16, getMatrix().getNumSourceChannels());

    for (int i = 0; i < effectChain->getNumChildren(); ++i)
    {
        if (auto* rp = dynamic_cast<RoutableProcessor*>(effectChain->getChild(i)))
        {
            auto& m = rp->getMatrix();

            {
                ReadWriteSpinLock::ScopedWriteLock sl(m.getLock());
                m.setNumSourceChannels(n, juce::dontSendNotification);
            }

            rp->numSourceChannelsChanged();

            {
                ReadWriteSpinLock::ScopedWriteLock sl(m.getLock());
                m.setNumDestinationChannels(n, juce::dontSendNotification);
            }

            rp->numDestinationChannelsChanged();
        }
    }
}

void ModulatorSynth::numSourceChannelsChanged()
{
    {
        const juce::ScopedLock sl(getMainController()->getLock());

        if (internalBuffer.getNumSamples() > 0)
            internalBuffer.setSize(getMatrix().getNumSourceChannels(), internalBuffer.getNumSamples(), true, true,
                                   true);
    }

    updateChildMatrices();
}

void ModulatorSynth::numDestinationChannelsChanged()
{
    updateChildMatrices();
}

//==============================================================================
// Group membership.

void ModulatorSynth::setGroup(ModulatorSynthGroup* g)
{
    group = g;
    disabledChains.setBit(MidiChain, true);

    if (auto* f = effectChain->getFactoryType())
        f->setConstrainer(new SynthGroupFXConstrainer(), true);

    if (setupFinished)
        modChains[0].setIncludeMonophonicValues(true);
}

ModulatorSynth* ModulatorSynth::getPlayingSynth() noexcept
{
    return group != nullptr ? static_cast<ModulatorSynth*>(group) : this;
}

const ModulatorSynth* ModulatorSynth::getPlayingSynth() const noexcept
{
    return group != nullptr ? static_cast<const ModulatorSynth*>(group) : this;
}

int ModulatorSynth::getIndexInGroup() const
{
    if (group == nullptr)
        return -1;

    auto* handler = group->getHandler();
    const int n = handler->getNumProcessors();

    for (int i = 0; i < n; ++i)
    {
        auto* p = handler->getProcessor(i);

        if (p == nullptr)
            break;

        if (p == this)
            return i;
    }

    return -1;
}

bool ModulatorSynth::isStandaloneGenerator() const
{
    return group == nullptr && dynamic_cast<const ModulatorSynthGroup*>(this) == nullptr;
}

//==============================================================================
// Bypass.

void ModulatorSynth::setBypassed(bool shouldBeBypassed, dispatch::DispatchType n)
{
    if (shouldBeBypassed == isBypassed())
        return;

    Processor::setBypassed(shouldBeBypassed, n);

    if (shouldBeBypassed)
        effectChain->killMasterEffects();
    else
        effectChain->resetMasterEffects();

    getMainController()->getKillStateHandler().killVoicesAndCall(
        this,
        [shouldBeBypassed](Processor* p)
        {
            static_cast<ModulatorSynth*>(p)->setSoftBypass(shouldBeBypassed);
            return SafeFunctionCall::done;
        },
        ThreadRole::MessageThread);
}

void ModulatorSynth::refreshBypassState()
{
    effectChain->resetMasterEffects();

    getMainController()->getKillStateHandler().killVoicesAndCall(
        this,
        [](Processor* p)
        {
            auto* s = static_cast<ModulatorSynth*>(p);
            s->setSoftBypass(s->isBypassed());
            return SafeFunctionCall::done;
        },
        ThreadRole::MessageThread);

    effectChain->resetMasterEffects();
}

//==============================================================================
// Voice state.

void ModulatorSynth::resetVoiceState(bool flag, int voiceIndex)
{
    LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock, isLive());

    if (sl.isRefused())
        return;

    if (!flag)
    {
        for (auto& slot : modChains)
        {
            slot.resetVoice(voiceIndex);
            slot.getChain()->resetVoiceState(false, voiceIndex);
        }
    }

    effectChain->resetVoiceState(flag, voiceIndex);
}

void ModulatorSynth::addDefaultEnvelope()
{
    if (dynamic_cast<ModulatorSynthChain*>(this) != nullptr || gainChain == nullptr)
        return;

    int numEnvelopes = 0;

    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::IteratorLock);

        if (sl.isRefused())
            return;

        numEnvelopes = gainChain->getEnvelopeModulators().size();
    }

    if (numEnvelopes <= 1)
    {
        auto* e = new SimpleEnvelope(getMainController(), "DefaultEnvelope", getVoiceCount(), Modulation::GainMode);
        gainChain->getHandler()->add(e, nullptr);
        setEditorState(GainModulationShown, true);
    }
}

//==============================================================================
// Events and timers.

bool ModulatorSynth::isRootGenerator() const noexcept
{
    const auto* root = getMainController()->getMainSynthChain();
    return root != nullptr && static_cast<const ModulatorSynth*>(root) == this;
}

void ModulatorSynth::processEventBuffer(const RunaEventBuffer& inputBuffer, int numSamples)
{
    eventBuffer.copyFrom(inputBuffer);

    if (!eventBuffer.isEmpty())
        midiActivity.store(1.0f);
    else
        midiActivity.store(juce::jmax(0.0f, midiActivity.load() - 0.02f));

    for (int i = 0; i < NumSynthTimers; ++i)
        if (isTimerDue(i, numSamples))
            addTimerEvents(i, numSamples);

    if (isRootGenerator())
        addMidiClockEvents(numSamples);

    midiProcessorChain->processBlockEvents(eventBuffer, numSamples);

    for (auto& e : eventBuffer)
        if (e.getTimeStamp() >= numSamples)
            e.addToTimeStamp(-1);
}

bool ModulatorSynth::isTimerDue(int index, int numSamples) const noexcept
{
    if (!timersUsed.load() || !juce::isPositiveAndBelow(index, NumSynthTimers))
        return false;

    const double next = nextTimerCallbackTimes[index].load();

    if (next == 0.0)
        return false;

    const double u = getMainController()->getUptime();
    const double r = getSampleRate();

    return r > 0.0 && next < u + static_cast<double>(numSamples) / r;
}

void ModulatorSynth::addTimerEvents(int index, int numSamples)
{
    const DebugLogger::PerformanceScope scope(DebugLogger::Location::TimerCallback, this);

    if (!juce::isPositiveAndBelow(index, NumSynthTimers))
        return;

    const double u = getMainController()->getUptime();
    const double r = getSampleRate();

    double offset = juce::jmax(nextTimerCallbackTimes[index].load() - u, 0.0) * r;

    while (timerIntervals[index].load() > 0.0 &&
           static_cast<unsigned int>(static_cast<int>(offset)) < static_cast<unsigned int>(numSamples))
    {
        eventBuffer.addEvent(
            RunaEvent::createTimerEvent(static_cast<std::uint8_t>(index), static_cast<int>(offset) & 0xFFFF));

        const double next = nextTimerCallbackTimes[index].load() + timerIntervals[index].load();
        nextTimerCallbackTimes[index].exchange(next);
        offset = (next - u) * r;
    }
}

int ModulatorSynth::getFreeTimerIndex() const noexcept
{
    for (int i = 0; i < NumSynthTimers; ++i)
        if (timerIntervals[i].load() == 0.0)
            return i;

    return -1;
}

void ModulatorSynth::startSynthTimer(int index, double interval, int timeStamp)
{
    if (!juce::isPositiveAndBelow(index, NumSynthTimers))
        return;

    if (interval < MinTimerInterval)
    {
        nextTimerCallbackTimes[index].exchange(0.0);
        return;
    }

    timersUsed.store(true);
    timerIntervals[index].exchange(interval);

    const double u = getMainController()->getUptime();
    const double r = getSampleRate();

    nextTimerCallbackTimes[index].exchange(u + interval + (r > 0.0 ? static_cast<double>(timeStamp) / r : 0.0));
}

void ModulatorSynth::stopSynthTimer(int index)
{
    if (!juce::isPositiveAndBelow(index, NumSynthTimers))
        return;

    nextTimerCallbackTimes[index].exchange(0.0);
    timerIntervals[index].exchange(0.0);
}

double ModulatorSynth::getTimerInterval(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, NumSynthTimers) ? timerIntervals[index].load() : 0.0;
}

void ModulatorSynth::addMidiClockEvents(int numSamples)
{
    const auto& ids = modulator_synth_cpp_helpers::getHostInfoIds();
    const auto* info = getMainController()->getHostInfoObject();

    if (info == nullptr)
        return;

    const bool isPlaying = static_cast<bool>(info->getProperty(ids.isPlaying));
    const int e = clockSpeedExponent.load();
    const double r = getSampleRate();

    int clockPosition = -1;

    if (isPlaying && e != ClockSpeedOff && r > 0.0)
    {
        const double q = static_cast<double>(info->getProperty(ids.ppqPosition));
        double bpm = getMainController()->getBpm();

        if (bpm <= 0.0)
            bpm = 120.0;

        const double g = std::pow(2.0, static_cast<double>(e));
        const int a = static_cast<int>(q * g);
        const int b = static_cast<int>((bpm / 60.0 * static_cast<double>(numSamples) / r + q) * g);

        if (a != b)
        {
            const double s = 60.0 / bpm * (static_cast<double>(b) / g - q) * r;

            if (s < static_cast<double>(numSamples))
                clockPosition = static_cast<int>(s);
        }
    }

    if (isPlaying != lastPlayState)
    {
        RunaEvent m(isPlaying ? RunaEvent::Type::MidiStart : RunaEvent::Type::MidiStop, 0, 0, 1);
        m.setTimeStamp(0);
        eventBuffer.addEvent(m);
        lastPlayState = isPlaying;
    }

    if (clockPosition >= 0)
    {
        RunaEvent m(RunaEvent::Type::SongPosition, 0, 0, 1);
        m.setSongPositionValue(clockPosition);
        m.setTimeStamp(clockPosition);
        eventBuffer.addEvent(m);
    }
}

void ModulatorSynth::beforeEventHandling(const RunaEvent& m)
{
    if (m.isAllNotesOff())
    {
        for (int i = 0; i < NumSynthTimers; ++i)
        {
            nextTimerCallbackTimes[i].exchange(0.0);
            timerIntervals[i].exchange(0.0);
        }
    }

    for (auto& slot : modChains)
    {
        auto* c = slot.getChain();

        if (!c->isBypassed() && c->getModulatorHandler().hasActiveMods())
            slot.handleEvent(m);
    }

    effectChain->handleEvent(m);
}

void ModulatorSynth::handleEvent(const RunaEvent& m)
{
    if (getMainController()->getKillStateHandler().isKillingVoices())
    {
        if (m.isAllNotesOff())
        {
            beforeEventHandling(m);
            allNotesOff(m.getChannel(), true);
        }

        return;
    }

    beforeEventHandling(m);

    switch (m.getType())
    {
    case RunaEvent::Type::NoteOn:
        handleNoteOn(m);
        return;
    case RunaEvent::Type::NoteOff:
        handleNoteOff(m);
        break;
    case RunaEvent::Type::Controller:
    {
        const int channel = m.getChannel();
        const bool down = m.getValue() >= 64;

        switch (m.getControllerNumber())
        {
        case 64:
            handleSustainPedal(channel, down);
            break;
        case 66:
            handleSostenutoPedal(channel, down);
            break;
        case 67:
            handleSoftPedal(channel, down);
            break;
        default:
            break;
        }

        break;
    }
    case RunaEvent::Type::AllNotesOff:
        allNotesOff(m.getChannel(), true);
        break;
    case RunaEvent::Type::VolumeFade:
        applyVolumeFade(m.getEventId(), m.getPitchWheelValue(),
                        modulator_synth_cpp_helpers::fadeGainFromDecibels(m.getGain()));
        break;
    case RunaEvent::Type::PitchFade:
        applyPitchFade(m.getEventId(), m.getPitchWheelValue(), m.getPitchFactor());
        break;
    default:
        break;
    }
}

void ModulatorSynth::applyVolumeFade(int eventId, int fadeTimeMilliseconds, float targetGain)
{
    const double seconds = static_cast<double>(fadeTimeMilliseconds) / 1000.0;

    for (auto* v : activeVoices)
        if (v != nullptr && v->getCurrentEvent().getEventId() == eventId)
            v->setVolumeFade(seconds, targetGain);
}

void ModulatorSynth::applyPitchFade(int eventId, int fadeTimeMilliseconds, double targetPitchFactor)
{
    const double seconds = static_cast<double>(fadeTimeMilliseconds) / 1000.0;

    for (int i = getNumVoices() - 1; i >= 0; --i)
    {
        auto* v = getModulatorSynthVoice(i);

        if (v != nullptr && v->isActive() && v->getCurrentEvent().getEventId() == eventId)
            v->setPitchFade(seconds, targetPitchFactor);
    }
}

void ModulatorSynth::handleNoteOff(const RunaEvent& m)
{
    const int channel = m.getChannel();
    const float velocity = static_cast<float>(m.getValue()) / 127.0f;

    for (int i = getNumVoices() - 1; i >= 0; --i)
    {
        auto* v = getModulatorSynthVoice(i);

        if (v == nullptr || v->getCurrentEvent().getEventId() != m.getEventId() || !v->isPlayingChannel(channel))
            continue;

        auto sound = v->getCurrentlyPlayingSound();

        if (sound == nullptr || !sound->appliesToChannel(channel))
            continue;

        v->setKeyDown(false);

        if (!(v->isSustainPedalDown() || v->isSostenutoPedalDown()))
            stopVoice(v, velocity, true);
    }
}

//==============================================================================
// Voice management.

ModulatorSynthVoice* ModulatorSynth::getModulatorSynthVoice(int index) const
{
    return static_cast<ModulatorSynthVoice*>(getVoice(index));
}

void ModulatorSynth::noteOn(int midiChannel, int midiNoteNumber, float velocity)
{
    RunaEvent m(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(midiNoteNumber),
                static_cast<std::uint8_t>(static_cast<int>(velocity * 127.0f)), static_cast<std::uint8_t>(midiChannel));
    handleNoteOn(m);
}

bool ModulatorSynth::soundMatchesEvent(ModulatorSynthSound* sound, int channel, int note, float velocity)
{
    return sound->appliesToChannel(channel) && sound->appliesToNote(note) &&
           sound->appliesToVelocity(static_cast<int>(velocity * 127.0f));
}

int ModulatorSynth::collectSoundsToStart(const RunaEvent& m)
{
    soundsToStart.clear();

    if (soundCollector != nullptr)
    {
        soundCollector->collectSounds(m, soundsToStart);
    }
    else
    {
        const int note = static_cast<int>(m.getNoteNumber()) + m.getTransposeAmount();
        const float velocity = static_cast<float>(m.getValue()) / 127.0f;

        for (int i = 0; i < getNumSounds(); ++i)
        {
            auto* s = static_cast<ModulatorSynthSound*>(getSound(i).get());

            if (s != nullptr && soundMatchesEvent(s, m.getChannel(), note, velocity))
                soundsToStart.insertWithoutSearch(s);
        }
    }

    return soundsToStart.size();
}

int ModulatorSynth::getNumActiveVoices() const
{
    return activeVoices.size() - voicesToRemove.size();
}

int ModulatorSynth::getNumFreeVoices() const noexcept
{
    return effectiveVoiceLimit + voicesToRemove.size() - activeVoices.size();
}

bool ModulatorSynth::enforceVoiceLimit(int numVoicesToStart)
{
    const int limit = effectiveVoiceLimit;

    if (limit < numVoicesToStart)
    {
        soundsToStart.shrinkTo(limit < 0 ? 0 : juce::jmin(soundsToStart.size(), limit));
        numVoicesToStart = limit;
    }

    int freeVoices = getNumFreeVoices();
    bool killed = false;

    while (freeVoices <= numVoicesToStart)
    {
        const int r = killLastVoice(freeVoices != 0);

        if (r == 0)
            break;

        freeVoices += r;
        killed = true;
    }

    return killed;
}

int ModulatorSynth::killVoice(ModulatorSynthVoice* v, bool fadeOut)
{
    int numOthers = 0;
    const RunaEvent e = v->getCurrentEvent();

    ModulatorSynthVoice* others[NumMaxVoices];

    for (auto* other : activeVoices)
        if (other != nullptr && other != v && other->getCurrentEvent() == e)
            others[numOthers++] = other;

    for (int i = 0; i < numOthers; ++i)
    {
        if (fadeOut)
            others[i]->killVoice();
        else
            others[i]->resetVoice();
    }

    if (fadeOut)
        v->killVoice();
    else
        v->resetVoice();

    return 1 + numOthers;
}

int ModulatorSynth::killLastVoice(bool fadeOut)
{
    auto resetWithSiblings = [this](ModulatorSynthVoice* v)
    {
        const RunaEvent e = v->getCurrentEvent();
        ModulatorSynthVoice* others[NumMaxVoices];
        int numOthers = 0;

        for (auto* other : activeVoices)
            if (other != nullptr && other != v && other->getCurrentEvent() == e)
                others[numOthers++] = other;

        for (int i = 0; i < numOthers; ++i)
            others[i]->resetVoice();

        v->resetVoice();
        return 1 + numOthers;
    };

    for (int pass = 0; pass < 2; ++pass)
    {
        const bool onlyReleased = pass == 0;
        ModulatorSynthVoice* oldest = nullptr;

        for (auto* v : activeVoices)
        {
            if (v == nullptr || !v->isActive() || (onlyReleased && !v->hasReceivedNoteOff()))
                continue;

            if (v->isBeingKilled())
            {
                if (!fadeOut)
                    return resetWithSiblings(v);

                continue;
            }

            if (oldest == nullptr || v->getStartTime() < oldest->getStartTime())
                oldest = v;
        }

        if (oldest != nullptr)
            return killVoice(oldest, fadeOut);
    }

    for (auto* v : activeVoices)
        if (v != nullptr && v->isBeingKilled())
            return resetWithSiblings(v);

    return 0;
}

juce::SynthesiserVoice* ModulatorSynth::findVoiceToSteal(juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                         int midiNoteNumber) const
{
    for (auto* v : activeVoices)
        if (v != nullptr && v->isBeingKilled())
            return v;

    return juce::Synthesiser::findVoiceToSteal(soundToPlay, midiChannel, midiNoteNumber);
}

ModulatorSynthVoice* ModulatorSynth::getFreeVoice(const RunaEvent& m)
{
    ModulatorSynthVoice* voice = nullptr;

    if (auto* h = getUniformVoiceHandler())
    {
        if (soundsToStart.size() > 1)
            return nullptr;

        const int index = h->getIndexForEvent(m);

        if (juce::isPositiveAndBelow(index, getNumVoices()))
            voice = getModulatorSynthVoice(index);
    }

    const auto* automation = getMainController()->getMidiAutomationHandler();
    const bool mpe = automation != nullptr && automation->getMPEData().isMpeEnabled();

    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* v = getModulatorSynthVoice(i);

        if (v == nullptr)
            continue;

        if (v->getCurrentlyPlayingNote() == static_cast<int>(m.getNoteNumber()) &&
            (mpe || v->isPlayingChannel(m.getChannel())) && v->getCurrentEvent() != m)
            handleRetriggeredNote(v);

        if (voice == nullptr && !v->isActive())
            voice = v;
    }

    return voice;
}

void ModulatorSynth::handleNoteOn(const RunaEvent& m)
{
    const DebugLogger::PerformanceScope scope(DebugLogger::Location::NoteOnCallback, this);

    const int n = collectSoundsToStart(m);

    if (n == 0)
        return;

    enforceVoiceLimit(n);

    for (int i = 0; i < soundsToStart.size(); ++i)
    {
        auto* s = soundsToStart[i];
        auto* voice = getFreeVoice(m);

        if (voice == nullptr)
            continue;

        voice->setStartTime(getMainController()->getUptime());
        voice->setStartEvent(m);
        beforeVoiceStart(voice->getVoiceIndex(), m);
        startVoiceInternal(voice, s, m);
    }
}

void ModulatorSynth::handleRetriggeredNote(ModulatorSynthVoice* voice)
{
    if (killRetriggeredNote.load())
        voice->killVoice();
}

void ModulatorSynth::startVoiceInternal(ModulatorSynthVoice* v, ModulatorSynthSound* s, const RunaEvent& e)
{
    if (requiresGainEnvelopeFlag && (gainChain->isBypassed() || gainChain->getEnvelopeModulators().isEmpty()))
        return;

    voicesToRemove.remove(v);
    activeVoices.insert(v);

    if (auto* h = getUniformVoiceHandler())
        h->incVoiceCounter(v->getVoiceIndex());

    startVoice(v, s, e.getChannel(), e.getNoteNumber(), static_cast<float>(e.getValue()) / 127.0f);
    v->saveStartPitchDelta();
}

void ModulatorSynth::beforeVoiceStart(int voiceIndex, const RunaEvent& e)
{
    lastStartedVoice.store(getModulatorSynthVoice(voiceIndex), std::memory_order_relaxed);

    for (auto& slot : modChains)
        slot.startVoice(voiceIndex);

    effectChain->startVoice(voiceIndex, e);
}

void ModulatorSynth::killVoicesOfNote(int noteNumber)
{
    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* v = getModulatorSynthVoice(i);

        if (v != nullptr && v->isPlayingChannel(1) && v->getCurrentlyPlayingNote() == noteNumber)
            v->killVoice();
    }
}

void ModulatorSynth::removeAllVoices()
{
    juce::OwnedArray<juce::SynthesiserVoice> removedVoices;

    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        releaseAllVoices(removedVoices);
    }
}

void ModulatorSynth::releaseAllVoices(juce::OwnedArray<juce::SynthesiserVoice>& removed)
{
    activeVoices.clear();
    voicesToRemove.clear();
    lastStartedVoice.store(nullptr, std::memory_order_relaxed);

    const juce::ScopedLock sl(lock);

    while (!voices.isEmpty())
        removed.add(voices.removeAndReturn(voices.size() - 1));
}

void ModulatorSynth::addVoiceToRemove(ModulatorSynthVoice* v)
{
    voicesToRemove.insert(v);
}

void ModulatorSynth::removeResetVoices()
{
    for (auto* v : voicesToRemove)
    {
        activeVoices.remove(v);

        if (v == lastStartedVoice.load(std::memory_order_relaxed) && !activeVoices.isEmpty())
            lastStartedVoice.store(activeVoices.getLast(), std::memory_order_relaxed);
    }

    voicesToRemove.clear();
}

void ModulatorSynth::stopVoiceModulation(int voiceIndex)
{
    for (auto& slot : modChains)
    {
        auto* c = slot.getChain();

        if (!c->isBypassed() &&
            (c->hasActiveVoiceStartModulators() || c->hasActiveEnvelopes() || c->hasActiveMonophonicEnvelopes()))
            slot.stopVoice(voiceIndex);
    }

    effectChain->stopVoice(voiceIndex);
}

void ModulatorSynth::resetAllVoices()
{
    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = getModulatorSynthVoice(i))
                v->resetVoice();

        lastStartedVoice.store(nullptr, std::memory_order_relaxed);
        activeVoices.clear();
        voicesToRemove.clear();
    }

    effectChain->restoreAfterKill();
}

void ModulatorSynth::killAllVoices()
{
    if (group != nullptr)
    {
        static_cast<ModulatorSynth*>(group)->killAllVoices();
        return;
    }

    for (auto* v : activeVoices)
        if (v != nullptr)
            v->killVoice();

    effectChain->killMasterEffects();
}

bool ModulatorSynth::hasActiveVoicesOrTail()
{
    if (isSoftBypassed())
        return false;

    return getNumActiveVoices() > 0 || effectChain->isKillTailActive();
}

void ModulatorSynth::setUniformVoiceHandler(bool shouldUseUniformVoiceHandling, UniformVoiceHandler* externalHandler)
{
    if (shouldUseUniformVoiceHandling && externalHandler != nullptr)
        uniformVoiceHandler = externalHandler;
    else
        uniformVoiceHandler = juce::WeakReference<UniformVoiceHandler>();
}

bool ModulatorSynth::hasUniformVoiceHandler() const noexcept
{
    return uniformVoiceHandler.get() != nullptr;
}

UniformVoiceHandler* ModulatorSynth::getUniformVoiceHandler() const noexcept
{
    return uniformVoiceHandler.get();
}

void ModulatorSynth::updateRequiresGainEnvelope()
{
    requiresGainEnvelopeFlag = group != nullptr ? false : requiresGainEnvelope();
}

void ModulatorSynth::setVoiceGainValue(int voiceIndex, float newGainValue)
{
    if (voiceIndex >= getNumVoices())
        return;

    if (auto* v = getModulatorSynthVoice(juce::jmax(0, voiceIndex)))
        v->setVoiceGainValue(newGainValue);
}

void ModulatorSynth::setVoicePitchValue(int voiceIndex, double newPitchValue)
{
    if (voiceIndex >= getNumVoices())
        return;

    if (auto* v = getModulatorSynthVoice(juce::jmax(0, voiceIndex)))
        v->setVoicePitchValue(static_cast<float>(newPitchValue));
}

//==============================================================================
// Rendering.

void ModulatorSynth::clearInternalBuffer()
{
    internalBuffer.clear();
}

void ModulatorSynth::renderSubBlock(int startSample, int numSamples)
{
    beforeVoiceRendering(startSample, numSamples);
    renderVoices(startSample, numSamples);
    afterVoiceRendering(startSample, numSamples);
}

void ModulatorSynth::renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer)
{
    const DebugLogger::PerformanceScope scope(DebugLogger::Location::SynthRendering, this);

    const int numSamples = output.getNumSamples();

    clearInternalBuffer();
    processEventBuffer(inputMidiBuffer, numSamples);

    RunaEventBuffer::Iterator it(eventBuffer);

    int remaining = numSamples;
    int start = 0;

    while (remaining > 0)
    {
        auto* e = it.getNextConstEventPointer(true, false);

        if (e == nullptr)
        {
            renderSubBlock(start, remaining);
            break;
        }

        const RunaEvent m = *e;
        const int c = juce::jmin(m.getTimeStamp() - start, remaining);

        if (c > 0)
            renderSubBlock(start, c);

        handleEvent(m);

        if (c > 0)
        {
            remaining -= c;
            start += c;
        }
    }

    while (auto* e = it.getNextConstEventPointer(true, false))
    {
        const RunaEvent m = *e;
        handleEvent(m);
    }

    const int numChannels = internalBuffer.getNumChannels();
    const int numSources = getMatrix().getNumSourceChannels();
    const int numDestinations = getMatrix().getNumDestinationChannels();

    juce::AudioBuffer<float> view(internalBuffer.getArrayOfWritePointers(), numChannels,
                                  juce::jmin(numSamples, internalBuffer.getNumSamples()));

    if (auto& logger = getMainController()->getDebugLogger(); logger.isLogging())
        for (int c = 0; c < numChannels; ++c)
            logger.checkSampleData(this, static_cast<int>(DebugLogger::Location::SynthRendering), c % 2 == 0,
                                   view.getReadPointer(c), view.getNumSamples());

    effectChain->renderMasterEffects(view);

    const float g = gain.load();
    const float left = leftBalanceGain.load();
    const float right = rightBalanceGain.load();

    for (int i = 0; i < numChannels; ++i)
    {
        if (i >= numSources)
            continue;

        const int d = getMatrix().getConnectedDestination(i);

        if (d >= 0 && d < numDestinations && d < output.getNumChannels())
            output.addFrom(d, 0, view, i, 0, view.getNumSamples(), g * ((i % 2) == 0 ? left : right));
    }

    getMatrix().handleDisplayValues(view, output, true);

    updateRootDisplayValues(numSamples);
}

void ModulatorSynth::beforeVoiceRendering(int startSample, int numSamples)
{
    for (auto& slot : modChains)
        slot.calculateMonophonicValues(startSample, numSamples);

    effectChain->preRenderCallback(startSample, numSamples);
}

void ModulatorSynth::renderVoices(int startSample, int numSamples)
{
    const DebugLogger::PerformanceScope scope(DebugLogger::Location::SynthVoiceRendering, this);

    removeResetVoices();

    const int numActive = activeVoices.size();

    for (int i = 0; i < numActive; ++i)
    {
        auto* v = activeVoices[i];

        if (v == nullptr)
            continue;

        computeVoiceModulation(v, startSample, numSamples);
        v->renderNextBlock(internalBuffer, startSample, numSamples);
    }

    removeResetVoices();
}

void ModulatorSynth::computeVoiceModulation(ModulatorSynthVoice* v, int startSample, int numSamples)
{
    const int voiceIndex = v->getVoiceIndex();

    for (auto& slot : modChains)
    {
        slot.calculateVoiceValues(voiceIndex, startSample, numSamples);

        if (slot.isCheckingForConstantValues() && slot.getVoiceValues(0) != nullptr)
            slot.collapseConstantVoiceValues(voiceIndex, startSample, numSamples);
    }

    auto& pitchSlot = modChains[1];

    const bool fadeRunning = v->isPitchFadeRunning();
    const double f = fadeRunning ? 1.0 : v->getPitchFadeFactor();

    v->setPitchDelta(f * v->getStartPitchDelta() * static_cast<double>(pitchSlot.getConstantValue()));

    pitchValuesOverwritten = false;

    if (fadeRunning)
    {
        float* p = pitchSlot.getVoiceValuesForWriting(0);

        if (p == nullptr)
        {
            p = pitchSlot.getScratchBuffer();
            juce::FloatVectorOperations::fill(p + startSample, 1.0f, numSamples);
            pitchValuesOverwritten = true;
        }

        v->applyPitchFade(p + startSample, numSamples);
    }
}

void ModulatorSynth::afterVoiceRendering(int startSample, int numSamples)
{
    auto& gainSlot = modChains[0];

    if (gainSlot.getMonophonicValues(0) != nullptr)
        gainSlot.collapseConstantMonophonicValues(startSample, numSamples);

    if (!gainChain->isBypassed() &&
        (gainChain->hasActiveTimeVariantModulators() || gainChain->hasActiveMonophonicEnvelopes()) && numSamples > 0)
    {
        if (const auto* mono = gainSlot.getMonophonicValues(0))
        {
            auto& logger = getMainController()->getDebugLogger();
            const bool logging = logger.isLogging();

            if (logging)
                logger.checkSampleData(this, static_cast<int>(DebugLogger::Location::SynthPostVoiceRenderingGainMod),
                                       true, mono + startSample, numSamples);

            for (int c = 0; c < internalBuffer.getNumChannels(); ++c)
            {
                juce::FloatVectorOperations::multiply(internalBuffer.getWritePointer(c, startSample),
                                                      mono + startSample, numSamples);

                if (logging)
                    logger.checkSampleData(this, static_cast<int>(DebugLogger::Location::SynthPostVoiceRendering),
                                           c % 2 == 0, internalBuffer.getReadPointer(c, startSample), numSamples);
            }
        }
    }

    if (!isChainDisabled(FxChain))
        effectChain->renderNextBlock(internalBuffer, startSample, numSamples);
}

const float* ModulatorSynth::getVoiceGainValues() const noexcept
{
    return modChains[0].getVoiceValues(0);
}

float ModulatorSynth::getConstantGainValue() const noexcept
{
    return modChains[0].getConstantValue();
}

float* ModulatorSynth::getVoicePitchValues() noexcept
{
    auto& pitchSlot = modChains[1];
    return pitchValuesOverwritten ? pitchSlot.getScratchBuffer() : pitchSlot.getVoiceValuesForWriting(0);
}

float ModulatorSynth::getConstantPitchValue() const noexcept
{
    return modChains[1].getConstantValue();
}

void ModulatorSynth::overwritePitchValues(const float* values, int startSample, int numSamples)
{
    juce::FloatVectorOperations::copy(modChains[1].getScratchBuffer() + startSample, values + startSample, numSamples);
    pitchValuesOverwritten = true;
}

void ModulatorSynth::setOutputDisplayValues(float left, float right) noexcept
{
    auto v = getDisplayValues();
    v.outL = left;
    v.outR = right;
    setDisplayValues(v);
}

void ModulatorSynth::updateRootDisplayValues(int numSamples)
{
    if (!isRootGenerator())
        return;

    const int n = juce::jmin(numSamples, internalBuffer.getNumSamples());
    const float g = gain.load();

    const float l = internalBuffer.getNumChannels() > 0 ? internalBuffer.getMagnitude(0, 0, n) : 0.0f;
    const float r = internalBuffer.getNumChannels() > 1 ? internalBuffer.getMagnitude(1, 0, n) : 0.0f;

    setOutputDisplayValues(l * g * leftBalanceGain.load(), r * g * rightBalanceGain.load());
}

} // namespace runa
