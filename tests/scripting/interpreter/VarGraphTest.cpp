/*
 * Checks how VarGraph compares, clones, writes as JSON, assigns and releases nested juce::var
 * values. Where a value has no cycles and little depth, var's own operations supply the expected
 * answers; for deep or self-containing values, on which recursion would overflow or never end, the
 * tests state the answers. Copies of a var share its array or object by reference count. Tests
 * that close a cycle therefore empty the arrays at the end, and deep values are let go through
 * release() or ReleasingVar, not by var's destructor.
 */
#include "scripting/interpreter/VarGraph.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::var object(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr o(new juce::DynamicObject());

    for (auto& p : properties)
        o->setProperty(p.first, p.second);

    return juce::var(o.get());
}

juce::var array(std::initializer_list<juce::var> elements)
{
    return juce::var(juce::Array<juce::var>(elements));
}

/** Values without cycles, on which juce::var's own operations are the
    reference. */
std::vector<juce::var> sampleValues()
{
    // 1, "1", 1.0 and true invite comparisons across types, and the long text and the quoted
    // property name need escapes in JSON.
    return {juce::var(),
            juce::var::undefined(),
            1,
            juce::var(static_cast<juce::int64>(1) << 40),
            -7,
            juce::var(std::numeric_limits<juce::int64>::min()),
            "",
            2.5,
            std::numeric_limits<double>::infinity(),
            true,
            "text with \"quotes\", \\, \t, \n, \a, \x01 and \xc3\xa9 \xf0\x9f\x8e\xbb",
            "1",
            array({}),
            array({1, "1", 1.0, array({})}),
            array({array({1, 2}), array({1, array({2})})}),
            object({}),
            object({{"a", 1}, {"b\"q", array({object({{"c", "d"}}), 2})}}),
            array({object({}), object({{"x", juce::var()}})})};
}

TEST(VarGraph, AgreesWithVarOnValuesWithoutCycles)
{
    const auto values = sampleValues();

    for (const auto& a : values)
    {
        for (bool oneLine : {true, false})
        {
            juce::String text;
            ASSERT_TRUE(VarGraph::toJSON(a, oneLine, 1 << 20, text));
            EXPECT_EQ(text, juce::JSON::toString(a, oneLine)) << juce::JSON::toString(a, true);

            // the limit is the text's exact size: a byte less refuses it
            const auto size = static_cast<size_t>(text.getNumBytesAsUTF8());
            juce::String limited;
            EXPECT_TRUE(VarGraph::toJSON(a, oneLine, size, limited)) << text;
            EXPECT_EQ(limited, text);

            // size is unsigned: for an empty text, size - 1 would wrap to the largest limit and
            // refuse nothing.
            if (size > 0)
            {
                EXPECT_FALSE(VarGraph::toJSON(a, oneLine, size - 1, limited)) << text;
            }
        }

        EXPECT_EQ(juce::JSON::toString(VarGraph::clone(a), true), juce::JSON::toString(a.clone(), true));

        for (const auto& b : values)
        {
            EXPECT_EQ(VarGraph::equals(a, b), a == b)
                << juce::JSON::toString(a, true) << " == " << juce::JSON::toString(b, true);
            EXPECT_EQ(VarGraph::equalsWithSameType(a, b), a.equalsWithSameType(b));
        }
    }
}

TEST(VarGraph, CloneCopiesEveryLevel)
{
    const auto inner = object({{"k", 1}});
    const auto original = array({inner, array({inner})});
    const auto copy = VarGraph::clone(original);

    // inner stands in two places of the original. The clone must not use it in either, and makes
    // one object for each place instead of keeping the sharing.
    EXPECT_NE((*copy.getArray())[0].getObject(), inner.getObject());
    EXPECT_NE((*(*copy.getArray())[1].getArray())[0].getObject(), inner.getObject());
    EXPECT_NE((*copy.getArray())[0].getObject(), (*(*copy.getArray())[1].getArray())[0].getObject());
}

TEST(VarGraph, DeepValuesWithoutRecursion)
{
    constexpr int depth = 200000;
    juce::var a, b;

    for (int i = 0; i < depth; ++i)
    {
        a = array({a});
        b = array({b});
    }

    EXPECT_TRUE(VarGraph::equals(a, b));

    auto copy = VarGraph::clone(a);
    EXPECT_TRUE(VarGraph::equals(a, copy));
    VarGraph::release(copy);

    juce::String text;
    // Over several lines the indentation grows with each level, so the size grows with the square
    // of the depth and passes the 1 MiB limit. On one line each level takes just its two brackets
    // and the innermost void is written as null: 2 * 200000 + 4 = 400004 characters.
    EXPECT_FALSE(VarGraph::toJSON(a, false, 1 << 20, text));
    EXPECT_TRUE(VarGraph::toJSON(a, true, 1 << 24, text));
    EXPECT_EQ(text.length(), 2 * depth + 4);

    juce::var list;

    for (int i = 0; i < depth; ++i)
        list = object({{"next", list}});

    // Shared parts stay as long as another holder keeps them.
    auto tail = list.getDynamicObject()->getProperty("next");
    // Frees only the first object, as tail holds the rest.
    VarGraph::release(list);
    VarGraph::release(a);
    VarGraph::release(b);
    EXPECT_TRUE(list.isVoid());
    EXPECT_TRUE(tail.getDynamicObject()->getProperty("next").isObject());
    VarGraph::release(tail);
}

TEST(VarGraph, SelfContainingArraysCompare)
{
    juce::var a = array({}), b = array({}), c = array({1}), d = array({2});
    a.getArray()->add(a);
    b.getArray()->add(b);
    c.getArray()->add(c);
    d.getArray()->add(d);

    // a and b differ nowhere, however far one follows them, so they count as equal. c and d
    // already differ in their first elements, 1 and 2.
    EXPECT_TRUE(VarGraph::equals(a, b));
    EXPECT_FALSE(VarGraph::equals(c, d));
    EXPECT_EQ(VarGraph::indexOf(*array({c, a}).getArray(), b), 1);

    // Cycles are broken by hand: release() frees what only it holds.
    a.getArray()->clear();
    b.getArray()->clear();
    c.getArray()->clear();
    d.getArray()->clear();
}

TEST(VarGraph, AssignStoresWithoutComparing)
{
    juce::NamedValueSet set;
    auto cyclic = array({});
    cyclic.getArray()->add(cyclic);
    auto other = array({});
    other.getArray()->add(other);

    VarGraph::assign(set, "x", cyclic);
    VarGraph::assign(set, "x", other);
    // The source is the very slot being written, so its value has to survive its own replacement.
    // The check after it compares array pointers, because var's own comparison of the values would
    // follow the cycle.
    VarGraph::assign(set, "x", *set.getVarPointer("x"));
    EXPECT_EQ(set["x"].getArray(), other.getArray());

    cyclic.getArray()->clear();
    other.getArray()->clear();
}

TEST(VarGraph, AReleasingVarLetsGoOfDeepDataWithoutRecursion)
{
    // on a small stack, where the var's own destructor would overflow it
    bool sharedPartKept = false;

    // 512 KiB for 200000 levels is less than three bytes a level, so recursion on any of the paths
    // below would overflow.
    testing_helpers::runWithStack(512 * 1024,
                                  [&]
                                  {
                                      auto deep = []
                                      {
                                          juce::var v;

                                          for (int i = 0; i < 200000; ++i)
                                              v = array({v});

                                          return v;
                                      };

                                      {
                                          ReleasingVar goes(deep());
                                      }

                                      ReleasingVar assigned(deep());
                                      assigned = juce::var(1);
                                      assigned = deep();
                                      const juce::var other(2);
                                      assigned = other;

                                      ReleasingVar moved(deep());
                                      ReleasingVar target(deep());
                                      target = std::move(moved);

                                      juce::var slot(deep());
                                      // slot is a plain var whose destructor would recurse, so its
                                      // deep data has to be gone before the scope ends.
                                      VarGraph::take(slot, juce::var(3));

                                      // a part another value holds stays
                                      const ReleasingVar inner((*target.getArray())[0]);
                                      // Only the outermost array is freed here; inner keeps the
                                      // next one, which still has its single element.
                                      target = juce::var();
                                      sharedPartKept = inner.isArray() && inner.getArray()->size() == 1;
                                  });

    EXPECT_TRUE(sharedPartKept);
}

} // namespace
} // namespace runa
