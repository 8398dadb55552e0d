/*
 * Tests the table through which scripts reach an object's constants and methods. Methods lie in
 * rows by argument count, with 64 slots to a row, so a slot index means something only together
 * with a count. A lookup by name yields that pair, and callWrapper takes it with the argument
 * array to run the registered function. Constants have a table of their own, whose size is fixed
 * at construction. The free functions below serve as the registered methods, and two of them share
 * a call counter.
 */
#include "scripting/objects/ApiClass.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Raised by countCall0 and countCall1. It carries over between tests, so a test that reads it sets
// it to 0 first.
int callCount = 0;

struct TestClass : public ApiClass
{
    explicit TestClass(int numConstants) : ApiClass(numConstants) {}
    juce::Identifier objectTypeId() const override { return "TestClass"; }
};

juce::var countCall0(ApiClass*)
{
    ++callCount;
    return 0;
}

// Returns its argument, so a test can see both that the call took place and which value arrived.
juce::var countCall1(ApiClass*, juce::var a)
{
    ++callCount;
    return a;
}

juce::var sum2(ApiClass*, juce::var a, juce::var b)
{
    return static_cast<int>(a) + static_cast<int>(b);
}

// Needs all five values: 1 to 5 give 15, and a lost argument would change the sum.
juce::var sum5(ApiClass*, juce::var a, juce::var b, juce::var c, juce::var d, juce::var e)
{
    return static_cast<int>(a) + static_cast<int>(b) + static_cast<int>(c) + static_cast<int>(d) + static_cast<int>(e);
}

juce::var thrower(ApiClass*, juce::var)
{
    throw juce::String("wrapper failed");
}

TEST(ApiClass, ConstantsInlineUpToEightOnHeapBeyondAndFullTableDropsSilently)
{
    struct Case
    {
        int numConstants;
        int numAdded;
    };

    // Each row adds one constant more than fits. With {8, 9}, C0 to C7 are stored and C8 is
    // dropped; with {0, 1} there is no slot at all.
    for (const auto& c : {Case{8, 9}, Case{9, 10}, Case{0, 1}})
    {
        TestClass t(c.numConstants);

        for (int i = 0; i < c.numAdded; ++i)
            t.addConstant("C" + juce::String(i), i * 10);

        EXPECT_EQ(t.getNumConstants(), c.numConstants);

        for (int i = 0; i < c.numConstants; ++i)
        {
            // Slots follow the order of adding, and the value is ten times the slot: C3 sits in
            // slot 3 and holds 30.
            EXPECT_EQ(t.findConstant(juce::Identifier("C" + juce::String(i))), i);
            EXPECT_EQ(static_cast<int>(t.constantValueAt(i)), i * 10);
        }

        // The constant that did not fit was dropped.
        EXPECT_EQ(t.findConstant(juce::Identifier("C" + juce::String(c.numAdded - 1))), -1);
        // Positions on either side of the table read as void, and a name past the end reads as
        // null.
        EXPECT_TRUE(t.constantValueAt(-1).isVoid());
        EXPECT_TRUE(t.constantValueAt(c.numConstants).isVoid());
        EXPECT_TRUE(t.constantNameAt(c.numConstants).isNull());
    }
}

TEST(ApiClass, DuplicateConstantNameTakesItsOwnSlotAndLookupFindsTheFirst)
{
    TestClass t(3);
    t.addConstant("A", 1);
    t.addConstant("A", 2);

    // The lookup stops at slot 0, while slot 1 still holds the second value, 2. The name list
    // doesn't merge the two either.
    EXPECT_EQ(t.findConstant("A"), 0);
    EXPECT_EQ(static_cast<int>(t.constantValueAt(1)), 2);

    juce::Array<juce::Identifier> names;
    t.collectConstantNames(names);
    EXPECT_EQ(names.size(), 2);
}

TEST(ApiClass, SixtyFifthMethodOfOneRowIsNotStoredOtherRowsUnaffected)
{
    TestClass t(0);

    // f0 to f63 fill the 64 slots of the one-argument row, which leaves none for f64.
    for (int i = 0; i < 65; ++i)
        t.addFunction(juce::Identifier("f" + juce::String(i)), countCall1);

    t.addFunction("two", sum2);

    int index = 0, numArgs = 0;
    EXPECT_TRUE(t.findFunction("f63", index, numArgs));
    EXPECT_EQ(index, 63);
    EXPECT_EQ(numArgs, 1);

    // A failed lookup overwrites both outputs with -1, so the 63 and 1 from the lookup before
    // don't survive.
    EXPECT_FALSE(t.findFunction("f64", index, numArgs));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(numArgs, -1);

    // The two-argument row counts its own slots, so this method gets slot 0 although the other row
    // is full.
    EXPECT_TRUE(t.findFunction("two", index, numArgs));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(numArgs, 2);
}

TEST(ApiClass, LookupPrefersLowestSlotThenLowestArgumentCount)
{
    {
        TestClass t(0);
        t.addFunction("f", sum2);
        t.addFunction("f", countCall1);

        // Both methods sit in slot 0 of their rows, so the lower argument count wins, although the
        // other was registered first.
        int index = 0, numArgs = 0;
        ASSERT_TRUE(t.findFunction("f", index, numArgs));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(numArgs, 1);
    }

    {
        TestClass t(0);
        t.addFunction("other", countCall1);
        t.addFunction("f", countCall1);
        t.addFunction("f", sum2);

        // "other" pushes the one-argument f to slot 1, while the two-argument f has slot 0. The
        // lower slot wins over the lower count.
        int index = 0, numArgs = 0;
        ASSERT_TRUE(t.findFunction("f", index, numArgs));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(numArgs, 2);
    }
}

TEST(ApiClass, AMethodOfAnyCountIsFoundForEveryCallAndListedOnce)
{
    // the count it was given, the first value and what a position past them reads
    const ApiClass::callAny countArguments = [](ApiClass*, const ApiClass::Arguments& a) -> juce::var
    { return juce::String(a.size) + "/" + a[0].toString() + "/" + (a[a.size].isVoid() ? "void" : "set"); };

    TestClass t(0);
    t.addFunction("pad", countCall1);
    t.addFunctionOfAnyCount("f", 2, countArguments);

    int index = 0, numArgs = 0;
    ASSERT_TRUE(t.findFunction("f", index, numArgs));
    EXPECT_EQ(numArgs, 2) << "plain lookups see the count it reads";

    const juce::var args[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The text reads size, first value, value past the end. At most five arguments get through, so
    // 6 and 8 given both show a size of 5. With none given the first value is void and prints as
    // nothing.
    const std::pair<int, const char*> calls[] = {{0, "0//void"},  {1, "1/1/void"}, {2, "2/1/void"},
                                                 {5, "5/1/void"}, {6, "5/1/void"}, {8, "5/1/void"}};

    for (const auto& [given, expected] : calls)
    {
        // The lookup returns the given count, not the registered 2, and callWrapper needs that
        // count to pass the arguments on.
        ASSERT_TRUE(t.findFunctionForCall("f", given, index, numArgs)) << given;
        EXPECT_EQ(numArgs, given);
        EXPECT_EQ(t.callWrapper(index, args, numArgs).toString(), expected) << given;
    }

    // A method of fixed count still answers the lookup, but with its own count: 1 against the 7
    // given, which lets a caller see the mismatch.
    ASSERT_TRUE(t.findFunctionForCall("pad", 7, index, numArgs));
    EXPECT_EQ(numArgs, 1) << "a method of one count is not found for a longer call";

    juce::Array<juce::Identifier> names;
    t.collectMethodNames(names);
    EXPECT_EQ(names, juce::Array<juce::Identifier>({"f", "pad"})) << "listed once";
}

TEST(ApiClass, ALiteralNameIsMadeOnceAndFoundByItsText)
{
    auto registerOn = [](TestClass& t) -> const juce::Identifier*
    {
        // The address is returned from the lambda, so the identifier must outlive the call. Both
        // calls run this same line.
        const auto& name = RUNA_API_NAME("literalMethod");
        t.addFunction(name, countCall1);
        return &name;
    };

    // every object gets the one identifier, which a lookup by the text finds
    TestClass first(0), second(0);
    const auto* a = registerOn(first);
    const auto* b = registerOn(second);
    // Compares addresses, so equal text in two separate identifiers would not pass. The next check
    // compares the text.
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a, juce::Identifier("literalMethod"));

    for (auto* t : {&first, &second})
    {
        int index = -1, numArgs = -1;
        ASSERT_TRUE(t->findFunction(juce::Identifier("literalMethod"), index, numArgs));
        EXPECT_EQ(numArgs, 1);
    }
}

TEST(ApiClass, CallWrapperPassesArgumentsAndRejectsBadIndexOrCountWithoutCalling)
{
    // zero, one and five each take slot 0 of their own row. throws has one argument like one, so
    // it gets slot 1 there.
    TestClass t(0);
    t.addFunction("zero", countCall0);
    t.addFunction("one", countCall1);
    t.addFunction("five", sum5);
    t.addFunction("throws", thrower);

    juce::var args[5] = {1, 2, 3, 4, 5};
    // The same index 0 picks sum5 with a count of 5 and countCall1 with a count of 1.
    EXPECT_EQ(static_cast<int>(t.callWrapper(0, args, 5)), 15);
    EXPECT_EQ(static_cast<int>(t.callWrapper(0, args, 1)), 1);

    // The valid call to countCall1 above has already raised the counter, so it is cleared before
    // the rejected calls.
    callCount = 0;

    struct Bad
    {
        int index;
        int numArgs;
    };

    // out of range, a slot past the last one filled, an empty row
    for (const auto& b : {Bad{64, 0}, Bad{-1, 0}, Bad{0, 6}, Bad{0, -1}, Bad{1, 0}, Bad{63, 1}, Bad{0, 3}})
        EXPECT_TRUE(t.callWrapper(b.index, args, b.numArgs).isVoid());

    EXPECT_EQ(callCount, 0);

    try
    {
        // Slot 1 of the one-argument row is thrower. Its juce::String has to leave callWrapper
        // unchanged to reach the catch below.
        t.callWrapper(1, args, 1);
        FAIL() << "the wrapper's text must pass through";
    }
    catch (const juce::String& s)
    {
        EXPECT_EQ(s, "wrapper failed");
    }
}

TEST(ApiClass, ASlotRegisteredWithoutAWrapperIsFoundButNotCalledAndTakenByTheNext)
{
    TestClass t(0);
    t.addFunction("first", countCall1);
    // A bare nullptr carries no argument count, so the cast chooses the one-argument row.
    t.addFunction("empty", static_cast<ApiClass::call1>(nullptr));

    int index = 0, numArgs = 0;
    ASSERT_TRUE(t.findFunction("empty", index, numArgs));
    EXPECT_EQ(index, 1);

    juce::var arg(7);
    // The name has a slot but no function, so the call gives void instead of jumping through a
    // null pointer.
    EXPECT_TRUE(t.callWrapper(1, &arg, 1).isVoid());

    // A slot without a function counts as free: "next" takes slot 1 and replaces the name "empty",
    // which is then no longer found.
    t.addFunction("next", countCall1);
    EXPECT_FALSE(t.findFunction("empty", index, numArgs));
    ASSERT_TRUE(t.findFunction("next", index, numArgs));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(static_cast<int>(t.callWrapper(1, &arg, 1)), 7);
}

TEST(ApiClass, CollectMethodNamesSortsAcrossRowsAndLeavesEmptyListAlone)
{
    TestClass empty(0);
    juce::Array<juce::Identifier> names;
    // An object without methods adds nothing, so the same array can serve for the second object.
    empty.collectMethodNames(names);
    EXPECT_TRUE(names.isEmpty());

    TestClass t(0);
    t.addFunction("zeta", countCall0);
    t.addFunction("alpha", sum2);
    t.addFunction("mid", countCall1);
    // The three names come from the rows for 0, 2 and 1 arguments, so the expected order follows
    // neither the rows nor the registration.
    t.collectMethodNames(names);

    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].toString(), "alpha");
    EXPECT_EQ(names[1].toString(), "mid");
    EXPECT_EQ(names[2].toString(), "zeta");
}

TEST(ApiClass, DebuggerAnswers)
{
    TestClass t(2);
    EXPECT_EQ(t.debugNameText(), "TestClass");
    EXPECT_EQ(t.debugDataTypeText(), "TestClass");
    EXPECT_FALSE(t.debugWatchable());
    // No constant was added, so the child count of 2 is the size given to the constructor.
    EXPECT_EQ(t.debugChildCount(), 2);
}

} // namespace
} // namespace runa
