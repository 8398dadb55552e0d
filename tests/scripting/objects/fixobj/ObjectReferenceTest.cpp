/*
 * Checks single records: how a prototype object becomes a memory layout, and how a record reads,
 * writes, compares, copies and prints its members. The fixture keeps a factory in the script
 * variable f and two of its records in r and q, and builds them anew before a test and between the
 * cases of most tables. Script code drives the tables, while other tests take the native object
 * out of a script variable and call it directly. Such raw pointers stay valid as long as a script
 * variable still holds the object, so a test that replaces r has to fetch it again.
 */
#include "scripting/objects/fixobj/Factory.h"

#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class ObjectReferenceTest : public test::ScriptCodeTest
{
protected:
    // Declared once; fresh() then gives the same three variables new objects.
    ObjectReferenceTest() { compileOk("var f; var r; var q;"); }

    void SetUp() override { fresh(); }

    void fresh()
    {
        ASSERT_TRUE(run("f = Engine.createFixObjectFactory({a: 1, b: 1 == 1, c: 0.5, d: [1, 2, 3]});"
                        "r = f.create(); q = f.create();")
                        .isEmpty());
    }

    // Looks the factory up at the time of the call, because fresh() and some tests replace the
    // object in f. The result is null if f holds something else.
    fixobj::Factory* factory() { return dynamic_cast<fixobj::Factory*>(rootValue("f").getObject()); }
};

TEST(LayoutBaseTest, HashOfNamesAndTypeCodes)
{
    auto* o = new juce::DynamicObject();
    o->setProperty("x", 1);
    o->setProperty("y", 2.5);

    juce::Result r = juce::Result::ok();
    const auto items = fixobj::LayoutBase::createLayout(new fixobj::Allocator(), juce::var(o), r);

    EXPECT_TRUE(r.wasOk());
    // The hash is that of the text "x0y2": each name is followed by its type code, 0 for an
    // integer and 2 for a float. With the factor 31 per character this gives 120 * 29791 + 48 *
    // 961 + 121 * 31 + 50 = 3624849.
    EXPECT_EQ(fixobj::LayoutBase::computeHash(items), 3624849);
}

TEST_F(ObjectReferenceTest, LayoutOfAPrototype)
{
    auto* f = factory();
    ASSERT_NE(f, nullptr);

    const auto& items = f->getItems();
    ASSERT_EQ(items.size(), 4);

    // Members follow one another in the order of the prototype, four bytes per element. The array
    // d starts at 12 and takes three elements, so the whole record ends at 24.
    const int offsets[] = {0, 4, 8, 12};
    const int types[] = {fixobj::IntegerType, fixobj::BooleanType, fixobj::FloatType, fixobj::IntegerType};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(items[i]->offset, offsets[i]) << i;
        EXPECT_EQ(items[i]->type, types[i]) << i;
    }

    EXPECT_EQ(items[3]->numElements, 3);
    EXPECT_EQ(fixobj::LayoutBase::sumOfSizes(items), 24);
    // The boolean has type code 1. The array adds "d0" like a plain integer would, so its length
    // does not enter the hash.
    EXPECT_EQ(f->getLayoutHash(), juce::String("a0b1c2d0").hashCode());
}

TEST_F(ObjectReferenceTest, FailedLayouts)
{
    struct Case
    {
        const char* prototype;
        const char* message;
    };

    // The type of an array member comes from its first element. An empty array has none, which is
    // why the message names "undefined".
    const Case cases[] = {
        {"{a: 1, s: 'text'}", "illegal type"},
        {"{}", "No data"},
        {"5", "No data"},
        {"{a: 1, o: {x: 1}}", "illegal type"},
        {"{a: [], b: 1}", "illegal data type: \"undefined\""},
    };

    for (const auto& c : cases)
    {
        // A prototype that cannot be laid out raises no script error. The factory is still made
        // and carries the reason in its init result.
        const auto error = run(juce::String("f = Engine.createFixObjectFactory(") + c.prototype + ");");
        ASSERT_TRUE(error.isEmpty()) << error;

        ASSERT_NE(factory(), nullptr);
        EXPECT_EQ(factory()->getInitResult().getErrorMessage(), juce::String(c.message)) << c.prototype;
        // With a failed layout, create(), createArray() and createStack() hand out undefined.
        EXPECT_EQ(eval("typeof f.create() + typeof f.createArray(2) + typeof f.createStack(2)"),
                  "undefinedundefinedundefined")
            << c.prototype;
    }
}

TEST_F(ObjectReferenceTest, MembersReadAndWritten)
{
    // A written value is converted to the type of its member: 2.7 becomes 2, 5 becomes a true
    // boolean that reads as 1, and an array written to an integer gives 0. Indexes outside d are
    // ignored on writing. Counted in four-byte elements, d[-1] would be the slot of c, so the case
    // also checks that a and c still read 1 and 0.5, joined as "10.5".
    const CodeCase cases[] = {
        {"", "r.a + ':' + r.b + ':' + r.c + ':' + r.d[0] + r.d[1] + r.d[2]", "1:1:0.5:123"},
        {"r.a = 2.7;", "r.a", "2"},
        {"r.b = 5;", "r.b + ':' + (r.b == (1 == 1))", "1:1"},
        {"r.b = 0;", "r.b == (1 == 1)", "0"},
        {"r.c = '3';", "r.c", "3.0"},
        {"r.a = [4, 5];", "r.a", "0"},
        {"r.d[1] = 7;", "r.d[1] + ':' + typeof r.d[5] + ':' + typeof r.d[-1]", "7:undefined:undefined"},
        {"r.d[5] = 9; r.d[-1] = 9;", "'' + r.d[0] + r.d[1] + r.d[2] + ':' + r.a + r.c", "123:10.5"},
        {"r.d = 5;", "'' + r.d[0] + r.d[1] + r.d[2]", "123"},
        {"r.nothing = 5;", "typeof r.nothing + ':' + r.a", "undefined:1"},
        {"r.a = 9; q.a = 9;", "q.a + ':' + r.a", "9:9"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(ObjectReferenceTest, OneElementArrayIsAPlainMember)
{
    // The initial value of a one-element array is not taken over: p starts at 0, not 5. In i the
    // first element makes the array an integer one, so 2.5 is stored as 2. Nested arrays leave
    // zeros in n.
    const CodeCase cases[] = {
        {"f = Engine.createFixObjectFactory({p: [5], i: [1, 2.5], n: [[1, 2], [3, 4]]}); r = f.create();",
         "r.p + ':' + r.i[0] + r.i[1] + ':' + r.n[0] + r.n[1]", "0:12:00"},
        {"f = Engine.createFixObjectFactory({p: [5]}); r = f.create(); r.p = 8;", "r.p", "8"},
        {"f = Engine.createFixObjectFactory({g: 1.0, n: 1}); r = f.create(); r.g = 2.5; r.n = 2.5;", "r.g + ':' + r.n",
         "2.5:2"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(ObjectReferenceTest, Equality)
{
    // g is built from the same prototype as f, so its record has the same members and values as r.
    // It still does not count as equal, as it comes from another factory.
    ASSERT_TRUE(run("var g = Engine.createFixObjectFactory({a: 1, b: 1 == 1, c: 0.5, d: [1, 2, 3]});"
                    "var other = g.create();")
                    .isEmpty());

    // The returned pointer owns nothing; the named script variable keeps the record alive while
    // the test uses it.
    auto record = [this](const char* name)
    { return fixobj::ObjectReference::fromVar(processor->getScriptEngine()->evaluateExpression(name)); };

    auto* r = record("r");
    auto* q = record("q");
    auto* other = record("other");
    ASSERT_TRUE(r != nullptr && q != nullptr && other != nullptr);

    EXPECT_TRUE(r->equals(*r));
    EXPECT_TRUE(r->equals(*q));
    EXPECT_FALSE(r->equals(*other));

    ASSERT_TRUE(run("q.d[2] = 0;").isEmpty());
    // One differing array element is enough to make two records of one factory unequal.
    EXPECT_FALSE(r->equals(*q));
}

TEST_F(ObjectReferenceTest, AssignCopiesOnlyBetweenEqualLayouts)
{
    ASSERT_TRUE(run("var g = Engine.createFixObjectFactory({x: 1.5}); var s = g.create(); r.a = 42;").isEmpty());

    auto value = [this](const char* name)
    { return fixobj::ObjectReference::fromVar(processor->getScriptEngine()->evaluateExpression(name)); };

    auto* r = value("r");
    auto* q = value("q");
    auto* s = value("s");

    // The layouts differ, so the call reports failure and q keeps its value.
    EXPECT_FALSE(q->assign(*s));
    EXPECT_EQ(eval("q.a"), "1");

    EXPECT_TRUE(q->assign(*r));
    EXPECT_EQ(eval("q.a"), "42");

    // an unbound reference shares the memory it is assigned from
    fixobj::ObjectReference::Ptr unbound = new fixobj::ObjectReference();
    EXPECT_TRUE(unbound->getInitResult().failed());
    EXPECT_TRUE(unbound->assign(*r));
    ASSERT_NE(unbound->getMember("a"), nullptr);
    // Written through the reference that was unbound before, read back through r: both use the
    // same memory.
    unbound->getMember("a")->setValue(7);
    EXPECT_EQ(eval("r.a"), "7");

    // assigning an unbound record unbinds
    fixobj::ObjectReference::Ptr empty = new fixobj::ObjectReference();
    // The call returns false like a refused copy, yet it has an effect: q loses its binding.
    EXPECT_FALSE(q->assign(*empty));
    EXPECT_FALSE(q->isBound());
}

TEST_F(ObjectReferenceTest, RecordsOutliveTheirFactory)
{
    // Overwriting f drops the script's reference to the factory.
    ASSERT_TRUE(run("r.a = 3; f = 0;").isEmpty());

    auto* r = fixobj::ObjectReference::fromVar(rootValue("r"));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->isBound());

    const CodeCase cases[] = {{"r.a = 5;", "r.a + ':' + r.d[2]", "5:3"}};
    // The reset is empty on purpose, since fresh() would create a new factory and replace r. The
    // record no longer counts as bound, but its members can still be read and written.
    runCases([] {}, cases);
}

TEST_F(ObjectReferenceTest, JsonText)
{
    ASSERT_TRUE(run("f = Engine.createFixObjectFactory({a: 1, c: 2.0}); r = f.create();").isEmpty());
    auto* r = fixobj::ObjectReference::fromVar(rootValue("r"));
    ASSERT_NE(r, nullptr);

    // A whole float is written with a trailing point and no digit after it, so 2.0 becomes "2.".
    // JSON.stringify gives the multi-line form without the final line break.
    EXPECT_EQ(r->toJSON(true), "{ \"a\": 1, \"c\": 2. } ");
    EXPECT_EQ(r->toJSON(false), "{\n\"a\": 1,\n\"c\": 2.\n}\n");

    // JSON.stringify writes records, also inside arrays
    EXPECT_EQ(eval("JSON.stringify(r)"), "{\n\"a\": 1,\n\"c\": 2.\n}");
    EXPECT_EQ(eval("JSON.stringify([r]).length > 10"), "1");

    ASSERT_TRUE(
        run("f = Engine.createFixObjectFactory({c: 2.5, d: [1.0, 2.0], e: [1, 2]}); r = f.create();").isEmpty());
    // The run has replaced r, so the earlier pointer must not be used any more. In the text an
    // array member appears as a single zero of its element type, whatever its elements hold.
    r = fixobj::ObjectReference::fromVar(rootValue("r"));
    EXPECT_EQ(r->toJSON(true), "{ \"c\": 2.5, \"d\": 0., \"e\": 0 } ");
}

TEST_F(ObjectReferenceTest, UnknownRangeLayout)
{
    // A record whose layout is not one of the known ranges raises an error that quotes it as
    // one-line JSON. A plain object is accepted by its member names instead.
    EXPECT_EQ(run("Math.from0To1(0.5, r);"),
              juce::String("unknown type layout ") + "{ \"a\": 1, \"b\": 1, \"c\": 0.5, \"d\": 0 } ");
    EXPECT_EQ(eval("Math.from0To1(0.5, {min: 0, max: 10})"), "5.0");
}

// Records of the range layouts are read member by member in record order;
// the last member names are chosen so that the layouts hash like those.
TEST_F(ObjectReferenceTest, RangeLayouts)
{
    // With an interval of 2, 0.45 maps to 4.5 and snaps to 4. When inverted, 0.25 is read as 0.75
    // and gives 7.5, and 2.5 maps back to 0.75. In the last case members are changed after
    // creation, and the conversion uses the current values: 0.25 of 20 is 5.
    const CodeCase cases[] = {
        // start, end, interval
        {"f = Engine.createFixObjectFactory({start: 0.0, end: 10.0, BAcjxxzk: 2.0}); r = f.create();",
         "Math.from0To1(0.45, r) + ':' + Math.to0To1(6.0, r)", "4.0:0.6"},
        // start, end, skew, interval, inverted
        {"f = Engine.createFixObjectFactory({start: 0.0, end: 10.0, skew: 1.0, interval: 0.0, Aanrtf_p: 1.0});"
         "r = f.create();",
         "Math.from0To1(0.25, r) + ':' + Math.to0To1(2.5, r)", "7.5:0.75"},
        {"f = Engine.createFixObjectFactory({start: 0.0, end: 10.0, skew: 1.0, interval: 0.0, Aanrtf_p: 1.0});"
         "r = f.create(); r.Aanrtf_p = 0.0; r.end = 20.0;",
         "Math.from0To1(0.25, r)", "5.0"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(ObjectReferenceTest, ForInOverRecords)
{
    // The loop variable refers to the slot itself. Writing e.a changes the array, and assigning a
    // record copies it into the slot, so three slots with 9 add up to 27. Assigning a number
    // leaves the slot at its default. A stack is walked up to its used size, one pass here out of
    // four slots.
    const CodeCase cases[] = {
        {"var arr = f.createArray(3); var n = 0; for (e in arr) { e.a = n++; }",
         "arr[0].a + ':' + arr[1].a + ':' + arr[2].a", "0:1:2"},
        {"var arr = f.createArray(3); r.a = 9; for (e in arr) { e = r; }", "arr[0].a + arr[1].a + arr[2].a", "27"},
        {"var arr = f.createArray(2); for (e in arr) { e = 5; }", "arr[0].a + ':' + arr[1].a", "1:1"},
        {"var st = f.createStack(4); st.insert(r); var n = 0; for (e in st) { n++; }", "n", "1"},
    };

    runCases([this] { fresh(); }, cases);
}

} // namespace
} // namespace runa
