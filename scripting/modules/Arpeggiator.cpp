/*
 * Turns held keys into a timed sequence of artificial notes. The note callbacks keep the lists of
 * held keys; the first key runs a step at once, and each step starts the timer for the next, so
 * onTimer() carries the sequence on until stop() ends it. A step builds its note pool from the
 * held keys and takes pitch, velocity and length from the controls made in onInit(), some of whose
 * values onControl() copies into fields. The lists and positions are shared with callers outside
 * the audio callbacks, which take the audio lock before they stop the sequence.
 */
#include "scripting/modules/Arpeggiator.h"

#include "core/util/StoredNumber.h"
#include "core/util/TempoSyncer.h"
#include "frontend/MainController.h"
#include "scripting/api/Content.h"
#include "scripting/api/Synth.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptSliderPack.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace runa
{

namespace arpeggiator_cpp
{

/** x wrapped into 0..n-1 both ways; 0 for n of 0 or less. */
int wrap(int x, int n) noexcept
{
    if (n <= 0)
        return 0;

    // The remainder has the sign of x in C++: for x = -1 and n = 4, r is -1 and the result 3.
    const int r = x % n;
    return r < 0 ? r + n : r;
}

// Entries reserved in onInit() for each key and id list. It is a starting capacity and no limit:
// nothing below turns away a key beyond it.
constexpr int MaxKeys = 200;
// In seconds. runStep() applies the shuffle after this floor, so with Shuffle at 1 the short
// interval can still go down to 0.02.
constexpr double MinStepDuration = 0.04;
// The keys of a chord seldom arrive in the same instant. Those that come within this time of the
// first one are added to the step that is already sounding.
constexpr double ChordWindowSeconds = 0.02;

} // namespace arpeggiator_cpp

Arpeggiator::Arpeggiator(MainController* mc, const juce::String& id)
    : HardcodedScriptProcessor(mc, id), Processor::BypassListener(mc->getRootDispatcher())
{
    addBypassListener(this, dispatch::DispatchType::sendNotificationSync);

    if (auto* d = getMpeData())
        d->addListener(this);

    {
        auto* c = getScriptingContent();
        // The suspender lives until the end of the block and so covers all of runOnInit(). A
        // processor without content gives it a null watcher.
        const ValueTreeUpdateWatcher::ScopedSuspender suspender(c != nullptr ? c->getUpdateWatcher() : nullptr);
        runOnInit();
    }
}

Arpeggiator::~Arpeggiator()
{
    // Undoes both registrations of the constructor, so that neither source keeps a pointer to a
    // deleted listener.
    removeBypassListener(this);

    if (auto* d = getMpeData())
        d->removeListener(this);
}

//==============================================================================
void Arpeggiator::onInit()
{
    using namespace arpeggiator_cpp;

    auto* content = getScriptingContent();
    content->setWidth(800);
    content->setHeight(550);

    // keep() appends the names, so a second run without this line would list each parameter twice.
    parameterNames.clearQuick();

    // Files a component under its control index and, if a name is given, appends that name to the
    // parameters. The order of the calls with a name is therefore the attribute numbering and must
    // agree with attributeComponent(): EnableTieNotes is the twelfth name, at index 11, and
    // InputChannel, OutputChannel, MPEStartChannel and Hold follow as 12 to 15. A new name in
    // between would shift all those after it.
    const auto keep = [this](ControlIndex index, ScriptComponent* c, const char* parameterName = nullptr)
    {
        controls[static_cast<size_t>(index)] = c;

        if (parameterName != nullptr)
            parameterNames.add(parameterName);

        return c;
    };

    // Adds a slider pack and sets its own data as the processor's slider pack data number
    // packIndex: 0 for semitones, 1 for velocities, 2 for lengths. These numbers are not the
    // control indexes that packValue() takes.
    const auto addPack = [this](const char* name, int x, int y, int packIndex, float defaultValue)
    {
        auto* pack =
            dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(addComponent("ScriptSliderPack", name, x, y));

        if (pack != nullptr)
        {
            if (auto* data = pack->getSliderPackData())
                data->setDefaultValue(defaultValue);

            setDataObject(DataType::SliderPack, packIndex, pack->getOwnDataObject());
        }

        return pack;
    };

    // Fills a box with one special entry and then the channels up to 16. The item number is the
    // control's value, so from decides how it is read: with 1, item 1 is the special entry and
    // channel 3 is item 4, which is why onControl() subtracts 1; with 2, item 2 is channel 2 and
    // the value is the channel itself.
    const auto setItems = [](ScriptComponent* c, const juce::String& first, const juce::String& prefix, int from)
    {
        auto* box = dynamic_cast<ScriptingApi::Content::ScriptComboBox*>(c);

        if (box == nullptr)
            return;

        // addItem() appends, so entries from before have to go first.
        box->setPropertyChecked("items", "", false);
        box->addItem(first);

        for (int i = from; i <= 16; ++i)
            box->addItem(prefix + juce::String(i));
    };

    setProperties(keep(BypassButton, addButton("BypassButton", 0, 10), "Bypass"), {{"width", 74}, {"text", "Bypass"}});
    setProperties(keep(ResetButton, addButton("ResetButton", 74, 10), "Reset"),
                  {{"isMomentary", true}, {"width", 64}, {"text", "Reset"}});
    setProperties(keep(NumStepSlider, addKnob("NumStepSlider", 10, 110), "NumSteps"),
                  {{"text", "Num Steps"}, {"min", 1}, {"max", 128}, {"stepSize", 1}, {"defaultValue", 4}});
    setProperties(keep(StepReset, addKnob("StepReset", 10, 170), "StepReset"),
                  {{"text", "Step Reset"}, {"max", 128}, {"stepSize", 1}});
    setProperties(keep(StepSkipSlider, addKnob("StepSkipSlider", 10, 230), "Stride"),
                  {{"text", "Stride"}, {"min", -12}, {"max", 12}, {"stepSize", 1}, {"middlePosition", 0}});
    setProperties(keep(SortKeysButton, addButton("SortKeysButton", 10, 300), "SortKeys"), {{"text", "Sort Keys"}});
    setProperties(keep(SpeedKnob, addKnob("SpeedKnob", 10, 340), "Tempo"), {{"mode", "TempoSync"}, {"text", "Speed"}});
    setProperties(keep(SequenceComboBox, addComponent("ScriptComboBox", "SequenceComboBox", 10, 410), "Direction"),
                  {{"text", "Direction"}, {"items", "Up\nDown\nUp-Down\nDown-Up\nRandom\nChords"}});
    setProperties(keep(OctaveRange, addKnob("OctaveRange", 10, 445), "OctaveRange"),
                  {{"min", -2}, {"max", 4}, {"stepSize", 1}});
    setProperties(keep(Shuffle, addKnob("Shuffle", 150, 445), "Shuffle"), {{"mode", "NormalizedPercentage"}});
    // Shows the running step and is no setting: it is disabled and not saved in presets, and
    // runStep() and stop() write it. Its maximum of 4 matches the default of NumStepSlider, and
    // onControl() changes both together later.
    setProperties(keep(CurrentValue, addKnob("CurrentValue", 160, 400), "CurrentStep"),
                  {{"width", 512},
                   {"height", 16},
                   {"max", 4},
                   {"bgColour", static_cast<juce::int64>(0x13ffffff)},
                   {"itemColour", static_cast<juce::int64>(0x28ffffff)},
                   {"itemColour2", 0},
                   {"saveInPreset", false},
                   {"style", "Horizontal"},
                   {"enabled", false},
                   {"stepSize", 1}});

    auto* tie = keep(EnableTie, addButton("EnableTie", 0, 70), "EnableTieNotes");
    setProperties(tie, {{"text", "Tie 100%"}});
    setProperties(tie, {{"width", 85}});

    setProperties(addComponent("ScriptPanel", "packBg", 150, 5), {{"width", 532}, {"height", 422}});

    setProperties(keep(SemiToneSliderPack, addPack("SemiToneSliderPack", 160, 30, 0, 0.0f)),
                  {{"width", 512}, {"min", -24}, {"max", 24}, {"sliderAmount", 4}, {"stepSize", 1}});
    setProperties(keep(VelocitySliderPack, addPack("VelocitySliderPack", 160, 160, 1, 127.0f)),
                  {{"width", 512}, {"min", 1}, {"max", 127}, {"sliderAmount", 4}, {"stepSize", 1}});
    setProperties(keep(LengthSliderPack, addPack("LengthSliderPack", 160, 290, 2, 75.0f)),
                  {{"width", 512}, {"max", 100}, {"sliderAmount", 4}, {"stepSize", 1}});

    setItems(keep(ChannelSelector, addComponent("ScriptComboBox", "ChannelSelector", 300, 460), "InputChannel"),
             "All Channels", "Channel ", 1);
    setItems(
        keep(OutputChannelSelector, addComponent("ScriptComboBox", "OutputChannelSelector", 300, 515), "OutputChannel"),
        "Use input channel", "Channel ", 1);
    setItems(keep(MPEStartChannel, addComponent("ScriptComboBox", "MPEStartChannel", 450, 460), "MPEStartChannel"),
             "Inactive", "Channel ", 2);

    // This control has no parameter name and hence no attribute. With a name it would become
    // number 15 and push Hold to 16, where attributeComponent() finds nothing.
    auto* mpeEndBox = keep(MPEEndChannel, addComponent("ScriptComboBox", "MPEEndChannel", 450, 515));
    setProperties(mpeEndBox, {{"text", "MPE End Channel"}});
    setItems(mpeEndBox, "Inactive", "Channel ", 2);

    setProperties(keep(Hold, addButton("Hold", 85, 70), "Hold"), {{"width", 60}});

    const struct
    {
        const char* name;
        const char* caption;
        ControlIndex target;
    } labels[] = {
        {"NoteLabel", "Note Numbers", SemiToneSliderPack},       {"VeloLabel", "Velocity", VelocitySliderPack},
        {"LengthLabel", "Note Length", LengthSliderPack},        {"MIDILabel1", "Input Channel", ChannelSelector},
        {"MIDILabel2", "Output Channel", OutputChannelSelector}, {"MIDILabel3", "MPE Start Channel", MPEStartChannel},
        {"MIDILabel4", "MPE End Channel", MPEEndChannel},
    };

    for (const auto& l : labels)
    {
        auto* target = control(l.target);

        if (target == nullptr)
            continue;

        // Position and width are read from the finished control, so this loop has to run after all
        // targets are added. The pack at y = 30 gets its label at y = 10.
        const int x = StoredNumber::toInt(target->getScriptObjectProperty("x"));
        const int y = StoredNumber::toInt(target->getScriptObjectProperty("y"));
        const int w = StoredNumber::toInt(target->getScriptObjectProperty("width"));

        setProperties(addComponent("ScriptLabel", l.name, x, y - 20), {{"text", l.caption},
                                                                       {"alignment", "left"},
                                                                       {"saveInPreset", false},
                                                                       {"width", w},
                                                                       {"height", 20},
                                                                       {"fontName", "Oxygen"},
                                                                       {"fontStyle", "Bold"},
                                                                       {"editable", false},
                                                                       {"multiline", false}});
    }

    const struct
    {
        ControlIndex index;
        double value;
    } values[] = {
        {StepSkipSlider, 1.0},        {SequenceComboBox, 1.0}, {SpeedKnob, 11.0},     {ResetButton, 0.0},
        {NumStepSlider, 4.0},         {CurrentValue, 0.0},     {OctaveRange, 0.0},    {ChannelSelector, 1.0},
        {OutputChannelSelector, 1.0}, {MPEStartChannel, 2.0},  {MPEEndChannel, 16.0}, {EnableTie, 1.0},
    };

    // BypassButton, StepReset, SortKeysButton, Shuffle and Hold are not in the table and keep the
    // value their component starts with.
    for (const auto& v : values)
        setControlValue(v.index, v.value);

    const struct
    {
        ControlIndex pack;
        double value;
    } packDefaults[] = {{VelocitySliderPack, 127.0}, {LengthSliderPack, 75.0}, {SemiToneSliderPack, 0.0}};

    // These are the figures addPack() was given as default values; a change to one of them belongs
    // in both places.
    for (const auto& p : packDefaults)
        if (auto* pack = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(control(p.pack)))
            pack->setAllValues(p.value);

    const struct
    {
        ControlIndex index;
        const char* text;
    } tooltips[] = {
        {ResetButton, "Stops the current sequence if pressed"},
        {EnableTie, "Ties steps with 100% length to the next note"},
        {Hold, "Holds the sequence if the sustain pedal is pressed"},
        {ChannelSelector, "The MIDI channel that is fed into the arpeggiator."},
        {OutputChannelSelector, "The MIDI channel that is used for the arpeggiated notes"},
    };

    for (const auto& t : tooltips)
        setProperties(control(t.index), {{"tooltip", t.text}});

    heldKeys.ensureStorageAllocated(MaxKeys);
    sortedKeys.ensureStorageAllocated(MaxKeys);
    holdList.ensureStorageAllocated(MaxKeys);
    unsortedSequence.ensureStorageAllocated(MaxKeys);
    sortedSequence.ensureStorageAllocated(MaxKeys);
    pendingIds.ensureStorageAllocated(MaxKeys);
    extraChordIds.ensureStorageAllocated(MaxKeys);

    // An 80th of a second in samples: 44100 / 80.0 is 551.25, cut to 551. onNoteOn() works it out
    // again, so that a later change of the sample rate is followed.
    minNoteLength = static_cast<int>(getSampleRate() / 80.0);
}

//==============================================================================
Arpeggiator::ScriptComponent* Arpeggiator::control(int index) const noexcept
{
    // Null for an index outside the enum as well as for a place with no component. The readers
    // below turn that into 0.
    return juce::isPositiveAndBelow(index, static_cast<int>(NumControls)) ? controls[static_cast<size_t>(index)].get()
                                                                          : nullptr;
}

double Arpeggiator::controlValue(int index) const
{
    if (auto* c = control(index))
    {
        const auto v = c->getValue();

        // Numbers and booleans are converted; a text, undefined or an object counts as 0, like a
        // missing control.
        if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            return static_cast<double>(v);
    }

    return 0.0;
}

void Arpeggiator::setControlValue(int index, double value)
{
    if (auto* c = control(index))
        c->setValue(value);
}

double Arpeggiator::packValue(int packIndex, int step) const
{
    // packIndex is a control index such as VelocitySliderPack here, not the data number 0 to 2 of
    // addPack().
    if (auto* pack = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(control(packIndex)))
        return pack->getSliderValueAt(step);

    return 0.0;
}

int Arpeggiator::semitonesOfStep() const
{
    // a stored value is held within a note's range
    return juce::jlimit(-128, 128, StoredNumber::toInt(packValue(SemiToneSliderPack, currentStep)));
}

int Arpeggiator::numSlidersOf(int packIndex) const
{
    if (auto* pack = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(control(packIndex)))
        return pack->getNumSliders();

    return 0;
}

Arpeggiator::ScriptComponent* Arpeggiator::attributeComponent(int index) const
{
    // the first twelve attributes are the first twelve controls
    if (juce::isPositiveAndBelow(index, static_cast<int>(EnableTie) + 1))
        return control(index);

    // Attributes 12 to 15 in the order in which onInit() names them: index 12 gives named 0, the
    // input channel, and index 15 gives 3, Hold.
    static constexpr ControlIndex byName[] = {ChannelSelector, OutputChannelSelector, MPEStartChannel, Hold};
    const int named = index - (static_cast<int>(EnableTie) + 1);

    return juce::isPositiveAndBelow(named, 4) ? control(byName[named]) : nullptr;
}

float Arpeggiator::getAttribute(int index) const
{
    if (auto* c = attributeComponent(index))
        return static_cast<float>(static_cast<double>(c->getValue()));

    return 0.0f;
}

float Arpeggiator::getDefaultAttribute(int index) const
{
    if (auto* c = attributeComponent(index))
        return static_cast<float>(static_cast<double>(c->getScriptObjectProperty("defaultValue")));

    return 0.0f;
}

juce::Identifier Arpeggiator::getParameterId(int index) const
{
    return juce::isPositiveAndBelow(index, parameterNames.size()) ? parameterNames[index] : juce::Identifier();
}

void Arpeggiator::applyAttribute(int index, float value, dispatch::DispatchType)
{
    // The content counts labels and the panel as components too, so its index is looked up by name
    // and is not the attribute index.
    if (auto* c = attributeComponent(index))
        setComponentValue(getComponentIndex(c->getName()), value);
}

juce::Array<int> Arpeggiator::getHeldNotes() const
{
    juce::Array<int> notes;

    for (const auto& k : heldKeys)
        notes.add(k.note);

    return notes;
}

//==============================================================================
void Arpeggiator::onMpeModeChange(bool isEnabled)
{
    mpeEnabled = isEnabled;

    // This runs under the MPE listeners' lock, which a deletion under the
    // audio lock takes too: only try the audio lock here, else stop from
    // the message loop.
    auto& audioLock = MidiProcessor::getMainController()->getLock();
    const juce::ScopedTryLock stl(audioLock);

    if (stl.isLocked())
    {
        // The held keys stay, but their notes end and the timer stops. The sequence begins again
        // with the next note-on.
        stopLocked(false, true, true);
        return;
    }

    // The processor may be gone by the time the message runs. The weak reference is then null, the
    // cast gives null too, and nothing happens.
    juce::WeakReference<Processor> weakThis(this);

    juce::MessageManager::callAsync(
        [weakThis]()
        {
            if (auto* a = dynamic_cast<Arpeggiator*>(weakThis.get()))
                a->stopFromOutside(false, true, true);
        });
}

void Arpeggiator::bypassStateChanged(Processor* p, bool bypassed)
{
    // Acts when this processor's bypass ends. Keys and notes from before it are dropped, so that
    // the sequence begins with the keys pressed from then on.
    if (p != this || bypassed)
        return;

    stopFromOutside(true, true, true);
}

void Arpeggiator::stopFromOutside(bool clearKeys, bool releaseNotes, bool sendAllNotesOff)
{
    // the same lists are written by the audio thread's callbacks
    auto* mc = MidiProcessor::getMainController();
    const juce::ScopedLock sl(mc->getLock());
    stopLocked(clearKeys, releaseNotes, sendAllNotesOff);
}

void Arpeggiator::stopLocked(bool clearKeys, bool releaseNotes, bool sendAllNotesOff)
{
    // The caller must hold the audio lock, as onMpeModeChange() and stopFromOutside() do. The keys
    // are cleared ahead of stop(), so they are gone even if a juce::String is thrown there; it is
    // caught here and does not reach the listeners and messages that led to this call.
    try
    {
        if (clearKeys)
        {
            heldKeys.clearQuick();
            sortedKeys.clearQuick();
        }

        stop(releaseNotes, sendAllNotesOff);
    }
    catch (const juce::String&)
    {
    }
}

void Arpeggiator::resetPosition()
{
    // Puts the position at the end where the direction begins, going by the pool of the latest
    // step. An empty pool gives -1 for the downward modes, which runStep() wraps to the last entry
    // once there are keys: wrap(-1, 3) is 2.
    if (directionMode == Down || directionMode == DownUp)
    {
        stepDirection = -1;
        position = unsortedSequence.size() - 1;
    }
    else
    {
        stepDirection = 1;
        position = 0;
    }
}

void Arpeggiator::stop(bool releaseNotes, bool sendAllNotesOff)
{
    // Without releaseNotes the timer runs on and playing stays true, so the sequence is just
    // rewound to its first step. A change of channel uses it that way.
    if (releaseNotes)
    {
        // The ids of a step are the half-open range from first to end in 16 bits. The test is for
        // inequality because the range may pass the top: first 65534 and end 1 cover 65534, 65535
        // and 0, where a less-than would cover none.
        for (auto id = stepIds.first; id != stepIds.end; ++id)
            synthObject->noteOffDelayedByEventId(id, 0);

        for (auto id : extraChordIds)
            synthObject->noteOffDelayedByEventId(id, 0);

        stepIds = {};
        extraChordIds.clearQuick();
        sendPendingNoteOffs();
        synthObject->stopTimer();
        playing = false;
        // The next sequence then begins with the long interval of the shuffle.
        shuffleToggle = false;
    }

    currentStep = 0;
    stepResetCounter = 0;
    setControlValue(CurrentValue, 0.0);
    resetPosition();

    if (sendAllNotesOff)
        MidiProcessor::getMainController()->allNotesOff();

    // With tied still set, the first step of a single key would take its note for one that is held
    // over, and play nothing.
    tied = false;
}

void Arpeggiator::sendPendingNoteOffs()
{
    // The delay is in samples. A step with a very short length still sounds for minNoteLength.
    for (auto id : pendingIds)
        synthObject->noteOffDelayedByEventId(id, juce::jmax(minNoteLength, noteLength));

    pendingIds.clearQuick();
}

Arpeggiator::ExpressionValues& Arpeggiator::expressionOf(int channel) noexcept
{
    // MIDI channels 1 to 16 are used as the index directly; the limit keeps any other number
    // inside the table.
    return expression[static_cast<size_t>(juce::jlimit(0, 16, channel))];
}

int Arpeggiator::playKey(Key k)
{
    // With MPE the key must stay on its own channel, since expression belongs to a channel. An
    // outputChannel of 0 is the entry "Use input channel".
    const int channel = (mpeEnabled || outputChannel == 0) ? k.channel : outputChannel;
    const int id = synthObject->addNoteOn(channel, k.note, currentVelocity, 0, 0);

    if (id >= 0 && mpeEnabled)
    {
        // A step may run with no event at hand; the expression events then get the time stamp 0.
        const auto* current = getCurrentEvent();
        const int timeStamp = current != nullptr ? current->getTimeStamp() : 0;
        const auto& values = expressionOf(k.channel);

        // Sends what onController() last gathered for this channel along with the note. Both
        // places must use the same fields: controller 74 for the slide, and the number field of an
        // aftertouch event for the pressure.
        RunaEvent slide(RunaEvent::Type::Controller, 74, values.slide, k.channel);
        RunaEvent bend(RunaEvent::Type::PitchBend, 0, 0, k.channel);
        bend.setPitchWheelValue(values.pitchBend);
        RunaEvent pressure(RunaEvent::Type::Aftertouch, values.pressure, 0, k.channel);

        for (auto* e : {&slide, &bend, &pressure})
        {
            e->setTimeStamp(timeStamp);
            e->setArtificial();
            addArtificialEvent(*e);
        }
    }

    return id;
}

Arpeggiator::IdRange Arpeggiator::playStepNotes()
{
    IdRange range;

    // Outside chord mode the step is the single lastKey, which runStep() has already transposed. A
    // chord is transposed here, key by key, on copies, so that sortedSequence keeps the
    // untransposed notes. The result is an empty range when no note could be added.
    if (directionMode != Chords)
    {
        if (!hasLastKey)
            return range;

        const int id = playKey(lastKey);

        if (id >= 0)
            range = {static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(id + 1)};

        return range;
    }

    const int semitones = semitonesOfStep();
    bool first = true;

    for (auto k : sortedSequence)
    {
        k.note = static_cast<std::uint8_t>(k.note + semitones);
        const int id = playKey(k);

        if (id < 0)
            continue;

        // Taken from the first note that was really added: a key refused with a negative id leaves
        // first set to true for the next one.
        if (first)
            range.first = static_cast<std::uint16_t>(id);

        range.end = static_cast<std::uint16_t>(id + 1);
        first = false;
    }

    return range;
}

void Arpeggiator::runStep()
{
    using namespace arpeggiator_cpp;

    // 1. step duration from the host tempo
    auto* mc = MidiProcessor::getMainController();
    // A tempo of 0 or less counts as 120, which also keeps the duration below from resting on a
    // zero tempo.
    hostTempo = mc->getBpm() > 0.0 ? mc->getBpm() : 120.0;
    beatsPerSecond = hostTempo / 60.0;
    const int division = juce::jlimit(0, TempoSyncer::NumTempos - 1, StoredNumber::toInt(controlValue(SpeedKnob)));
    // Milliseconds become seconds here: 500 ms give 0.5, while 25 ms would give 0.025 and are
    // raised to 0.04.
    stepDuration = juce::jmax(static_cast<double>(TempoSyncer::getTempoInMilliSeconds(hostTempo, division)) / 1000.0,
                              MinStepDuration);

    // 2. the next step, shuffled
    const double shuffle = controlValue(Shuffle);
    // Long and short intervals take turns, and their mean stays stepDuration. With a shuffle of
    // 0.5 and steps of 0.2 seconds they last 0.25 and 0.15.
    const double interval = stepDuration * (shuffleToggle ? 1.0 - shuffle / 2.0 : 1.0 + shuffle / 2.0);
    shuffleToggle = !shuffleToggle;
    synthObject->startTimer(interval);
    playing = true;
    // onNoteOn() sent the delayed note-offs of these notes when it played them, so their ids can
    // be forgotten once a new step begins.
    extraChordIds.clearQuick();
    // Both pools are built anew for each step, so a changed key or octave range is heard from the
    // next step on.
    unsortedSequence.clearQuick();
    sortedSequence.clearQuick();

    // 3. the note pool over the octave range
    const int range = StoredNumber::toInt(controlValue(OctaveRange));
    const int sign = range < 0 ? -1 : 1;

    // The keys themselves are always the first round. A range of 2 adds them 12 and 24 semitones
    // higher, a range of -1 adds them 12 lower.
    for (int o = 0; o <= std::abs(range); ++o)
    {
        const int offset = 12 * sign * o;

        for (int i = 0; i < heldKeys.size(); ++i)
        {
            auto k = heldKeys.getUnchecked(i);
            k.note = static_cast<std::uint8_t>(k.note + offset);

            // Octaves may meet other held keys: 60 and 72 with a range of 1 give 60, 72 and 84.
            // Without the test 72 would come twice in a round.
            if (!unsortedSequence.contains(k))
                unsortedSequence.add(k);

            // sortedKeys holds the same keys as heldKeys in another order, so one index runs
            // through both.
            auto s = sortedKeys[i];
            s.note = static_cast<std::uint8_t>(s.note + offset);

            if (!sortedSequence.contains(s))
                sortedSequence.add(s);
        }
    }

    // 4. the position
    const bool sortKeys = controlValue(SortKeysButton) > 0.5;

    if (!randomOrder)
    {
        if (sortKeys && position >= 2)
        {
            const int index = hasLastKey ? sortedSequence.indexOf(lastKey) : -1;
            position = index + stepDirection;
        }

        // The last step may have moved the position past either end, or keys may have left since.
        // In a pool of 4, position 4 becomes 0 and -1 becomes 3.
        position = wrap(position, unsortedSequence.size());

        // The direction turns while an end is being played, so the ends are not repeated: three
        // keys give the positions 0, 1, 2, 1, 0. With one key both ends are the same place, hence
        // the test for two.
        if (StoredNumber::toInt(controlValue(SequenceComboBox)) >= UpDown && unsortedSequence.size() >= 2)
        {
            if (stepDirection < 0 && position == 0)
                stepDirection = 1;
            else if (stepDirection > 0 && position == unsortedSequence.size() - 1)
                stepDirection = -1;
        }
    }
    else
    {
        const int n = sortedSequence.size();
        const int previous = position;
        position = n > 0 ? random.nextInt(n) : 0;

        // Draws again so that no position comes twice in a row. With one entry this would never
        // end, and with two it would merely alternate, so the loop needs at least three.
        while (position == previous && n >= 3)
            position = random.nextInt(n);
    }

    // 5. step reset
    const int resetAfter = StoredNumber::toInt(controlValue(StepReset));

    // The counter grows at the end of a step. With a StepReset of 8 the ninth step finds 8 and
    // becomes the first of a new round; a value below 1 switches this off.
    if (resetAfter < 1)
        stepResetCounter = 0;
    else if (stepResetCounter >= resetAfter)
    {
        currentStep = 0;
        stepResetCounter = 0;
        setControlValue(CurrentValue, 0.0);
        // The position is not wrapped again after this, so it must fit the pool as it is. It does,
        // because the pool was rebuilt above.
        resetPosition();
        tied = false;
    }

    // 6. the key of this step
    const auto& pool = sortKeys ? sortedSequence : unsortedSequence;
    // False for an empty pool, in which case playStepNotes() plays nothing outside chord mode.
    hasLastKey = juce::isPositiveAndBelow(position, pool.size());

    if (hasLastKey)
    {
        lastKey = pool.getUnchecked(position);
        lastKey.note = static_cast<std::uint8_t>(lastKey.note + semitonesOfStep());
    }

    // 7. velocity and length
    currentVelocity = StoredNumber::toInt(packValue(VelocitySliderPack, currentStep));
    const double lengthValue = packValue(LengthSliderPack, currentStep);
    // In samples: 48000 * 0.5 * 75 / 100 is 18000. It is based on stepDuration, so the shuffle
    // does not change it.
    noteLength = StoredNumber::toInt(getSampleRate() * stepDuration * lengthValue / 100.0);

    // 8. ties and the next rest
    // a stored stride beyond any step count wraps as its nearest bound does
    const int stride = juce::jlimit(-(1 << 20), 1 << 20, StoredNumber::toInt(controlValue(StepSkipSlider)));
    const bool tiedStep = controlValue(EnableTie) > 0.5 && lengthValue == 100.0;
    // Looks ahead to the length of the step that follows by the stride: from step 3 of 4 sliders
    // with a stride of 1 it is that of step 0.
    const bool nextRest =
        packValue(LengthSliderPack, wrap(currentStep + stride, numSlidersOf(LengthSliderPack))) == 0.0;

    if (unsortedSequence.size() >= 2)
    {
        // 9. several keys; a length of 0 is a rest (11.)
        if (lengthValue != 0.0)
        {
            // Notes wait here if a single key was tied and a second one has joined it. They end
            // shortly after this step begins, so they overlap the new note instead of leaving a
            // gap.
            for (auto id : pendingIds)
                synthObject->noteOffDelayedByEventId(id, minNoteLength);

            pendingIds.clearQuick();
            tied = false;
            stepIds = playStepNotes();

            // The note then lasts a little longer than a full step and reaches into the next one.
            // Before a rest it gets no such addition.
            if (tiedStep && !nextRest)
                noteLength += minNoteLength;

            for (auto id = stepIds.first; id != stepIds.end; ++id)
                synthObject->noteOffDelayedByEventId(id, juce::jmax(minNoteLength, noteLength));
        }
    }
    else if (unsortedSequence.size() == 1)
    {
        // 10. one key, held over while tied
        if (!tied && lengthValue != 0.0)
        {
            // The note-offs are not sent yet. The ids wait in pendingIds until it is clear below
            // whether the note is held over into the next step.
            stepIds = playStepNotes();

            for (auto id = stepIds.first; id != stepIds.end; ++id)
                pendingIds.add(id);
        }

        // A tied step leaves its note pending, and the next one, finding tied set, plays no new
        // note. Lengths of 100, 100 and 50 thus give one note of two and a half steps: begun in
        // the first, kept in the second and given its note-off in the third.
        tied = false;

        if (tiedStep)
            tied = true;
        else
            sendPendingNoteOffs();

        // A tie does not reach across a rest. The held note ends with the length of this step, and
        // the step after the rest plays a new one. After an untied step the list is already empty
        // and the loop does nothing.
        if (nextRest)
        {
            tied = false;

            for (auto id : pendingIds)
                synthObject->noteOffDelayedByEventId(id, noteLength);

            pendingIds.clearQuick();
        }
    }

    // 12. to 15.
    if (!randomOrder)
        position += stepDirection;

    // The display counts from 1, and 0 stands for a stopped or rewound sequence.
    setControlValue(CurrentValue, currentStep + 1);
    // The stride may be negative or larger than the step count: with 4 steps, -1 leads from step 0
    // to 3, and 5 leads from 0 to 1.
    currentStep = wrap(currentStep + stride, StoredNumber::toInt(controlValue(NumStepSlider)));

    if (resetAfter > 0)
        ++stepResetCounter;
}

//==============================================================================
bool Arpeggiator::acceptsChannel(int channel) const noexcept
{
    // Channel 1 counts besides the chosen range, as MPE uses it as a master channel. Outside MPE
    // an inputChannel of 0 or less accepts all channels.
    if (mpeEnabled)
        return channel == 1 || (channel >= mpeStart && channel <= mpeEnd);

    return inputChannel <= 0 || channel == inputChannel;
}

const RunaEvent* Arpeggiator::takeNoteEvent()
{
    // While bypassed, or for a channel that is not accepted, the result is null and the event
    // passes on untouched.
    if (controlValue(BypassButton) > 0.5)
        return nullptr;

    const auto* e = getCurrentEvent();

    if (e == nullptr || !acceptsChannel(e->getChannel()))
        return nullptr;

    // The played key itself is held back here, so that it does not sound next to the sequence.
    // With MPE that holds whatever the output channel is.
    if (ignoreIncoming || mpeEnabled)
        ignoreEvent(true);

    return e;
}

void Arpeggiator::addHeldKey(Key k)
{
    // A key is listed once, so that a single note-off is enough to take it out again.
    if (heldKeys.contains(k))
        return;

    if (holdLatch)
        holdList.removeFirstMatchingValue(k);

    heldKeys.add(k);

    // kept sorted by inserting in place: sorting would take a buffer
    int index = 0;

    // Equal notes, as from two channels, keep the order in which they came. Into 60 and 64, a 62
    // goes at index 1.
    while (index < sortedKeys.size() && sortedKeys.getUnchecked(index).note <= k.note)
        ++index;

    sortedKeys.insert(index, k);
}

void Arpeggiator::removeHeldKey(Key k)
{
    // Both lists must change together, here as in addHeldKey(), since runStep() uses one index for
    // both.
    heldKeys.removeFirstMatchingValue(k);
    sortedKeys.removeFirstMatchingValue(k);
}

void Arpeggiator::onNoteOn()
{
    using namespace arpeggiator_cpp;

    const auto* taken = takeNoteEvent();

    if (taken == nullptr)
        return;

    const auto& e = *taken;
    const int channel = e.getChannel();

    // A new note begins with the default expression and does not take over what an earlier note
    // left on the channel.
    if (mpeEnabled)
        expressionOf(channel) = ExpressionValues();

    minNoteLength = static_cast<int>(getSampleRate() / 80.0);
    // The key has to be in the lists before runStep() below, which builds its pool from them.
    addHeldKey({static_cast<std::uint8_t>(e.getNoteNumber()), static_cast<std::uint8_t>(channel)});

    auto* mc = MidiProcessor::getMainController();
    const double uptime = mc->getUptime();

    if (playing)
    {
        // While the sequence runs, a new key waits for the next step. In chord mode one that comes
        // within 20 ms of the first is played at once: of keys at 0, 8 and 15 ms, the first starts
        // the step and the others join it. lastChordTime is set where the sequence starts, so
        // later steps have no such window.
        if (directionMode == Chords && uptime - lastChordTime < ChordWindowSeconds)
        {
            Key k{static_cast<std::uint8_t>(e.getNoteNumber()), static_cast<std::uint8_t>(channel)};
            k.note = static_cast<std::uint8_t>(k.note + semitonesOfStep());
            const int id = playKey(k);

            if (id >= 0)
            {
                synthObject->noteOffDelayedByEventId(id, juce::jmax(minNoteLength, noteLength));
                // Kept so that stop() can end these notes too, as they are not part of stepIds.
                extraChordIds.add(static_cast<std::uint16_t>(id));
            }
        }

        return;
    }

    if (directionMode == Chords)
        lastChordTime = uptime;

    // The first step sounds within the note-on itself, without waiting for the timer.
    runStep();
}

void Arpeggiator::onNoteOff()
{
    const auto* e = takeNoteEvent();

    if (e == nullptr)
        return;

    const Key k{static_cast<std::uint8_t>(e->getNoteNumber()), static_cast<std::uint8_t>(e->getChannel())};

    // With the latch on, a released key stays in heldKeys, so the sequence goes on with it.
    // holdList notes that it has been let go, for the time when Hold is switched off.
    if (holdLatch)
    {
        if (!holdList.contains(k))
            holdList.add(k);
    }
    else
        removeHeldKey(k);

    // Letting go of the last key ends the arpeggiator's own notes by their ids; no all-notes-off
    // is sent for that.
    if (heldKeys.isEmpty())
        stop(true, false);
}

void Arpeggiator::onController()
{
    // Gathers expression for the notes that playKey() adds later, which is of use with MPE alone.
    // The events themselves are not held back here.
    if (controlValue(BypassButton) > 0.5 || !mpeEnabled)
        return;

    const auto& e = *getCurrentEvent();
    auto& values = expressionOf(e.getChannel());

    if (e.isAftertouch())
        values.pressure = static_cast<std::uint8_t>(e.getNoteNumber());
    else if (e.isController() && e.getControllerNumber() == 74)
        values.slide = e.getValue();
    else if (e.isPitchWheel())
        values.pitchBend = e.getPitchWheelValue();
}

void Arpeggiator::onTimer(int)
{
    if (controlValue(BypassButton) > 0.5)
        return;

    if (!heldKeys.isEmpty())
        runStep();
}

void Arpeggiator::onAllNotesOff()
{
    if (controlValue(BypassButton) > 0.5)
        return;

    heldKeys.clearQuick();
    sortedKeys.clearQuick();
    // The second argument is false because this is already the reply to an all-notes-off.
    stop(true, false);
}

//==============================================================================
void Arpeggiator::onControl(ScriptComponent* component, const juce::var& value)
{
    // The index stays -1 for a component that is not one of the controls, and the switch then does
    // nothing. Controls without a case, such as SpeedKnob and OctaveRange, are read by runStep()
    // at each step.
    int index = -1;

    for (int i = 0; i < static_cast<int>(NumControls); ++i)
        if (control(i) == component)
            index = i;

    const double v = static_cast<double>(value);

    switch (index)
    {
    case NumStepSlider:
    {
        // The packs and the step display follow the step count, so that there is a slider for each
        // step. The limits are those of the knob.
        const int n = juce::jlimit(1, 128, StoredNumber::toInt(v));

        for (auto pack : {LengthSliderPack, VelocitySliderPack, SemiToneSliderPack})
            setProperties(control(pack), {{"sliderAmount", n}});

        setProperties(control(CurrentValue), {{"max", n}});
        break;
    }
    case BypassButton:
    case ResetButton:
        // The value is not looked at, so the bypass button stops the sequence when it is switched
        // on as well as when it is switched off.
        stopFromOutside(true, true, true);
        break;
    case SequenceComboBox:
        directionMode = StoredNumber::toInt(v);

        // UpDown and DownUp leave stepDirection as it is, because runStep() turns it at the ends
        // of the pool.
        if (directionMode == Up || directionMode == Chords)
        {
            stepDirection = 1;
            randomOrder = false;
        }
        else if (directionMode == Down)
        {
            stepDirection = -1;
            randomOrder = false;
        }
        else if (directionMode == UpDown || directionMode == DownUp)
            randomOrder = false;
        else if (directionMode == Random)
            randomOrder = true;
        break;
    case ChannelSelector:
    case OutputChannelSelector:
        // Runs before the channel fields change. The held keys stay and the timer goes on, so the
        // sequence continues from its first step on the new channel.
        stopFromOutside(false, false, true);

        if (index == ChannelSelector)
            inputChannel = StoredNumber::toInt(v - 1.0);
        else
            outputChannel = StoredNumber::toInt(v - 1.0);

        // Incoming notes are held back if the sequence plays on the channel they come in on. With
        // input 3 and output 5 they pass through and sound beside it.
        ignoreIncoming = outputChannel == 0 || outputChannel == inputChannel;
        break;
    case Hold:
    {
        const bool latch = v > 0.5;

        // Acts when the latch is switched off: the keys whose note-off came during the hold leave
        // the lists now, and the sequence stops if none is left. The lock is needed as the note
        // callbacks change the same lists.
        if (latch != holdLatch && holdLatch)
        {
            const juce::ScopedLock sl(MidiProcessor::getMainController()->getLock());

            for (const auto& k : holdList)
                removeHeldKey(k);

            holdList.clearQuick();

            if (heldKeys.isEmpty())
                stop(true, false);
        }

        holdLatch = latch;
        break;
    }
    case MPEStartChannel:
    case MPEEndChannel:
        // Both boxes are read whichever has changed, since the correction below may have replaced
        // both fields earlier.
        mpeStart = StoredNumber::toInt(controlValue(MPEStartChannel));
        mpeEnd = StoredNumber::toInt(controlValue(MPEEndChannel));

        // Item 1 is "Inactive". In either box it selects the whole range from 2 to 16.
        if (mpeStart == 1 || mpeEnd == 1)
        {
            mpeStart = 2;
            mpeEnd = 16;
        }
        break;
    case CurrentValue:
        // The step and the reset counter jump together, so a step reset is counted as if the
        // sequence had run up to this step. With 4 sliders a value of 9 gives 3; the inner jmax
        // keeps the upper limit at 0 when there are no sliders.
        currentStep = stepResetCounter =
            juce::jlimit(0, juce::jmax(0, numSlidersOf(VelocitySliderPack) - 1), StoredNumber::toInt(v));
        break;
    default:
        break;
    }
}

} // namespace runa
