/*
 * Renders the sampler and decides, for an incoming note, which sounds start, from which position,
 * at which gain and at which stretch ratio. beforeEventHandling settles currentGroupState on a
 * note-on, soundMatchesEvent filters the sounds by that state, and beforeVoiceStart then hands the
 * start position and the ratio to the voice. Group states tied to an event id wait in
 * eventGroupStack until renderBlock empties it after rendering. Timestretch options are stored at
 * once, but reach the voices and the tempo listener on the loading thread.
 */
#include "core/util/StoredNumber.h"
#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"

#include "modules/sampler/EnvelopeFilterBank.h"
#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/StreamingHelpers.h"

#include "core/logging/DebugLogger.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/pools/PoolHelpers.h"

#include <cmath>

// The sampler's playback: rendering, event handling and voice start, groups
// and their gains, and timestretching.

namespace runa
{

//==============================================================================
class ModulatorSampler::GroupedRoundRobinCollector : public ModulatorSynth::SoundCollectorBase,
                                                     public SampleMap::Listener,
                                                     private juce::AsyncUpdater
{
public:
    // Until the first asynchronous rebuild has run, groups is empty, so collectSounds finds no
    // list and starts nothing.
    explicit GroupedRoundRobinCollector(ModulatorSampler& s) : sampler(&s)
    {
        s.getSampleMap()->addListener(this);
        triggerAsyncUpdate();
    }

    ~GroupedRoundRobinCollector() override
    {
        // A rebuild still queued on the message thread would otherwise run on a destroyed
        // collector.
        cancelPendingUpdate();

        // The sampler is held weakly and may be gone by now; then there is no map left to leave.
        if (auto* s = dynamic_cast<ModulatorSampler*>(sampler.get()))
            s->getSampleMap()->removeListener(this);
    }

    // Looks through the list of the current group instead of the whole map, so the cost of a note
    // depends on the size of one group.
    void collectSounds(const RunaEvent& m, SoundStack& soundsToStart) override
    {
        // Keeps handleAsyncUpdate from swapping the lists while they are being walked.
        ReadWriteSpinLock::ScopedReadLock sl(lock);
        auto* s = static_cast<ModulatorSampler*>(sampler.get());

        if (s == nullptr)
            return;

        // Groups count from 1, so group 3 is groups[2]. The current group may lie past the end
        // while the lists were still built for a smaller amount; such a note starts nothing.
        const int g = s->getCurrentRRGroup();

        if (g < 1 || g > static_cast<int>(groups.size()))
            return;

        // the note without its transpose, as the lists were made for
        for (auto* sound : groups[static_cast<size_t>(g - 1)])
        {
            // Matches after the first 255 are dropped.
            if (soundsToStart.size() >= 255)
                break;

            // Velocity goes in as 0 to 1, so 127 becomes 1.0. The group state is tested again in
            // there, together with the key, the velocity and the loaded data. A sound sits in at
            // most one list, which is why the insertion needs no search for duplicates.
            if (s->soundMatchesEvent(sound, m.getChannel(), m.getNoteNumber(),
                                     static_cast<float>(m.getValue()) / 127.0f))
                soundsToStart.insertWithoutSearch(sound);
        }
    }

    // Triggers that arrive before the message thread gets round to them merge into one rebuild, so
    // a burst of map changes stays cheap.
    void onSampleMapChanged(const PoolReference&) override { triggerAsyncUpdate(); }
    void onSampleCountChanged() override { triggerAsyncUpdate(); }
    void onSampleMapCleared() override { triggerAsyncUpdate(); }

    // The lists depend on the group alone; key and velocity are tested when a note arrives, so
    // changes to them need no rebuild.
    void onSamplePropertyChanged(ModulatorSamplerSound*, const juce::Identifier& id, const juce::var&) override
    {
        if (id == juce::Identifier("RRGroup"))
            triggerAsyncUpdate();
    }

    /** Rebuilds the lists at once (message thread). */
    void rebuild() { handleAsyncUpdate(); }

private:
    // Builds the new lists without the lock and takes it just for the swap, so collectSounds is
    // held up for a moment at most.
    void handleAsyncUpdate() override
    {
        auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

        if (s == nullptr)
            return;

        // With no groups the former lists stay in place.
        const int n = static_cast<int>(s->getAttribute(RRGroupAmount));

        if (n <= 0)
            return;

        std::vector<std::vector<ModulatorSamplerSound*>> newGroups(static_cast<size_t>(n));
        const auto sounds = s->getSounds();

        // Assumes an even spread: 100 sounds in 4 groups reserve 25 each, and a larger group
        // simply grows.
        for (auto& g : newGroups)
            g.reserve(static_cast<size_t>(sounds.size() / n));

        for (auto* sound : sounds)
        {
            // A sound without the property reads 0 and one beyond the group amount exceeds n;
            // neither gets into a list.
            const int g = StoredNumber::toInt(sound->getSampleProperty("RRGroup"));

            if (g >= 1 && g <= n)
                newGroups[static_cast<size_t>(g - 1)].push_back(sound);
        }

        // After the swap newGroups holds the old lists. It was declared before the lock, so it is
        // destroyed after it, and the memory is freed with the lock already released.
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        groups.swap(newGroups);
    }

    ReadWriteSpinLock lock;
    juce::WeakReference<Processor> sampler;
    // One list per group, with group 1 at index 0, guarded by lock. The raw pointers keep no sound
    // alive, so the lists have to follow the map's changes.
    std::vector<std::vector<ModulatorSamplerSound*>> groups;
};

void ModulatorSampler::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // Remembered so that a changed block size can still be told apart once lastBlockSize is
    // overwritten.
    const int previous = lastBlockSize;
    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);

    // A size of zero is ignored, so lastBlockSize keeps the last usable value for
    // rebuildEnvelopeFilter.
    if (samplesPerBlock > 0)
        lastBlockSize = samplesPerBlock;

    if (samplesPerBlock > 0 && samplesPerBlock != previous)
    {
        refreshMemoryUsage();

        if (envelopeFilter != nullptr && sampleRate > 0.0)
            envelopeFilter->prepare({sampleRate, samplesPerBlock, 2});
    }
}

// Creates the filter bank once; further calls return at the first test. A sound calls this when it
// gets its first low-pass table.
void ModulatorSampler::rebuildEnvelopeFilter()
{
    if (envelopeFilter != nullptr)
        return;

    // Allocated and prepared before the lock is taken, so the audio thread waits for no more than
    // the pointer's move.
    auto filter = std::make_unique<EnvelopeFilterBank>(true);
    filter->setOrder(lowPassEnvelopeOrder);

    // Without a sample rate the bank stays unprepared here, and prepareToPlay does it once it is
    // given a new block size.
    if (getSampleRate() > 0.0)
        filter->prepare({getSampleRate(), juce::jmax(1, lastBlockSize), 2});

    const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);
    envelopeFilter = std::move(filter);
}

void ModulatorSampler::renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& events)
{
    // A purged sampler leaves the output untouched and the queued event groups in place.
    if (purged)
        return;

    // In this mode a sounding voice follows a changed ratio block by block. In the others it gets
    // its ratio in beforeVoiceStart.
    if (timestretchOptions.mode == TimeVariant)
        for (auto* v : getActiveVoices())
            static_cast<ModulatorSamplerVoice*>(v)->setTimestretchRatio(timestretchRatio);

    ModulatorSynth::renderBlock(output, events);

    // a script's group states last until the end of the block
    if (numEventGroups > 0)
    {
        // The newest entry becomes the lasting state: with entries for group 2 and then group 5,
        // later notes without an entry play group 5.
        currentGroupState = eventGroupStack[static_cast<size_t>(numEventGroups - 1)].state;
        numEventGroups = 0;
    }
}

//==============================================================================
void ModulatorSampler::beforeEventHandling(const RunaEvent& m)
{
    if (m.isNoteOn() || m.isNoteOff())
    {
        if (m.isNoteOn())
        {
            // A reference into the member, so when the whole state is replaced below, it reads the
            // new group and lastPlayedGroup gets the right value.
            auto& current = currentGroupState.currentGroup;

            if (useRoundRobin)
            {
                // Steps before the note is matched: with 3 groups, notes play 1, 2, 3 and then 1
                // again.
                if (++current > rrGroupAmount)
                    current = 1;
            }
            else
            {
                // Takes over the full state, mask included, that was queued for this event. A note
                // without an entry plays with the state as it stands.
                for (int i = 0; i < numEventGroups; ++i)
                    if (eventGroupStack[static_cast<size_t>(i)].eventId == m.getEventId())
                    {
                        currentGroupState = eventGroupStack[static_cast<size_t>(i)].state;
                        break;
                    }
            }

            lastPlayedGroup.store(current, std::memory_order_relaxed);
        }

        // Velocities are kept under the sounding key. Note 120 transposed by 12 gives 132, which
        // has no slot and is skipped.
        const int note = m.getNoteNumber() + m.getTransposeAmount();

        if (juce::isPositiveAndBelow(note, 128))
            keyVelocities[static_cast<size_t>(note)].store(
                m.isNoteOn() ? static_cast<std::uint8_t>(juce::jlimit(0, 127, static_cast<int>(m.getVelocity()))) : 0,
                std::memory_order_relaxed);

        sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    }

    // In one-shot mode the base class does not see the note-off, though the key's velocity above
    // has already gone back to 0.
    if (!(m.isNoteOff() && oneShot))
        ModulatorSynth::beforeEventHandling(m);
}

// A sound must pass three tests: the base class's, the group state's and, unless loading is lazy,
// that of having preloaded data.
bool ModulatorSampler::soundMatchesEvent(ModulatorSynthSound* sound, int channel, int note, float velocity)
{
    if (!ModulatorSynth::soundMatchesEvent(sound, channel, note, velocity))
        return false;

    auto* s = static_cast<ModulatorSamplerSound*>(sound);
    const int g = s->getRRGroup();

    // In mask mode group g owns bit g - 1, so group 3 is tested with the value 4. The range test
    // has to come before the shift, since shifting 64 bits by a negative amount or by 64 and more
    // is undefined. Otherwise the sound must be of the current group, except with crossfading,
    // where the groups sound together and their tables set the gain.
    if (!currentGroupState.useCurrentGroup)
    {
        // groups above 64 are never in the mask
        if (g < 1 || g > MaxNumGroups || (currentGroupState.groupMask & (std::uint64_t(1) << (g - 1))) == 0)
            return false;
    }
    else if (!crossfadeGroups && g != currentGroupState.currentGroup)
        return false;

    // With lazy loading a sound may start although nothing has been preloaded.
    if (lazyLoading)
        return true;

    // One microphone with preloaded data is enough; purged ones do not count.
    for (int i = 0; i < s->getNumMultiMicSamples(); ++i)
        if (auto* ss = s->getReferenceToSound(i))
            if (!ss->isPurged() && ss->getPreloadBuffer().getNumSamples() > 0)
                return true;

    return false;
}

void ModulatorSampler::handleRetriggeredNote(ModulatorSynthVoice* voice)
{
    switch (repeatMode)
    {
    case KillRetriggered:
        voice->killVoice();
        break;
    case ReleaseRetriggered:
        voice->stopNote(1.0f, true);
        break;
    case KeepNewestRetriggered:
        // Compares start times, not the order of the voices. If the same note started at 100 and
        // at 200, the call for the later voice kills the earlier one, and a call for the earlier
        // voice kills nothing.
        for (auto* v : getActiveVoices())
            if (v != voice && v->getCurrentlyPlayingNote() == voice->getCurrentlyPlayingNote() &&
                v->getStartTime() < voice->getStartTime())
                v->killVoice();
        break;
    default:
        break;
    }
}

void ModulatorSampler::handleNoteOff(const RunaEvent& m)
{
    if (oneShot)
        return;

    // Voices are found by event id, so another voice on the same key is left alone. The first
    // microphone stands for the whole sound, and a release start of 0 means there is none. The
    // jump comes before the base class handles the note-off.
    if (hasReleaseStart)
        for (auto* v : getActiveVoices())
            if (v->getCurrentEvent().getEventId() == m.getEventId())
                if (auto* sv = static_cast<ModulatorSamplerVoice*>(v); sv->getCurrentSamplerSound() != nullptr)
                    if (auto* first = sv->getCurrentSamplerSound()->getReferenceToSound(0);
                        first != nullptr && first->getReleaseStart() > 0)
                        sv->jumpToReleaseStart();

    ModulatorSynth::handleNoteOff(m);
}

void ModulatorSampler::beforeVoiceStart(int voiceIndex, const RunaEvent& e)
{
    ModulatorSynth::beforeVoiceStart(voiceIndex, e);

    auto* v = getSamplerVoice(voiceIndex);

    if (v == nullptr)
        return;

    // An active modulator on this chain takes precedence over the event's own start offset.
    auto& startChain = modChains[2];
    auto* chain = startChain.getChain();

    if (!chain->isBypassed() && chain->getModulatorHandler().hasActiveMods())
    {
        const float value = juce::jlimit(0.0f, 1.0f, startChain.getConstantVoiceValue());
        v->setSampleStartValue(value);
        sampleStartDisplay.store(value, std::memory_order_relaxed);
    }
    else
    {
        // The offset is passed negated, so the voice can tell it from a modulation value, which
        // lies between 0 and 1: an offset of 480 arrives as -480. The display shows 0 for it.
        v->setSampleStartValue(-static_cast<float>(e.getStartOffset()));
        sampleStartDisplay.store(0.0, std::memory_order_relaxed);
    }

    if (timestretchOptions.mode != Disabled)
    {
        // Has to run first, because it fills in the sample tempo from which the next call works
        // out the ratio.
        if (timestretchOptions.mode == TempoSynced)
            tempoSyncVoiceStart(voiceIndex);

        v->setTimestretchRatio(getTimestretchRatioForVoice(voiceIndex));
    }
}

// The argument is ignored: the gain comes from the current state. While crossfading it is the
// value last left by getCrossfadeModValues, or 1 without an active modulator.
float ModulatorSampler::getGroupGain(int) const noexcept
{
    if (crossfadeGroups)
    {
        auto* chain = modChains[3].getChain();
        return !chain->isBypassed() && chain->getModulatorHandler().hasActiveMods() ? currentCrossfadeGain : 1.0f;
    }

    // Applies once setRRGroupVolume has set a gain.
    if (groupGainsOn)
        return getRRGroupGain(currentGroupState.currentGroup);

    return 1.0f;
}

// Turns the crossfade modulation into gains through the group's table. A returned pointer means a
// gain per sample. Null means no ramp, and a constant gain is then left in currentCrossfadeGain
// for getGroupGain.
const float* ModulatorSampler::getCrossfadeModValues(int voiceIndex, int startSample, int numSamples, int groupIndex)
{
    juce::ignoreUnused(voiceIndex);

    // in mask mode the active groups share the tables; none active keeps the sound's own
    // with every group on (count 0) the sound's own group picks the table
    if (!currentGroupState.useCurrentGroup && currentGroupState.activeGroupCount > 0)
        groupIndex %= currentGroupState.activeGroupCount;

    // The index counts from 0 here. A group without a table gets no ramp and leaves the last gain
    // as it was.
    if (!juce::isPositiveAndBelow(groupIndex, NumCrossfadeTables))
        return nullptr;

    auto& slot = modChains[3];
    auto* chain = slot.getChain();

    if (chain->isBypassed() || !chain->getModulatorHandler().hasActiveMods())
        return nullptr;

    auto* table = static_cast<SampleLookupTable*>(getCrossfadeTable(groupIndex));
    float* values = slot.getVoiceValuesForWriting(startSample);

    // No values per sample: the modulation is constant for this stretch, so one lookup does.
    if (values == nullptr)
    {
        currentCrossfadeGain =
            table->getInterpolatedValue(juce::jlimit(0.0f, 1.0f, slot.getConstantValue()), juce::dontSendNotification);
        crossfadeDisplay.store(currentCrossfadeGain, std::memory_order_relaxed);
        return nullptr;
    }

    // The two ends decide whether this is a ramp. At least one sample is needed, as the last value
    // is read at numSamples - 1.
    const float first = values[0];
    const float last = values[numSamples - 1];

    if (std::abs(first - last) >= 0.0001f)
    {
        // Written over the modulation values in place, so no buffer of its own is needed.
        for (int i = 0; i < numSamples; ++i)
            values[i] = table->getInterpolatedValue(juce::jlimit(0.0f, 1.0f, values[i]), juce::dontSendNotification);

        // The ramp already holds the whole gain; leaving an older value here would make
        // getGroupGain apply a second one.
        currentCrossfadeGain = 1.0f;
        crossfadeDisplay.store(values[numSamples - 1], std::memory_order_relaxed);
        // Shifted back so that the caller indexes by position in the block: with startSample 64,
        // element 64 of the result is values[0]. Elements before that must not be read.
        return values - startSample;
    }

    currentCrossfadeGain = table->getInterpolatedValue(juce::jlimit(0.0f, 1.0f, first), juce::dontSendNotification);
    crossfadeDisplay.store(currentCrossfadeGain, std::memory_order_relaxed);
    return nullptr;
}

//==============================================================================
bool ModulatorSampler::setCurrentGroupIndex(int groupIndex)
{
    if (!isValidGroupIndex(groupIndex))
        return false;

    currentGroupState.currentGroup = groupIndex;
    return true;
}

// The entry is written before the count is limited, so the index can equal MaxNumEventGroups and
// the array needs one slot more than that.
void ModulatorSampler::pushEventGroup(const EventGroupEntry& e) noexcept
{
    // with every slot in use, later entries overwrite the one past the last searched
    eventGroupStack[static_cast<size_t>(numEventGroups)] = e;
    numEventGroups = juce::jmin(numEventGroups + 1, MaxNumEventGroups);
}

// Gives the event a default state and makes it the current one too. The caller then applies the
// same edit to both, the current state and the returned entry. An id of -1 returns null, and the
// edit goes to the existing current state alone.
ModulatorSampler::EventGroupEntry* ModulatorSampler::startFreshEventGroup(int eventId) noexcept
{
    if (eventId == -1)
        return nullptr;

    EventGroupEntry fresh;
    fresh.eventId = eventId;
    // Read before the push, which moves the count on.
    const int slot = numEventGroups;
    pushEventGroup(fresh);
    currentGroupState = fresh.state;
    return &eventGroupStack[static_cast<size_t>(slot)];
}

// Without an event id the group changes at once. With one, it waits in the stack until
// beforeEventHandling meets a note-on with that id.
bool ModulatorSampler::setActiveGroupForEventId(int group, int eventId)
{
    if (group > rrGroupAmount)
        return false;

    if (eventId == -1)
    {
        currentGroupState.currentGroup = group;
        return true;
    }

    EventGroupEntry e;
    e.eventId = eventId;
    e.state.currentGroup = group;
    pushEventGroup(e);
    return true;
}

// Keeps the mask, the mode and the count in step. Enabling groups 1 and 3 gives mask 5, count 2
// and mask mode; disabling 1 leaves mask 4 and count 1; disabling 3 empties the mask and returns
// to the current group.
void ModulatorSampler::applyMultiGroupIndex(GroupState& state, int group, bool enabled) noexcept
{
    // A group of -1 stands for all of them. The count is set to 0, which getCrossfadeModValues
    // takes as the sign not to wrap the table index.
    if (group == -1)
    {
        state.groupMask = enabled ? ~std::uint64_t(0) : 0;
        state.useCurrentGroup = !enabled;
        state.activeGroupCount = 0;
        return;
    }

    // groups above 64 change no bit
    if (group >= 1 && group <= MaxNumGroups)
    {
        const auto bit = std::uint64_t(1) << (group - 1);

        if (enabled)
            state.groupMask |= bit;
        else
            state.groupMask &= ~bit;
    }

    if (enabled)
        state.useCurrentGroup = false;
    else if (state.groupMask == 0)
        state.useCurrentGroup = true;

    state.activeGroupCount = juce::jmax(0, state.activeGroupCount + (enabled ? 1 : -1));
}

bool ModulatorSampler::setMultiGroupIndex(int group, bool enabled, int eventId)
{
    // Must come before the edit, since it resets currentGroupState when an id is given.
    auto* entry = startFreshEventGroup(eventId);

    applyMultiGroupIndex(currentGroupState, group, enabled);

    if (entry != nullptr)
        applyMultiGroupIndex(entry->state, group, enabled);

    // Only reports whether the group lies within the present amount; the state has been changed
    // either way.
    return group == -1 || group - 1 < rrGroupAmount;
}

// Reads MaxNumGroups entries from slots whatever count says, so the array must be that long. An
// entry of -1 switches its group off, and another value switches it on.
bool ModulatorSampler::setMultiGroupIndices(const int* slots, int count, int eventId)
{
    auto* entry = startFreshEventGroup(eventId);

    const auto apply = [slots, count](GroupState& state)
    {
        // Bits left from before are overwritten one by one. After the loop the mask holds just the
        // slots other than -1, and the current group is used when there are none.
        for (int i = 0; i < MaxNumGroups; ++i)
        {
            const auto bit = std::uint64_t(1) << i;

            if (slots[i] == -1)
            {
                state.groupMask &= ~bit;

                if (state.groupMask == 0)
                    state.useCurrentGroup = true;
            }
            else
            {
                state.groupMask |= bit;
                state.useCurrentGroup = false;
            }
        }

        state.activeGroupCount = juce::jmax(0, count);
    };

    apply(currentGroupState);

    if (entry != nullptr)
        apply(entry->state);

    return true;
}

void ModulatorSampler::addEventGroup(int eventId, int group)
{
    if (group != -1)
    {
        setActiveGroupForEventId(group, eventId);
        return;
    }

    // A group of -1 stores a copy of the whole present state, so later changes to it do not reach
    // this event.
    EventGroupEntry e;
    e.eventId = eventId;
    e.state = currentGroupState;
    pushEventGroup(e);
}

// Searches from the newest entry back, so the latest state queued for the id answers; without an
// entry the current group does.
int ModulatorSampler::getGroupForEvent(int eventId) const
{
    if (eventId != -1)
        for (int i = numEventGroups; --i >= 0;)
            if (eventGroupStack[static_cast<size_t>(i)].eventId == eventId)
                return eventGroupStack[static_cast<size_t>(i)].state.currentGroup;

    return currentGroupState.currentGroup;
}

// A group of -1 means the current one. Group 1 is stored at index 0, and an index outside the
// table changes nothing.
void ModulatorSampler::setRRGroupVolume(int groupIndex, float linearGain)
{
    const int index = (groupIndex == -1 ? currentGroupState.currentGroup : groupIndex) - 1;

    if (!juce::isPositiveAndBelow(index, MaxNumGroups))
        return;

    groupGains[static_cast<size_t>(index)] = linearGain;
    groupGainsOn = true;
}

float ModulatorSampler::getRRGroupGain(int groupIndex) const
{
    const int index = groupIndex - 1;
    return juce::isPositiveAndBelow(index, MaxNumGroups) ? groupGains[static_cast<size_t>(index)] : 1.0f;
}

// Counts, for each key and velocity, how many sounds cover it. Must be called again after the
// mapping has changed, as the counts are not kept up to date here.
void ModulatorSampler::refreshRRMap()
{
    for (auto& row : rrMap)
        row.fill(0);

    for (auto* s : getSounds())
    {
        const auto& d = s->getData();
        const int loKey = juce::jlimit(0, 127, StreamingHelpers::toWholeNumber(d.getProperty("LoKey", 0)));
        const int hiKey = juce::jlimit(0, 127, StreamingHelpers::toWholeNumber(d.getProperty("HiKey", 127)));
        const int loVel = juce::jlimit(0, 127, StreamingHelpers::toWholeNumber(d.getProperty("LoVel", 0)));
        const int hiVel = juce::jlimit(0, 127, StreamingHelpers::toWholeNumber(d.getProperty("HiVel", 127)));

        // Both limits are included: keys 60 to 61 at full velocity raise 2 * 128 = 256 cells. A
        // low limit above its high one raises none.
        for (int n = loKey; n <= hiKey; ++n)
            for (int v = loVel; v <= hiVel; ++v)
            {
                auto& c = rrMap[static_cast<size_t>(n)][static_cast<size_t>(v)];

                // Stays at 255 instead of counting on.
                if (c < 255)
                    ++c;
            }
    }
}

// Returns -1 for a note or velocity outside 0 to 127, as opposed to 0 where no sound is mapped.
// The count is of overlapping sounds, so it equals the groups when each has one sound there.
int ModulatorSampler::getNumGroupsFor(int noteNumber, int velocity) const
{
    if (!juce::isPositiveAndBelow(noteNumber, 128) || !juce::isPositiveAndBelow(velocity, 128))
        return -1;

    return rrMap[static_cast<size_t>(noteNumber)][static_cast<size_t>(velocity)];
}

//==============================================================================
void ModulatorSampler::setTimestretchRatio(double newRatio)
{
    timestretchRatio = juce::jlimit(0.0625, 2.0, newRatio);
}

// Uses the voice being rendered if the poly handler knows one; otherwise -1 asks for an answer
// that belongs to no particular voice.
double ModulatorSampler::getTimestretchRatio() const
{
    return getTimestretchRatioForVoice(polyHandler.isEnabled() ? polyHandler.getRawVoiceIndex() : -1);
}

double ModulatorSampler::getTimestretchRatioForVoice(int voiceIndex) const
{
    if (timestretchOptions.mode == Disabled)
        return 1.0;

    if (tempoSyncer.enabled != 0)
    {
        const double bpm = tempoSyncer.getBpm();

        // A sample recorded at 100 bpm in a song at 120 gives 1.2; the result is capped at 2 like
        // the manual ratio.
        auto ratioOf = [bpm](const TempoSyncer::Data& d) { return juce::jmin(2.0, bpm / d.sampleTempo); };

        if (juce::isPositiveAndBelow(voiceIndex, NumMaxVoices))
        {
            const auto& d = tempoSyncer.data[static_cast<size_t>(voiceIndex)];

            // A sample tempo of 0 marks a slot that was not filled in, and it must be ruled out
            // before the division.
            if (d.sampleTempo != 0.0)
                return ratioOf(d);
        }
        else
        {
            // With no voice given, the first slot that has a tempo answers.
            for (const auto& d : tempoSyncer.data)
                if (d.sampleTempo != 0.0)
                    return ratioOf(d);
        }
    }

    return timestretchRatio;
}

// Works out the tempo of the sample about to start and stores it for the voice. When a
// precondition fails, the slot keeps what it had.
void ModulatorSampler::tempoSyncVoiceStart(int voiceIndex)
{
    if (!juce::isPositiveAndBelow(voiceIndex, NumMaxVoices) || soundsToStart.size() == 0)
        return;

    auto* sound = dynamic_cast<ModulatorSamplerSound*>(soundsToStart[0]);
    auto* first = sound != nullptr ? sound->getReferenceToSound(0) : nullptr;

    if (first == nullptr || first->getSampleRate() <= 0.0)
        return;

    // The sound's own number of quarters comes first, then the one of the options, and 0 in both
    // leads to the estimate below.
    double q = sound->getNumQuarters();

    if (q == 0.0)
        q = timestretchOptions.numQuarters;

    const double length = first->getSampleLength();
    const double duration = length / first->getSampleRate();

    if (duration <= 0.0)
        return;

    // Picks the power of two nearest to the length in quarters at the present tempo. At 120 bpm a
    // sample of 2.1 seconds is 4.2 quarters long; log2 of that is about 2.07, which rounds to 2
    // and gives 4 quarters. Its tempo is then 60 / (2.1 / 4), about 114.3, and the ratio 1.05.
    if (q == 0.0)
        q = std::pow(2.0, std::round(std::log2(duration / (60.0 / tempoSyncer.getBpm()))));

    auto& d = tempoSyncer.get(voiceIndex);
    d.sampleTempo = 60.0 / (duration / q);
    d.numSamples = length;
    d.numQuarters = q;
}

void ModulatorSampler::setTimestretchOptions(const TimestretchOptions& o)
{
    // Stored at once, so note starts already use the new mode while the voices are still waiting
    // for the loading thread.
    timestretchOptions = o;

    callOnLoadingThread(
        [](Processor* p)
        {
            static_cast<ModulatorSampler*>(p)->applyTimestretchToVoices();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::applyTimestretchToVoices()
{
    const bool synced = timestretchOptions.mode == TempoSynced;
    tempoSyncer.enabled = synced ? 1 : 0;

    if (synced)
    {
        tempoSyncer.forEachCurrentVoice([](TempoSyncer::Data& d) { d.flag = 1; });
        // Lets getTimestretchRatio ask for the voice being rendered, as each voice can have a
        // sample tempo of its own.
        polyHandler.setEnabled(true);

        // The flag keeps repeated calls from adding the listener twice, and lets the other branch
        // remove just what was added.
        if (!tempoListenerRegistered)
        {
            getMainController()->addTempoListener(&tempoSyncer);
            tempoListenerRegistered = true;
        }
    }
    else
    {
        polyHandler.setEnabled(false);
        polyHandler.setVoiceIndex(-1);

        if (tempoListenerRegistered)
        {
            getMainController()->removeTempoListener(&tempoSyncer);
            tempoListenerRegistered = false;
        }
    }

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
            v->setTimestretchOptions(timestretchOptions.mode, timestretchOptions.preferredEngine,
                                     timestretchOptions.skipLatency, timestretchOptions.tonality);
}

void ModulatorSampler::setTimestretchMode(int mode)
{
    if (mode == timestretchOptions.mode)
        return;

    // Copied whole, so the engine, latency and tonality settings survive a change of mode.
    auto o = timestretchOptions;
    o.mode = mode;
    setTimestretchOptions(o);
}

void ModulatorSampler::nonRealtimeModeChanged(bool isNonRealtime)
{
    nonRealtime = isNonRealtime;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
            v->setNonRealtime(isNonRealtime);
}

void ModulatorSampler::setSortByRRGroup(bool shouldSort)
{
    if (shouldSort == sortByGroup)
        return;

    // Held while the collector is exchanged, so that the audio thread does not lose it in the
    // middle of collectSounds.
    LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
    sortByGroup = shouldSort;

    if (shouldSort)
        soundCollector = std::make_unique<GroupedRoundRobinCollector>(*this);
    else
        soundCollector = nullptr;
}

} // namespace runa
