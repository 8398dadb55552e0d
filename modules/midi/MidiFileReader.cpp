#include "modules/midi/MidiFileReader.h"

#include <unordered_map>
#include <vector>

namespace runa
{

namespace midi_file_reader_cpp
{
/** The channel and note number a note event pairs by (a data byte may have
    its top bit set in a file, so 256 per channel), or -1 for any other event. */
int pairingKey(const juce::MidiMessage& m)
{
    if (!m.isNoteOnOrOff())
        return -1;

    return (m.getChannel() - 1) * 256 + static_cast<int>(m.getRawData()[1]);
}
} // namespace midi_file_reader_cpp

void MidiFileReader::matchNoteOffs(juce::MidiMessageSequence& sequence)
{
    using namespace midi_file_reader_cpp;

    const int n = sequence.getNumEvents();
    std::vector<int> partner(static_cast<size_t>(n), -1);
    std::vector<bool> offBefore(static_cast<size_t>(n), false);
    std::vector<int> waiting(16 * 256, -1);
    bool anyInserted = false;

    for (int i = 0; i < n; ++i)
    {
        const auto& m = sequence.getEventPointer(i)->message;
        const auto key = pairingKey(m);

        if (key < 0)
            continue;

        auto& on = waiting[static_cast<size_t>(key)];
        const bool isOn = m.isNoteOn();

        if (on >= 0)
        {
            partner[static_cast<size_t>(on)] = i;
            offBefore[static_cast<size_t>(i)] = isOn;
            anyInserted = anyInserted || isOn;
        }

        on = isOn ? i : -1;
    }

    if (!anyInserted)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* e = sequence.getEventPointer(i);

            if (e->message.isNoteOn())
                e->noteOffObject = partner[static_cast<size_t>(i)] >= 0
                                       ? sequence.getEventPointer(partner[static_cast<size_t>(i)])
                                       : nullptr;
        }

        return;
    }

    // Rebuilt in order: each event is appended with its place as its time,
    // so that adding it costs no search, and gets its own time back after.
    juce::MidiMessageSequence rebuilt;
    std::vector<int> newIndex(static_cast<size_t>(n));
    std::vector<double> times;
    times.reserve(static_cast<size_t>(n));

    const auto append = [&](juce::MidiMessage m)
    {
        times.push_back(m.getTimeStamp());
        m.setTimeStamp(static_cast<double>(times.size()));
        rebuilt.addEvent(std::move(m));
    };

    for (int i = 0; i < n; ++i)
    {
        const auto& m = sequence.getEventPointer(i)->message;

        if (offBefore[static_cast<size_t>(i)])
        {
            auto off = juce::MidiMessage::noteOff(m.getChannel(), m.getRawData()[1]);
            off.setTimeStamp(m.getTimeStamp());
            append(off);
        }

        newIndex[static_cast<size_t>(i)] = static_cast<int>(times.size());
        append(m);
    }

    // the places of the events, for pairings that events other than note-ons keep
    std::unordered_map<const juce::MidiMessageSequence::MidiEventHolder*, int> places;

    for (int i = 0; i < n; ++i)
    {
        const auto* e = sequence.getEventPointer(i);

        if (e->noteOffObject != nullptr && !e->message.isNoteOn())
        {
            for (int k = 0; k < n; ++k)
                places.emplace(sequence.getEventPointer(k), k);

            break;
        }
    }

    for (int i = 0; i < rebuilt.getNumEvents(); ++i)
        rebuilt.getEventPointer(i)->message.setTimeStamp(times[static_cast<size_t>(i)]);

    for (int i = 0; i < n; ++i)
    {
        const auto* old = sequence.getEventPointer(i);
        auto* e = rebuilt.getEventPointer(newIndex[static_cast<size_t>(i)]);
        const auto p = static_cast<size_t>(i);

        if (old->message.isNoteOn())
        {
            // a note-on's partner that starts again has the note-off put before it
            const auto k = partner[p];
            e->noteOffObject = k < 0 ? nullptr
                                     : rebuilt.getEventPointer(newIndex[static_cast<size_t>(k)] -
                                                               (offBefore[static_cast<size_t>(k)] ? 1 : 0));
        }
        else if (old->noteOffObject != nullptr)
        {
            const auto it = places.find(old->noteOffObject);
            e->noteOffObject =
                it != places.end() ? rebuilt.getEventPointer(newIndex[static_cast<size_t>(it->second)]) : nullptr;
        }
    }

    sequence.swapWith(rebuilt);
}

bool MidiFileReader::read(juce::InputStream& in, juce::MidiFile& file)
{
    if (!file.readFrom(in, false))
        return false;

    // The file owns its tracks: pairing them in place spares a copy, for
    // which the toolkit searches from each note-on for its note-off again.
    for (int i = 0; i < file.getNumTracks(); ++i)
        matchNoteOffs(*const_cast<juce::MidiMessageSequence*>(file.getTrack(i)));

    return true;
}

} // namespace runa
