/*
 * Exercises a value slot shared between threads, first through script snippets and then directly
 * from C++ threads. The script rows start from a new storage in s and the array [1, 2] in a, and
 * compare an expression's text with the expected one. The thread tests store values that follow a
 * simple pattern while other threads load them, and count the loads that break it. Results are
 * checked after the threads have been joined, so the last stored value is known by then.
 */
#include "scripting/api/ScriptThreadSafeStorage.h"

#include "tests/scripting/api/ScriptCodeFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

class ThreadSafeStorageTest : public test::ScriptCodeTest
{
protected:
    ThreadSafeStorageTest() { compileOk("var s; var a;"); }

    void SetUp() override { fresh(); }

    void fresh() { ASSERT_TRUE(run("s = Engine.createThreadSafeStorage(); a = [1, 2];").isEmpty()); }
};

TEST_F(ThreadSafeStorageTest, StoreLoadAndCopies)
{
    // store keeps a reference, so a later a[0] = 9 shows up as 9 in the loaded array, while
    // storeWithCopy still gives 1. The o.x.y row shows that the copy also covers nested objects.
    const CodeCase cases[] = {
        {"", "typeof s.load() + ':' + typeof s.tryLoad(7)", "void:void"},
        {"s.store(5); s.clear();", "typeof s.load()", "void"},
        {"s.store(a); a[0] = 9;", "s.load()[0] + ':' + s.tryLoad(0)[0]", "9:9"},
        {"s.storeWithCopy(a); a[0] = 9;", "s.load()[0] + ':' + s.load().length", "1:2"},
        {"var o = {x: {y: 1}}; s.storeWithCopy(o); o.x.y = 2;", "s.load().x.y", "1"},
        {"var t = 'abc'; s.storeWithCopy(t);", "s.load() + s.tryLoad(1)", "abcabc"},
    };

    runCases([this] { fresh(); }, cases);
}

// Readers on many threads see only whole values that a writer stored; tryLoad
// gives either a stored value or its default.
TEST(ThreadSafeStorageThreads, ReadersSeeWholeValues)
{
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptThreadSafeStorage> storage(
        new ScriptingObjects::ScriptThreadSafeStorage(nullptr));

    // The slot needs a value before the readers start: an empty one loads as undefined, which
    // isWhole would count as torn.
    storage->store(juce::Array<juce::var>{0, 0});

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};

    auto isWhole = [](const juce::var& v)
    {
        auto* a = v.getArray();
        return a != nullptr && a->size() == 2 && static_cast<int>((*a)[0]) == static_cast<int>((*a)[1]);
    };

    std::vector<std::thread> readers;

    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&, t]
            {
                while (!done)
                {
                    // The default {-1, -1} has two equal elements too, so a tryLoad that falls
                    // back to it passes isWhole and does not count as torn.
                    const auto v = t == 0 ? storage->tryLoad(juce::Array<juce::var>{-1, -1}) : storage->load();

                    if (!isWhole(v))
                        ++torn;
                }
            });

    for (int i = 1; i < 2000; ++i)
    {
        if (i % 2 == 0)
            storage->store(juce::Array<juce::var>{i, i});
        else
            storage->storeWithCopy(juce::Array<juce::var>{i, i});
    }

    // The readers loop until this flag is set, so it has to come before the joins, which would
    // otherwise wait forever.
    done = true;

    for (auto& r : readers)
        r.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(static_cast<int>(storage->load()[0]), 1999);
}

// While another thread stores, tryLoad gives its default or a whole stored
// value, and load only whole stored values.
TEST(ThreadSafeStorageThreads, TryLoadGivesItsDefaultOrAStoredValue)
{
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptThreadSafeStorage> storage(
        new ScriptingObjects::ScriptThreadSafeStorage(nullptr));

    // Even numbers give 64 times "a" and odd ones 64 times "b", so a mixture of two stores equals
    // neither text(0) nor text(1).
    auto text = [](int i) { return juce::String::repeatedString(i % 2 == 0 ? "a" : "b", 64); };
    storage->store(text(0));

    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int i = 1; i < 5000; ++i)
                storage->store(text(i));

            done = true;
        });

    auto isWhole = [&](const juce::var& v)
    { return v.isString() && (v.toString() == text(0) || v.toString() == text(1)); };
    int torn = 0, defaults = 0, loadsNotStored = 0;

    while (!done)
    {
        const auto v = storage->tryLoad(42);

        if (v.isInt() && static_cast<int>(v) == 42)
            ++defaults;
        else if (!isWhole(v))
            ++torn;

        if (!isWhole(storage->load()))
            ++loadsNotStored;
    }

    writer.join();

    EXPECT_EQ(torn, 0);
    EXPECT_EQ(loadsNotStored, 0);
    // With the writer joined nothing competes for the slot, so 42 is no longer an acceptable
    // answer. The number of defaults depends on timing and is therefore only printed.
    EXPECT_EQ(storage->tryLoad(42).toString(), text(4999)) << "the store has finished " << defaults;
}

} // namespace
} // namespace runa
