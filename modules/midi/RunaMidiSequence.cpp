/*
 * Holds the tracks of a MIDI sequence in ticks, with a length, a time signature and a loop range,
 * and plays, edits, draws and saves them. Loaded files and event lists become new tracks outside
 * the lock and are then swapped in under the write lock, while playback takes the read lock. The
 * cursor, lastPlayedIndex, is the index of the event last handed out in the current track, or -1
 * before the first. Note lengths come from the note-off partner of a note-on, so pairs are matched
 * before a new track is swapped in.
 */
#include "modules/midi/RunaMidiSequence.h"

#include "core/compression/ZCompressor.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/Utf8.h"
#include "modules/midi/MidiFileReader.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace runa
{

namespace runa_midi_sequence_cpp
{
constexpr double maxTick = 0x0FFFFFFF;

using Compressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;

const juce::Identifier& numBarsId()
{
    static const juce::Identifier id("NumBars");
    return id;
}

// The spelling is part of the saved form: under another name, stored sequences would fall back to
// 4 when loaded.
const juce::Identifier& nominatorId()
{
    static const juce::Identifier id("Nominator");
    return id;
}

const juce::Identifier& denominatorId()
{
    static const juce::Identifier id("Denominator");
    return id;
}

const juce::Identifier& loopStartId()
{
    static const juce::Identifier id("LoopStart");
    return id;
}

const juce::Identifier& loopEndId()
{
    static const juce::Identifier id("LoopEnd");
    return id;
}

const juce::Identifier& tempoId()
{
    static const juce::Identifier id("Tempo");
    return id;
}

const juce::Identifier& idId()
{
    static const juce::Identifier id("ID");
    return id;
}

const juce::Identifier& dataId()
{
    static const juce::Identifier id("Data");
    return id;
}

/** The index of the first event at or after the tick (the count when none). */
int firstIndexAtOrAfter(const juce::MidiMessageSequence& track, double tick)
{
    // Takes the events to be in time order. With events at ticks 0, 480 and 960, tick 480 gives 1
    // and tick 961 gives 3, the count.
    const int n = track.getNumEvents();

    for (int i = 0; i < n; ++i)
        if (track.getEventPointer(i)->message.getTimeStamp() >= tick)
            return i;

    return n;
}

double samplesPerQuarter(double bpm, double sampleRate)
{
    // At 120 bpm and 44100 Hz a quarter lasts 60 / 120 * 44100 = 22050 samples. A tempo of zero or
    // less counts as 120, which keeps the division defined.
    return 60.0 / (bpm > 0.0 ? bpm : 120.0) * sampleRate;
}
/** A time-signature meta event's numerator and denominator. The event gives
    the denominator as a power of two in a byte, which the toolkit's reader
    shifts by unchecked; a power above 30 is no time signature. */
bool readTimeSignature(const juce::MidiMessage& m, int& numerator, int& denominator)
{
    if (!m.isTimeSignatureMetaEvent() || m.getMetaEventLength() < 2)
        return false;

    const auto* data = m.getMetaEventData();

    // 1 << 30 is the largest power of two an int holds. The bytes 6 and 3 give 6/8, as 1 << 3 is
    // 8.
    if (data[1] > 30)
        return false;

    numerator = data[0];
    denominator = 1 << data[1];
    return true;
}

} // namespace runa_midi_sequence_cpp

//==============================================================================
juce::ValueTree RunaMidiSequence::TimeSignature::saveToValueTree() const
{
    using namespace runa_midi_sequence_cpp;
    juce::ValueTree v("TimeSignature");
    v.setProperty(numBarsId(), numBars, nullptr);
    v.setProperty(nominatorId(), nominator, nullptr);
    v.setProperty(denominatorId(), denominator, nullptr);
    v.setProperty(loopStartId(), normalisedLoopStart, nullptr);
    v.setProperty(loopEndId(), normalisedLoopEnd, nullptr);
    v.setProperty(tempoId(), bpm, nullptr);
    return v;
}

void RunaMidiSequence::TimeSignature::loadFromValueTree(const juce::ValueTree& v)
{
    using namespace runa_midi_sequence_cpp;

    // a value that is not a positive finite number keeps the default: the
    // lengths divide by it
    const auto read = [&v](const juce::Identifier& key, double defaultValue, bool mustBePositive)
    {
        // A missing property gives the default as well. A stored denominator of 0 becomes 4 and a
        // tempo of -10 becomes 120, while numBars may be 0.
        const double d = static_cast<double>(v.getProperty(key, defaultValue));
        return std::isfinite(d) && (!mustBePositive || d > 0.0) ? d : defaultValue;
    };

    numBars = juce::jmax(0.0, read(numBarsId(), 0.0, false));
    nominator = read(nominatorId(), 4.0, true);
    denominator = read(denominatorId(), 4.0, true);
    normalisedLoopStart = read(loopStartId(), 0.0, false);
    normalisedLoopEnd = juce::jmax(normalisedLoopEnd, normalisedLoopStart);
    normalisedLoopEnd = read(loopEndId(), 1.0, false);
    normalisedLoopStart = juce::jmin(normalisedLoopStart, normalisedLoopEnd);
    bpm = read(tempoId(), 120.0, true);
}

juce::var RunaMidiSequence::TimeSignature::toJSON() const
{
    auto* o = new juce::DynamicObject();
    const auto v = saveToValueTree();

    for (int i = 0; i < v.getNumProperties(); ++i)
        o->setProperty(v.getPropertyName(i), v.getProperty(v.getPropertyName(i)));

    return juce::var(o);
}

//==============================================================================
RunaMidiSequence::RunaMidiSequence() = default;

RunaMidiSequence::~RunaMidiSequence()
{
    // Weak references to this sequence turn null before its members are destroyed.
    masterReference.clear();
}

RunaMidiSequence::Ptr RunaMidiSequence::createEmpty(const TimeSignature& signature)
{
    Ptr s(new RunaMidiSequence());
    s->setLengthFromTimeSignature(signature);
    s->createEmptyTrack();
    return s;
}

void RunaMidiSequence::setLengthInQuarters(double quarters)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    artificialLengthInQuarters = quarters;
    signature.setFromQuarters(quarters);
}

void RunaMidiSequence::setLengthFromTimeSignature(const TimeSignature& s)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    signature = s;
    artificialLengthInQuarters = signature.getNumQuarters();
    signature.setFromQuarters(artificialLengthInQuarters);
}

RunaMidiSequence::TimeSignature RunaMidiSequence::getTimeSignature() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return signature;
}

void RunaMidiSequence::setLoopRange(double normalisedStart, double normalisedEnd)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    signature.normalisedLoopStart = normalisedStart;
    signature.normalisedLoopEnd = normalisedEnd;
}

// The caller holds the lock. Three sources are tried in turn: the explicit length, where -1 means
// that none was set, then the bars of the signature, then the latest end of the tracks. With an
// explicit length of 8 quarters, a track that ends after 5 or after 20 still gives 8 *
// TicksPerQuarter.
double RunaMidiSequence::lengthUnlocked() const
{
    if (artificialLengthInQuarters != -1.0)
        return artificialLengthInQuarters * TicksPerQuarter;

    if (signature.numBars != 0.0)
        return signature.getNumQuarters() * TicksPerQuarter;

    double last = 0.0;

    for (auto* t : tracks)
        last = juce::jmax(last, t->getEndTime());

    return last;
}

double RunaMidiSequence::lengthInQuartersUnlocked() const
{
    if (artificialLengthInQuarters != -1.0)
        return artificialLengthInQuarters;

    if (signature.numBars != 0.0)
        return signature.getNumQuarters();

    return tracks.isEmpty() ? 0.0 : tracks.getFirst()->getEndTime() / TicksPerQuarter;
}

double RunaMidiSequence::getLength() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return lengthUnlocked();
}

double RunaMidiSequence::getLengthInQuarters() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return lengthInQuartersUnlocked();
}

int RunaMidiSequence::getNumTracks() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return tracks.size();
}

int RunaMidiSequence::getNumEvents() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    auto* t = currentTrack();
    return t != nullptr ? t->getNumEvents() : 0;
}

const juce::MidiMessageSequence* RunaMidiSequence::currentTrack() const
{
    return tracks[currentTrackIndex.load()];
}

// Takes no lock: the pointer leads into the track itself and is valid only until that track is
// replaced or removed, which the caller has to rule out. copyTrack gives a copy instead. An index
// of -1 means the current track.
const juce::MidiMessageSequence* RunaMidiSequence::getReadPointer(int trackIndex) const
{
    return tracks[trackIndex == -1 ? currentTrackIndex.load() : trackIndex];
}

juce::MidiMessageSequence* RunaMidiSequence::getWritePointer(int trackIndex)
{
    return tracks[trackIndex == -1 ? currentTrackIndex.load() : trackIndex];
}

// The cursor moves to the other track by time, not by index, because the same index can lie at
// another time there. The read lock is enough: the track array stays as it is, and the two indices
// that change are atomic.
void RunaMidiSequence::setCurrentTrackIndex(int index)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    // An index past the last track is ignored, while a negative one is clamped to 0 below.
    if (index >= tracks.size() || index == currentTrackIndex.load())
        return;

    double lastTick = 0.0;
    const int played = lastPlayedIndex.load();

    if (auto* t = currentTrack(); played != -1 && t != nullptr && played < t->getNumEvents())
        lastTick = t->getEventPointer(played)->message.getTimeStamp();

    currentTrackIndex = juce::jlimit(0, juce::jmax(0, tracks.size() - 1), index);

    if (played != -1)
    {
        auto* t = currentTrack();
        lastPlayedIndex = t != nullptr ? runa_midi_sequence_cpp::firstIndexAtOrAfter(*t, lastTick) : -1;
    }
}

int RunaMidiSequence::createEmptyTrack()
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    tracks.add(new juce::MidiMessageSequence());
    currentTrackIndex = tracks.size() - 1;
    lastPlayedIndex = -1;
    return currentTrackIndex;
}

void RunaMidiSequence::swapCurrentTrack(std::unique_ptr<juce::MidiMessageSequence> track)
{
    if (currentTrackIndex < 0)
        return;

    // Declared outside the locked block so that the old track is freed after the lock is released,
    // which keeps the wait of other threads short.
    std::unique_ptr<juce::MidiMessageSequence> old;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);

        if (currentTrackIndex < tracks.size())
        {
            old.reset(tracks.removeAndReturn(currentTrackIndex));
            tracks.insert(currentTrackIndex, track.release());
        }
        else
        {
            tracks.add(track.release());
        }

        // the cursor indexes the old track
        if (auto* t = currentTrack(); t == nullptr || lastPlayedIndex >= t->getNumEvents())
            lastPlayedIndex = -1;
    }
}

void RunaMidiSequence::setPlaybackPosition(double normalisedPosition)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    const double length = lengthUnlocked();

    if (auto* t = currentTrack())
    {
        // nextEventUnlocked begins one past the cursor, hence the - 1. With events at ticks 0, 480
        // and 960 and a length of 1920, position 0.25 is tick 480: index 1 is found, the cursor
        // becomes 0 and the event at 480 comes next.
        lastPlayedIndex = runa_midi_sequence_cpp::firstIndexAtOrAfter(*t, length * normalisedPosition) - 1;
    }
}

const juce::MidiMessageSequence::MidiEventHolder* RunaMidiSequence::getNextEvent(juce::Range<double> range)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return nextEventUnlocked(range);
}

// Copies the event and its note-off while the lock is held, so both messages stay usable after the
// track is replaced. The identity is just the event's address and does not keep it alive. Without
// an event the result is left as it was.
bool RunaMidiSequence::getNextEvent(juce::Range<double> range, PlayedEvent& result)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    auto* e = nextEventUnlocked(range);

    if (e == nullptr)
        return false;

    result.identity = e;
    result.message = e->message;
    result.hasNoteOff = e->noteOffObject != nullptr;

    if (result.hasNoteOff)
        result.noteOff = e->noteOffObject->message;

    return true;
}

// The caller holds the lock. The range is in ticks and excludes its end. A call returns at most
// one event, normally the one after the cursor, which then moves onto it. After the last event the
// search begins at 0 again, so a track with a single event at tick 5 returns it for two calls in a
// row with the range 0 to 10; a caller that repeats a range has to recognise that event.
const juce::MidiMessageSequence::MidiEventHolder* RunaMidiSequence::nextEventUnlocked(juce::Range<double> range)
{
    const double length = lengthUnlocked();
    auto* t = currentTrack();

    if (t == nullptr || t->getNumEvents() == 0)
        return nullptr;

    int next = juce::jmax(0, lastPlayedIndex.load() + 1);

    if (next >= t->getNumEvents())
    {
        lastPlayedIndex = -1;
        next = 0;
    }

    const double start = range.getStart();
    const double end = range.getEnd();
    const double loopEnd = length * signature.normalisedLoopEnd;

    // The range crosses the loop end and is split in two: from start to the loop end, and from the
    // loop start to wrappedEnd. With a length of 1000, a loop from 0 to 0.5 and the range 490 to
    // 510, these are 490 to 500 and 0 to 10.
    if (start <= loopEnd && loopEnd < end)
    {
        const double loopStart = length * signature.normalisedLoopStart;
        const double wrappedEnd = juce::jmax(end - loopEnd + loopStart, loopStart);

        if (auto* e = t->getEventPointer(next))
        {
            const double tick = e->message.getTimeStamp();

            if ((tick >= start && tick < juce::jmax(loopEnd, start)) || (tick >= loopStart && tick < wrappedEnd))
            {
                lastPlayedIndex = next;
                return e;
            }

            // The event lies before the loop end but in neither part. It stays the next one, and
            // the cursor does not move.
            if (tick < loopEnd)
                return nullptr;
        }

        // past the loop end: the first event after the wrap that is no note-off
        for (int i = runa_midi_sequence_cpp::firstIndexAtOrAfter(*t, loopStart); i < t->getNumEvents(); ++i)
        {
            auto* e = t->getEventPointer(i);

            // The argument true also counts a note-on with velocity 0 as a note-off.
            if (e->message.isNoteOff(true))
                continue;

            const double tick = e->message.getTimeStamp();

            if (tick >= loopStart && tick < wrappedEnd)
            {
                lastPlayedIndex = i;
                return e;
            }

            // The events are in time order, so when the first candidate is not due, no later one
            // is.
            return nullptr;
        }

        return nullptr;
    }

    auto* e = t->getEventPointer(next);
    const double tick = e->message.getTimeStamp();

    if (tick >= start && tick < end)
    {
        lastPlayedIndex = next;
        return e;
    }

    return nullptr;
}

const juce::MidiMessageSequence::MidiEventHolder* RunaMidiSequence::getMatchingNoteOff() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    auto* t = currentTrack();

    const int index = lastPlayedIndex.load();

    if (t == nullptr || index < 0 || index >= t->getNumEvents())
        return nullptr;

    return t->getEventPointer(index)->noteOffObject;
}

double RunaMidiSequence::getLastPlayedNotePosition() const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    const double length = lengthInQuartersUnlocked() * TicksPerQuarter;
    auto* t = currentTrack();

    const int index = lastPlayedIndex.load();

    if (t == nullptr || index < 0 || index >= t->getNumEvents() || length <= 0.0)
        return 0.0;

    return t->getEventPointer(index)->message.getTimeStamp() / length;
}

void RunaMidiSequence::loadFrom(const juce::MidiFile& file)
{
    // Starting from the present signature keeps the loop range, and also the tempo and the bars
    // when the file gives none.
    auto newSignature = getTimeSignature();
    loadFromInto(file, newSignature);
}

void RunaMidiSequence::loadFromInto(const juce::MidiFile& file, TimeSignature signature)
{
    juce::MidiMessageSequence tempos, signatures;
    file.findAllTempoEvents(tempos);
    file.findAllTimeSigEvents(signatures);

    for (const auto* e : tempos)
    {
        // The floor keeps the division defined, and the last tempo event decides. 0.5 seconds give
        // 120 bpm; 0 is raised to 0.0001, which would be 600000 bpm and is limited to 1000.
        const double secondsPerQuarter = juce::jmax(e->message.getTempoSecondsPerQuarterNote(), 0.0001);
        signature.bpm = juce::jlimit(1.0, 1000.0, 60.0 / secondsPerQuarter);
    }

    signature.nominator = 4.0;
    signature.denominator = 4.0;

    for (const auto* e : signatures)
    {
        int n = 4, d = 4;

        if (runa_midi_sequence_cpp::readTimeSignature(e->message, n, d) && n > 0)
        {
            signature.nominator = n;
            signature.denominator = d;
        }
    }

    // The division is read as a signed 16-bit value: a positive one is ticks per quarter, while
    // the SMPTE form is negative and leaves the ticks as they are. With 480 in the file, tick 240
    // becomes half of TicksPerQuarter.
    const auto division = static_cast<std::int16_t>(file.getTimeFormat());
    const double factor = division > 0 ? static_cast<double>(TicksPerQuarter) / division : 1.0;

    juce::OwnedArray<juce::MidiMessageSequence> kept;
    double barsFromEnd = 0.0;
    bool hasEnd = false;

    for (int i = 0; i < file.getNumTracks(); ++i)
    {
        auto track = std::make_unique<juce::MidiMessageSequence>();

        for (const auto* e : *file.getTrack(i))
        {
            const auto& m = e->message;

            if (m.isSysEx())
                continue;

            if (m.isMetaEvent())
            {
                if (m.isEndOfTrackMetaEvent())
                {
                    hasEnd = true;
                    // The end is rounded up to whole quarters and then turned into bars. In 6/8,
                    // an end at 11.5 quarters gives 12 * 8 * 0.25 / 6 = 4 bars.
                    barsFromEnd = std::ceil(factor * m.getTimeStamp() / TicksPerQuarter) * signature.denominator *
                                  0.25 / signature.nominator;
                }

                continue;
            }

            // a MIDI file cannot hold later times (28-bit delta times), so
            // such an event would not survive a save
            const double tick = m.getTimeStamp() * factor;

            if (!(tick >= 0.0 && tick <= runa_midi_sequence_cpp::maxTick))
                continue;

            auto copy = m;
            copy.setTimeStamp(tick);
            track->addEvent(copy);
        }

        // A track that held only meta events is dropped, so the indices here can differ from those
        // of the file.
        if (track->getNumEvents() > 0)
        {
            MidiFileReader::matchNoteOffs(*track);
            kept.add(track.release());
        }
    }

    // An end-of-track event goes before the bars handed in; only when these leave zero bars does
    // the last event of the kept tracks decide.
    if (hasEnd)
        signature.numBars = barsFromEnd;

    if (signature.numBars == 0.0)
    {
        double last = 0.0;

        for (auto* t : kept)
            last = juce::jmax(last, t->getEndTime());

        signature.numBars = std::ceil(last / TicksPerQuarter) * signature.denominator * 0.25 / signature.nominator;
    }

    {
        // After the swap, kept holds the old tracks and frees them once the lock is released.
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        tracks.swapWith(kept);
        this->signature = signature;
    }
}

juce::Array<RunaEvent> RunaMidiSequence::getEventList(double sampleRate, double bpm, TimestampFormat format) const
{
    const double spq = runa_midi_sequence_cpp::samplesPerQuarter(bpm, sampleRate);
    const bool inTicks = resolve(format) == TimestampFormat::Ticks;
    juce::Array<RunaEvent> list;
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    // The latest tick allowed is one before the end. With a length of 1920, a note-off at 1920
    // goes to 1919, and a note that starts at 1919 or later shrinks to nothing and is left out.
    const double lastTick = lengthUnlocked() - 1.0;
    auto* t = currentTrack();

    if (t == nullptr)
        return list;

    const auto toTime = [&](double tick) { return static_cast<int>(inTicks ? tick : tick * spq / TicksPerQuarter); };

    std::uint16_t noteIndex = 0;

    for (const auto* e : *t)
    {
        const auto& m = e->message;

        if (m.isNoteOn() && e->noteOffObject != nullptr)
        {
            const double on = juce::jmin(m.getTimeStamp(), lastTick);
            const double off = juce::jmin(e->noteOffObject->message.getTimeStamp(), lastTick);
            // The id is used up even when the note is left out, and the count starts again at 0
            // after 65536 notes.
            const auto id = noteIndex++;

            if (on == off)
                continue;

            RunaEvent noteOn(m);
            RunaEvent noteOff(e->noteOffObject->message);
            noteOn.setEventId(id);
            noteOff.setEventId(id);
            noteOn.setTimeStamp(toTime(on));
            noteOff.setTimeStamp(toTime(off));
            list.add(noteOn);
            list.add(noteOff);
        }
        else if (m.isController() || m.isPitchWheel())
        {
            RunaEvent c(m);
            c.setTimeStamp(toTime(juce::jmin(m.getTimeStamp(), lastTick)));
            list.add(c);
        }
    }

    struct ByTime
    {
        static int compareElements(const RunaEvent& a, const RunaEvent& b)
        {
            return a.getTimeStamp() < b.getTimeStamp() ? -1 : (b.getTimeStamp() < a.getTimeStamp() ? 1 : 0);
        }
    } sorter;

    // The stable sort keeps the list order at equal times, so a note-off stays ahead of the
    // note-on of a later note that starts at the same time.
    list.sort(sorter, true);
    return list;
}

void RunaMidiSequence::setEvents(const juce::Array<RunaEvent>& events, double bpm, double sampleRate,
                                 TimestampFormat format)
{
    const double spq = runa_midi_sequence_cpp::samplesPerQuarter(bpm, sampleRate);
    const bool inSamples = resolve(format) == TimestampFormat::Samples;
    const double length = getLength();

    auto track = std::make_unique<juce::MidiMessageSequence>();
    auto copies = events;

    // The note-off plays the transposed note too: the first later note-off
    // of a transposed note-on's id, found walking back from the end; of the
    // note-ons before one note-off, the last decides.
    {
        std::unordered_map<std::uint16_t, int> nextNoteOff;
        std::vector<bool> transposed(static_cast<size_t>(copies.size()), false);

        // Take events 0 to 3 as on, off, on, off with one id: 3 is stored and found by event 2,
        // then 1 replaces it and is found by event 0, so each note-on meets its own note-off.
        for (int i = copies.size(); --i >= 0;)
        {
            const auto& e = copies.getReference(i);

            if (e.isNoteOff())
            {
                nextNoteOff[e.getEventId()] = i;
            }
            else if (e.isNoteOn() && e.getTransposeAmount() != 0)
            {
                const auto it = nextNoteOff.find(e.getEventId());

                if (it != nextNoteOff.end() && !transposed[static_cast<size_t>(it->second)])
                {
                    copies.getReference(it->second).setTransposeAmount(e.getTransposeAmount());
                    transposed[static_cast<size_t>(it->second)] = true;
                }
            }
        }
    }

    // Each event goes in with its place as its time, so that adding it costs
    // no search; the stable sort by the ticks then keeps the order of equal ones.
    std::vector<double> ticks;

    for (int i = 0; i < copies.size(); ++i)
    {
        auto e = copies[i];

        if (e.getType() == RunaEvent::Type::Empty)
            continue;

        double tick = e.getTimeStamp();

        if (inSamples)
            tick = tick / spq * TicksPerQuarter;

        // Late events are moved to the end, not dropped; a length of 0 sets no limit.
        if (length != 0.0)
            tick = juce::jmin(tick, length);

        if (e.getChannel() == 0)
            e.setChannel(1);

        auto m = e.toMidiMessage();
        ticks.push_back(tick);
        m.setTimeStamp(static_cast<double>(ticks.size()));
        track->addEvent(m);
    }

    for (int i = 0; i < track->getNumEvents(); ++i)
        track->getEventPointer(i)->message.setTimeStamp(ticks[static_cast<size_t>(i)]);

    track->sort();
    MidiFileReader::matchNoteOffs(*track);
    swapCurrentTrack(std::move(track));
}

// The rectangles are built in a unit square, with time from left to right and one row of 1/128 for
// a note number, 127 at the top: note 60 gets y = 67 / 128. An empty target area leaves them in
// that unit scale.
juce::RectangleList<float> RunaMidiSequence::getRectangleList(juce::Rectangle<float> targetArea) const
{
    juce::RectangleList<float> list;

    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);
        const double length = lengthUnlocked();

        if (length == 0.0)
            return list;

        if (auto* t = currentTrack())
        {
            for (const auto* e : *t)
            {
                if (!e->message.isNoteOn() || e->noteOffObject == nullptr)
                    continue;

                const auto x = static_cast<float>(e->message.getTimeStamp() / length);

                // The track is in time order, so the remaining notes would start past the end as
                // well.
                if (x >= 1.0f)
                    break;

                const auto w = static_cast<float>(e->noteOffObject->message.getTimeStamp() / length) - x;

                if (w <= 0.0f)
                    continue;

                const float y = static_cast<float>(127 - e->message.getNoteNumber()) / 128.0f;
                list.addWithoutMerging({x, y, w, 1.0f / 128.0f});
            }
        }
    }

    if (targetArea.getWidth() > 0.0f && targetArea.getHeight() > 0.0f)
        list.transformAll(juce::AffineTransform::scale(targetArea.getWidth(), targetArea.getHeight()));

    return list;
}

// Goes through the saved form, so the copy gets the id, the signature and its own tracks but not
// the cursor. Tracks without events are left out, as loadFromInto drops them.
RunaMidiSequence::Ptr RunaMidiSequence::clone() const
{
    Ptr copy(new RunaMidiSequence());
    copy->loadFromValueTree(saveToValueTree());
    return copy;
}

juce::ValueTree RunaMidiSequence::saveToValueTree() const
{
    using namespace runa_midi_sequence_cpp;
    juce::ValueTree v("MidiFile");
    v.setProperty(idId(), id.toString(), nullptr);
    v.addChild(signature.saveToValueTree(), -1, nullptr);

    juce::MidiFile file;

    {
        // addTrack copies, so the lock is held only for copying; writing and compressing run
        // without it.
        ReadWriteSpinLock::ScopedReadLock sl(lock);

        for (auto* t : tracks)
            file.addTrack(*t);
    }

    juce::MemoryOutputStream out;
    file.writeTo(out, 1);

    juce::MemoryBlock compressed;
    Compressor compressor(0, 19);

    if (compressor.compress(out.getMemoryBlock(), compressed).wasOk())
        v.setProperty(dataId(), compressed.toBase64Encoding(), nullptr);

    return v;
}

void RunaMidiSequence::loadFromValueTree(const juce::ValueTree& v)
{
    using namespace runa_midi_sequence_cpp;

    const auto newId = v.getProperty(idId()).toString();

    // An invalid id is ignored and the old one kept. A valid one is taken even if the data below
    // is refused.
    if (newId.isNotEmpty() && juce::Identifier::isValidIdentifier(newId))
        id = juce::Identifier(newId);

    juce::MemoryBlock compressed;

    const auto data = v.getProperty(dataId()).toString();

    // broken bytes or a bad count are refused before anything is read or
    // allocated
    if (!v.hasProperty(dataId()) || !Utf8::isWellFormed(data) || !MemoryBlockText::decode(data, compressed))
        return;

    juce::MemoryBlock bytes;
    Compressor compressor(1, 19);
    juce::MidiFile file;

    // Bytes that cannot be expanded or read give an empty file, and loading that removes the
    // tracks, whereas the return above leaves them in place.
    if (compressor.expand(compressed, bytes).wasOk())
    {
        juce::MemoryInputStream in(bytes, false);

        if (!MidiFileReader::read(in, file))
            file = juce::MidiFile();
    }

    loadFrom(file);

    // This has to follow loadFrom, which sets a signature worked out from the file. The stored one
    // replaces it and also sets the explicit length.
    if (auto ts = v.getChildWithName("TimeSignature"); ts.isValid())
    {
        TimeSignature restored;
        restored.loadFromValueTree(ts);
        setLengthFromTimeSignature(restored);
    }
}

std::unique_ptr<juce::MidiMessageSequence> RunaMidiSequence::copyTrack(int trackIndex) const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    const int i = trackIndex == -1 ? currentTrackIndex.load() : trackIndex;

    if (auto* t = tracks[i])
        return std::make_unique<juce::MidiMessageSequence>(*t);

    return nullptr;
}

void RunaMidiSequence::keepOnlyCurrentTrack()
{
    juce::OwnedArray<juce::MidiMessageSequence> old;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        const int i = currentTrackIndex.load();

        if (!juce::isPositiveAndBelow(i, tracks.size()))
            return;

        auto* kept = tracks.removeAndReturn(i);
        // The kept track is taken out first, so the swap moves only the others. With tracks A, B
        // and C and index 1, old ends up with A and C, freed after the lock is released, and
        // tracks with B alone.
        old.swapWith(tracks);
        tracks.add(kept);
        currentTrackIndex = 0;
        lastPlayedIndex = -1;
    }
}

juce::File RunaMidiSequence::writeToTempFile() const
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(TicksPerQuarter);

    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);
        const double end = lengthUnlocked();

        for (auto* t : tracks)
        {
            juce::MidiMessageSequence copy(*t);
            // The end marker carries the length, which loadFromInto turns into bars; without it,
            // silence after the last note would be lost.
            copy.addEvent(juce::MidiMessage::endOfTrack(), end);
            file.addTrack(copy);
        }
    }

    // a plain file name, whatever the id holds
    juce::String name;

    // Only ASCII letters, digits, underscores and hyphens remain, from the first 64 characters:
    // lead/1 becomes lead_1.
    for (auto c : (id.isValid() ? id.toString() : juce::String()).substring(0, 64))
        name << ((c < 128 && juce::CharacterFunctions::isLetterOrDigit(c)) || c == '_' || c == '-'
                     ? juce::String::charToString(c)
                     : juce::String("_"));

    if (name.isEmpty())
        name = "temp";
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    folder.createDirectory();
    auto target = folder.getNonexistentChildFile(name, ".mid");

    bool ok = false;

    {
        // The block closes the stream before a failed file is deleted, as some platforms refuse to
        // delete an open one.
        juce::FileOutputStream out(target, 16384);
        ok = out.openedOk() && file.writeTo(out, 1);
    }

    if (!ok)
    {
        target.deleteFile();
        return {};
    }

    return target;
}

} // namespace runa
