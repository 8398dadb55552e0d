/*
 * Keeps the notes its sound generator has been given and ends them when a choke message arrives
 * from another member of the group. processEvent() filters note-ons by key range, stores the
 * accepted ones and reports each to the event handler, which is the way other members get their
 * chokeMessageSent() call. There the stored lists run through endNote(), which kills voices or
 * sends note-offs, and are then emptied. The constructor registers the processor with the event
 * handler and the destructor takes it off again.
 */
#include "modules/midi/ChokeGroupProcessor.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthVoice.h"

namespace runa
{

namespace choke_detail
{
// The index is clamped, so -1 gives the first name and 9 the last. The names double as property
// keys in the saved tree, so renaming one loses that value from existing saves.
const juce::Identifier& parameterId(int index)
{
    static const juce::Identifier ids[] = {"ChokeGroup", "LoKey", "HiKey", "KillVoice"};
    return ids[juce::jlimit(0, 3, index)];
}

int toKey(float value)
{
    return FloatSanitizers::toClampedInt(value, 0, 127, 0);
}
} // namespace choke_detail

void ChokeGroupProcessor::NoteList::add(const RunaEvent& e) noexcept
{
    // With 255 events stored, one more overwrites slot 254: the newest note stays known, and the
    // one it replaces can no longer be ended through this list.
    if (count < MaxCount)
        events[static_cast<size_t>(count++)] = e;
    else
        events[static_cast<size_t>(MaxCount - 1)] = e;
}

void ChokeGroupProcessor::NoteList::removeEventId(std::uint16_t eventId) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if (events[static_cast<size_t>(i)].getEventId() != eventId)
            continue;

        // The last event fills the gap, so removal shifts nothing but changes the order: with 4
        // events, removing slot 1 moves slot 3 there and empties slot 3. Just the first match is
        // removed.
        --count;
        events[static_cast<size_t>(i)] = events[static_cast<size_t>(count)];
        events[static_cast<size_t>(count)] = RunaEvent();
        return;
    }
}

void ChokeGroupProcessor::NoteList::clear() noexcept
{
    for (int i = 0; i < count; ++i)
        events[static_cast<size_t>(i)] = RunaEvent();

    count = 0;
}

ChokeGroupProcessor::ChokeGroupProcessor(MainController* mc, const juce::String& id) : MidiProcessor(mc, id)
{
    for (int i = 0; i < numParameters; ++i)
        parameterNames.add(choke_detail::parameterId(i));

    updateParameterSlots();

    if (mc != nullptr)
        mc->getEventHandler().addChokeListener(this);
}

ChokeGroupProcessor::~ChokeGroupProcessor()
{
    if (auto* mc = getMainController())
        mc->getEventHandler().removeChokeListener(this);
}

juce::String ChokeGroupProcessor::getDescription() const
{
    return "Kills notes when another choke group processor receives a note on.";
}

float ChokeGroupProcessor::getAttribute(int index) const
{
    switch (index)
    {
    case ChokeGroup:
        return static_cast<float>(getChokeGroup());
    case LoKey:
        return static_cast<float>(loKey);
    case HiKey:
        return static_cast<float>(hiKey);
    case KillVoice:
        return killVoice ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float ChokeGroupProcessor::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case HiKey:
        return 127.0f;
    case KillVoice:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void ChokeGroupProcessor::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case ChokeGroup:
        setChokeGroup(FloatSanitizers::toClampedInt(value, 0, 16, 0));
        break;
    case LoKey:
        // The key set last wins and pushes the other along, which keeps loKey from exceeding
        // hiKey: LoKey 80 on a range of 40 to 60 gives 80 to 80.
        loKey = choke_detail::toKey(value);
        hiKey = juce::jmax(hiKey, loKey);
        break;
    case HiKey:
        hiKey = choke_detail::toKey(value);
        loKey = juce::jmin(loKey, hiKey);
        break;
    case KillVoice:
        killVoice = value > 0.5f;
        break;
    default:
        break;
    }
}

void ChokeGroupProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MidiProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    lastSampleRate = sampleRate;
    lastBlockSize = samplesPerBlock;
}

void ChokeGroupProcessor::processEvent(RunaEvent& e)
{
    if (e.isAllNotesOff())
    {
        // After an all-notes-off there is nothing left to choke, so both lists are dropped here
        // without touching a voice.
        activeNotes.clear();
        releasedNotes.clear();
        return;
    }

    if (e.isController() && e.getControllerNumber() == 64)
    {
        sustainDown = e.getValue() > 64;

        if (!sustainDown)
            releasedNotes.clear();
    }

    if (e.isNoteOn())
    {
        // The range is tested on the transposed note. A rejected note-on is marked as ignored and
        // so leaves at the check below, before it is stored or chokes another member.
        const int n = static_cast<int>(e.getNoteNumber()) + e.getTransposeAmount();

        if (n < loKey || n >= hiKey)
            e.ignoreEvent(true);
    }

    if (e.isIgnored())
        return;

    if (getChokeGroup() != 0)
    {
        if (e.isNoteOn())
            activeNotes.add(e);
        else if (e.isNoteOff())
        {
            activeNotes.removeEventId(e.getEventId());
            releasedNotes.add(e);
        }
    }

    if (e.isNoteOn())
        if (auto* mc = getMainController())
            mc->getEventHandler().notifyChokeGroup(this, e);
}

void ChokeGroupProcessor::killNote(int noteNumber)
{
    auto* synth = getOwnerSynth();

    if (synth == nullptr)
        return;

    for (int i = 0; i < synth->getNumVoices(); ++i)
    {
        auto* v = synth->getModulatorSynthVoice(i);

        if (v != nullptr && v->isActive() && v->getCurrentlyPlayingNote() == noteNumber)
            v->killVoice();
    }
}

void ChokeGroupProcessor::endNote(const RunaEvent& e, bool isNoteOff)
{
    // The kill path finds voices by note number, so it also ends voices that another event started
    // on that key; the release paths go by event id.
    if (killVoice)
    {
        killNote(e.getNoteNumber());
        return;
    }

    auto* synth = getOwnerSynth();

    if (synth == nullptr)
        return;

    if (isNoteOff)
    {
        // the pedal that holds these voices must not keep them past the choke
        for (int i = 0; i < synth->getNumVoices(); ++i)
        {
            auto* v = synth->getModulatorSynthVoice(i);

            if (v != nullptr && v->isActive() && v->getCurrentEvent().getEventId() == e.getEventId())
            {
                v->setSustainPedalDown(false);
                v->setSostenutoPedalDown(false);
            }
        }

        synth->handleNoteOff(e);
        return;
    }

    // An active note is stored as its note-on, so the matching note-off is built here. The copied
    // event id ties it to the voices that note-on started.
    RunaEvent off(RunaEvent::Type::NoteOff, e.getNoteNumber(), 0, e.getChannel());
    off.setEventId(e.getEventId());
    synth->handleNoteOff(off);
}

void ChokeGroupProcessor::chokeMessageSent()
{
    // activeNotes holds note-ons and releasedNotes holds note-offs; the flag tells endNote() which
    // kind it gets.
    for (int i = 0; i < activeNotes.count; ++i)
        endNote(activeNotes.events[static_cast<size_t>(i)], false);

    for (int i = 0; i < releasedNotes.count; ++i)
        endNote(releasedNotes.events[static_cast<size_t>(i)], true);

    activeNotes.clear();
    releasedNotes.clear();
}

juce::ValueTree ChokeGroupProcessor::saveToValueTree() const
{
    auto v = MidiProcessor::saveToValueTree();

    for (int i = 0; i < numParameters; ++i)
        v.setProperty(choke_detail::parameterId(i), static_cast<double>(getAttribute(i)), nullptr);

    return v;
}

void ChokeGroupProcessor::loadFromValueTree(const juce::ValueTree& v)
{
    MidiProcessor::loadFromValueTree(v);

    for (int i = 0; i < numParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(choke_detail::parameterId(i), 0.0)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
