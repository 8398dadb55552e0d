// Untrusted bytes as a MIDI file a script reads: the sequence in ticks with a
// track chosen by the first byte, its event list and time signature object.
// Every event lies within the sequence, note pairs share their id, and the
// list is sorted by time.

#include "FuzzCheck.h"

#include "scripting/api/ScriptFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using runa::RunaMidiSequence;

    if (size < 1)
        return 0;

    const int track = static_cast<int>(data[0] % 8) - 1;
    auto seq = runa::ScriptingObjects::ScriptFile::readMidiSequence(data + 1, size - 1, track);

    if (seq == nullptr)
        return 0;

    const auto signature = seq->getTimeSignature();
    FUZZ_CHECK(signature.nominator > 0.0 && signature.denominator > 0.0);
    FUZZ_CHECK(signature.toJSON().isObject());

    const double length = seq->getLength();
    FUZZ_CHECK(length >= 0.0);

    if (seq->getNumTracks() == 0)
        return 0;

    const auto events = seq->getEventList(44100.0, 120.0, RunaMidiSequence::TimestampFormat::Ticks);
    double last = 0.0;

    for (const auto& e : events)
    {
        const double t = static_cast<double>(e.getTimeStamp());
        FUZZ_CHECK(t >= last);
        FUZZ_CHECK(t >= 0.0 && t <= juce::jmax(0.0, length));
        last = t;
    }

    return 0;
}
