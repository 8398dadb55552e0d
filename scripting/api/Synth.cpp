#include "scripting/api/Synth.h"

#include "scripting/modules/JavascriptMidiProcessor.h"

#include "core/events/RunaEvent.h"
#include "frontend/MainController.h"
#include "modules/core/Chain.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/api/ScriptingMidiProcessor.h"
#include "scripting/api/ScriptingModulator.h"
#include "scripting/api/ScriptingSynth.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"

#include <climits>
#include <cstdint>

namespace runa
{

namespace synth_api_cpp
{

struct Wrapper
{
    static ScriptingApi::Synth& self(ApiClass* o) { return *static_cast<ScriptingApi::Synth*>(o); }

    static juce::var addController(ApiClass* o, juce::var channel, juce::var number, juce::var value,
                                   juce::var timeStamp)
    {
        self(o).addController(static_cast<int>(channel), static_cast<int>(number), static_cast<int>(value),
                              static_cast<int>(timeStamp));
        return juce::var::undefined();
    }

    static juce::var addPitchFade(ApiClass* o, juce::var eventId, juce::var fadeTime, juce::var coarse, juce::var fine)
    {
        self(o).addPitchFade(static_cast<int>(eventId), static_cast<int>(fadeTime), static_cast<int>(coarse),
                             static_cast<int>(fine));
        return juce::var::undefined();
    }

    static juce::var noteOff(ApiClass* o, juce::var noteNumber)
    {
        self(o).noteOff(static_cast<int>(noteNumber));
        return juce::var::undefined();
    }

    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).setAttribute(static_cast<int>(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var getModulatorIndex(ApiClass* o, juce::var chainType, juce::var id)
    {
        return self(o).getModulatorIndex(static_cast<int>(chainType), id.toString());
    }

    static juce::var getTimerInterval(ApiClass* o) { return self(o).getTimerInterval(); }

    static juce::var isTimerRunning(ApiClass* o) { return self(o).isTimerRunning(); }

    static juce::var deferCallbacks(ApiClass* o, juce::var v)
    {
        self(o).deferCallbacks(static_cast<bool>(v));
        return {};
    }

    static juce::var addToFront(ApiClass* o, juce::var v)
    {
        self(o).addToFront(static_cast<bool>(v));
        return {};
    }

    static juce::var isKeyDown(ApiClass* o, juce::var n) { return self(o).isKeyDown(static_cast<int>(n)); }
    static juce::var getNumPressedKeys(ApiClass* o) { return self(o).getNumPressedKeys(); }
    static juce::var isSustainPedalDown(ApiClass* o) { return self(o).isSustainPedalDown(); }

    static juce::var startTimer(ApiClass* o, juce::var seconds)
    {
        self(o).startTimer(static_cast<double>(seconds));
        return {};
    }

    static juce::var stopTimer(ApiClass* o)
    {
        self(o).stopTimer();
        return {};
    }

    static juce::var getEffect(ApiClass* o, juce::var id) { return self(o).getEffect(id.toString()); }
    static juce::var getModulator(ApiClass* o, juce::var id) { return self(o).getModulator(id.toString()); }
    static juce::var getMidiProcessor(ApiClass* o, juce::var id) { return self(o).getMidiProcessor(id.toString()); }
    static juce::var getChildSynth(ApiClass* o, juce::var id) { return self(o).getChildSynth(id.toString()); }
};

// The diagnostics of the event calls, made once: the calls run on the audio
// thread, which must not allocate.
const juce::String channelRange("Channel must be between 1 and 16.");
const juce::String ccNumberRange("CC number must be between 0 and 127");
const juce::String ccValueRange("CC Value must be between 0 and 127");
const juce::String negativeTimeStamp("Timestamp must be > 0");
const juce::String onlyMidiProcessors("Only valid in MidiProcessors");
const juce::String eventIdNotPositive("Event ID must be positive");
const juce::String negativeFadeTime("Fade time must be positive");
const juce::String noteNumberRange("Note number must be between 0 and 127");

// The handled event's timestamp plus an offset, kept within an int.
int relativeTimeStamp(const MidiProcessor& mp, int offset)
{
    juce::int64 t = offset;

    if (auto* current = mp.getCurrentEvent())
        t += current->getTimeStamp();

    return static_cast<int>(juce::jlimit<juce::int64>(0, INT_MAX, t));
}

} // namespace synth_api_cpp

//==============================================================================
ScriptingApi::Synth::Synth(ProcessorWithScriptingContent* p, ModulatorSynth* owner)
    : ScriptingObject(p), ApiClass(0), ownerSynth(owner)
{
    // the event calls need a MIDI processor that runs a script
    if (auto* mp = dynamic_cast<ScriptBaseMidiProcessor*>(p))
        parentMidiProcessor = mp;

    using W = synth_api_cpp::Wrapper;

    addFunction("noteOff", W::noteOff);
    addFunction("setAttribute", W::setAttribute);
    addFunction("addPitchFade", W::addPitchFade);
    addFunction("addController", W::addController);
    addFunction("isTimerRunning", W::isTimerRunning);
    addFunction("getTimerInterval", W::getTimerInterval);
    addFunction("getModulatorIndex", W::getModulatorIndex);
    addFunction("deferCallbacks", W::deferCallbacks);
    addFunction("addToFront", W::addToFront);
    addFunction("isKeyDown", W::isKeyDown);
    addFunction("getNumPressedKeys", W::getNumPressedKeys);
    addFunction("isSustainPedalDown", W::isSustainPedalDown);
    addFunction("startTimer", W::startTimer);
    addFunction("stopTimer", W::stopTimer);
    addFunction("getEffect", W::getEffect);
    addFunction("getModulator", W::getModulator);
    addFunction("getMidiProcessor", W::getMidiProcessor);
    addFunction("getChildSynth", W::getChildSynth);
}

void ScriptingApi::Synth::handleNoteCounter(const RunaEvent& e) noexcept
{
    if (e.isArtificial())
        return;

    const int n = e.getNoteNumber() & 127;

    switch (e.getType())
    {
    case RunaEvent::Type::NoteOn:
        numPressedKeys.fetch_add(1);
        keyDown[n] = true;
        break;
    case RunaEvent::Type::NoteOff:
        if (numPressedKeys.fetch_sub(1) <= 0)
            numPressedKeys.store(0);

        keyDown[n] = false;
        break;
    case RunaEvent::Type::AllNotesOff:
        numPressedKeys.exchange(0);

        for (auto& k : keyDown)
            k = false;
        break;
    default:
        break;
    }
}

bool ScriptingApi::Synth::isKeyDown(int noteNumber) const noexcept
{
    return noteNumber >= 0 && noteNumber < 128 && keyDown[noteNumber];
}

void ScriptingApi::Synth::startTimer(double seconds)
{
    auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor());

    if (jmp == nullptr)
        return;

    if (jmp->isDeferred())
    {
        jmp->setTimerIndex(-1);
        jmp->startTimer(juce::jmax(1, juce::roundToInt(seconds * 1000.0)));
        return;
    }

    auto* owner = getOwnerSynth();

    if (owner == nullptr)
        return;

    int index = jmp->getTimerIndex();

    if (index < 0)
        index = owner->getFreeTimerIndex();

    if (index < 0)
        return;

    jmp->setTimerIndex(index);
    owner->startSynthTimer(index, seconds, 0);
}

void ScriptingApi::Synth::stopTimer()
{
    auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor());

    if (jmp == nullptr)
        return;

    if (jmp->isDeferred())
    {
        jmp->stopTimer();
        return;
    }

    if (auto* owner = getOwnerSynth(); owner != nullptr && jmp->getTimerIndex() >= 0)
        owner->stopSynthTimer(jmp->getTimerIndex());
}

void ScriptingApi::Synth::deferCallbacks(bool shouldDefer)
{
    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor()))
        jmp->deferCallbacks(shouldDefer);
}

void ScriptingApi::Synth::addToFront(bool shouldBeFront)
{
    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(getScriptProcessor()))
        jmp->addToFront(shouldBeFront);
}

ScriptingApi::Synth::~Synth() = default;

MidiProcessor* ScriptingApi::Synth::getMidiProcessor() const
{
    return parentMidiProcessor.get();
}

ModulatorSynth* ScriptingApi::Synth::getOwnerSynth() const
{
    return dynamic_cast<ModulatorSynth*>(ownerSynth.get());
}

//==============================================================================
void ScriptingApi::Synth::addController(int channel, int number, int value, int timeStampSamples)
{
    if (channel < 1 || channel > 16)
    {
        reportObjectError(this, synth_api_cpp::channelRange);
        return;
    }

    if (number < 0 || number > 127)
    {
        reportObjectError(this, synth_api_cpp::ccNumberRange);
        return;
    }

    if (value < 0 || value > 127)
    {
        reportObjectError(this, synth_api_cpp::ccValueRange);
        return;
    }

    if (timeStampSamples < 0)
    {
        reportObjectError(this, synth_api_cpp::negativeTimeStamp);
        return;
    }

    auto* mp = getMidiProcessor();

    if (mp == nullptr)
        return;

    RunaEvent e(RunaEvent::Type::Controller, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                static_cast<std::uint8_t>(channel));

    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, timeStampSamples));
    e.setArtificial();
    mp->addArtificialEvent(e);
}

void ScriptingApi::Synth::addPitchFade(int eventId, int fadeTimeMilliseconds, int targetCoarsePitch,
                                       int targetFinePitch)
{
    auto* mp = getMidiProcessor();

    if (mp == nullptr)
    {
        reportObjectError(this, synth_api_cpp::onlyMidiProcessors);
        return;
    }

    if (eventId <= 0)
    {
        reportObjectError(this, synth_api_cpp::eventIdNotPositive);
        return;
    }

    if (fadeTimeMilliseconds < 0)
    {
        reportObjectError(this, synth_api_cpp::negativeFadeTime);
        return;
    }

    // no range test on the targets: they are cut to the event's fields
    auto e = RunaEvent::createPitchFade(static_cast<std::uint16_t>(eventId), fadeTimeMilliseconds,
                                        static_cast<std::int8_t>(targetCoarsePitch & 0xFF),
                                        static_cast<std::int8_t>(targetFinePitch & 0xFF));

    if (auto* current = mp->getCurrentEvent())
        e.setTimeStamp(current->getTimeStamp());

    mp->addArtificialEvent(e);
}

void ScriptingApi::Synth::noteOff(int noteNumber)
{
    if (noteNumber < 0 || noteNumber > 127)
    {
        reportObjectError(this, synth_api_cpp::noteNumberRange);
        return;
    }

    auto* mp = getMidiProcessor();

    if (mp == nullptr)
        return;

    RunaEvent e(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(noteNumber), 127, 1);
    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, 1));
    e.setArtificial();

    if (auto* mc = mp->getMainController())
        e.setEventId(mc->getEventHandler().findNoteOnId(e));

    mp->addArtificialEvent(e);
}

//==============================================================================
void ScriptingApi::Synth::setAttribute(int attributeIndex, float newValue)
{
    if (auto* s = getOwnerSynth())
        s->setAttribute(attributeIndex, newValue, dispatch::DispatchType::sendNotification);
}

int ScriptingApi::Synth::getModulatorIndex(int chainType, const juce::String& modulatorId) const
{
    auto* s = getOwnerSynth();

    if (s == nullptr)
        return -1;

    ModulatorChain* chain = nullptr;

    if (chainType == 1)
        chain = s->getGainChain();
    else if (chainType == 2)
        chain = s->getPitchChain();

    if (chain == nullptr)
    {
        reportObjectError(this, "No valid chainType - 1= GainModulation, 2=PitchModulation");
        return -1;
    }

    auto* handler = chain->getHandler();

    for (int i = 0; i < handler->getNumProcessors(); ++i)
        if (auto* m = handler->getProcessor(i))
            if (m->getId() == modulatorId)
                return i;

    reportObjectError(this, "Modulator " + modulatorId + " was not found in " + chain->getId());
    return -1;
}

double ScriptingApi::Synth::getTimerInterval() const
{
    auto* s = getOwnerSynth();
    auto* mp = getMidiProcessor();

    if (s == nullptr || mp == nullptr)
        return 0.0;

    return s->getTimerInterval(mp->getTimerIndex());
}

bool ScriptingApi::Synth::isTimerRunning() const
{
    return getTimerInterval() != 0.0;
}

//==============================================================================
bool ScriptingApi::Synth::objectsCanBeCreated() const
{
    auto* sp = getScriptProcessor();
    auto* content = sp != nullptr ? sp->getScriptingContent() : nullptr;
    return content != nullptr && content->isAllowedToCreateComponents();
}

template <class ModuleType>
ModuleType* ScriptingApi::Synth::findInOwnerSubtree(const juce::String& id) const
{
    if (!objectsCanBeCreated())
        return nullptr;

    ProcessorIterator<ModuleType> it(getOwnerSynth());

    while (auto* p = it.getNextProcessor())
        if (p->getId() == id)
            return p;

    return nullptr;
}

juce::var ScriptingApi::Synth::getEffect(const juce::String& id) const
{
    return juce::var(
        new ScriptingObjects::ScriptingEffect(getScriptProcessor(), findInOwnerSubtree<EffectProcessor>(id)));
}

juce::var ScriptingApi::Synth::getModulator(const juce::String& id) const
{
    return juce::var(new ScriptingObjects::ScriptingModulator(getScriptProcessor(), findInOwnerSubtree<Modulator>(id)));
}

juce::var ScriptingApi::Synth::getMidiProcessor(const juce::String& id) const
{
    return juce::var(
        new ScriptingObjects::ScriptingMidiProcessor(getScriptProcessor(), findInOwnerSubtree<MidiProcessor>(id)));
}

juce::var ScriptingApi::Synth::getChildSynth(const juce::String& id) const
{
    return juce::var(
        new ScriptingObjects::ScriptingSynth(getScriptProcessor(), findInOwnerSubtree<ModulatorSynth>(id)));
}

} // namespace runa
