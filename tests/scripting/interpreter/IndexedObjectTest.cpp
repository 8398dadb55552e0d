/*
 * Checks that looking up properties by name in an IndexedObject agrees with their places in its
 * own property set. A helper compares each way of asking with the set itself, and one test runs it
 * after each change in a chain, at three sizes; the changes build on one another, so their order
 * matters. The object is then cloned and the copy held to the same. A second test has four threads
 * look up names in one object at the same time.
 */
#include "scripting/interpreter/IndexedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

juce::Identifier nameOf(int i)
{
    return juce::Identifier("p" + juce::String(i));
}

/** Every property found at its place, through each way of asking. */
void expectFoundInPlace(IndexedObject& o, const char* step)
{
    auto& values = o.getProperties();

    for (int i = values.size(); --i >= 0;)
    {
        const auto name = values.getName(i);
        EXPECT_EQ(o.indexOf(name), i) << step << ": " << name.toString();
        // Addresses are compared, not values: the lookup must lead to the slot inside the set, and
        // an equal copy would not do.
        EXPECT_EQ(IndexedObject::find(o, name), values.getVarPointerAt(i)) << step << ": " << name.toString();
        EXPECT_TRUE(o.hasProperty(name)) << step << ": " << name.toString();
        EXPECT_EQ(&o.getProperty(name), &values.getValueAt(i)) << step << ": " << name.toString();
    }

    EXPECT_EQ(o.indexOf("absent"), -1) << step;
    EXPECT_EQ(IndexedObject::find(o, "absent"), nullptr) << step;
    EXPECT_TRUE(o.getProperty("absent").isVoid()) << step;
}

class IndexedObjectSizes : public ::testing::TestWithParam<int>
{
};

TEST_P(IndexedObjectSizes, FindsEveryPropertyInItsPlaceThroughEveryChange)
{
    struct Step
    {
        const char* name;
        std::function<void(IndexedObject&)> change;
    };

    // each step changes the object after its properties were looked up
    const Step steps[] = {
        {"a name added", [](IndexedObject& o) { o.assign("added", 1); }},
        {"a value replaced in its place", [](IndexedObject& o) { o.assign(nameOf(0), "new"); }},
        {"set through the object's interface",
         [](IndexedObject& o) { static_cast<juce::DynamicObject&>(o).setProperty("viaObject", 2); }},
        {"the first removed", [](IndexedObject& o) { o.removeProperty(nameOf(0)); }},
        {"added by the set itself", [](IndexedObject& o) { o.getProperties().set("viaSet", 3); }},
        {"one removed and one added by the set",
         [](IndexedObject& o) { o.getProperties().remove(nameOf(1)), o.getProperties().set("other", 4); }},
        {"the last removed and added again",
         [](IndexedObject& o) { o.getProperties().remove("other"), o.getProperties().set("other", 5); }},
        {"emptied and filled again",
         [](IndexedObject& o)
         {
             o.clear();

             // At size 3 this fills in p3, p2, p1, so p2 now stands at place 1 after standing at
             // place 0 before the clear.
             for (int i = 0; i < GetParam(); ++i)
                 o.assign(nameOf(GetParam() - i), i);
         }},
    };

    juce::DynamicObject::Ptr object(new IndexedObject());
    auto& o = static_cast<IndexedObject&>(*object);

    for (int i = 0; i < GetParam(); ++i)
        o.assign(nameOf(i), i);

    expectFoundInPlace(o, "start");

    // At size 3 the object holds p1, p2, added, viaObject and viaSet before p1 goes and other
    // comes: five properties before and after, so an unchanged count does not mean unchanged
    // places. Removing other and adding it again leaves even the names and their order the same.
    for (const auto& step : steps)
    {
        step.change(o);
        expectFoundInPlace(o, step.name);
    }

    // insertion order, in the copy too
    const auto copy = o.clone();
    ASSERT_NE(IndexedObject::cast(copy.get()), nullptr);
    // Asserted, because the loop below reads the copy at the original's indices.
    ASSERT_EQ(copy->getProperties().size(), o.getProperties().size());

    for (int i = 0; i < o.getProperties().size(); ++i)
        EXPECT_EQ(copy->getProperties().getName(i), o.getProperties().getName(i));

    expectFoundInPlace(static_cast<IndexedObject&>(*copy), "copy");
}

INSTANTIATE_TEST_SUITE_P(IndexedObject, IndexedObjectSizes,
                         ::testing::Values(3, IndexedObject::minimumIndexedSize, 2000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(IndexedObject, ThreadsLookUpAnObjectOfManyPropertiesAtOnce)
{
    juce::DynamicObject::Ptr object(new IndexedObject());
    auto& o = static_cast<IndexedObject&>(*object);

    std::vector<juce::Identifier> names;

    for (int i = 0; i < 5000; ++i)
    {
        names.push_back(nameOf(i));
        // Filled through the set, so the test itself asks for no name before the threads start.
        o.getProperties().set(names.back(), i);
    }

    // the index is made by whichever lookup comes first
    std::atomic<int> misplaced{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&o, &names, &misplaced, t]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    // 7 shares no factor with 5000, so each thread asks for every name once, from
                    // a start of its own: thread 1 begins at 1231, then 1238.
                    const int n = (i * 7 + t * 1231) % 5000;

                    if (o.indexOf(names[n]) != n || static_cast<int>(o.getProperty(names[n])) != n)
                        ++misplaced;
                }
            });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(misplaced.load(), 0);
}

} // namespace
} // namespace runa
