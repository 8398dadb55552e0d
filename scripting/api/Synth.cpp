/*
 * Gives scripts control over one synth: wrapper functions turn script values into native
 * arguments, and the methods then act on the owner synth, the parent MIDI processor or the module
 * tree. The event calls build an event, place it in time relative to the event being handled, mark
 * it artificial where that applies and hand it to the MIDI processor. Note-ons are stored with the
 * event handler first, so that later calls can find them by event ID. The lookup calls search the
 * modules by ID and wrap the result in a script object. Range errors in some calls are reported to
 * the script, while others return quietly with -1, 0 or nothing done.
 */
#include "scripting/api/Synth.h"

#include "scripting/modules/JavascriptMidiProcessor.h"

#include "core/events/RunaEvent.h"
#include "core/util/RegexSearch.h"
#include "frontend/MainController.h"
#include "modules/core/Chain.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/HotswappableProcessor.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/routing/RoutableProcessor.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/Content.h"
#include "scripting/api/Sampler.h"
#include "scripting/api/ScriptBuilder.h"
#include "scripting/api/ScriptDisplayBufferSource.h"
#include "scripting/api/ScriptModuleHandler.h"
#include "scripting/api/ScriptRoutingMatrix.h"
#include "scripting/api/ScriptSliderPackProcessor.h"
#include "scripting/api/ScriptedMidiPlayer.h"
#include "scripting/api/ScriptingAudioSampleProcessor.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/api/ScriptingMidiProcessor.h"
#include "scripting/api/ScriptingModulator.h"
#include "scripting/api/ScriptingSlotFX.h"
#include "scripting/api/ScriptingSynth.h"
#include "scripting/api/ScriptingTableProcessor.h"
#include "scripting/interpreter/IntegerClass.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace runa
{

namespace synth_api_cpp
{

// Adapters between the script engine and the class. They share one shape, an ApiClass pointer plus
// var arguments and a var result, so that the constructor can register them by name. Arguments are
// converted here, which leaves the methods below to check ranges on plain ints, floats and
// strings. Calls without a result mostly return undefined.
struct Wrapper
{
    // The cast is unchecked. It holds because these functions are registered in the constructor of
    // Synth, so the object they are called with is a Synth.
    static ScriptingApi::Synth& self(ApiClass* o) { return *static_cast<ScriptingApi::Synth*>(o); }

    static juce::var addController(ApiClass* o, juce::var channel, juce::var number, juce::var value,
                                   juce::var timeStamp)
    {
        self(o).addController(VarKind::toInt(channel), VarKind::toInt(number), VarKind::toInt(value),
                              VarKind::toInt(timeStamp));
        return juce::var::undefined();
    }

    static juce::var addPitchFade(ApiClass* o, juce::var eventId, juce::var fadeTime, juce::var coarse, juce::var fine)
    {
        self(o).addPitchFade(VarKind::toInt(eventId), VarKind::toInt(fadeTime), VarKind::toInt(coarse),
                             VarKind::toInt(fine));
        return juce::var::undefined();
    }

    static juce::var noteOff(ApiClass* o, juce::var noteNumber)
    {
        self(o).noteOff(VarKind::toInt(noteNumber));
        return juce::var::undefined();
    }

    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        // The value is read as a double and then narrowed to the float that modules store for
        // their attributes.
        self(o).setAttribute(VarKind::toInt(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var getModulatorIndex(ApiClass* o, juce::var chainType, juce::var id)
    {
        return self(o).getModulatorIndex(VarKind::toInt(chainType), id.toString());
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

    static juce::var isKeyDown(ApiClass* o, juce::var n) { return self(o).isKeyDown(VarKind::toInt(n)); }
    static juce::var getNumPressedKeys(ApiClass* o) { return self(o).getNumPressedKeys(); }
    static juce::var isSustainPedalDown(ApiClass* o) { return self(o).isSustainPedalDown(); }

    static juce::var startTimer(ApiClass* o, juce::var seconds)
    {
        self(o).startTimer(static_cast<double>(seconds));
        return juce::var::undefined();
    }

    static juce::var stopTimer(ApiClass* o)
    {
        self(o).stopTimer();
        return juce::var::undefined();
    }

    static juce::var getEffect(ApiClass* o, juce::var id) { return self(o).getEffect(id.toString()); }
    static juce::var getModulator(ApiClass* o, juce::var id) { return self(o).getModulator(id.toString()); }
    static juce::var getMidiProcessor(ApiClass* o, juce::var id) { return self(o).getMidiProcessor(id.toString()); }
    static juce::var getChildSynth(ApiClass* o, juce::var id) { return self(o).getChildSynth(id.toString()); }

    static juce::var getSlotFX(ApiClass* o, juce::var id) { return self(o).getSlotFX(id.toString()); }
    static juce::var getSampler(ApiClass* o, juce::var id) { return self(o).getSampler(id.toString()); }
    static juce::var getTableProcessor(ApiClass* o, juce::var id) { return self(o).getTableProcessor(id.toString()); }

    static juce::var getSliderPackProcessor(ApiClass* o, juce::var id)
    {
        return self(o).getSliderPackProcessor(id.toString());
    }

    static juce::var getDisplayBufferSource(ApiClass* o, juce::var id)
    {
        return self(o).getDisplayBufferSource(id.toString());
    }

    static juce::var getAudioSampleProcessor(ApiClass* o, juce::var id)
    {
        return self(o).getAudioSampleProcessor(id.toString());
    }

    static juce::var getRoutingMatrix(ApiClass* o, juce::var id) { return self(o).getRoutingMatrix(id.toString()); }

    static juce::var getChildSynthByIndex(ApiClass* o, juce::var i)
    {
        return self(o).getChildSynthByIndex(VarKind::toInt(i));
    }

    static juce::var getAllEffects(ApiClass* o, juce::var re) { return self(o).getAllEffects(re.toString()); }
    static juce::var getAllModulators(ApiClass* o, juce::var re) { return self(o).getAllModulators(re.toString()); }
    static juce::var getIdList(ApiClass* o, juce::var type) { return self(o).getIdList(type.toString()); }
    static juce::var getNumChildSynths(ApiClass* o) { return self(o).getNumChildSynths(); }

    static juce::var addNoteOn(ApiClass* o, juce::var channel, juce::var note, juce::var velocity, juce::var ts)
    {
        return self(o).addNoteOn(VarKind::toInt(channel), VarKind::toInt(note), VarKind::toInt(velocity),
                                 VarKind::toInt(ts));
    }

    static juce::var playNote(ApiClass* o, juce::var note, juce::var velocity)
    {
        // Velocity 0 is turned away with -1 here because addNoteOn() itself accepts 0 to 127 and
        // would start a note with it. A playNote() call that passes goes out on channel 1 at the
        // time of the handled event.
        if (VarKind::toInt(velocity) == 0)
            return -1;

        return self(o).addNoteOn(1, VarKind::toInt(note), VarKind::toInt(velocity), 0);
    }

    static juce::var playNoteWithStartOffset(ApiClass* o, juce::var channel, juce::var note, juce::var velocity,
                                             juce::var offset)
    {
        // The same refusal of velocity 0 as in playNote(), though here the script also picks the
        // channel and the start offset. The 0 passed before the offset is the time offset, so the
        // note starts with the handled event.
        if (VarKind::toInt(velocity) == 0)
            return -1;

        return self(o).addNoteOn(VarKind::toInt(channel), VarKind::toInt(note), VarKind::toInt(velocity), 0,
                                 VarKind::toInt(offset));
    }

    static juce::var addNoteOff(ApiClass* o, juce::var channel, juce::var note, juce::var ts)
    {
        self(o).addNoteOff(VarKind::toInt(channel), VarKind::toInt(note), VarKind::toInt(ts));
        return juce::var::undefined();
    }

    static juce::var noteOffByEventId(ApiClass* o, juce::var id)
    {
        // An immediate note-off is the delayed one with a delay of 0, so both follow the same path
        // through the stored note-on.
        self(o).noteOffDelayedByEventId(VarKind::toInt(id), 0);
        return juce::var::undefined();
    }

    static juce::var noteOffDelayedByEventId(ApiClass* o, juce::var id, juce::var ts)
    {
        self(o).noteOffDelayedByEventId(VarKind::toInt(id), VarKind::toInt(ts));
        return juce::var::undefined();
    }

    static juce::var addVolumeFade(ApiClass* o, juce::var id, juce::var ms, juce::var db)
    {
        self(o).addVolumeFade(VarKind::toInt(id), VarKind::toInt(ms), VarKind::toInt(db));
        return juce::var::undefined();
    }

    static juce::var addMessageFromHolder(ApiClass* o, juce::var holder)
    {
        return self(o).addMessageFromHolder(holder);
    }

    static juce::var attachNote(ApiClass* o, juce::var source, juce::var artificial)
    {
        return self(o).attachNote(VarKind::toInt(source), VarKind::toInt(artificial));
    }

    static juce::var setFixNoteOnAfterNoteOff(ApiClass* o, juce::var shouldBeFixed)
    {
        self(o).setFixNoteOnAfterNoteOff(static_cast<bool>(shouldBeFixed));
        return juce::var::undefined();
    }

    static juce::var setModulatorAttribute(ApiClass* o, juce::var chain, juce::var index, juce::var attribute,
                                           juce::var value)
    {
        self(o).setModulatorAttribute(VarKind::toInt(chain), VarKind::toInt(index), VarKind::toInt(attribute),
                                      static_cast<float>(value));
        return juce::var::undefined();
    }

    static juce::var setUseUniformVoiceHandler(ApiClass* o, juce::var id, juce::var shouldUse)
    {
        self(o).setUseUniformVoiceHandler(id.toString(), static_cast<bool>(shouldUse));
        return juce::var::undefined();
    }

    static juce::var setVoiceGainValue(ApiClass* o, juce::var voice, juce::var gain)
    {
        self(o).setVoiceGainValue(VarKind::toInt(voice), static_cast<float>(gain));
        return juce::var::undefined();
    }

    static juce::var setVoicePitchValue(ApiClass* o, juce::var voice, juce::var pitch)
    {
        self(o).setVoicePitchValue(VarKind::toInt(voice), static_cast<double>(pitch));
        return juce::var::undefined();
    }

    static juce::var playNoteFromUI(ApiClass* o, juce::var channel, juce::var note, juce::var velocity)
    {
        self(o).playNoteFromUI(VarKind::toInt(channel), VarKind::toInt(note), VarKind::toInt(velocity));
        return juce::var::undefined();
    }

    static juce::var noteOffFromUI(ApiClass* o, juce::var channel, juce::var note)
    {
        self(o).noteOffFromUI(VarKind::toInt(channel), VarKind::toInt(note));
        return juce::var::undefined();
    }

    static juce::var getMidiPlayer(ApiClass* o, juce::var id) { return self(o).getMidiPlayer(id.toString()); }
    static juce::var createBuilder(ApiClass* o) { return self(o).createBuilder(); }

    static juce::var setMacroControl(ApiClass* o, juce::var macroIndex, juce::var newValue)
    {
        self(o).setMacroControl(VarKind::toInt(macroIndex), static_cast<float>(newValue));
        return juce::var::undefined();
    }

    static juce::var setShouldKillRetriggeredNote(ApiClass* o, juce::var killNote)
    {
        self(o).setShouldKillRetriggeredNote(static_cast<bool>(killNote));
        return juce::var::undefined();
    }

    static juce::var setClockSpeed(ApiClass* o, juce::var clockSpeed)
    {
        self(o).setClockSpeed(VarKind::toInt(clockSpeed));
        return juce::var::undefined();
    }

    static juce::var isArtificialEventActive(ApiClass* o, juce::var eventId)
    {
        return self(o).isArtificialEventActive(VarKind::toInt(eventId));
    }

    static juce::var sendController(ApiClass* o, juce::var number, juce::var value)
    {
        self(o).sendController(VarKind::toInt(number), VarKind::toInt(value));
        return juce::var::undefined();
    }

    static juce::var getAttribute(ApiClass* o, juce::var index)
    {
        // Without an owner synth the answer is -1.0. An attribute may hold that value too, so -1.0
        // alone does not prove that the synth is absent.
        auto* s = self(o).getOwnerSynth();
        return s != nullptr ? static_cast<double>(s->getAttribute(VarKind::toInt(index))) : -1.0;
    }

    // True for a count of held keys other than 1. The count is kept by handleNoteCounter(), so
    // notes made by scripts do not enter into it.
    static juce::var isLegatoInterval(ApiClass* o) { return self(o).getNumPressedKeys() != 1; }

    static juce::var addModulator(ApiClass* o, juce::var chain, juce::var type, juce::var id)
    {
        return self(o).addModulator(VarKind::toInt(chain), type.toString(), id.toString());
    }

    static juce::var addEffect(ApiClass* o, juce::var type, juce::var id, juce::var index)
    {
        return self(o).addEffect(type.toString(), id.toString(), VarKind::toInt(index));
    }

    static juce::var removeEffect(ApiClass* o, juce::var handle) { return self(o).removeEffect(handle); }
    static juce::var removeModulator(ApiClass* o, juce::var handle) { return self(o).removeModulator(handle); }
};

// The diagnostics of the event calls, made once: the calls run on the audio
// thread, which must not allocate.
const juce::String channelRange("Channel must be between 1 and 16.");
const juce::String ccNumberRange("CC number must be between 0 and 127");
const juce::String macroNeedsChain("setMacroControl() can only be called on ModulatorSynthChains");
const juce::String macroIndexRange("macroIndex must be between 1 and 8!");
const juce::String unknownClockSpeed("Unknown clockspeed. Use 1,2,4,8,16 or 32");
const juce::String ccValueRange("CC Value must be between 0 and 127");
const juce::String pitchBendValueRange("CC Value must be between 0 and 16383");
const juce::String ccNumberNegative("CC number must be positive");
const juce::String ccValueNegative("CC value must be positive");
const juce::String negativeTimeStamp("Timestamp must be > 0");
const juce::String onlyMidiProcessors("Only valid in MidiProcessors");
const juce::String eventIdNotPositive("Event ID must be positive");
const juce::String negativeFadeTime("Fade time must be positive");
const juce::String noteNumberRange("Note number must be between 0 and 127");

// The handled event's timestamp plus an offset, kept within an int.
int relativeTimeStamp(const MidiProcessor& mp, int offset)
{
    // The sum is made in 64 bits because offset and timestamp may each be close to the int limit.
    // An offset of 2147483647 on an event at 100 gives 2147483747, which is then held at
    // 2147483647 instead of wrapping to a negative time.
    juce::int64 t = offset;

    // With no event being handled the offset stands alone, so it counts from 0.
    if (auto* current = mp.getCurrentEvent())
        t += current->getTimeStamp();

    // The lower limit of 0 also catches a negative offset that reaches back further than the
    // event's own timestamp: -50 on an event at 20 gives 0, not -30.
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

    // These are the names scripts call. A new method needs both a wrapper with the matching number
    // of var parameters and an entry here. Renaming a string breaks the scripts that use it, while
    // renaming the wrapper does not.
    addFunction(RUNA_API_NAME("noteOff"), W::noteOff);
    addFunction(RUNA_API_NAME("setAttribute"), W::setAttribute);
    addFunction(RUNA_API_NAME("addPitchFade"), W::addPitchFade);
    addFunction(RUNA_API_NAME("addController"), W::addController);
    addFunction(RUNA_API_NAME("isTimerRunning"), W::isTimerRunning);
    addFunction(RUNA_API_NAME("getTimerInterval"), W::getTimerInterval);
    addFunction(RUNA_API_NAME("getModulatorIndex"), W::getModulatorIndex);
    addFunction(RUNA_API_NAME("deferCallbacks"), W::deferCallbacks);
    addFunction(RUNA_API_NAME("addToFront"), W::addToFront);
    addFunction(RUNA_API_NAME("isKeyDown"), W::isKeyDown);
    addFunction(RUNA_API_NAME("getNumPressedKeys"), W::getNumPressedKeys);
    addFunction(RUNA_API_NAME("isSustainPedalDown"), W::isSustainPedalDown);
    addFunction(RUNA_API_NAME("startTimer"), W::startTimer);
    addFunction(RUNA_API_NAME("stopTimer"), W::stopTimer);
    addFunction(RUNA_API_NAME("getEffect"), W::getEffect);
    addFunction(RUNA_API_NAME("getModulator"), W::getModulator);
    addFunction(RUNA_API_NAME("getMidiProcessor"), W::getMidiProcessor);
    addFunction(RUNA_API_NAME("getChildSynth"), W::getChildSynth);
    addFunction(RUNA_API_NAME("getChildSynthByIndex"), W::getChildSynthByIndex);
    addFunction(RUNA_API_NAME("getSampler"), W::getSampler);
    addFunction(RUNA_API_NAME("getSlotFX"), W::getSlotFX);
    addFunction(RUNA_API_NAME("getTableProcessor"), W::getTableProcessor);
    addFunction(RUNA_API_NAME("getSliderPackProcessor"), W::getSliderPackProcessor);
    addFunction(RUNA_API_NAME("getDisplayBufferSource"), W::getDisplayBufferSource);
    addFunction(RUNA_API_NAME("getAudioSampleProcessor"), W::getAudioSampleProcessor);
    addFunction(RUNA_API_NAME("getRoutingMatrix"), W::getRoutingMatrix);
    addFunction(RUNA_API_NAME("getAllEffects"), W::getAllEffects);
    addFunction(RUNA_API_NAME("getAllModulators"), W::getAllModulators);
    addFunction(RUNA_API_NAME("getIdList"), W::getIdList);
    addFunction(RUNA_API_NAME("getNumChildSynths"), W::getNumChildSynths);
    addFunction(RUNA_API_NAME("addNoteOn"), W::addNoteOn);
    addFunction(RUNA_API_NAME("playNote"), W::playNote);
    addFunction(RUNA_API_NAME("playNoteWithStartOffset"), W::playNoteWithStartOffset);
    addFunction(RUNA_API_NAME("addNoteOff"), W::addNoteOff);
    addFunction(RUNA_API_NAME("noteOffByEventId"), W::noteOffByEventId);
    addFunction(RUNA_API_NAME("noteOffDelayedByEventId"), W::noteOffDelayedByEventId);
    addFunction(RUNA_API_NAME("addVolumeFade"), W::addVolumeFade);
    addFunction(RUNA_API_NAME("sendController"), W::sendController);
    // A second script name for the same function: both names send to the parent MIDI processor in
    // the same way.
    addFunction(RUNA_API_NAME("sendControllerToChildSynths"), W::sendController);
    addFunction(RUNA_API_NAME("addMessageFromHolder"), W::addMessageFromHolder);
    addFunction(RUNA_API_NAME("attachNote"), W::attachNote);
    addFunction(RUNA_API_NAME("setFixNoteOnAfterNoteOff"), W::setFixNoteOnAfterNoteOff);
    addFunction(RUNA_API_NAME("isArtificialEventActive"), W::isArtificialEventActive);
    addFunction(RUNA_API_NAME("setMacroControl"), W::setMacroControl);
    addFunction(RUNA_API_NAME("setShouldKillRetriggeredNote"), W::setShouldKillRetriggeredNote);
    addFunction(RUNA_API_NAME("setClockSpeed"), W::setClockSpeed);
    addFunction(RUNA_API_NAME("getAttribute"), W::getAttribute);
    addFunction(RUNA_API_NAME("isLegatoInterval"), W::isLegatoInterval);
    addFunction(RUNA_API_NAME("addModulator"), W::addModulator);
    addFunction(RUNA_API_NAME("addEffect"), W::addEffect);
    addFunction(RUNA_API_NAME("removeEffect"), W::removeEffect);
    addFunction(RUNA_API_NAME("removeModulator"), W::removeModulator);
    addFunction(RUNA_API_NAME("setModulatorAttribute"), W::setModulatorAttribute);
    addFunction(RUNA_API_NAME("setUseUniformVoiceHandler"), W::setUseUniformVoiceHandler);
    addFunction(RUNA_API_NAME("setVoiceGainValue"), W::setVoiceGainValue);
    addFunction(RUNA_API_NAME("setVoicePitchValue"), W::setVoicePitchValue);
    addFunction(RUNA_API_NAME("playNoteFromUI"), W::playNoteFromUI);
    addFunction(RUNA_API_NAME("noteOffFromUI"), W::noteOffFromUI);
    addFunction(RUNA_API_NAME("getMidiPlayer"), W::getMidiPlayer);
    addFunction(RUNA_API_NAME("createBuilder"), W::createBuilder);
}

// Keeps the held-key count and the per-note flags that isKeyDown() and the legato query read.
// Artificial events are left out, so these figures describe what is played from outside, not what
// scripts add.
void ScriptingApi::Synth::handleNoteCounter(const RunaEvent& e) noexcept
{
    if (e.isArtificial())
        return;

    // The mask keeps the index within the 128 flags whatever note number the event carries.
    const int n = e.getNoteNumber() & 127;

    switch (e.getType())
    {
    case RunaEvent::Type::NoteOn:
        numPressedKeys.fetch_add(1);
        keyDown[n] = true;
        break;
    case RunaEvent::Type::NoteOff:
        // fetch_sub returns the count from before the subtraction. A note-off with no key held
        // finds 0 there, leaves -1 behind, and the count is put back to 0. Without this a stray
        // note-off would make the next note-on count as 0 keys.
        if (numPressedKeys.fetch_sub(1) <= 0)
            numPressedKeys.store(0);

        keyDown[n] = false;
        break;
    case RunaEvent::Type::AllNotesOff:
        // Count and flags are cleared together. Clearing just one would let the number of keys and
        // isKeyDown() contradict each other until the next such event.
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
    // The range tests come first, so the array is not read for a note number outside 0 to 127;
    // such a number reads as not pressed.
    return noteNumber >= 0 && noteNumber < 128 && keyDown[noteNumber];
}

// Starts the script's timer in one of two ways. A deferred script gets the timer of its own
// processor, in milliseconds. Otherwise a timer slot of the owner synth is used, in seconds and
// tied to event time. Outside a script MIDI processor the call does nothing.
void ScriptingApi::Synth::startTimer(double seconds)
{
    auto* mp = dynamic_cast<ScriptBaseMidiProcessor*>(getScriptProcessor());

    if (mp == nullptr)
        return;

    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(mp); jmp != nullptr && jmp->isDeferred())
    {
        // A deferred script holds no slot of the synth, which an index of -1 stands for. If the
        // script later runs undeferred, startTimer() sees the negative index and asks for a free
        // slot.
        jmp->setTimerIndex(-1);
        // Seconds become whole milliseconds: 0.25 gives 250. An interval that rounds to 0, such as
        // 0.0001 s, is raised to 1, as are negative values.
        jmp->startTimer(
            juce::jmax(1, RunaJavascriptEngine::RootObject::IntegerClass::roundToNearestInt(seconds * 1000.0)));
        return;
    }

    auto* owner = getOwnerSynth();

    if (owner == nullptr)
        return;

    // A slot the processor already has is used again, so a script that restarts its timer keeps
    // one slot rather than taking a new one with each call.
    int index = mp->getTimerIndex();

    if (index < 0)
        index = owner->getFreeTimerIndex();

    // If the synth has no slot free, the timer is not started and no error is reported. The script
    // can find out with isTimerRunning().
    if (index < 0)
        return;

    // The index is stored before the start because stopTimer() and getTimerInterval() find the
    // timer through it.
    mp->setTimerIndex(index);

    // the first tick falls one interval after the handled event
    const auto* current = mp->getCurrentEvent();
    owner->startSynthTimer(index, seconds, current != nullptr ? current->getTimeStamp() : 0);
}

// Mirrors startTimer() and must choose between the two kinds of timer by the same test, or it
// would stop the wrong one. The slot index is not reset here, so a later start can use the same
// slot.
void ScriptingApi::Synth::stopTimer()
{
    auto* mp = dynamic_cast<ScriptBaseMidiProcessor*>(getScriptProcessor());

    if (mp == nullptr)
        return;

    if (auto* jmp = dynamic_cast<JavascriptMidiProcessor*>(mp); jmp != nullptr && jmp->isDeferred())
    {
        jmp->stopTimer();
        return;
    }

    // A negative index means that no slot was taken, so there is nothing to stop in the synth.
    if (auto* owner = getOwnerSynth(); owner != nullptr && mp->getTimerIndex() >= 0)
        owner->stopSynthTimer(mp->getTimerIndex());
}

void ScriptingApi::Synth::deferCallbacks(bool shouldDefer)
{
    // The call has an effect just where the script runs in a JavascriptMidiProcessor. For other
    // script processors the cast gives null and the request is dropped without an error.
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
    // Null if the constructor did not find a ScriptBaseMidiProcessor in the script processor. The
    // event calls test for this before they build an event, as there would be nowhere to send it.
    return parentMidiProcessor.get();
}

ModulatorSynth* ScriptingApi::Synth::getOwnerSynth() const
{
    // The cast is made again on each call. The result may be null, and callers choose their own
    // fallback for that: a do-nothing return in the setters, -1 in the index and attribute
    // queries.
    return dynamic_cast<ModulatorSynth*>(ownerSynth.get());
}

//==============================================================================
void ScriptingApi::Synth::addController(int channel, int number, int value, int timeStampSamples)
{
    // The arguments are checked before the MIDI processor is looked up, so a range error is
    // reported even where the call could not send anything. The first failed test ends the call.
    // The casts to 8 bits further down rely on these ranges.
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

    // With valid arguments but no MIDI processor the call ends silently, unlike addPitchFade() and
    // sendController(), which report an error.
    auto* mp = getMidiProcessor();

    if (mp == nullptr)
        return;

    RunaEvent e(RunaEvent::Type::Controller, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                static_cast<std::uint8_t>(channel));

    // The offset counts from the handled event: 64 on an event at 100 gives a controller at 164.
    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, timeStampSamples));
    e.setArtificial();
    mp->addArtificialEvent(e);
}

// Sends a pitch fade for the note with the given event ID. Each target keeps its low 8 bits, read
// as a signed number: -3 becomes 253 and then -3 again, while 200 becomes -56. Targets from -128
// to 127 thus arrive unchanged. The test for a MIDI processor comes before those of the arguments.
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

    // The fade begins together with the handled event. With none, the event keeps the timestamp it
    // was created with.
    if (auto* current = mp->getCurrentEvent())
        e.setTimeStamp(current->getTimeStamp());

    mp->addArtificialEvent(e);
}

// Ends a note by its number. As no event ID is given, the matching note-on has to be looked up.
// The event always uses channel 1; addNoteOff() takes the channel as an argument.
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
    // One sample after the handled event, so that the note-off does not fall on the same timestamp
    // as a note-on being handled now.
    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, 1));
    e.setArtificial();

    // The lookup is given the event itself, so its number, channel and time are set beforehand.
    // The ID found ties the note-off to its note-on.
    if (auto* mc = mp->getMainController())
        e.setEventId(mc->getEventHandler().findNoteOnId(e));

    mp->addArtificialEvent(e);
}

//==============================================================================
void ScriptingApi::Synth::setAttribute(int attributeIndex, float newValue)
{
    // Listeners are notified here, in contrast to setModulatorAttribute(), which sets ordinary
    // attributes without notification.
    if (auto* s = getOwnerSynth())
        s->setAttribute(attributeIndex, newValue, dispatch::DispatchType::sendNotification);
}

// Walks the gain chain (1) or pitch chain (2) of the owner synth and returns the position of the
// first modulator with exactly this ID. That position is what setModulatorAttribute() expects with
// the same chain type. The result is -1 when there is no synth, no such chain or no match; the
// last two are also reported.
int ScriptingApi::Synth::getModulatorIndex(int chainType, const juce::String& modulatorId) const
{
    auto* s = getOwnerSynth();

    if (s == nullptr)
        return -1;

    // Stays null for a chain type other than 1 or 2, so an unknown type and a chain the synth does
    // not have end in the same error.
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

// Addresses a modulator by chain type and position instead of by a handle. Positions shift when
// modulators are added or removed, so an index from getModulatorIndex() holds just as long as the
// chain is unchanged.
void ScriptingApi::Synth::setModulatorAttribute(int chainType, int modulatorIndex, int attributeIndex, float newValue)
{
    auto* s = getOwnerSynth();

    if (s == nullptr)
        return;

    ModulatorChain* chain = chainType == 1 ? s->getGainChain() : (chainType == 2 ? s->getPitchChain() : nullptr);

    if (chain == nullptr)
    {
        reportObjectError(this, "No valid chainType - 1= GainModulation, 2=PitchModulation");
        return;
    }

    auto* handler = chain->getHandler();
    // The index is tested before the processor is fetched. Both an index out of range and a
    // processor that is not a Modulator leave null here, and the same branch deals with them.
    auto* m = modulatorIndex >= 0 && modulatorIndex < handler->getNumProcessors()
                  ? dynamic_cast<Modulator*>(handler->getProcessor(modulatorIndex))
                  : nullptr;

    if (m == nullptr)
    {
        // This message is put together from several strings, which allocates memory. On the audio
        // thread it is therefore skipped and the call just returns, whereas the fixed messages at
        // the top can be reported from there.
        if (!isOnAudioThread())
            reportObjectError(this, "No Modulator found in " +
                                        juce::String(chainType == 1 ? "GainModulation" : "PitchModulation") +
                                        " at index " + juce::String(modulatorIndex));
        return;
    }

    // Two negative indexes stand for settings that are not module attributes: -12 sets the
    // intensity and -13 the bypass state, where exactly 1.0 means bypassed and other values mean
    // active. The remaining indexes go to the module's own attributes.
    if (attributeIndex == -12)
    {
        if (auto* mod = dynamic_cast<Modulation*>(m))
        {
            // For the pitch chain the value is in semitones and becomes a frequency ratio: 12
            // gives 2.0, 0 gives 1.0 and -12 gives 0.5. Values beyond one octave are held at 0.5
            // or 2.0. For the gain chain the value is used as it is.
            const auto intensity =
                chainType == 2 ? juce::jlimit(0.5f, 2.0f, std::pow(2.0f, newValue / 12.0f)) : newValue;
            mod->setIntensity(intensity);
        }
    }
    else if (attributeIndex == -13)
        m->setBypassed(newValue == 1.0f, dispatch::DispatchType::sendNotification);
    else
        m->setAttribute(attributeIndex, newValue, dispatch::DispatchType::dontSendNotification);
}

// Searches from the main synth chain, so the container may lie outside the owner synth. Just
// modules of type ModulatorSynthChain are considered; another kind of module with this ID leads to
// the error at the end.
void ScriptingApi::Synth::setUseUniformVoiceHandler(const juce::String& containerId, bool shouldUseUniformVoiceHandling)
{
    auto* self = getProcessor();
    auto* mc = self != nullptr ? self->getMainController() : nullptr;

    if (mc != nullptr)
    {
        ProcessorIterator<ModulatorSynthChain> it(mc->getMainSynthChain());

        while (auto* c = it.getNextProcessor())
        {
            if (c->getId() == containerId)
            {
                // The first container with the ID is changed and the search stops there. The
                // return also steps past the error report below.
                c->setUniformVoiceHandler(shouldUseUniformVoiceHandling, nullptr);
                return;
            }
        }
    }

    reportObjectError(this, "Can't find Container with ID " + containerId);
}

void ScriptingApi::Synth::setVoiceGainValue(int voiceIndex, float gainValue)
{
    if (auto* s = getOwnerSynth())
        s->setVoiceGainValue(voiceIndex, gainValue);
}

void ScriptingApi::Synth::setVoicePitchValue(int voiceIndex, double pitchValue)
{
    if (auto* s = getOwnerSynth())
        s->setVoicePitchValue(voiceIndex, pitchValue);
}

// Plays a note by way of the on-screen keyboard's state instead of as an artificial event. It thus
// needs no MIDI processor, but the script gets no event ID back; the note is ended with
// noteOffFromUI() on the same channel and note number. JUCE expects channels 1 to 16 and notes 0
// to 127.
void ScriptingApi::Synth::playNoteFromUI(int channel, int noteNumber, int velocity)
{
    if (auto* p = getProcessor())
        if (auto* mc = p->getMainController())
            mc->getKeyboardState().addPendingMessage(
                juce::MidiMessage::noteOn(channel, noteNumber, static_cast<juce::uint8>(velocity)));
}

void ScriptingApi::Synth::noteOffFromUI(int channel, int noteNumber)
{
    if (auto* p = getProcessor())
        if (auto* mc = p->getMainController())
            mc->getKeyboardState().addPendingMessage(juce::MidiMessage::noteOff(channel, noteNumber));
}

// Reads the interval from the owner synth under the slot index that startTimer() stored in the
// processor. Without a synth or a MIDI processor the answer is 0.0.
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
    // No separate flag is kept: an interval of 0.0 means that no timer runs.
    return getTimerInterval() != 0.0;
}

//==============================================================================
bool ScriptingApi::Synth::objectsCanBeCreated() const
{
    // Most lookups below ask this first. It ties them to the phase in which the script's content
    // may create components. Outside that phase they do not search the tree and produce a handle
    // without a module.
    auto* sp = getScriptProcessor();
    auto* content = sp != nullptr ? sp->getScriptingContent() : nullptr;
    return content != nullptr && content->isAllowedToCreateComponents();
}

// Searches the owner synth's part of the tree for the first module of the given type with this ID.
// Null stands both for no match and for a call at a time when objects cannot be created, so
// callers cannot tell the two apart.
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

// A script object is returned even if no effect was found; it then wraps a null module. Scripts
// receive an object in both cases, and the getters for modulators, MIDI processors and child
// synths do the same.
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

namespace synth_api_cpp
{
/** The first module of the ID below root (root first) for which isOfKind
    holds, listed under the iterator lock. */
template <class Predicate>
Processor* findModule(Processor* root, const juce::String& id, Predicate&& isOfKind)
{
    ProcessorIterator<Processor> it(root);

    // ID and kind are tested together, so a module with the right ID but of another kind does not
    // end the search. A later module with the same ID can still be found.
    while (auto* p = it.getNextProcessor())
        if (p->getId() == id && isOfKind(p))
            return p;

    return nullptr;
}

bool holdsExternalData(Processor* p)
{
    return dynamic_cast<ProcessorWithExternalData*>(p) != nullptr;
}
} // namespace synth_api_cpp

// Serves the table and slider pack lookups. It accepts a module that can hold external data
// without asking which types it holds; the display buffer and audio file lookups add that test
// themselves.
ProcessorWithExternalData* ScriptingApi::Synth::findDataModule(const juce::String& id) const
{
    if (!objectsCanBeCreated())
        return nullptr;

    return dynamic_cast<ProcessorWithExternalData*>(
        synth_api_cpp::findModule(getOwnerSynth(), id, synth_api_cpp::holdsExternalData));
}

juce::var ScriptingApi::Synth::getSlotFX(const juce::String& id) const
{
    Processor* slot = nullptr;

    if (objectsCanBeCreated())
        slot = synth_api_cpp::findModule(getOwnerSynth(), id,
                                         [](Processor* p) {
                                             // Both must hold for a slot: the module is an effect
                                             // and its content can be swapped. Casting from
                                             // Processor to each interface works because the casts
                                             // are resolved on the real type at run time.
                                             return dynamic_cast<EffectProcessor*>(p) != nullptr &&
                                                    dynamic_cast<HotswappableProcessor*>(p) != nullptr;
                                         });

    return juce::var(new ScriptingObjects::ScriptingSlotFX(getScriptProcessor(), slot));
}

juce::var ScriptingApi::Synth::getSampler(const juce::String& id) const
{
    Processor* s = nullptr;

    if (objectsCanBeCreated())
        s = synth_api_cpp::findModule(getOwnerSynth(), id,
                                      [](Processor* p) { return dynamic_cast<ModulatorSampler*>(p) != nullptr; });

    // findModule() returns a plain Processor, so the type is recovered here. If nothing was found,
    // the cast of null gives null again and the Sampler object is made without a module.
    return juce::var(new ScriptingApi::Sampler(getScriptProcessor(), dynamic_cast<ModulatorSampler*>(s)));
}

juce::var ScriptingApi::Synth::getTableProcessor(const juce::String& id) const
{
    return juce::var(new ScriptingObjects::ScriptingTableProcessor(getScriptProcessor(), findDataModule(id)));
}

juce::var ScriptingApi::Synth::getSliderPackProcessor(const juce::String& id) const
{
    return juce::var(new ScriptingObjects::ScriptSliderPackProcessor(getScriptProcessor(), findDataModule(id)));
}

juce::var ScriptingApi::Synth::getDisplayBufferSource(const juce::String& id) const
{
    Processor* p = nullptr;

    if (objectsCanBeCreated())
        p = synth_api_cpp::findModule(getOwnerSynth(), id,
                                      [](Processor* m)
                                      {
                                          auto* h = dynamic_cast<ProcessorWithExternalData*>(m);
                                          // One display buffer is enough. A module that can hold
                                          // external data but has none of this type is passed
                                          // over, and the search goes on.
                                          return h != nullptr &&
                                                 h->getNumDataObjects(kolt::ExternalData::DataType::DisplayBuffer) > 0;
                                      });

    return juce::var(new ScriptingObjects::ScriptDisplayBufferSource(getScriptProcessor(),
                                                                     dynamic_cast<ProcessorWithExternalData*>(p)));
}

// Unlike the neighbouring lookups this one does not ask objectsCanBeCreated(), so the search also
// runs after the phase in which components may be created.
juce::var ScriptingApi::Synth::getAudioSampleProcessor(const juce::String& id) const
{
    // a module of the ID without audio files is passed over
    auto* p = synth_api_cpp::findModule(getOwnerSynth(), id,
                                        [](Processor* m)
                                        {
                                            auto* h = dynamic_cast<ProcessorWithExternalData*>(m);
                                            return h != nullptr &&
                                                   h->getNumDataObjects(kolt::ExternalData::DataType::AudioFile) > 0;
                                        });
    return juce::var(new ScriptingObjects::ScriptingAudioSampleProcessor(getScriptProcessor(), p));
}

// Searches the whole tree from the main synth chain, not just the part below the owner synth, and
// is not limited to the creation phase.
juce::var ScriptingApi::Synth::getRoutingMatrix(const juce::String& id) const
{
    auto* self = getProcessor();
    auto* mc = self != nullptr ? self->getMainController() : nullptr;
    Processor* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    auto* p = synth_api_cpp::findModule(root, id, [](Processor*) { return true; });

    // The kind is tested after the search, not in it: the first module with this ID decides. If it
    // has no routing, the handle is made without a module, even if a later one with the same ID
    // would fit.
    if (dynamic_cast<RoutableProcessor*>(p) == nullptr)
        p = nullptr;

    return juce::var(new ScriptingObjects::ScriptRoutingMatrix(getScriptProcessor(), p));
}

// Searches the whole tree. This getter reports a failure and returns undefined, where the others
// hand out an object without a module, so scripts can test the result itself.
juce::var ScriptingApi::Synth::getMidiPlayer(const juce::String& id) const
{
    auto* self = getProcessor();
    auto* mc = self != nullptr ? self->getMainController() : nullptr;
    Processor* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    // Any kind is accepted here so that the two failures can be told apart: an unknown ID, and a
    // module that exists but is not a MIDI player.
    auto* p = synth_api_cpp::findModule(root, id, [](Processor*) { return true; });

    if (p == nullptr)
        reportObjectError(this, id + " was not found");
    else if (auto* mp = dynamic_cast<MidiPlayer*>(p))
        return juce::var(new ScriptingObjects::ScriptedMidiPlayer(getScriptProcessor(), mp));
    else
        reportObjectError(this, id + " is not a MIDI Player");

    return juce::var::undefined();
}

juce::var ScriptingApi::Synth::createBuilder() const
{
    return juce::var(new ScriptingObjects::ScriptBuilder(getScriptProcessor()));
}

//==============================================================================
void ScriptingApi::Synth::addToOutput(MidiProcessor& mp, const RunaEvent& e)
{
    mp.addArtificialEvent(e);
}

// Starts an artificial note and returns its event ID, which the script needs for fades and the
// note-off. Invalid arguments give -1 without a message. The start offset is held within 16 bits:
// 70000 becomes 65535, where plain narrowing would leave 4464, and a negative offset becomes 0.
int ScriptingApi::Synth::addNoteOn(int channel, int noteNumber, int velocity, int timeStampSamples, int startOffset)
{
    auto* mp = getMidiProcessor();

    if (mp == nullptr || channel < 1 || channel > 16 || noteNumber < 0 || noteNumber > 127 || velocity < 0 ||
        velocity > 127 || timeStampSamples < 0)
        return -1;

    auto* mc = mp->getMainController();

    if (mc == nullptr)
        return -1;

    RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(noteNumber), static_cast<std::uint8_t>(velocity),
                static_cast<std::uint8_t>(channel));
    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, timeStampSamples));
    // a longer offset is held at the field's limit, not cut to its low bits
    e.setStartOffset(static_cast<std::uint16_t>(juce::jlimit(0, 65535, startOffset)));
    e.setArtificial();
    // Storing comes before the ID is read. The ID that is remembered, sent with the event and
    // returned to the script is the one e carries after this call. Sending first could put out the
    // note with a different ID from the one returned.
    mc->getEventHandler().storeArtificialNoteOn(e);
    // Holds one ID for each note number; a newer note with the same number replaces the older one.
    artificialNoteOnIds[noteNumber] = e.getEventId();
    addToOutput(*mp, e);
    return e.getEventId();
}

// Ends a note by channel and number. Invalid arguments are dropped silently, as in addNoteOn(),
// but with no result to show it.
void ScriptingApi::Synth::addNoteOff(int channel, int noteNumber, int timeStampSamples)
{
    auto* mp = getMidiProcessor();

    if (mp == nullptr || channel < 1 || channel > 16 || noteNumber < 0 || noteNumber > 127 || timeStampSamples < 0)
        return;

    RunaEvent e(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(noteNumber), 127,
                static_cast<std::uint8_t>(channel));
    // The note-off comes at least one sample after the handled event: an offset of 0 is raised to
    // 1, while 48 stays 48. noteOff() uses the same distance of one sample.
    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, juce::jmax(1, timeStampSamples)));
    e.setArtificial();

    if (auto* mc = mp->getMainController())
        e.setEventId(mc->getEventHandler().findNoteOnId(e));

    addToOutput(*mp, e);
}

// Sends the event kept in a message holder. The result depends on its type: the new event ID for a
// note-on, the final timestamp for a note-off and 0 for other types. A missing processor, a value
// that is not a holder and an empty event also give 0.
int ScriptingApi::Synth::addMessageFromHolder(const juce::var& holder)
{
    auto* mp = getMidiProcessor();
    auto* h = ScriptingObjects::ScriptingMessageHolder::fromVar(holder);
    auto* mc = mp != nullptr ? mp->getMainController() : nullptr;

    if (mc == nullptr || h == nullptr || h->getEvent().isEmpty())
        return 0;

    // Works on a copy, so the holder keeps its own timestamp. That timestamp is read as an offset:
    // 10 in the holder with the handled event at 500 gives 510, and sending the same holder again
    // later starts once more from 10.
    auto e = h->getEvent();
    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, e.getTimeStamp()));
    e.setArtificial();

    if (e.isNoteOn())
    {
        // The same order as in addNoteOn(): store, read the ID, send. Each sending of the holder
        // passes through the store again.
        mc->getEventHandler().storeArtificialNoteOn(e);
        artificialNoteOnIds[e.getNoteNumber() & 127] = e.getEventId();
        addToOutput(*mp, e);
        return e.getEventId();
    }

    if (e.isNoteOff())
    {
        // Whatever ID the holder's event had is replaced by that of the matching note-on, so a
        // script need not fill it in.
        e.setEventId(mc->getEventHandler().findNoteOnId(e));
        addToOutput(*mp, e);
        // This is the time after the conversion, so it includes the handled event's timestamp and
        // is not the holder's offset.
        return e.getTimeStamp();
    }

    addToOutput(*mp, e);
    return 0;
}

bool ScriptingApi::Synth::attachNote(int sourceEventId, int artificialEventId)
{
    auto* owner = getOwnerSynth();

    // The MIDI processor is tested just for presence. The link between the two notes is kept by
    // the owner synth's MIDI processor chain, which also decides the result.
    if (getMidiProcessor() == nullptr || owner == nullptr)
        return false;

    auto* chain = owner->getMidiProcessorChain();
    return chain != nullptr && chain->attachNote(static_cast<std::uint16_t>(sourceEventId & 0xFFFF),
                                                 static_cast<std::uint16_t>(artificialEventId & 0xFFFF));
}

void ScriptingApi::Synth::setFixNoteOnAfterNoteOff(bool shouldBeFixed)
{
    auto* owner = getOwnerSynth();

    if (getMidiProcessor() == nullptr || owner == nullptr)
        return;

    if (auto* chain = owner->getMidiProcessorChain())
        chain->setFixNoteOnAfterNoteOff(shouldBeFixed);
}

void ScriptingApi::Synth::setMacroControl(int macroIndex, float newValue)
{
    // The macros belong to the owner synth itself, which must be a ModulatorSynthChain. A parent
    // further up that has macros is not searched for.
    auto* chain = dynamic_cast<ModulatorSynthChain*>(getOwnerSynth());

    if (chain == nullptr)
    {
        reportObjectError(this, synth_api_cpp::macroNeedsChain);
        return;
    }

    if (macroIndex < 1 || macroIndex > 8)
    {
        reportObjectError(this, synth_api_cpp::macroIndexRange);
        return;
    }

    // Scripts count macros from 1 and the chain from 0, so 1 becomes 0 and 8 becomes 7.
    chain->setMacroControl(macroIndex - 1, newValue, juce::sendNotification);
}

void ScriptingApi::Synth::setShouldKillRetriggeredNote(bool killNote)
{
    if (auto* owner = getOwnerSynth())
        owner->setKillRetriggeredNote(killNote);
}

// Turns the number of clocks into a power of two relative to 4: 4 gives 0, 8 gives 1, 32 gives 3
// and 1 gives -2. Other numbers are reported and leave the current speed as it is, even those
// between the steps, such as 3.
void ScriptingApi::Synth::setClockSpeed(int clockSpeed)
{
    int exponent = 0;

    switch (clockSpeed)
    {
    case 0:
        // 0 is no power of two, so it has a constant of its own that switches the clock off.
        exponent = ModulatorSynth::ClockSpeedOff;
        break;
    case 1:
        exponent = -2;
        break;
    case 2:
        exponent = -1;
        break;
    case 4:
        exponent = 0;
        break;
    case 8:
        exponent = 1;
        break;
    case 16:
        exponent = 2;
        break;
    case 32:
        exponent = 3;
        break;
    default:
        reportObjectError(this, synth_api_cpp::unknownClockSpeed);
        return;
    }

    if (auto* owner = getOwnerSynth())
        owner->setClockSpeedExponent(exponent);
}

bool ScriptingApi::Synth::isArtificialEventActive(int eventId) const
{
    auto* self = getProcessor();
    auto* mc = self != nullptr ? self->getMainController() : nullptr;
    // The range test protects the narrowing to 16 bits. Without it 65537 would be cut to 1 and
    // answer for another note.
    return mc != nullptr && juce::isPositiveAndBelow(eventId, 65536) &&
           mc->getEventHandler().hasArtificialEvent(static_cast<std::uint16_t>(eventId));
}

// Ends a note by its event ID. If the event handler has a note-on stored under the ID, a note-off
// is built from it. Otherwise the delay is handed to the MIDI processor together with the ID.
// Without a processor or controller nothing happens.
void ScriptingApi::Synth::noteOffDelayedByEventId(int eventId, int timeStampSamples)
{
    auto* mp = getMidiProcessor();
    auto* mc = mp != nullptr ? mp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    const auto id = static_cast<std::uint16_t>(eventId);
    const auto noteOn = mc->getEventHandler().takeArtificialNoteOn(id);

    if (noteOn.isNoteOn())
    {
        // The caller knows just the ID, so note number and channel are taken from the stored
        // note-on. The note-off must agree with it in these as well as in the ID.
        RunaEvent e(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(noteOn.getNoteNumber()), 1,
                    static_cast<std::uint8_t>(noteOn.getChannel()));
        e.setEventId(id);
        e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, juce::jmax(0, timeStampSamples)));

        // The note-off is marked like its note-on. handleNoteCounter() skips events by this mark,
        // so the two halves of a note should not differ in it.
        if (noteOn.isArtificial())
            e.setArtificial();

        addToOutput(*mp, e);
        return;
    }

    // The plain delay is passed on here, without the handled event's timestamp added, unlike in
    // the branch above.
    mp->setArtificialTimestamp(id, juce::jmax(0, timeStampSamples));
}

// Fades a note to a target volume. A target of exactly -100 also ends an artificial note once the
// fade is over. An ID of 0 or less, or a negative time, is ignored without a message, in contrast
// to addPitchFade().
void ScriptingApi::Synth::addVolumeFade(int eventId, int fadeTimeMilliseconds, int targetVolume)
{
    auto* mp = getMidiProcessor();
    auto* mc = mp != nullptr ? mp->getMainController() : nullptr;

    if (mc == nullptr || eventId <= 0 || fadeTimeMilliseconds < 0)
        return;

    const auto id = static_cast<std::uint16_t>(eventId);
    // The target is held within the signed 8 bits of the event, so 200 becomes 127 instead of
    // wrapping to -56.
    auto fade = RunaEvent::createVolumeFade(id, fadeTimeMilliseconds,
                                            static_cast<std::int8_t>(juce::jlimit(-128, 127, targetVolume)));
    fade.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, 0));
    addToOutput(*mp, fade);

    // The test uses the target as the script gave it: -101 fades but leaves the note on. Notes not
    // known as artificial get the fade alone, as their note-off comes from elsewhere.
    if (targetVolume != -100 || !mc->getEventHandler().hasArtificialEvent(id))
        return;

    const auto noteOn = mc->getEventHandler().takeArtificialNoteOn(id);
    const auto* root = mc->getMainSynthChain();
    // The fade time must be turned into samples. Where the main chain is absent or has no sample
    // rate yet, 44100 stands in, so that the note-off does not collapse onto the start of the
    // fade.
    const double sampleRate = root != nullptr && root->getSampleRate() > 0.0 ? root->getSampleRate() : 44100.0;

    RunaEvent off(RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(noteOn.getNoteNumber()), 1,
                  static_cast<std::uint8_t>(noteOn.getChannel()));
    // The ID ties this note-off to the note that is fading, so another note with the same number
    // and channel is not meant by it.
    off.setEventId(id);
    off.setArtificial();
    // The note-off falls one sample after the end of the fade: 500 ms at 44100 Hz is 22050
    // samples, which gives an offset of 22051. The product is formed as a double, so a long fade
    // does not overflow an int before the division.
    off.setTimeStamp(
        synth_api_cpp::relativeTimeStamp(*mp, RunaJavascriptEngine::RootObject::IntegerClass::truncateToInt(
                                                  sampleRate * fadeTimeMilliseconds / 1000.0 + 1.0)));
    addToOutput(*mp, off);
}

// Sends a controller value on channel 1 at the time of the handled event. Two numbers above the
// MIDI controller range select other events: 128 is pitch bend and 129 is aftertouch.
void ScriptingApi::Synth::sendController(int number, int value)
{
    auto* mp = getMidiProcessor();

    if (mp == nullptr)
    {
        reportObjectError(this, synth_api_cpp::onlyMidiProcessors);
        return;
    }

    if (number < 0)
    {
        reportObjectError(this, synth_api_cpp::ccNumberNegative);
        return;
    }

    if (value < 0)
    {
        reportObjectError(this, synth_api_cpp::ccValueNegative);
        return;
    }

    // values are refused rather than cut into the event's bytes
    if (value > (number == 128 ? 16383 : 127))
    {
        // Picks the message that names the limit that applied: 16383 for pitch bend, which has 14
        // bits, and 127 otherwise.
        reportObjectError(this, number == 128 ? synth_api_cpp::pitchBendValueRange : synth_api_cpp::ccValueRange);
        return;
    }

    RunaEvent e;

    if (number == 128)
    {
        e = RunaEvent(RunaEvent::Type::PitchBend, 0, 0, 1);
        // The 14-bit value does not fit one data byte, so the event is made with zeros and the
        // wheel value is set afterwards.
        e.setPitchWheelValue(value);
    }
    else if (number == 129)
    {
        // The amount goes into the value byte. The number byte stays 0, so the aftertouch is not
        // aimed at a particular note.
        e = RunaEvent(RunaEvent::Type::Aftertouch, 0, static_cast<std::uint8_t>(value), 1);
    }
    else
    {
        e = RunaEvent(RunaEvent::Type::Controller, static_cast<std::uint8_t>(number & 127),
                      static_cast<std::uint8_t>(value), 1);
    }

    e.setTimeStamp(synth_api_cpp::relativeTimeStamp(*mp, 0));
    e.setArtificial();
    addToOutput(*mp, e);
}

//==============================================================================
juce::var ScriptingApi::Synth::getChildSynthByIndex(int index) const
{
    // Stays null if objects cannot be created, the owner synth is not a chain, the index is out of
    // range or the processor there is not a synth. The script then gets a handle without a module.
    // Just direct children are counted, not those nested further down.
    ModulatorSynth* child = nullptr;

    if (objectsCanBeCreated())
        if (auto* chain = dynamic_cast<Chain*>(getOwnerSynth()))
            if (juce::isPositiveAndBelow(index, chain->getHandler()->getNumProcessors()))
                child = dynamic_cast<ModulatorSynth*>(chain->getHandler()->getProcessor(index));

    return juce::var(new ScriptingObjects::ScriptingSynth(getScriptProcessor(), child));
}

int ScriptingApi::Synth::getNumChildSynths() const
{
    // An empty chain gives 0, while -1 means that the owner cannot have child synths. Valid
    // indexes for getChildSynthByIndex() run from 0 to this number minus 1.
    if (auto* chain = dynamic_cast<Chain*>(getOwnerSynth()))
        return chain->getHandler()->getNumProcessors();

    return -1;
}

namespace synth_api_cpp
{
// Collects the modules below the owner whose ID fits the expression and wraps each in a handle of
// the given type. The IDs are gathered first and matched in one go, so handles are created just
// for the modules that were picked.
template <class ModuleType, class HandleType>
juce::var collectMatching(ProcessorWithScriptingContent* sp, ModulatorSynth* owner, const juce::String& regex)
{
    juce::Array<ModuleType*> modules;
    juce::StringArray ids;
    ProcessorIterator<ModuleType> it(owner);

    while (auto* p = it.getNextProcessor())
    {
        // The two lists grow in step: position i means the same module in both. The indices that
        // come back from the ID search are used on the module list and depend on this.
        modules.add(p);
        ids.add(p->getId());
    }

    // a malformed expression matches nothing; a search a limit stopped is an
    // error, not a chance part of the modules
    const auto picked = RegexSearch::getMatchingIndices(regex, ids);

    // Leaves the function before a handle has been made, so the script sees an error and not a
    // shortened list.
    if (!picked.complete)
        throw juce::String(RegexSearch::limitMessage);

    juce::Array<juce::var> handles;

    for (const int i : picked.value)
        handles.add(juce::var(new HandleType(sp, modules[i])));

    return handles;
}
} // namespace synth_api_cpp

juce::var ScriptingApi::Synth::getAllEffects(const juce::String& regex) const
{
    // Undefined tells the script that the call came too late, while an expression that fits no
    // effect gives an empty array.
    if (!objectsCanBeCreated())
        return juce::var::undefined();

    return synth_api_cpp::collectMatching<EffectProcessor, ScriptingObjects::ScriptingEffect>(getScriptProcessor(),
                                                                                              getOwnerSynth(), regex);
}

juce::var ScriptingApi::Synth::getAllModulators(const juce::String& regex) const
{
    // any time, over the whole module tree
    auto* self = getProcessor();
    auto* mc = self != nullptr ? self->getMainController() : nullptr;

    // Without a controller there is no tree to search, and the result is an empty array, so a
    // script can loop over it without a test.
    if (mc == nullptr)
        return juce::Array<juce::var>();

    return synth_api_cpp::collectMatching<Modulator, ScriptingObjects::ScriptingModulator>(
        getScriptProcessor(), mc->getMainSynthChain(), regex);
}

juce::var ScriptingApi::Synth::getIdList(const juce::String& type) const
{
    if (!objectsCanBeCreated())
        return juce::var::undefined();

    juce::Array<juce::var> ids;

    ProcessorIterator<Processor> it(getOwnerSynth());

    // The type must match exactly, including upper and lower case; this is no expression as in
    // getAllEffects(). The processor that runs the script leaves itself out of the list.
    while (auto* p = it.getNextProcessor())
        if (p != getProcessor() && p->getType().toString() == type)
            ids.add(p->getId());

    return ids;
}

//==============================================================================
juce::var ScriptingApi::Synth::addModulator(int chainIndex, const juce::String& type, const juce::String& id)
{
    auto* s = getOwnerSynth();
    ModulatorChain* chain = nullptr;

    // The synth is tested in both branches, so a missing synth and an unknown chain number both
    // leave the chain null.
    if (s != nullptr && chainIndex == 1)
        chain = s->getGainChain();
    else if (s != nullptr && chainIndex == 2)
        chain = s->getPitchChain();

    // An empty value is returned here instead of a handle. This differs from a failed creation
    // further down, which gives a handle without a module.
    if (chain == nullptr)
        return {};

    ScriptModuleHandler handler(getProcessor(), dynamic_cast<JavascriptProcessor*>(getScriptProcessor()));
    // If the module made is not a Modulator, or none was made, the cast gives null and the handle
    // is empty. The position is fixed at -1, while addEffect() lets the script choose it.
    auto* m = dynamic_cast<Modulator*>(handler.addModule(chain, type, id, -1));
    return juce::var(new ScriptingObjects::ScriptingModulator(getScriptProcessor(), m));
}

// Adds an effect to the owner synth's effect chain and returns a handle for it. Without an owner
// synth, or if nothing was created, the handle has no module.
juce::var ScriptingApi::Synth::addEffect(const juce::String& type, const juce::String& id, int index)
{
    auto* s = getOwnerSynth();
    Processor* fx = nullptr;

    if (s != nullptr)
    {
        ScriptModuleHandler handler(getProcessor(), dynamic_cast<JavascriptProcessor*>(getScriptProcessor()));
        fx = handler.addModule(s->getEffectChain(), type, id, index);
    }

    return juce::var(new ScriptingObjects::ScriptingEffect(getScriptProcessor(), fx));
}

bool ScriptingApi::Synth::removeEffect(const juce::var& handle)
{
    // Takes the handle that getEffect() or addEffect() returned, not an ID. A value that is no
    // object, or a handle of another kind such as a modulator, casts to null and gives false.
    auto* h = dynamic_cast<ScriptingObjects::ScriptingEffect*>(handle.getObject());

    if (h == nullptr)
        return false;

    ScriptModuleHandler handler(getProcessor(), dynamic_cast<JavascriptProcessor*>(getScriptProcessor()));
    return handler.removeModule(h->getModule());
}

bool ScriptingApi::Synth::removeModulator(const juce::var& handle)
{
    // The counterpart for modulators, with the same test: an effect handle is refused here, just
    // as a modulator handle is in removeEffect().
    auto* h = dynamic_cast<ScriptingObjects::ScriptingModulator*>(handle.getObject());

    if (h == nullptr)
        return false;

    ScriptModuleHandler handler(getProcessor(), dynamic_cast<JavascriptProcessor*>(getScriptProcessor()));
    return handler.removeModule(h->getModule());
}

} // namespace runa
