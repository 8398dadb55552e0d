#include "scripting/interpreter/NameIndex.h"

#include "scripting/interpreter/VarGraph.h"

#include <gtest/gtest.h>

#include <functional>

namespace runa
{
namespace
{

/** The place of every name in the set as NamedValueSet finds it; the
    latest names first, which a table that missed a change does not hold. */
void expectSameAsTheSet(NameIndex& index, const juce::NamedValueSet& set, const char* step)
{
    for (int i = set.size(); --i >= 0;)
        EXPECT_EQ(index.find(set, set.getName(i)), i) << step << ": " << set.getName(i).toString();

    EXPECT_EQ(index.find(set, "absent"), -1) << step;
}

TEST(NameIndex, FollowsTheSetThroughEveryChange)
{
    struct Step
    {
        const char* name;
        std::function<void(juce::NamedValueSet&)> change;
    };

    // each step changes the set after the index has read it
    const Step steps[] = {
        {"appended by the set itself", [](juce::NamedValueSet& s) { s.set("d", 4); }},
        {"appended without a search", [](juce::NamedValueSet& s) { VarGraph::append(s, "e", 5); }},
        {"a value replaced", [](juce::NamedValueSet& s) { s.set("a", 10); }},
        {"the first removed", [](juce::NamedValueSet& s) { s.remove("a"); }},
        {"one removed, one added", [](juce::NamedValueSet& s) { s.remove("c"), s.set("f", 6); }},
        {"emptied and refilled",
         [](juce::NamedValueSet& s) { s.clear(), s.set("g", 7), s.set("d", 4), s.set("h", 8); }},
        {"the last removed and added again", [](juce::NamedValueSet& s) { s.remove("h"), s.set("h", 9); }},
    };

    juce::NamedValueSet set{{"a", 1}, {"b", 2}, {"c", 3}};
    NameIndex index;
    expectSameAsTheSet(index, set, "start");

    for (const auto& step : steps)
    {
        step.change(set);
        expectSameAsTheSet(index, set, step.name);
    }

    EXPECT_EQ(static_cast<int>(*index.findValue(set, "h")), 9);
}

TEST(NameIndex, AssignAddsANameOnceAndFindsTheFirstOfAList)
{
    juce::NamedValueSet set;
    NameIndex index;

    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(index.assign(set, juce::Identifier("name" + juce::String(i)), round * 1000 + i), i);

    EXPECT_EQ(set.size(), 1000);
    EXPECT_EQ(static_cast<int>(set["name999"]), 1999);

    // a list with a repeated name: the first entry
    const juce::Identifier names[] = {"x", "y", "x"};
    NameIndex listIndex;
    EXPECT_EQ(listIndex.find("x", 3, [&names](int i) -> const juce::Identifier& { return names[i]; }), 0);
    EXPECT_EQ(listIndex.find(juce::Identifier(), 3, [&names](int i) -> const juce::Identifier& { return names[i]; }),
              -1);
}

} // namespace
} // namespace runa
