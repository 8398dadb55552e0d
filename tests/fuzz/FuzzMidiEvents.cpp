// Fuzz target of the MIDI-to-event conversion and the event buffer.
//
// Input layout (every field is optional: a short input just stops early):
//   bytes 0..7   parameters: subtract delta (i16 LE), multiply factor (u8),
//                move-below limit (u16 LE), move-above limit (u16 LE),
//                filter mask low byte (u8)
//   then records, each
//     sample position (u16 LE), status byte, then
//       status 0xF0 / 0xF7 / 0xFF: a length byte n and n % 24 payload bytes
//                                  (an 0xF7 is appended to an 0xF0 message)
//       any other status: the data bytes the status asks for, taken as they
//                         come (not masked to 7 bits; a short tail truncates
//                         the message)
//
// Every check failure traps.

#include "core/events/FixedEventStack.h"
#include "core/events/MidiChannelFilter.h"
#include "core/events/RunaEventBuffer.h"
#include "tests/fuzz/FuzzCheck.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using runa::FixedEventStack;
using runa::MidiChannelFilter;
using runa::RunaEvent;
using runa::RunaEventBuffer;

namespace
{

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool empty() const { return pos >= size; }
    std::uint8_t u8() { return pos < size ? data[pos++] : std::uint8_t(0); }
    std::uint16_t u16()
    {
        const auto lo = u8();
        const auto hi = u8();
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
};

void checkSortedAndZeroTail(const RunaEventBuffer& b)
{
    FUZZ_CHECK(b.getNumUsed() >= 0 && b.getNumUsed() <= RunaEventBuffer::BufferSize);
    FUZZ_CHECK(b.timeStampsAreSorted());

    for (int i = 1; i < b.getNumUsed(); ++i)
        FUZZ_CHECK(b.getEvent(i - 1).getTimeStamp() <= b.getEvent(i).getTimeStamp());

    for (int i = b.getNumUsed(); i < RunaEventBuffer::BufferSize; ++i)
        FUZZ_CHECK(b.getEvent(i) == RunaEvent());

    if (b.getNumUsed() > 0)
    {
        FUZZ_CHECK(b.getMinTimeStamp() == b.getEvent(0).getTimeStamp());
        FUZZ_CHECK(b.getMaxTimeStamp() == b.getEvent(b.getNumUsed() - 1).getTimeStamp());
    }
}

std::uint64_t checksum(const RunaEventBuffer& b)
{
    // order-independent: sorting may reorder but must not change any event
    std::uint64_t sum = 0;
    for (const auto& e : b)
    {
        std::uint64_t halves[2];
        std::memcpy(halves, &e, sizeof(halves));
        sum += (halves[0] * 0x9E3779B97F4A7C15ull) ^ (halves[1] + 0x632BE59BD9B4E019ull);
    }
    return sum;
}

void checkMidiRoundTrip(const RunaEvent& e)
{
    const auto m = e.toMidiMessage();

    if (e.getNumber() > 127 || e.getValue() > 127)
        return; // the library masks data bytes, which may change the kind (controller 251 -> 123)

    const RunaEvent back(m);
    const auto t = e.getType();

    switch (t)
    {
    case RunaEvent::Type::NoteOn:
        FUZZ_CHECK(back.getType() == (e.getValue() > 0 ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff));
        break;
    case RunaEvent::Type::NoteOff:
    case RunaEvent::Type::Controller:
    case RunaEvent::Type::PitchBend:
    case RunaEvent::Type::Aftertouch:
    case RunaEvent::Type::AllNotesOff:
    case RunaEvent::Type::ProgramChange:
        FUZZ_CHECK(back.getType() == t);
        FUZZ_CHECK(back.getChannel() == e.getChannel());
        break;
    default:
        FUZZ_CHECK(back.isEmpty());
        break;
    }

    if (t == RunaEvent::Type::Controller || t == RunaEvent::Type::PitchBend)
        FUZZ_CHECK(back.getNumber() == e.getNumber() && back.getValue() == e.getValue());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};

    const auto subtractDelta = static_cast<std::int16_t>(in.u16());
    const int multiplyFactor = in.u8() % 5;
    const int belowLimit = in.u16();
    const int aboveLimit = in.u16();
    const int filterBits = in.u8();

    // 1. The raw stream becomes a MIDI buffer.
    juce::MidiBuffer midi;
    int numRecords = 0;

    while (!in.empty() && numRecords < 1024)
    {
        const int samplePosition = in.u16();
        const std::uint8_t status = in.u8();
        std::uint8_t bytes[32] = {status};
        int numBytes = 1;

        if (status == 0xF0 || status == 0xF7 || status == 0xFF)
        {
            const int n = in.u8() % 24;
            for (int i = 0; i < n && !in.empty(); ++i)
                bytes[numBytes++] = in.u8();
            if (status == 0xF0)
                bytes[numBytes++] = 0xF7;
        }
        else if (status >= 0x80)
        {
            const int wanted = juce::MidiMessage::getMessageLengthFromFirstByte(status);
            while (numBytes < wanted && !in.empty())
                bytes[numBytes++] = in.u8();
        }

        midi.addEvent(bytes, numBytes, samplePosition);
        ++numRecords;
    }

    // 2. Conversion of the whole MIDI buffer: source order, Empty skipped, at most 256.
    RunaEventBuffer buffer;
    buffer.addEvents(midi);

    int numConvertible = 0;
    int numMessages = 0;
    RunaEventBuffer ordered; // the same messages through ordered insertion

    for (const auto metadata : midi)
    {
        const auto fromRaw = RunaEvent::fromRawMidi(metadata.data, metadata.numBytes, metadata.samplePosition);
        auto message = metadata.getMessage();
        RunaEvent fromMessage(message);
        fromMessage.setTimeStamp(metadata.samplePosition);

        if (fromRaw.isEmpty())
            FUZZ_CHECK(fromMessage.isEmpty() && fromRaw == RunaEvent());
        else
        {
            FUZZ_CHECK(fromRaw.getChannel() >= 1 && fromRaw.getChannel() <= 16);
            FUZZ_CHECK(!fromRaw.isArtificial() && !fromRaw.isIgnored());

            if (metadata.numBytes >= juce::MidiMessage::getMessageLengthFromFirstByte(metadata.data[0]))
                FUZZ_CHECK(fromMessage == fromRaw);

            if (numConvertible < RunaEventBuffer::BufferSize)
                FUZZ_CHECK(buffer.getEvent(numConvertible) == fromRaw);

            ++numConvertible;
        }

        ordered.addEvent(message, metadata.samplePosition);
        ++numMessages;
    }

    FUZZ_CHECK(buffer.getNumUsed() == (numConvertible < 256 ? numConvertible : 256));
    FUZZ_CHECK(ordered.getNumUsed() == (numMessages < 256 ? numMessages : 256));
    checkSortedAndZeroTail(buffer);
    checkSortedAndZeroTail(ordered);

    // Ordered insertion of an already sorted stream keeps it as it came.
    if (numMessages <= 256)
    {
        int j = 0;
        for (const auto& e : ordered)
            if (!e.isEmpty())
                FUZZ_CHECK(e == buffer.getEvent(j++));
        FUZZ_CHECK(j == buffer.getNumUsed());
    }

    // 3. Flags and filtered iteration.
    int expectPlain = 0, expectNotIgnored = 0, expectNotArtificial = 0;
    for (int i = 0; i < buffer.getNumUsed(); ++i)
    {
        auto* e = buffer.begin() + i;
        const int bits = (filterBits >> (i % 4)) ^ i;
        if (bits & 1)
            e->ignoreEvent(true);
        if (bits & 2)
            e->setArtificial();

        expectNotIgnored += e->isIgnored() ? 0 : 1;
        expectNotArtificial += e->isArtificial() ? 0 : 1;
        expectPlain += (e->isIgnored() || e->isArtificial()) ? 0 : 1;
    }

    {
        RunaEventBuffer::Iterator it(buffer);
        RunaEvent e;
        int pos = 0, last = -1, n = 0;
        while (it.getNextEvent(e, pos, true, true))
        {
            FUZZ_CHECK(!e.isIgnored() && !e.isArtificial());
            FUZZ_CHECK(pos == e.getTimeStamp() && pos >= last);
            last = pos;
            ++n;
        }
        FUZZ_CHECK(n == expectPlain);

        RunaEventBuffer::Iterator ignoredOnly(buffer);
        n = 0;
        while (auto* p = ignoredOnly.getNextEventPointer(true, false))
        {
            FUZZ_CHECK(!p->isIgnored());
            checkMidiRoundTrip(*p);
            ++n;
        }
        FUZZ_CHECK(n == expectNotIgnored);

        const RunaEventBuffer& constBuffer = buffer;
        RunaEventBuffer::ConstIterator artificialOnly(constBuffer);
        n = 0;
        while (auto* p = artificialOnly.getNextEventPointer(false, true))
        {
            FUZZ_CHECK(!p->isArtificial());
            ++n;
        }
        FUZZ_CHECK(n == expectNotArtificial);
    }

    // 4. Moving between buffers conserves events and order.
    {
        RunaEventBuffer below, above;
        const int before = buffer.getNumUsed();
        RunaEventBuffer work = buffer;

        work.moveEventsBelow(below, belowLimit);
        for (const auto& e : below)
            FUZZ_CHECK(e.getTimeStamp() < belowLimit);
        if (work.getNumUsed() > 0)
            FUZZ_CHECK(work.getMinTimeStamp() >= belowLimit);

        work.moveEventsAbove(above, aboveLimit);
        for (const auto& e : above)
            FUZZ_CHECK(e.getTimeStamp() >= aboveLimit);
        for (const auto& e : work)
            FUZZ_CHECK(e.getTimeStamp() < aboveLimit);

        FUZZ_CHECK(below.getNumUsed() + work.getNumUsed() + above.getNumUsed() == before);
        checkSortedAndZeroTail(below);
        checkSortedAndZeroTail(work);
        checkSortedAndZeroTail(above);

        RunaEventBuffer joined;
        joined.addEvents(below);
        joined.addEvents(work);
        joined.addEvents(above);
        FUZZ_CHECK(joined == buffer);
    }

    // 5. Timestamp arithmetic keeps the order, then scrambled timestamps sort again.
    {
        RunaEventBuffer work = buffer;
        work.subtractFromTimeStamps(subtractDelta);
        checkSortedAndZeroTail(work);
        work.multiplyTimeStamps(multiplyFactor);
        checkSortedAndZeroTail(work);
        FUZZ_CHECK(work.getNumUsed() == buffer.getNumUsed());

        int k = 0;
        for (auto& e : work)
        {
            const auto b = data[(k * 7 + 3) % (size > 0 ? size : 1)];
            // up to 0x7FFFFFFF: writes clamp to 0x3FFFFFFF, reads see bits 0..27 only
            e.setTimeStamp(static_cast<int>((b * 0x01010101u) >> 1));
            ++k;
        }

        const std::uint64_t sumScrambled = checksum(work);
        const int n = work.getNumUsed();
        work.sortTimeStamps();
        FUZZ_CHECK(work.getNumUsed() == n);
        FUZZ_CHECK(work.timeStampsAreSorted());
        FUZZ_CHECK(checksum(work) == sumScrambled);

        // a popped event leaves the rest sorted and a zeroed tail
        if (n > 0)
        {
            const auto expected = work.getEvent(n / 2);
            FUZZ_CHECK(work.popEvent(n / 2) == expected);
            checkSortedAndZeroTail(work);
        }
        FUZZ_CHECK(work.popEvent(work.getNumUsed()) == RunaEvent());
        FUZZ_CHECK(work.getEvent(RunaEventBuffer::BufferSize) == RunaEvent());
    }

    // 6. The event stack and the channel filter.
    {
        FixedEventStack stack;
        for (int i = 0; i < buffer.getNumUsed() && i < 40; ++i)
        {
            auto e = buffer.getEvent(i);
            e.setEventId(static_cast<std::uint16_t>(i % 20));
            stack.push(e);
            FUZZ_CHECK(stack.size() <= FixedEventStack::Capacity);
            FUZZ_CHECK(stack.peek() != nullptr && *stack.peek() == e);
        }

        RunaEvent found;
        for (std::uint16_t id = 0; id < 20; ++id)
        {
            const int sizeBefore = stack.size();
            if (stack.popNoteOnForEventId(id, found))
            {
                FUZZ_CHECK(found.getEventId() == id);
                FUZZ_CHECK(stack.size() == sizeBefore - 1);
            }
            else
                FUZZ_CHECK(stack.size() == sizeBefore);
        }

        while (stack.size() > 0)
            stack.pop();
        FUZZ_CHECK(stack.pop() == RunaEvent() && stack.peek() == nullptr);

        MidiChannelFilter filter;
        const int mask = (belowLimit | (aboveLimit << 16)) & 0x1FFFF;
        filter.restoreFromData(mask);
        FUZZ_CHECK(filter.exportData() == mask);
    }

    return 0;
}
