/*
 * Checks the register store, first as a plain C++ object and then through scripts whose reg
 * variables live in it. Names take slots in the order they are added, and a slot is then reached
 * by its index. The script test follows registers from a namespace and from the root into the
 * store that each of them owns.
 */
#include "scripting/interpreter/RegisterStore.h"

#include "scripting/interpreter/JavascriptNamespace.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(RegisterStore, SlotsFillInOrderAndKeepOneSlotPerName)
{
    RegisterStore store;
    EXPECT_EQ(store.countUsed(), 0);
    EXPECT_EQ(store.indexOf("a"), -1);

    store.add("a", 1);
    store.add("b", "two");
    // Adding a known name again overwrites its value in slot 0 and uses up no new slot, so the
    // count stays at 2.
    store.add("a", 3);

    EXPECT_EQ(store.countUsed(), 2);
    EXPECT_EQ(store.indexOf("a"), 0);
    EXPECT_EQ(store.nameAt(1), juce::Identifier("b"));
    EXPECT_EQ(static_cast<int>(store.valueAt(0)), 3);
    EXPECT_TRUE(store.valueAt(2).isVoid());
    EXPECT_FALSE(store.nameAt(2).isValid());
    EXPECT_FALSE(store.nameAt(32).isValid());

    store.set(1, 4.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(store.valueAt(1)), 4.5);

    // out of range: nothing changes, the spare stays void
    store.set(40, 9);
    store.set(-1, 9);
    EXPECT_TRUE(store.valueAt(40).isVoid());
    EXPECT_EQ(store.valuePointer(-1), nullptr);

    const RegisterStore copy(store);
    EXPECT_EQ(copy.countUsed(), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(copy.valueAt(1)), 4.5);
}

TEST(RegisterStore, SlotAddressesStayWhileValuesChange)
{
    RegisterStore store;
    store.add("x", 1);
    auto* slot = store.valuePointer(0);

    // The address of x has to survive forty more adds, and then its own change from a number to an
    // array.
    for (int i = 0; i < 40; ++i)
        store.add(juce::Identifier("n" + juce::String(i)), i);

    store.add("x", juce::Array<juce::var>{1, 2});
    EXPECT_EQ(store.valuePointer(0), slot);
    EXPECT_EQ(slot->size(), 2);
}

using RegisterScriptTest = testing_helpers::ScriptEngineFixture;

TEST_F(RegisterScriptTest, RegistersOfANamespaceLiveInItsStore)
{
    run("namespace N { reg a = 1; reg b = 2; } reg r = 10; N.a = N.a + 5; r = r + N.b;");

    EXPECT_EQ(static_cast<int>(eval("N.a")), 6);
    EXPECT_EQ(static_cast<int>(eval("r")), 12);

    // The root data has a register store of its own beside that of N, so r is looked up there. The
    // values are 1 + 5 = 6 for N.a and 10 + 2 = 12 for r.
    auto& root = engine.getRoot()->getSpecialData();
    auto* ns = root.findNamespace("N");
    ASSERT_NE(ns, nullptr);
    EXPECT_EQ(ns->registers.countUsed(), 2);
    EXPECT_EQ(static_cast<int>(ns->registers.valueAt(ns->registers.indexOf("a"))), 6);
    EXPECT_EQ(static_cast<int>(root.registers.valueAt(root.registers.indexOf("r"))), 12);
}

} // namespace
} // namespace runa
