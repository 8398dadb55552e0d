/*
 * Runs short scripts that read and write members with a dot or square brackets, then checks the
 * resulting values or error texts. Scripts within one test share their variables, so a later eval
 * or errorOf sees what an earlier run left behind, and the order of statements matters. The checks
 * separate void (nothing there) from undefined, and stores that are silently ignored from stores
 * that raise an error.
 */
#include "scripting/interpreter/DotOperator.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

namespace runa
{
namespace
{

using MemberAccessTest = testing_helpers::ScriptEngineFixture;

TEST_F(MemberAccessTest, Length)
{
    const auto arrayLength = eval("[1, 2, 3].length");
    EXPECT_TRUE(arrayLength.isInt());
    EXPECT_EQ(static_cast<int>(arrayLength), 3);

    EXPECT_EQ(static_cast<int>(eval("'hello'.length")), 5);
    EXPECT_EQ(static_cast<int>(eval("makeBuffer(64).length")), 64);
    EXPECT_EQ(static_cast<int>(eval("{length: 7}.length")), 7);
    // An object without its own length member yields void, while a number, which has no members,
    // yields undefined.
    EXPECT_TRUE(eval("{}.length").isVoid());
    EXPECT_TRUE(eval("(5).length").isUndefined());
}

TEST_F(MemberAccessTest, ArrayElements)
{
    run("var a = []; a[5] = 1;");
    const auto a = eval("a");
    ASSERT_NE(a.getArray(), nullptr);
    ASSERT_EQ(a.getArray()->size(), 6);

    // Storing at index 5 of an empty array grows it to 6 elements; the skipped slots 0 to 4 hold
    // undefined, not void.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(a[i].isUndefined()) << i;

    EXPECT_EQ(static_cast<int>(a[5]), 1);

    run("var b = [1, 2, 3]; b[-1] = 9; b[3] = 4;");
    // The store at -1 is dropped without an error, and the one at 3, just past the end, appends: 3
    // elements become 4.
    EXPECT_EQ(eval("b").getArray()->size(), 4);
    EXPECT_EQ(eval("typeof(b[7])").toString(), "void");
    EXPECT_EQ(eval("typeof(b[-1])").toString(), "void");

    // A store far past the end fills the gap, as far as the memory holds it
    run("var c = [1]; c[17000000] = 2;");
    EXPECT_EQ(eval("c.length").toString(), "17000001");
    EXPECT_EQ(eval("typeof(c[16999999]) + c[17000000]").toString(), "undefined2");
    // Releases the large array, and gives the loop below its starting point of an empty c.
    run("c = [];");

    // an index whose gap no array can hold, or whose gap would make the
    // array hold more than the bound, is an error, and nothing changes
    for (const auto* store : {"b[2147483647] = 1;", "b[100000000] = 1;", "c[67108864] = 1;"})
    {
        EXPECT_TRUE(errorOf(store).contains("Out of memory")) << store;
        EXPECT_EQ(eval("b").getArray()->size(), 4) << store;
        EXPECT_EQ(eval("c").getArray()->size(), 0) << store;
    }
}

TEST_F(MemberAccessTest, ObjectMembersByNameAndByComputedName)
{
    run("var o = {a: 1}; o.b = 2; o['c'] = 3; var key = 'd'; o[key] = 4;");
    EXPECT_EQ(static_cast<int>(eval("o.a + o['b'] + o.c + o.d")), 10);
    EXPECT_TRUE(eval("o.missing").isVoid());

    // A variable index is converted at every run.
    run("var sum = 0; var keys = ['a', 'b', 'c']; for (k in keys) { sum += o[k]; }");
    // The loop variable takes the elements of keys, not their positions, so the sum is 1 + 2 + 3.
    EXPECT_EQ(static_cast<int>(eval("sum")), 6);
}

TEST_F(MemberAccessTest, BufferElements)
{
    run("var buf = makeBuffer(4); buf[1] = 0.5; buf[2] = nan(); buf[3] = 1 / 0;");
    auto* b = buffer("buf");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(b->getSample(1)), 0.5f);
    // NaN and infinity are stored as silence, so neither gets into the samples.
    EXPECT_FLOAT_EQ(static_cast<float>(b->getSample(2)), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(b->getSample(3)), 0.0f);
    EXPECT_DOUBLE_EQ(static_cast<double>(eval("buf[1]")), 0.5);

    run("var q = makeBuffer(4); q[0] = 0; q[1] = 0.5; q[2] = 1; q[3] = -0.25;");

    for (const auto* code : {"var r = q[4];", "q[-1] = 1;"})
    {
        const auto message = errorOf(code);
        // The RMS is sqrt((0 + 0.25 + 1 + 0.0625) / 4), about 0.573. Unlike arrays, buffers raise
        // an error for a bad index on reads and writes alike.
        EXPECT_TRUE(message.startsWith("Buffer (size: 4), Max: 1.000, RMS: 0.573 Error: Invalid sample index: "))
            << message;
    }

    // With no samples, the description leaves out the Max and RMS figures.
    EXPECT_TRUE(
        errorOf("var e = makeBuffer(0); var r = e[0];").startsWith("Buffer (size: 0) Error: Invalid sample index: 0"));
}

TEST_F(MemberAccessTest, AssignmentForms)
{
    run("var i = 5; var post = i++; var pre = ++i; var c = 2; var compound = (c += 3);");
    EXPECT_EQ(static_cast<int>(eval("post")), 5);
    // i++ hands back 5 and leaves 6, then ++i hands back the new value 7.
    EXPECT_EQ(static_cast<int>(eval("pre")), 7);
    EXPECT_EQ(static_cast<int>(eval("i")), 7);
    EXPECT_EQ(static_cast<int>(eval("compound")), 5);

    // A store into a conditional goes to the chosen branch.
    run("var x = 0; var y = 0; var which = false; var r = (which ? x : y) = 9;");
    EXPECT_EQ(static_cast<int>(eval("x")), 0);
    EXPECT_EQ(static_cast<int>(eval("y")), 9);
}

TEST_F(MemberAccessTest, AssignmentsThatAreRefused)
{
    EXPECT_TRUE(errorOf("var s = 'abc'; s.foo = 1;").startsWith("Cannot assign to this expression!"));
    EXPECT_TRUE(errorOf("var n = 5; n[0] = 1;").startsWith("Cannot assign to this expression!"));
    // A constant is refused with a different wording from the two cases above, so the prefixes are
    // not interchangeable.
    EXPECT_TRUE(errorOf("const var k = 3; k = 4;").startsWith("Can't assign to this expression!"));
}

} // namespace
} // namespace runa
