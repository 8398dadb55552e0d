/*
 * Tests the 16-byte value that carries a number, block, pointer or event together with its type,
 * and the nested list built from such values. Values are made from C++ or script data and then
 * read back through the conversion, comparison and text functions. A conversion that does not fit
 * gives zero or an empty block or event instead of failing. Blocks refer to the caller's samples,
 * so copying into one changes the caller's memory.
 */
#include "weavenet/kolt/VariableStorage.h"

#include "weavenet/kolt/InitialiserList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kolt
{
namespace
{

using Types::ID;

TEST(VariableStorage, TypesAndConversions)
{
    const VariableStorage empty;
    EXPECT_EQ(empty.getType(), ID::Void);
    EXPECT_EQ(empty.toString(), "0");

    const VariableStorage f(2.5f), d(0.25), i(7);
    EXPECT_EQ(f.getType(), ID::Float);
    EXPECT_EQ(d.getType(), ID::Double);
    EXPECT_EQ(i.getType(), ID::Integer);
    EXPECT_EQ(f.toInt(), 2);
    EXPECT_EQ(d.toFloat(), 0.25f);
    EXPECT_EQ(i.toDouble(), 7.0);
    EXPECT_EQ(f.getSizeInBytes(), 4);

    float samples[4] = {1, 2, 3, 4};
    const VariableStorage b(block(samples, 4));
    EXPECT_EQ(b.getType(), ID::Block);
    // The value holds the address it was given and makes no copy, so the array has to outlive it.
    EXPECT_EQ(b.toBlock().data, samples);
    EXPECT_EQ(b.toBlock().size, 4);
    EXPECT_EQ(b.toBlock().type, 128);
    EXPECT_EQ(b.toDouble(), 0.0);
    EXPECT_TRUE(i.toBlock().isEmpty());
    EXPECT_EQ(i.toBlock().type, 128);

    const VariableStorage p(samples, 3);
    EXPECT_EQ(p.getType(), ID::Pointer);
    EXPECT_EQ(p.toPtr(), samples);
    EXPECT_EQ(p.toInt(), 0);

    VariableStorage dyn;
    // Takes on the type Dynamic but not the number: reading it back gives 0.
    dyn.setWithType(ID::Dynamic, 1.5);
    EXPECT_EQ(dyn.getType(), ID::Dynamic);
    EXPECT_EQ(dyn.toDouble(), 0.0);

    VariableStorage set;
    set.setWithType(ID::Integer, 3.9);
    EXPECT_EQ(set.toInt(), 3);
    set.setWithType(ID::Float, 0.5);
    EXPECT_EQ(set.getType(), ID::Float);
    // A block cannot be made from a number, so this call leaves the earlier Float as it was.
    set.setWithType(ID::Block, 2.0);
    EXPECT_EQ(set.getType(), ID::Float);

    // The byte layout: type, count, value.
    std::uint8_t raw[16];
    // Copies the bytes out rather than casting the pointer, which would break the aliasing rules.
    // The checks fix the type tag at offset 0 and the count at offset 4, so reordering the members
    // would fail here.
    std::memcpy(raw, &p, 16);
    std::int32_t tag, count;
    std::memcpy(&tag, raw, 4);
    std::memcpy(&count, raw + 4, 4);
    EXPECT_EQ(tag, 143);
    EXPECT_EQ(count, 3);
}

TEST(VariableStorage, FromScriptValues)
{
    EXPECT_EQ(VariableStorage(ID::Float, 0.5).toFloat(), 0.5f);
    EXPECT_EQ(VariableStorage(ID::Double, 0.5).toDouble(), 0.5);
    EXPECT_EQ(VariableStorage(ID::Integer, 3.7).toInt(), 3);
    EXPECT_EQ(VariableStorage(ID::Pointer, 16).getType(), ID::Pointer);
    // A number cannot become an event, so the type falls back to Void. Asking for a Block keeps
    // the type instead and leaves the block empty.
    EXPECT_EQ(VariableStorage(ID::Event, 5).getType(), ID::Void);
    EXPECT_TRUE(VariableStorage(ID::Block, 5).toBlock().isEmpty());
    EXPECT_EQ(VariableStorage(ID::Block, 5).getType(), ID::Block);
}

TEST(VariableStorage, EventsLiveInAllSixteenBytes)
{
    runa::RunaEvent e(runa::RunaEvent::Type::Controller, 74, 100, 2);
    e.setTimeStamp(99);

    const VariableStorage v(e);
    EXPECT_EQ(v.getType(), ID::Event);
    EXPECT_EQ(v.toEvent().getNumber(), 74);
    EXPECT_EQ(v.toEvent().getTimeStamp(), 99);
    // The text lists type, number, value and channel but leaves out the time stamp.
    EXPECT_EQ(v.toString(), "RunaEvent(RunaEvent::TypeController,74,100,2)");
    EXPECT_TRUE(VariableStorage(1.0).toEvent().isEmpty());

    // Events never compare equal, even with themselves.
    EXPECT_FALSE(v == v);
    EXPECT_FALSE(v == VariableStorage(e));
}

TEST(VariableStorage, Equality)
{
    // Serve as two different addresses. Blocks are equal when address and length agree, so the
    // samples are not filled in.
    float a[2], b[2];

    struct Case
    {
        const char* what;
        VariableStorage x, y;
        bool equal;
    };

    // Numbers of the same type are compared with a tolerance: a difference of 0.00001 still counts
    // as equal and 0.001 does not. Different types are unequal even when both hold 1.
    const Case cases[] = {
        {"close floats", 1.00001f, 1.0f, true},
        {"far floats", 1.001f, 1.0f, false},
        {"close doubles", 1.00001, 1.0, true},
        {"float and double", 1.0f, 1.0, false},
        {"integers", 3, 3, true},
        {"different integers", 3, 4, false},
        {"void", VariableStorage(), VariableStorage(), true},
        {"same block", block(a, 2), block(a, 2), true},
        {"other block", block(a, 2), block(b, 2), false},
        {"shorter block", block(a, 2), block(a, 1), false},
        {"pointers", VariableStorage(a, 2), VariableStorage(a, 2), true},
        {"block and pointer", block(a, 2), VariableStorage(a, 2), false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.x == c.y, c.equal) << c.what;

    VariableStorage dyn;
    dyn.setWithType(ID::Dynamic, 1.0);
    // Dynamic values behave like events and are unequal even to themselves.
    EXPECT_FALSE(dyn == dyn);
}

TEST(VariableStorage, Texts)
{
    EXPECT_EQ(VariableStorage(2.0f).toString(), "2.f");
    EXPECT_EQ(VariableStorage(100.0).toString(), "100.");
    EXPECT_EQ(VariableStorage(0.25).toString(), "0.25");
    EXPECT_EQ(VariableStorage(-3).toString(), "-3");
    EXPECT_EQ(VariableStorage(block()).toString(), "block()");
    EXPECT_EQ(VariableStorage(reinterpret_cast<void*>(0x1f0), 1).toString(), "p0x1f0");

    // Exponents keep their zeros and large whole numbers keep every digit.
    EXPECT_EQ(VariableStorage(1.0e-10).toString(), "1e-10");
    // Only the end is checked, because 2.5e-20 is not exact as a float and may print with more
    // digits than were written.
    EXPECT_EQ(VariableStorage(2.5e-20f).toString().getLastCharacters(5), "e-20f");
    EXPECT_EQ(VariableStorage(1.0e20).toString(), "100000000000000000000.");
    EXPECT_EQ(VariableStorage(-0.0).toString(), "0.");

    // The debug text shows more digits than toString: seven for a float and fifteen for a double.
    // Integers and events give an empty text, so a debug line for them ends after the brace.
    EXPECT_EQ(VariableStorage(1.0f / 3.0f).toDebugString(), "0.3333333");
    EXPECT_EQ(VariableStorage(1.0 / 3.0).toDebugString(), "0.333333333333333");
    EXPECT_EQ(VariableStorage(3).toDebugString(), "");

    EXPECT_EQ(VariableStorage::getDebugLine(1, "gain", VariableStorage(0.5)), "|  double gain\t{ 0.5");
    EXPECT_EQ(
        VariableStorage::getDebugLine(0, "e", VariableStorage(runa::RunaEvent(runa::RunaEvent::Type::NoteOn, 1, 1, 1))),
        "|RunaEvent e\t{ ");
}

TEST(VariableStorage, CopiesBlockSamples)
{
    float target[3] = {0, 0, 0}, source[3] = {1, 2, 3};
    VariableStorage v{block(target, 3)};
    // Writes through the block into target, so the array itself shows the copied samples.
    v.copyBlock(block(source, 3));
    EXPECT_EQ(target[2], 3.0f);

    // Only block values have memory to copy into.
    VariableStorage number(1.0f);
    number.copyBlock(block(source, 3));
    EXPECT_EQ(number.toFloat(), 1.0f);
}

TEST(InitialiserList, TextAndValues)
{
    InitialiserList::Ptr inner(new InitialiserList());
    inner->addValue(VariableStorage(1));
    inner->addValue(VariableStorage(2));

    InitialiserList list;
    list.addValue(VariableStorage(0.5f));
    // The inner list is shared by reference count and becomes a single entry, so index 1 is the
    // list and not its first number.
    list.addList(inner);
    EXPECT_EQ(list.toString(), "{ 0.5f, { 1, 2 } }");

    VariableStorage v;
    EXPECT_TRUE(list.getValue(0, v).wasOk());
    EXPECT_EQ(v.toFloat(), 0.5f);

    // A nested list is no single value, so the lookup fails with its own message, different from
    // the one for a missing index.
    const auto nested = list.getValue(1, v);
    EXPECT_EQ(nested.getErrorMessage(), "Can't resolve value at index 1");

    // The list has two entries, so 2 is the first index past the end. Negative indices get the
    // same error instead of reading outside the list.
    EXPECT_EQ(list.getValue(2, v).getErrorMessage(), "Can't find item at index 2");
    EXPECT_EQ(list.getValue(-1, v).getErrorMessage(), "Can't find item at index -1");
}

} // namespace
} // namespace kolt
