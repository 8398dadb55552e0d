/*
 * Keeps a table of integers for scripts together with a running count of the entries that differ
 * from -1, and converts the table to and from Base64 text. Script calls enter through Wrapper,
 * which turns the script values into ints and forwards them to the list; the constructor registers
 * these entry points. Single writes go through store, which adjusts the count by the difference,
 * while fill and restoreFromBase64String write the table directly and then set the count anew. The
 * count must match the table, because the queries take shortcuts from it.
 */
#include "scripting/api/MidiList.h"

#include "scripting/interpreter/VarKind.h"

namespace runa
{

namespace midi_list_cpp
{

const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// the six-bit value of a character; -1 outside the alphabet
int sextet(juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;

    return -1;
}

struct Wrapper
{
    using L = ScriptingObjects::MidiList;
    // The cast is unchecked, so these functions may only be registered on a MidiList, as its
    // constructor does.
    static L& self(ApiClass* o) { return *static_cast<L*>(o); }

    static juce::var fill(ApiClass* o, juce::var v)
    {
        self(o).fill(VarKind::toInt(v));
        return juce::var::undefined();
    }

    static juce::var clear(ApiClass* o)
    {
        self(o).clear();
        return juce::var::undefined();
    }

    static juce::var getValue(ApiClass* o, juce::var i) { return self(o).getValue(VarKind::toInt(i)); }
    static juce::var getValueAmount(ApiClass* o, juce::var v) { return self(o).getValueAmount(VarKind::toInt(v)); }
    static juce::var getIndex(ApiClass* o, juce::var v) { return self(o).getIndex(VarKind::toInt(v)); }
    static juce::var isEmpty(ApiClass* o) { return self(o).isEmpty(); }

    static juce::var setRange(ApiClass* o, juce::var start, juce::var num, juce::var v)
    {
        self(o).setRange(VarKind::toInt(start), VarKind::toInt(num), VarKind::toInt(v));
        return juce::var::undefined();
    }

    static juce::var getNumSetValues(ApiClass* o) { return self(o).getNumSetValues(); }

    static juce::var setValue(ApiClass* o, juce::var i, juce::var v)
    {
        self(o).setValue(VarKind::toInt(i), VarKind::toInt(v));
        return juce::var::undefined();
    }

    static juce::var restoreFromBase64String(ApiClass* o, juce::var text)
    {
        self(o).restoreFromBase64String(text.toString());
        return juce::var::undefined();
    }

    static juce::var getBase64String(ApiClass* o) { return self(o).getBase64String(); }
};

} // namespace midi_list_cpp

ScriptingObjects::MidiList::MidiList(ProcessorWithScriptingContent* p) : ConstScriptingObject(p, 0)
{
    using W = midi_list_cpp::Wrapper;

    // The array has no initializer of its own; filling it with -1 makes it agree with the initial
    // count of 0.
    for (auto& v : data)
        v = -1;

    addFunction(RUNA_API_NAME("fill"), W::fill);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("getValue"), W::getValue);
    addFunction(RUNA_API_NAME("getValueAmount"), W::getValueAmount);
    addFunction(RUNA_API_NAME("getIndex"), W::getIndex);
    addFunction(RUNA_API_NAME("isEmpty"), W::isEmpty);
    addFunction(RUNA_API_NAME("setRange"), W::setRange);
    addFunction(RUNA_API_NAME("getNumSetValues"), W::getNumSetValues);
    addFunction(RUNA_API_NAME("setValue"), W::setValue);
    addFunction(RUNA_API_NAME("restoreFromBase64String"), W::restoreFromBase64String);
    addFunction(RUNA_API_NAME("getBase64String"), W::getBase64String);
}

ScriptingObjects::MidiList::~MidiList() = default;

std::shared_ptr<DebugInformationBase> ScriptingObjects::MidiList::debugChildAt(int index) const
{
    return createIndexRow(index);
}

void ScriptingObjects::MidiList::fill(int value) noexcept
{
    for (auto& v : data)
        v = value;

    // Every entry now holds the same value, so the count is either none or all 128.
    numSetValues = value == -1 ? 0 : NumEntries;
}

int ScriptingObjects::MidiList::getValue(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, NumEntries) ? data[index] : -1;
}

int ScriptingObjects::MidiList::getValueAmount(int value) const noexcept
{
    // A count of 0 means that the whole table is -1, which answers the query without a scan: 128
    // for -1, 0 for another value.
    if (numSetValues == 0)
        return value == -1 ? NumEntries : 0;

    int n = 0;

    for (auto v : data)
        n += v == value ? 1 : 0;

    return n;
}

// Scans upwards, so the lowest index wins when a value occurs more than once.
int ScriptingObjects::MidiList::getIndex(int value) const noexcept
{
    if (numSetValues == 0)
        return -1;

    for (int i = 0; i < NumEntries; ++i)
        if (data[i] == value)
            return i;

    return -1;
}

// Expects an index that the caller has already checked. The count moves only when an entry changes
// between set and unset: -1 to 60 adds 1, 60 to 61 adds 0, 60 to -1 subtracts 1. The old value
// must be read before it is overwritten.
void ScriptingObjects::MidiList::store(int index, int value) noexcept
{
    const bool wasSet = data[index] != -1;
    const bool isSet = value != -1;
    numSetValues += (isSet ? 1 : 0) - (wasSet ? 1 : 0);
    data[index] = value;
}

void ScriptingObjects::MidiList::setValue(int index, int value) noexcept
{
    if (juce::isPositiveAndBelow(index, NumEntries))
        store(index, value);
}

void ScriptingObjects::MidiList::setRange(int startIndex, int numToFill, int value) noexcept
{
    const auto start = juce::jlimit(0, NumEntries - 1, startIndex);
    // With start 120 and 20 entries asked for, num is min(20, 7) = 7, so entries 120 to 126 are
    // written. A zero or negative numToFill leaves the table as it is.
    const auto num = juce::jmin(numToFill, NumEntries - 1 - start);

    for (int i = 0; i < num; ++i)
        store(start + i, value);
}

juce::String ScriptingObjects::MidiList::getBase64String() const
{
    std::uint8_t bytes[NumBytes];

    for (int i = 0; i < NumEntries; ++i)
    {
        // Going through an unsigned value gives the same bytes for negative numbers on any
        // platform: 60 becomes 3C 00 00 00 and -1 becomes FF FF FF FF.
        const auto u = static_cast<std::uint32_t>(data[i]);

        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>((u >> (8 * b)) & 0xFF);
    }

    // 512 bytes make 171 groups of four characters, so 684 characters plus the terminating zero.
    juce::String::CharPointerType::CharType text[(NumBytes + 2) / 3 * 4 + 1];
    int out = 0;

    for (int i = 0; i < NumBytes; i += 3)
    {
        // 512 is 170 * 3 + 2, so the last group has two bytes and its fourth character is "=".
        const int remaining = juce::jmin(3, NumBytes - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;

        if (remaining > 1)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (remaining > 2)
            group |= static_cast<std::uint32_t>(bytes[i + 2]);

        text[out++] = midi_list_cpp::alphabet[(group >> 18) & 63];
        text[out++] = midi_list_cpp::alphabet[(group >> 12) & 63];
        text[out++] = remaining > 1 ? midi_list_cpp::alphabet[(group >> 6) & 63] : '=';
        text[out++] = remaining > 2 ? midi_list_cpp::alphabet[group & 63] : '=';
    }

    text[out] = 0;
    return juce::String(juce::CharPointer_UTF8(text));
}

void ScriptingObjects::MidiList::restoreFromBase64String(const juce::String& text)
{
    std::uint8_t bytes[NumBytes];
    int numBytes = 0;

    auto p = text.getCharPointer();

    while (numBytes < NumBytes)
    {
        juce::juce_wchar c[4];
        bool complete = true;

        for (auto& ch : c)
        {
            ch = p.getAndAdvance();

            // Stopping at the terminator keeps the pointer from running past the end of the text,
            // and drops a group of fewer than four characters.
            if (ch == 0)
            {
                complete = false;
                break;
            }
        }

        if (!complete)
            break;

        const int s0 = midi_list_cpp::sextet(c[0]);
        const int s1 = midi_list_cpp::sextet(c[1]);
        // -2 marks padding, to keep it apart from the -1 of an invalid character, which ends the
        // decoding.
        const int s2 = c[2] == '=' ? -2 : midi_list_cpp::sextet(c[2]);
        const int s3 = c[3] == '=' ? -2 : midi_list_cpp::sextet(c[3]);

        if (s0 < 0 || s1 < 0 || s2 == -1 || s3 == -1)
            break;

        std::uint8_t groupBytes[3];
        int numInGroup = 1;
        groupBytes[0] = static_cast<std::uint8_t>((s0 << 2) | (s1 >> 4));

        // "=" ends the group's output
        if (s2 >= 0)
        {
            groupBytes[numInGroup++] = static_cast<std::uint8_t>(((s1 & 15) << 4) | (s2 >> 2));

            if (s3 >= 0)
                groupBytes[numInGroup++] = static_cast<std::uint8_t>(((s2 & 3) << 6) | s3);
        }

        // The second test keeps a text that decodes to more than 512 bytes from writing past the
        // buffer.
        for (int i = 0; i < numInGroup && numBytes < NumBytes; ++i)
            bytes[numBytes++] = groupBytes[i];
    }

    // Each byte replaces only its own eight bits of an entry. If five bytes were decoded, entry 0
    // is replaced whole and entry 1 gets a new lowest byte but keeps its upper three.
    for (int i = 0; i < numBytes; ++i)
    {
        auto u = static_cast<std::uint32_t>(data[i / 4]);
        const auto shift = 8 * (i % 4);
        u = (u & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(bytes[i]) << shift);
        data[i / 4] = static_cast<int>(u);
    }

    // The bytes were written without store, so the count is taken again from the whole table.
    numSetValues = 0;

    for (auto v : data)
        numSetValues += v != -1 ? 1 : 0;
}

} // namespace runa
