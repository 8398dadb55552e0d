/*
 * Represents one mapped sample: a value tree with its properties, a streaming sound per
 * microphone, and the numbers derived from the tree that playback reads. setSampleProperty moves
 * dependent properties, limits the value and writes the tree, while updateInternalData turns a
 * property into key sets, gains, factors or sample bounds. Bounds and the purge state go to the
 * streaming sounds on the loading thread once the voices are killed; during construction the same
 * path runs directly. Streaming sounds may be shared with other samples through the pool.
 */
#include "modules/sampler/ModulatorSamplerSound.h"

#include "core/util/Balance.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/RegexSearch.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"
#include "modules/sampler/StreamingHelpers.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "ui/data/SamplerSoundWaveform.h"

#include <cmath>
#include <limits>

namespace runa
{

namespace
{

// Made once, since building an identifier looks up its text in a pool, while comparing two is a
// mere pointer comparison.
const juce::Identifier idRoot("Root"), idHiKey("HiKey"), idLoKey("LoKey"), idHiVel("HiVel"), idLoVel("LoVel"),
    idVolume("Volume"), idPan("Pan"), idPitch("Pitch"), idRRGroup("RRGroup"), idNormalized("Normalized"),
    idLoopEnabled("LoopEnabled"), idSampleStart("SampleStart"), idSampleEnd("SampleEnd"),
    idSampleStartMod("SampleStartMod"), idLoopStart("LoopStart"), idLoopEnd("LoopEnd"), idLoopXFade("LoopXFade"),
    idReleaseStart("ReleaseStart"), idLowerXFade("LowerVelocityXFade"), idUpperXFade("UpperVelocityXFade"),
    idSampleState("SampleState"), idNumQuarters("NumQuarters"), idFileName("FileName"), idID("ID"),
    idGainTable("GainTable"), idPitchTable("PitchTable"), idLowPassTable("LowPassTable"),
    idNormalizedPeak("NormalizedPeak"), idDuplicate("Duplicate");

// These hold text, so they must bypass the whole-number conversion and the range limits.
bool isTableProperty(const juce::Identifier& id)
{
    return id == idGainTable || id == idPitchTable || id == idLowPassTable;
}

// Properties that are limited to 0 to 127 when read, whatever the tree holds.
bool isClampedToMidi(const juce::Identifier& id)
{
    return id == idRoot || id == idHiKey || id == idLoKey || id == idHiVel || id == idLoVel || id == idRRGroup ||
           id == idLowerXFade || id == idUpperXFade;
}

// Null when there is no controller or no pool collection; loadSound then creates its sounds
// without sharing.
ModulatorSamplerSoundPool* getPool(MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    auto* collection = mc->getSampleManager().getProjectHandler().getPoolCollection();
    return collection != nullptr ? collection->getSamplerSoundPool() : nullptr;
}

MainController* getController(SampleMap* m)
{
    return m != nullptr ? m->getSampler().getMainController() : nullptr;
}

// A map's samples are made in their order: the search for a sample's place
// starts where the last one was found, so a map of n samples costs about n
// steps, not n * n / 2.
int placeAmongSiblings(const juce::ValueTree& tree)
{
    // Kept per thread, so maps loaded on different threads do not disturb each other's guess. It
    // is a hint and nothing more: a guess counts once the child at that place proves to be the
    // tree itself.
    thread_local int next = 0;
    const auto parent = tree.getParent();

    const int numChildren = parent.getNumChildren();

    // the same sample again (its next microphone) or the one after it
    for (const int guess : {next - 1, next})
        if (guess >= 0 && guess < numChildren && parent.getChild(guess) == tree)
        {
            next = guess + 1;
            return guess;
        }

    // A wrong guess costs a full search, after which the hint is right again. After finding place
    // 4, the next call tries 4 and then 5. A tree that is not found gives -1 and resets the hint
    // to 0.
    const int place = parent.indexOf(tree);
    next = place + 1;
    return place;
}

} // namespace

// The order is what getSamplePropertyId indexes by, so inserting or moving a name shifts the
// meaning of the indices.
const juce::Array<juce::Identifier>& ModulatorSamplerSound::getSamplePropertyIds()
{
    static const juce::Array<juce::Identifier> ids = []
    {
        juce::Array<juce::Identifier> a;

        for (const auto* n : {"ID",
                              "FileName",
                              "Root",
                              "HiKey",
                              "LoKey",
                              "LoVel",
                              "HiVel",
                              "RRGroup",
                              "Volume",
                              "Pan",
                              "Normalized",
                              "Pitch",
                              "SampleStart",
                              "SampleEnd",
                              "SampleStartMod",
                              "LoopStart",
                              "LoopEnd",
                              "LoopXFade",
                              "LoopEnabled",
                              "ReleaseStart",
                              "LowerVelocityXFade",
                              "UpperVelocityXFade",
                              "SampleState",
                              "Reversed",
                              "NumQuarters"})
            a.add(juce::Identifier(n));

        return a;
    }();

    return ids;
}

// An index outside the list gives an invalid identifier, which getSampleProperty answers with
// undefined and setSampleProperty ignores.
juce::Identifier ModulatorSamplerSound::getSamplePropertyId(int index)
{
    const auto& ids = getSamplePropertyIds();
    return juce::isPositiveAndBelow(index, ids.size()) ? ids[index] : juce::Identifier();
}

// Properties that change what the streaming sounds read or hold in memory. updateInternalData
// therefore does not apply them while voices may be playing.
bool ModulatorSamplerSound::isAsyncProperty(const juce::Identifier& id)
{
    return id == idSampleStart || id == idSampleEnd || id == idLoopStart || id == idLoopEnabled ||
           id == idSampleStartMod || id == idLoopEnd || id == idLoopXFade || id == idSampleState ||
           id == idReleaseStart;
}

//==============================================================================
ModulatorSamplerSound::ModulatorSamplerSound(SampleMap* owner, const juce::ValueTree& sampleData,
                                             RlacMonolithInfo::Ptr monolith)
    : ControlledObject(getController(owner)), parentMap(owner), data(sampleData)
{
    auto* mc = getMainController();

    if (mc != nullptr)
        undoManager = mc->getControlUndoManager();

    // Needed before the properties are applied below, because the group is limited by this number.
    if (owner != nullptr)
        maxRRGroup = owner->getSampler().getNumGroups();

    // Child trees stand for microphones; without children the sample's own tree names its single
    // file.
    isMultiMicSound = data.getNumChildren() > 0;

    auto* pool = getPool(mc);

    if (isMultiMicSound)
    {
        for (const auto& child : data)
            loadSound(child, pool, monolith.get());
    }
    else
        loadSound(data, pool, monolith.get());

    // A map without the property, or no map at all, leaves the curve at 1.
    const auto gamma =
        owner != nullptr ? static_cast<float>(owner->getValueTree().getProperty("CrossfadeGamma", 1.0f)) : 1.0f;

    const auto releaseOptions = owner != nullptr ? owner->getReleaseStartOptions() : nullptr;

    for (auto* s : soundArray)
    {
        if (releaseOptions != nullptr)
            s->setReleaseStartOptions(releaseOptions);

        s->setCrossfadeGamma(gamma);
    }

    // Sets allFilesExist, without which appliesToNote rejects each note.
    checkFileReference();

    // an absent mapping property maps the whole span
    keySet.setRange(0, 128, true);
    velocitySet.setRange(0, 128, true);

    // Makes the loop below apply each property directly. The deferred path would hold the sound in
    // a reference-counted pointer, and with no owner yet, letting go of it would delete the object
    // during its construction.
    enableAsyncPropertyChange = false;

    for (int i = 0; i < data.getNumProperties(); ++i)
    {
        const auto id = data.getPropertyName(i);
        updateInternalData(id, data.getProperty(id));
    }

    enableAsyncPropertyChange = true;
}

ModulatorSamplerSound::~ModulatorSamplerSound()
{
    // The tables were created with a reference to this sound, so they go while the rest of it is
    // still whole.
    for (auto& e : envelopes)
        e = nullptr;

    {
        // the pool may be taking up a shared sound on another thread
        const juce::ScopedLock sl(StreamingSamplerSound::getSharingLock());
        soundArray.clear();
    }

    // Weak references to this sound read null from here on.
    masterReference.clear();
}

// Adds one streaming sound for the tree, either a shared one from the pool or a new one that is
// then entered there. Called once per microphone, in the order of the children, which fixes the
// index in soundArray.
void ModulatorSamplerSound::loadSound(const juce::ValueTree& tree, ModulatorSamplerSoundPool* pool,
                                      RlacMonolithInfo* monolith)
{
    auto name = tree.getProperty(idFileName).toString();

    // a monolith sample only names its sound: a path of the exporting
    // system becomes a project reference, so the key is the same everywhere
    if (monolith != nullptr && PoolReference::isAbsolutePathString(name))
    {
        // Keeps the last folder and the file name, with either kind of slash: D:\Lib\Piano\C3.wav
        // becomes {PROJECT_FOLDER}Piano/C3.wav. A bare name without a folder is kept as it is.
        const auto parts = juce::StringArray::fromTokens(name.replaceCharacter('\\', '/'), "/", "");
        const auto tail =
            parts.size() > 1 ? parts[parts.size() - 2] + "/" + parts[parts.size() - 1] : parts.joinIntoString("");
        name = "{PROJECT_FOLDER}" + tail;
    }

    const PoolReference ref(getMainController(), name, FileHandlerBase::Samples);

    // a text that names no file is never shared
    if (ref.getMode() == PoolReference::Invalid && monolith == nullptr)
        pool = nullptr;

    if (pool != nullptr)
    {
        if (auto shared = pool->findSharedSound(ref))
        {
            // A sound from a monolith and one from a single file can share a name but read their
            // data differently, so a pooled sound is taken only when the kinds agree.
            if (shared->isMonolithic() == (monolith != nullptr))
            {
                soundArray.add(shared.get());
                data.setProperty(idDuplicate, true, nullptr);
                return;
            }

            // The entry of the other kind is dropped, and the sound created below takes its place.
            pool->removeEntry(ref);
        }
    }

    // Written without an undo manager, since loading is no step a user could undo.
    data.setProperty(idDuplicate, false, nullptr);

    StreamingSamplerSound* s = nullptr;

    if (monolith != nullptr)
    {
        // A microphone's tree sits inside a sample tree: its own place is the microphone index,
        // and the parent's place in the map is the sample index. A tree outside a sample is the
        // sample itself and uses microphone 0.
        const auto parent = tree.getParent();
        const bool isMicChild = parent.hasType("sample");
        const auto sample = isMicChild ? parent : tree;
        const int micIndex = isMicChild ? parent.indexOf(tree) : 0;
        s = new StreamingSamplerSound(monolith, micIndex, placeAmongSiblings(sample));
    }
    else
    {
        // The full path when the reference leads to a file, otherwise the text as given.
        const auto file = ref.getFile();
        const auto reference =
            ref.getMode() != PoolReference::Invalid && file != juce::File() ? file.getFullPathName() : name;
        s = new StreamingSamplerSound(reference, pool);
    }

    // Added before the pool hears of it, so the sound already has an owner when it becomes visible
    // to others.
    soundArray.add(s);

    if (pool != nullptr)
        pool->addEntry(ref, s);
}

//==============================================================================
int ModulatorSamplerSound::getInt(const juce::Identifier& id) const
{
    return StreamingHelpers::toWholeNumber(getSampleProperty(id));
}

// Answers from values prepared in advance, without reading the tree. A note outside the set finds
// no bit and does not match.
bool ModulatorSamplerSound::appliesToNote(int midiNoteNumber)
{
    return !purged && allFilesExist && keySet[midiNoteNumber];
}

bool ModulatorSamplerSound::appliesToVelocity(int velocity)
{
    return velocitySet[velocity];
}

// Reads the tree, with defaults for absent properties and limits for the mapping ones. The result
// can therefore differ from what is stored.
juce::var ModulatorSamplerSound::getSampleProperty(const juce::Identifier& id) const
{
    if (!id.isValid())
        return juce::var::undefined();

    // Not a stored number but the place in the map, so it changes when an earlier sample is added
    // or removed. Outside a map the stored value is used.
    if (id == idID)
    {
        const auto parent = data.getParent();
        return parent.isValid() ? juce::var(parent.indexOf(data)) : data.getProperty(id);
    }

    if (id == idFileName)
    {
        // With several microphones the names are in the children, and the first one speaks for the
        // sample.
        if (isMultiMicSound)
            return data.getChild(0).getProperty(id);

        return data.getProperty(id);
    }

    if (!data.hasProperty(id))
    {
        // Together with the 0 returned for an absent low limit, this maps the sample over the
        // whole range.
        if (id == idHiKey || id == idHiVel)
            return 127;

        if (id == idSampleEnd || id == idLoopEnd)
        {
            // The largest int marks an end that has not been set in the streaming sound; it is
            // reported as 0, not as a huge length.
            auto* first = getReferenceToSound(0);
            return first != nullptr && first->getSampleEnd() != std::numeric_limits<int>::max() ? first->getSampleEnd()
                                                                                                : 0;
        }

        if (id == idNormalized || id == idLoopEnabled || id == idSampleState)
            return false;

        if (isTableProperty(id))
            return juce::String();

        return 0;
    }

    const auto v = data.getProperty(id);

    // A stored HiKey of 200 reads as 127.
    if (isClampedToMidi(id))
        return juce::jlimit(0, 127, StreamingHelpers::toWholeNumber(v));

    return v;
}

// Used for the dependencies of the sample range. Unlike getSampleProperty it does not limit the
// stored value, and an absent end stands for the real length of the sample, not 0.
int ModulatorSamplerSound::getPropertyValueWithDefault(const juce::Identifier& id) const
{
    if (data.hasProperty(id))
        return StreamingHelpers::toWholeNumber(data.getProperty(id));

    if (id == idSampleEnd)
    {
        auto* first = getReferenceToSound(0);
        return first != nullptr ? first->getLengthInSamples() : 0;
    }

    // A loop without an end of its own runs to the sample's end, which in turn falls back to the
    // file's length.
    if (id == idLoopEnd)
        return getPropertyValueWithDefault(idSampleEnd);

    return 0;
}

// The limits depend on the present values of other properties, so they hold only until one of
// those changes and should be asked for right before use.
std::pair<int, int> ModulatorSamplerSound::getPropertyRange(const juce::Identifier& id) const
{
    if (soundArray.isEmpty())
        return {0, 0};

    // in 64 bits, so that values of a broken tree cannot overflow
    using Int = juce::int64;
    // The end is raised to the start if it lies below it, because limiting a value needs ordered
    // bounds: a start of 150 with an end of 120 gives 150 to 150.
    const auto range = [](Int start, Int end)
    {
        const auto limit = [](Int v) {
            return static_cast<int>(
                juce::jlimit<Int>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v));
        };
        return std::pair<int, int>(limit(start), limit(juce::jmax(start, end)));
    };
    // Hides the member of the same name to widen its result, so the sums and differences below are
    // done in 64 bits.
    const auto getInt = [this](const juce::Identifier& id) { return static_cast<Int>(this->getInt(id)); };
    const auto first = soundArray.getFirst();
    const auto length = first != nullptr ? first->getLengthInSamples() : 0;

    if (id == idID)
        return range(0, std::numeric_limits<int>::max());
    if (id == idRoot)
        return range(0, 127);
    if (id == idHiKey)
        return range(getInt(idLoKey), 127);
    if (id == idLoKey)
        return range(0, getInt(idHiKey));
    // Leaves room for both fades inside the velocity range: LoVel 20 with fades of 10 and 15
    // allows nothing below 45. The limit for LoVel mirrors this from above.
    if (id == idHiVel)
        return range(getInt(idLoVel) + getInt(idLowerXFade) + getInt(idUpperXFade), 127);
    if (id == idLoVel)
        return range(0, getInt(idHiVel) - getInt(idLowerXFade) - getInt(idUpperXFade));
    if (id == idVolume)
        return range(-100, 18);
    if (id == idPan || id == idPitch)
        return range(-100, 100);
    // At least one group exists, even if the maximum is 0.
    if (id == idRRGroup)
        return range(1, juce::jmax(1, maxRRGroup));
    if (id == idNormalized || id == idLoopEnabled)
        return range(0, 1);
    if (id == idSampleStart)
        return range(0, getInt(idSampleEnd));
    if (id == idSampleEnd)
        return range(getInt(idSampleStart), length);
    if (id == idSampleStartMod)
        return range(0, getInt(idSampleEnd) - getInt(idSampleStart));
    // The crossfade needs its length before the loop start, and the loop must be at least as long
    // as the fade. With SampleStart 1000 and a fade of 200, the loop cannot start before 1200.
    if (id == idLoopStart)
        return range(getInt(idSampleStart) + getInt(idLoopXFade), getInt(idLoopEnd) - getInt(idLoopXFade));
    if (id == idLoopEnd)
        return range(getInt(idLoopStart) + getInt(idLoopXFade), getInt(idSampleEnd));
    // The smaller of the space before the loop and the loop's length: a sample from 0 with a loop
    // from 500 to 800 allows a fade of 300.
    if (id == idLoopXFade)
        return range(0,
                     juce::jmin(getInt(idLoopStart) - getInt(idSampleStart), getInt(idLoopEnd) - getInt(idLoopStart)));
    if (id == idReleaseStart)
        return range(getInt(idSampleStart), getInt(idSampleEnd));
    // What the other fade leaves free: velocities 40 to 100 with an upper fade of 20 allow a lower
    // one of up to 40.
    if (id == idLowerXFade)
        return range(0, getInt(idHiVel) - upperVeloXFade - getInt(idLoVel));
    if (id == idUpperXFade)
        return range(0, getInt(idHiVel) - lowerVeloXFade - getInt(idLoVel));
    if (id == idSampleState)
        return range(0, 2);
    if (id == idNumQuarters)
        return range(0, 128);

    return {0, 0};
}

juce::String ModulatorSamplerSound::getPropertyAsString(const juce::Identifier& id) const
{
    auto* first = getReferenceToSound(0);

    if (first == nullptr)
        return {};

    // The last argument makes 3 the octave of middle C, so note 60 reads C3.
    const auto noteName = [this](const juce::Identifier& noteId)
    { return juce::MidiMessage::getMidiNoteName(getInt(noteId), true, true, 3); };

    if (id == idFileName)
        return first->getFileName(true);
    if (id == idRoot || id == idHiKey || id == idLoKey)
        return noteName(id);
    // Shows the gain in use, not the stored property, and silence reads as -100 dB.
    if (id == idVolume)
        return juce::String(juce::Decibels::gainToDecibels(gain.load(), -100.0f), 1) + " dB";
    if (id == idPan)
        return balanceText(getInt(idPan));
    if (id == idPitch)
        return juce::String(getInt(idPitch)) + " ct";
    if (id == idNormalized)
        return static_cast<bool>(getSampleProperty(idNormalized)) ? "Enabled" : "Disabled";
    // Asks the streaming sound, so the text tells what is played even while a change in the tree
    // is waiting to be applied.
    if (id == idLoopEnabled)
        return first->isLoopEnabled() ? "Enabled" : "Disabled";
    if (id == idSampleState)
        return first->getSampleStateAsText();
    if (isTableProperty(id))
        return getSampleProperty(id).toString();

    const auto v = getSampleProperty(id);
    return v.isVoid() ? juce::String() : v.toString();
}

//==============================================================================
void ModulatorSamplerSound::setSampleProperty(const juce::Identifier& id, const juce::var& newValue, bool useUndo)
{
    // read only: the index in the map and the file read at construction
    if (!id.isValid() || id == idID || id == idFileName)
        return;

    // A null manager makes the tree write without an undo step.
    auto* um = useUndo ? undoManager : nullptr;

    if (isTableProperty(id))
    {
        data.setProperty(id, newValue.toString(), um);
        return;
    }

    const int v = StreamingHelpers::toWholeNumber(newValue);
    // Neighbours are moved by calls back into setSampleProperty with the same undo choice. None of
    // them is a sample start or end, so the recursion stops after one level.
    applySampleRangeDependencies(id, v, useUndo);

    // Limits the value to what the other properties allow at this moment: a Volume of 30 is stored
    // as 18.
    const auto range = getPropertyRange(id);
    data.setProperty(id, juce::jlimit(range.first, range.second, v), um);
}

// Keeps the loop, the release start and the modulation range inside the sample when its start or
// end moves.
void ModulatorSamplerSound::applySampleRangeDependencies(const juce::Identifier& id, int v, bool useUndo)
{
    if (id != idSampleStart && id != idSampleEnd)
        return;

    // in 64 bits, so that values of a broken tree cannot overflow
    using Int = juce::int64;
    // Read once up front, so the tests below compare with the values from before any of the
    // changes.
    const Int e = getPropertyValueWithDefault(idSampleEnd);
    const Int ls = getPropertyValueWithDefault(idLoopStart);
    const Int le = getPropertyValueWithDefault(idLoopEnd);
    const Int x = getPropertyValueWithDefault(idLoopXFade);
    const Int r = getPropertyValueWithDefault(idReleaseStart);
    const Int m = getPropertyValueWithDefault(idSampleStartMod);
    const auto value = [](Int n) { return juce::var(n); };

    if (id == idSampleStart)
    {
        // The fade is shortened before the loop start moves, because the fade is part of the loop
        // start's lower limit. Moving the start to 1000 with LoopStart 900 and a fade of 200 first
        // sets the fade to 0 and then LoopStart to 1000.
        if (ls - x < v)
            setSampleProperty(idLoopXFade, value(juce::jmax<Int>(0, ls - v)), useUndo);
        if (ls < v)
            setSampleProperty(idLoopStart, v, useUndo);
        // The modulation may not reach past the end: with an end of 8000 and a new start of 7500,
        // a range of 1000 shrinks to 500.
        if (e - v < m)
            setSampleProperty(idSampleStartMod, value(e - v), useUndo);
        if (le - x < v)
            setSampleProperty(idLoopXFade, value(juce::jmax<Int>(0, le - v)), useUndo);
        if (le < v)
            setSampleProperty(idLoopEnd, v, useUndo);
        // A release start of 0 means there is none, so it must not be pulled along.
        if (r < v && r != 0)
            setSampleProperty(idReleaseStart, v, useUndo);
    }
    else
    {
        // Points beyond the new end are pulled in and the others stay: with the end moved from
        // 8000 to 6000, a LoopEnd of 7000 becomes 6000 and a LoopStart of 2000 is left alone.
        if (v < le)
            setSampleProperty(idLoopEnd, v, useUndo);
        if (v < ls)
            setSampleProperty(idLoopStart, v, useUndo);
        if (v < r)
            setSampleProperty(idReleaseStart, v, useUndo);
    }
}

// Moves one edge of the range and keeps the other, so low and high limits may arrive in either
// order. From the full range, LoKey 60 gives 60 to 127 and a HiKey of 72 then gives 60 to 72.
void ModulatorSamplerSound::rebuildSet(juce::BigInteger& set, const juce::Identifier& id, int value)
{
    const bool isHigh = id == idHiKey || id == idHiVel;
    int start, end;

    if (isHigh)
    {
        // A high limit below the present low one drags it along: HiKey 50 on 60 to 72 gives just
        // 50. An empty set reports -1 as its first bit, which is raised to 0 below.
        start = juce::jmin(set.findNextSetBit(0), value);
        end = value;
    }
    else
    {
        start = value;
        // The same from the other side: LoKey 80 on 60 to 72 gives just 80.
        end = juce::jmax(set.getHighestBit(), value);
    }

    start = juce::jmax(0, start);
    end = juce::jmin(127, end);
    set.clear();

    // The order can still be wrong after the limits: a high edge below 0 or a low edge above 127
    // leaves the set empty, and the sound then matches nothing.
    if (end >= start)
        set.setRange(start, end - start + 1, true);
}

// Derives the playback value of one property. Volume becomes a linear factor, about 0.5 for -6 and
// exactly 0 for -100 or less, and Pitch in cents becomes a speed factor, about 1.0595 for 100. The
// tree itself is not limited here, so out-of-range numbers are handled in the single branches.
void ModulatorSamplerSound::updateInternalData(const juce::Identifier& id, const juce::var& newValue)
{
    const int v = StreamingHelpers::toWholeNumber(newValue);

    if (isAsyncProperty(id))
    {
        auto* mc = getMainController();

        // The direct way is taken during construction and when there is no controller to schedule
        // the work.
        if (enableAsyncPropertyChange && mc != nullptr)
        {
            // held, not weakly referenced: the sound may go on another thread meanwhile
            Ptr self(this);
            auto f = [self, id, v](Processor*)
            {
                // The job may run much later than this call; a sound taken out of the sampler
                // meanwhile is left alone.
                if (!self->isRemovedFromSampler())
                    self->updateAsyncInternalData(id, v);

                return SafeFunctionCall::done;
            };

            // Voices are killed first, so none is reading from the streaming sounds while their
            // bounds or buffers change.
            mc->getKillStateHandler().killVoicesAndCall(mc->getMainSynthChain(), f, ThreadRole::SampleLoadingThread);
        }
        else
            updateAsyncInternalData(id, v);

        return;
    }

    // read as the property reads: voices take the note distance from it
    if (id == idRoot)
        rootNote = juce::jlimit(0, 127, v);
    else if (id == idHiKey || id == idLoKey)
        rebuildSet(keySet, id, v);
    else if (id == idHiVel || id == idLoVel)
        rebuildSet(velocitySet, id, v);
    else if (id == idRRGroup)
        rrGroup = juce::jmin(v, maxRRGroup);
    else if (id == idVolume)
        gain.exchange(v > -100 ? std::pow(10.0f, static_cast<float>(juce::jmin(v, 18)) * 0.05f) : 0.0f);
    else if (id == idPan)
    {
        // Both channel gains are worked out here once, so that getBalance is a plain read for the
        // voices.
        leftBalance = balanceGain(static_cast<float>(v), true);
        rightBalance = balanceGain(static_cast<float>(v), false);
    }
    else if (id == idPitch)
        pitchFactor.exchange(std::pow(2.0, static_cast<double>(juce::jlimit(-100, 100, v)) / 1200.0));
    else if (id == idLowerXFade)
        lowerVeloXFade = v;
    else if (id == idUpperXFade)
        upperVeloXFade = v;
    else if (id == idNumQuarters)
        numQuarters = juce::jlimit(0, 128, v);
    else if (id == idNormalized)
        refreshNormalisation(v != 0);

    // Tables take the text, not the number. An id that belongs to no slot passes through without
    // effect.
    for (int slot = 0; slot < EnvelopeTable::numTypes; ++slot)
        if (id == EnvelopeTable::getPropertyId(slot))
            updateEnvelope(slot, newValue.toString());

    // Above three octaves over the root a voice consumes more than 8 source samples per output
    // sample, so the sample is held in memory whole instead of being streamed. Root 60 with HiKey
    // 100 gives about 10 and loads it; HiKey 96 gives exactly 8 and does not. Tested after each
    // property handled here, since the root or the high key may have changed.
    if (getMaxPitchRatio() > 8.0)
    {
        const auto loadEntire = [](ModulatorSamplerSound& s)
        {
            for (auto* st : s.soundArray)
                st->loadEntireSample();
        };

        auto* mc = getMainController();

        // while constructed, nothing may hold the sound yet
        if (enableAsyncPropertyChange && mc != nullptr && parentMap != nullptr)
        {
            // The pointer keeps the sound alive until the job has run on the loading thread.
            Ptr self(this);
            auto f = [self, loadEntire](Processor*)
            {
                if (!self->isRemovedFromSampler())
                    loadEntire(*self);

                return SafeFunctionCall::done;
            };

            // Kills the voices of this sampler alone, whereas the bounds above go through the main
            // synth chain.
            mc->getKillStateHandler().killVoicesAndCall(&parentMap->getSampler(), f, ThreadRole::SampleLoadingThread);
        }
        else
            loadEntire(*this);
    }
}

// Passes a value on to the streaming sounds. Outside construction it is meant to run with the
// voices killed, as updateInternalData arranges when it has a controller.
void ModulatorSamplerSound::updateAsyncInternalData(const juce::Identifier& id, int v)
{
    if (id == idSampleState)
    {
        // A state of 1 purges; the other states load the sound again.
        setPurged(v == 1);
        return;
    }

    // The microphones get the same bounds, which keeps them aligned with each other.
    for (auto* s : soundArray)
    {
        if (id == idSampleStart)
            s->setSampleStart(v);
        else if (id == idSampleEnd)
            s->setSampleEnd(v);
        else if (id == idSampleStartMod)
            s->setSampleStartModulation(v);
        else if (id == idLoopEnabled)
            s->setLoopEnabled(v == 1);
        else if (id == idLoopStart)
            s->setLoopStart(v);
        else if (id == idLoopEnd)
            s->setLoopEnd(v);
        else if (id == idLoopXFade)
            s->setLoopCrossfade(v);
        else if (id == idReleaseStart)
            s->setReleaseStart(v);
    }
}

//==============================================================================
juce::Range<int> ModulatorSamplerSound::getNoteRange() const
{
    const int lo = getInt(idLoKey);
    // The end of a range is exclusive, hence the 1: keys 60 to 72 give 60 to 73. If the high key
    // lies below the low one, the range is empty.
    return {lo, juce::jmax(lo, getInt(idHiKey) + 1)};
}

juce::Range<int> ModulatorSamplerSound::getVelocityRange() const
{
    const int lo = getInt(idLoVel);
    return {lo, juce::jmax(lo, getInt(idHiVel) + 1)};
}

float ModulatorSamplerSound::getBalance(bool getRightChannelGain) const noexcept
{
    return getRightChannelGain ? rightBalance : leftBalance;
}

// Sets the gain that brings the loudest sample to full scale. The first run has to read the audio;
// its result is kept in the tree for later ones.
void ModulatorSamplerSound::refreshNormalisation(bool shouldBeNormalized)
{
    isNormalized = shouldBeNormalized;

    if (!shouldBeNormalized)
    {
        normalizedGain = 1.0f;
        return;
    }

    // Despite its name, the property holds the finished gain and not the peak, so it is used as it
    // is.
    if (data.hasProperty(idNormalizedPeak))
    {
        auto g = static_cast<float>(data.getProperty(idNormalizedPeak));
        FloatSanitizers::sanitizeFloatNumber(g);
        normalizedGain = g;
        return;
    }

    // The loudest microphone sets one gain for the group, which preserves the balance between
    // them.
    float peak = 0.0f;

    for (auto* s : soundArray)
        peak = juce::jmax(peak, s->getPeakLevel());

    // A peak of 0.25 gives a gain of 4. Silence gives 0, which avoids the division. A peak above 1
    // is not turned down, and very quiet samples are raised by 1024 at most.
    normalizedGain = peak == 0.0f ? 0.0f : juce::jlimit(1.0f, 1024.0f, 1.0f / peak);
    data.setProperty(idNormalizedPeak, normalizedGain.get(), nullptr);
}

// A gain of -1 counts as not worked out yet and reads as 1, the same as without normalisation.
float ModulatorSamplerSound::getNormalizedPeak() const noexcept
{
    return isNormalized && normalizedGain != -1.0f ? normalizedGain.get() : 1.0f;
}

void ModulatorSamplerSound::removeNormalisationInfo(juce::UndoManager* um)
{
    data.setProperty(idNormalized, 0, um);
    // Dropping the stored gain makes the next normalisation measure the audio again.
    data.removeProperty(idNormalizedPeak, um);
}

// Fades linearly at the edges of the velocity range, so overlapping layers can blend. With
// velocities 20 to 100 and fades of 10, velocity 95 gives 0.5 and 100 gives 0; at the lower edge
// 20 gives 0 and 25 gives 0.5.
float ModulatorSamplerSound::getGainValueForVelocityXFade(int velocity) const
{
    if (upperVeloXFade == 0 && lowerVeloXFade == 0)
        return 1.0f;

    const int hi = velocitySet.getHighestBit();
    const int lo = velocitySet.findNextSetBit(0);

    // Tested first, so where the two fades overlap the upper one decides. The width is known to be
    // above 0 here, which the division needs.
    if (upperVeloXFade > 0 && hi - upperVeloXFade < velocity && velocity <= hi)
        return static_cast<float>(hi - velocity) / static_cast<float>(upperVeloXFade);

    if (lowerVeloXFade > 0 && lo <= velocity && velocity < lo + lowerVeloXFade)
        return static_cast<float>(velocity - lo) / static_cast<float>(lowerVeloXFade);

    return 1.0f;
}

// Changes the width used for playback without touching the property in the tree.
void ModulatorSamplerSound::setVelocityXFade(int width, bool isLowerXFade)
{
    (isLowerXFade ? lowerVeloXFade : upperVeloXFade).set(width);
}

void ModulatorSamplerSound::setMaxRRGroupIndex(int n)
{
    // The group is read again from the tree, not taken from its limited value, so nothing is lost
    // when the maximum shrinks for a while: a stored group of 5 plays as 3 under a maximum of 3
    // and as 5 again under 8.
    maxRRGroup = n;

    // an absent group keeps the first one
    rrGroup = juce::jmin(n, StreamingHelpers::toWholeNumber(data.getProperty(idRRGroup, 1)));
}

// The speed at the highest mapped key, where 12 keys above the root double it. Pitch changes from
// other sources are not part of it.
double ModulatorSamplerSound::getMaxPitchRatio() const
{
    if (soundArray.isEmpty())
        return 1.0;

    return std::pow(2.0, static_cast<double>(getInt(idHiKey) - getInt(idRoot)) / 12.0);
}

//==============================================================================
StreamingSamplerSound* ModulatorSamplerSound::getReferenceToSound(int multiMicIndex) const
{
    // The array answers an index outside its bounds with null, so callers must test the result but
    // not the index.
    return soundArray[multiMicIndex].get();
}

ModulatorSamplerSound::EnvelopeTable* ModulatorSamplerSound::getEnvelope(int slot) const
{
    return juce::isPositiveAndBelow(slot, EnvelopeTable::numTypes) ? envelopes[static_cast<size_t>(slot)].get()
                                                                   : nullptr;
}

// Empty text removes the table, and the first text creates it. The slot must be valid, as it is
// not tested here.
void ModulatorSamplerSound::updateEnvelope(int slot, const juce::String& text)
{
    auto& e = envelopes[static_cast<size_t>(slot)];

    // an existing table is the source of later edits of its text
    if (text.isEmpty())
        e = nullptr;
    else if (e == nullptr)
    {
        e = std::make_unique<EnvelopeTable>(*this, slot, text);

        // The sampler needs its filter bank before a low-pass table can have an effect. With
        // several such sounds, the calls after the first do nothing.
        if (slot == EnvelopeTable::LowPassTable && parentMap != nullptr)
            parentMap->getSampler().rebuildEnvelopeFilter();
    }
}

void ModulatorSamplerSound::connectToWaveform(SamplerSoundWaveform* waveform)
{
    if (waveform == nullptr)
        return;

    // The former processors refer to tables of the sound shown before, so they go before new ones
    // are added.
    waveform->clearPreviewProcessors();

    // The pitch table is left out: the preview reflects gain and filter.
    for (const int slot : {EnvelopeTable::GainTable, EnvelopeTable::LowPassTable})
    {
        if (auto* e = getEnvelope(slot))
        {
            e->setDisplay(waveform);
            waveform->addPreviewProcessor<EnvelopeTable>(*e,
                                                         [](EnvelopeTable& t, juce::AudioSampleBuffer& b)
                                                         {
                                                             if (!t.getRange().isEmpty())
                                                                 t.processBuffer(b, 0, 0);
                                                         });
        }
    }

    // Without a reader the waveform is not given a new one.
    if (auto* reader = createAudioReader(0))
        waveform->setReader(reader, -1);
}

// Unloads or reloads the streaming sounds. The flag is set before they are told, so appliesToNote
// turns new notes away while the data goes.
void ModulatorSamplerSound::setPurged(bool shouldBePurged)
{
    if (shouldBePurged == purged)
        return;

    purged = shouldBePurged;

    for (auto* s : soundArray)
        s->setPurged(shouldBePurged);
}

// Purges a single microphone. While the whole sound is purged the call has no effect, and the
// channel is not noted either.
void ModulatorSamplerSound::setChannelPurged(int channelIndex, bool shouldBePurged)
{
    if (purged || channelIndex < 0)
        return;

    purgedChannels.setBit(channelIndex, shouldBePurged);

    // The bit above is stored even if the sound has no microphone at that index.
    if (auto* s = getReferenceToSound(channelIndex))
        s->setPurged(shouldBePurged);
}

void ModulatorSamplerSound::setReversed(bool shouldBeReversed)
{
    if (shouldBeReversed == reversed)
        return;

    reversed = shouldBeReversed;

    for (auto* s : soundArray)
        s->setReversed(shouldBeReversed);
}

// One missing file is enough to keep the whole sample from playing, as appliesToNote asks for all
// of them.
void ModulatorSamplerSound::checkFileReference()
{
    allFilesExist = true;

    for (auto* s : soundArray)
    {
        s->checkFileReference();

        if (s->isMissing())
            allFilesExist = false;
    }
}

juce::AudioFormatReader* ModulatorSamplerSound::createAudioReader(int micIndex) const
{
    if (soundArray.isEmpty())
        return nullptr;

    // An index past the last microphone uses the last one: 5 with two microphones reads the
    // second.
    return soundArray[juce::jlimit(0, soundArray.size() - 1, micIndex)]->createAudioReader();
}

void ModulatorSamplerSound::openFileHandles()
{
    for (auto* s : soundArray)
        s->openFileHandles();
}

void ModulatorSamplerSound::closeFileHandles()
{
    for (auto* s : soundArray)
        s->closeFileHandles();
}

//==============================================================================
bool ModulatorSamplerSound::selectSoundsBasedOnRegex(const juce::String& pattern, const ModulatorSampler& sampler,
                                                     Selection& selection)
{
    // The prefix decides what happens to the matches: sub: takes them out of the selection, add:
    // puts them in, and without a prefix they replace it.
    bool subtract = false, selectOnlyThem = false;
    auto rest = pattern;

    if (pattern.startsWith("sub:"))
    {
        subtract = true;
        rest = pattern.fromFirstOccurrenceOf("sub:", false, true);
    }
    else if (pattern.startsWith("add:"))
    {
        rest = pattern.fromFirstOccurrenceOf("add:", false, true);
    }
    else
    {
        selectOnlyThem = true;
    }

    // the selection changes only once every search has told its sounds
    const auto deselectAll = [&selection, selectOnlyThem]
    {
        if (!selectOnlyThem)
            return;

        // Runs backwards, as each removal shortens the list.
        for (int i = selection.getNumSelected(); --i >= 0;)
            selection.deselect(selection.getSelectedItem(i));
    };

    if (rest.contains("&"))
    {
        // Each part between the ampersands is searched into a selection of its own, and a sound
        // must be in all of them: Piano&C3 picks the sounds whose file name matches both. The
        // parts contain no further ampersand, so the recursion goes one level deep.
        std::vector<std::unique_ptr<Selection>> parts;

        for (const auto& part : juce::StringArray::fromTokens(rest, "&", ""))
        {
            parts.push_back(std::make_unique<Selection>());

            // Leaves before the caller's selection has been touched, so one malformed part changes
            // nothing.
            if (!selectSoundsBasedOnRegex(part, sampler, *parts.back()))
                return false;
        }

        deselectAll();

        const Selection* smallest = nullptr;

        // The common sounds cannot outnumber the smallest part, so walking that one takes the
        // fewest tests.
        for (const auto& p : parts)
            if (smallest == nullptr || p->getNumSelected() < smallest->getNumSelected())
                smallest = p.get();

        if (smallest == nullptr)
            return true;

        for (const auto& sound : *smallest)
        {
            // A sound that is already selected is skipped, so it cannot be added twice.
            bool inAll = !selection.isSelected(sound);

            for (const auto& p : parts)
                inAll = inAll && p->isSelected(sound);

            if (inAll)
                selection.addToSelection(sound);
        }

        return true;
    }

    const auto& sounds = sampler.getSounds();
    juce::StringArray fileNames;

    // One name per sound in the same order, because the search answers with indices into this
    // list.
    for (auto* sound : sounds)
        fileNames.add(sound->getPropertyAsString("FileName"));

    // a malformed pattern selects nothing
    const auto picked = RegexSearch::getMatchingIndices(rest, fileNames);

    // A search that was not completed counts as failed, and the selection stays as it was.
    if (!picked.complete)
        return false;

    deselectAll();

    for (const int i : picked.value)
    {
        const Ptr s(sounds.getObjectPointerUnchecked(i));

        if (subtract)
        {
            if (selection.isSelected(s))
                selection.deselect(s);
        }
        else if (!selection.isSelected(s))
        {
            selection.addToSelection(s);
        }
    }

    return true;
}

// Handles the two properties named below and ignores others. Both are written with undo.
void ModulatorSamplerSound::toggleBoolProperty(const juce::Identifier& id)
{
    if (id == juce::Identifier("Normalized"))
    {
        setSampleProperty(id, !isNormalized.get(), true);
        return;
    }

    if (id == juce::Identifier("LoopEnabled"))
    {
        auto* first = getReferenceToSound(0);
        // A sample without a streaming sound counts as not looping, so toggling turns the loop on.
        const bool shouldLoop = first == nullptr || !first->isLoopEnabled();
        setSampleProperty(id, shouldLoop, true);

        // Also set directly, so that a second toggle reads the new state straight away and does
        // not depend on when the property is applied.
        for (auto* s : soundArray)
            s->setLoopEnabled(shouldLoop);
    }
}

// Goes through setSampleProperty one by one, in the tree's order, so each value is limited by
// those already restored. The index and the file name are skipped there, and properties missing
// from the tree keep their present value.
void ModulatorSamplerSound::restoreFromValueTree(const juce::ValueTree& properties)
{
    for (int i = 0; i < properties.getNumProperties(); ++i)
    {
        const auto id = properties.getPropertyName(i);
        setSampleProperty(id, properties.getProperty(id), true);
    }
}

// Builds a tree with the mapping alone. The values are stored as given, without limits, and the
// file name is left for the caller to add.
juce::ValueTree ModulatorSamplerSound::createSampleTree(int root, int loKey, int hiKey, int loVel, int hiVel, int group)
{
    juce::ValueTree v("sample");
    v.setProperty("Root", root, nullptr);
    v.setProperty("LoKey", loKey, nullptr);
    v.setProperty("HiKey", hiKey, nullptr);
    v.setProperty("LoVel", loVel, nullptr);
    v.setProperty("HiVel", hiVel, nullptr);
    v.setProperty("RRGroup", group, nullptr);
    return v;
}

void ModulatorSamplerSound::copyPropertiesTo(juce::ValueTree& target, const ModulatorSamplerSound& sound)
{
    auto copy = [&](const char* name)
    {
        const juce::Identifier id(name);

        // A property the source does not have is not written, so the target keeps its own value or
        // default for it.
        if (sound.data.hasProperty(id))
            target.setProperty(id, sound.getSampleProperty(id), nullptr);
    };

    for (const auto* name : {"Volume", "Pan", "Pitch", "SampleStart", "SampleEnd", "SampleStartMod"})
        copy(name);

    // Loop points of a sample that does not loop are left out. The mapping is not copied in either
    // case.
    if (static_cast<bool>(sound.getSampleProperty("LoopEnabled")))
        for (const auto* name : {"LoopEnabled", "LoopStart", "LoopEnd", "LoopXFade"})
            copy(name);
}

} // namespace runa
