#include "core/util/NamePool.h"

#include "tests/CostGrowth.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** Texts no test made before, with a prefix of their own. */
juce::String freshPrefix()
{
    static std::atomic<int> round{0};
    return "namePoolTest" + juce::String(++round) + "_";
}

/** The texts of a shape: in the order made, n of them. */
struct NameOrder
{
    const char* label;
    std::function<juce::String(const juce::String& prefix, int i, int n)> make;
};

const std::vector<NameOrder>& nameOrders()
{
    static const std::vector<NameOrder> orders{
        {"counting up, as a script's keys", [](const juce::String& p, int i, int) { return p + juce::String(i); }},
        {"each before all made before it",
         [](const juce::String& p, int i, int n) { return p + juce::String(n - i).paddedLeft('0', 9); }},
        {"each after all made before it",
         [](const juce::String& p, int i, int) { return p + juce::String(i).paddedLeft('0', 9); }},
        {"scattered", [](const juce::String& p, int i, int)
         { return p + juce::String((i * 7919) % 100003) + "x" + juce::String(i); }},
        {"beyond ASCII",
         [](const juce::String& p, int i, int)
         {
             return p +
                    juce::String::fromUTF8("Gr\xc3\xb6\xc3\x9f"
                                           "e\xe5\x90\x8d") +
                    juce::String(i % 97) + "_" + juce::String(i);
         }},
    };
    return orders;
}

TEST(NamePool, IsActiveWithThisToolkit)
{
    EXPECT_TRUE(NamePool::isActive()) << "names would go to the toolkit's pool one insert at a time";
    EXPECT_TRUE(NamePool::get(juce::String()).isNull());
}

TEST(NamePool, NamesEqualTheToolkitsIdentifiersMadeBeforeAndAfter)
{
    constexpr int n = 20000;

    for (const auto& order : nameOrders())
    {
        SCOPED_TRACE(order.label);
        const auto prefix = freshPrefix();
        juce::StringArray texts;

        for (int i = 0; i < n; ++i)
            texts.add(order.make(prefix, i, n));

        // the first quarter made by the toolkit first, the last quarter after
        std::vector<juce::Identifier> before, placed, after;

        for (int i = 0; i < n / 4; ++i)
            before.emplace_back(texts[i]);

        for (const auto& t : texts)
            placed.push_back(NamePool::get(t));

        for (int i = 0; i < n; ++i)
            after.emplace_back(texts[i]);

        int mismatches = 0;

        for (int i = 0; i < n; ++i)
        {
            const bool same = placed[static_cast<size_t>(i)] == after[static_cast<size_t>(i)] &&
                              placed[static_cast<size_t>(i)].toString() == texts[i] &&
                              (i >= n / 4 || before[static_cast<size_t>(i)] == placed[static_cast<size_t>(i)]) &&
                              NamePool::get(texts[i]) == placed[static_cast<size_t>(i)];
            mismatches += same ? 0 : 1;
        }

        EXPECT_EQ(mismatches, 0);

        // texts new to both, made by either first
        const auto byToolkit = juce::Identifier(prefix + "toolkitFirst");
        EXPECT_EQ(NamePool::get(prefix + "toolkitFirst"), byToolkit);
        const auto byPool = NamePool::get(prefix + "poolFirst");
        EXPECT_EQ(juce::Identifier(prefix + "poolFirst"), byPool);
    }
}

TEST(NamePool, NewNamesCostMovesInProportionToTheirNumber)
{
    // the toolkit alone moves about n * n / 2 slots for the second order
    constexpr int n = 25000;

    for (const auto& order : nameOrders())
    {
        SCOPED_TRACE(order.label);

        auto slotsMovedFor = [&](int count)
        {
            const auto prefix = freshPrefix();
            juce::StringArray texts;

            for (int i = 0; i < count; ++i)
                texts.add(order.make(prefix, i, count));

            std::vector<juce::Identifier> held;
            held.reserve(static_cast<size_t>(count));
            const auto start = NamePool::getStatistics().slotsMoved;

            for (const auto& t : texts)
                held.push_back(NamePool::get(t));

            return static_cast<double>(NamePool::getStatistics().slotsMoved - start);
        };

        const auto once = slotsMovedFor(n);
        const auto sixteenTimes = slotsMovedFor(16 * n);

        // 16 for a constant cost a name, 256 for the toolkit's insert; a
        // spread array's log-squared cost a name lies between
        EXPECT_LT(sixteenTimes / once, 64.0) << once << " then " << sixteenTimes << " slots moved";
        EXPECT_LT(sixteenTimes / (16 * n), 1000.0) << "slots moved a name";
    }
}

TEST(NamePool, ANewNameCostsTheSameWhateverThePoolHolds)
{
    // names in rising order after every name held, each let go of at once
    // or kept, made alone and after 65,536 and 262,144 held names (as many
    // as the identifier cache keeps)
    constexpr int numNew = 100000;

    for (const bool letGo : {true, false})
    {
        SCOPED_TRACE(letGo ? "let go of at once" : "kept");
        std::vector<double> seconds;

        for (const int numHeld : {0, 65536, 262144})
        {
            const auto prefix = freshPrefix();
            std::vector<juce::Identifier> held;

            for (int i = 0; i < numHeld; ++i)
                held.push_back(NamePool::get(prefix + "a" + juce::String(i).paddedLeft('0', 7)));

            juce::StringArray texts;

            for (int i = 0; i < numNew; ++i)
                texts.add(prefix + "k" + juce::String(i).paddedLeft('0', 7));

            int round = 0;
            seconds.push_back(test::threadSecondsIn(
                [&]
                {
                    // each round's names are new
                    const auto suffix = juce::String(round++);
                    std::vector<juce::Identifier> kept;

                    for (const auto& t : texts)
                    {
                        auto id = NamePool::get(t + suffix);

                        if (!letGo)
                            kept.push_back(std::move(id));
                    }
                }));
        }

        EXPECT_LT(seconds[1] / seconds[0], 3.0) << seconds[0] << " s alone, " << seconds[1] << " s after 65,536";
        EXPECT_LT(seconds[2] / seconds[0], 3.0) << seconds[0] << " s alone, " << seconds[2] << " s after 262,144";
    }
}

TEST(NamePool, TextsNothingHoldsAreLetGoAndHeldOnesKeepTheirIdentity)
{
    NamePool::collectGarbage();
    const auto prefix = freshPrefix();
    const auto placedAtStart = NamePool::getStatistics().textsPlaced;
    std::vector<juce::Identifier> kept;

    {
        std::vector<juce::Identifier> dropped;

        for (int i = 0; i < 10000; ++i)
        {
            auto id = NamePool::get(prefix + juce::String(i));
            (i % 100 == 0 ? kept : dropped).push_back(id);
        }

        EXPECT_GE(NamePool::getStatistics().textsPlaced, placedAtStart + 10000);
    }

    // the toolkit's own collection goes on working on the array
    juce::StringPool::getGlobalPool().garbageCollect();
    NamePool::collectGarbage();

    EXPECT_LE(NamePool::getStatistics().textsPlaced, placedAtStart + 100);

    for (size_t k = 0; k < kept.size(); ++k)
    {
        const auto text = prefix + juce::String(static_cast<int>(k) * 100);
        EXPECT_EQ(NamePool::get(text), kept[k]) << text;
        EXPECT_EQ(juce::Identifier(text), kept[k]) << text;
    }

    // a text let go is made anew, by either
    const auto again = NamePool::get(prefix + "1");
    EXPECT_EQ(again.toString(), prefix + "1");
    EXPECT_EQ(juce::Identifier(prefix + "1"), again);
}

TEST(NamePool, ThreadsMakingTheSameNamesGetTheSameIdentifiers)
{
    constexpr int n = 20000;
    constexpr int numThreads = 4;
    const auto prefix = freshPrefix();
    juce::StringArray texts;

    for (int i = 0; i < n; ++i)
        texts.add(prefix + juce::String((i * 7919) % n));

    std::vector<std::vector<juce::Identifier>> made(numThreads);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();

                auto& ids = made[static_cast<size_t>(t)];
                ids.resize(static_cast<size_t>(n));

                // each in its own order, every other one through the toolkit
                for (int k = 0; k < n; ++k)
                {
                    const int i = t % 2 == 0 ? k : n - 1 - k;
                    const auto& text = texts[i];
                    ids[static_cast<size_t>(i)] = (i + t) % 2 == 0 ? NamePool::get(text) : juce::Identifier(text);

                    if (t == 0 && k % 5000 == 0)
                        NamePool::collectGarbage();
                }
            });
    }

    go = true;

    for (auto& thread : threads)
        thread.join();

    int mismatches = 0;

    for (int t = 1; t < numThreads; ++t)
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            mismatches += made[static_cast<size_t>(t)][i] == made[0][i] ? 0 : 1;

    EXPECT_EQ(mismatches, 0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
std::uint64_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

/** Makes new names, each with a block of that many bytes beside it (as a
    script's objects hold them), until the memory runs out, then checks that
    the names made still have their identifiers and new ones can be made. */
[[noreturn]] void makeNamesUntilMemoryRunsOut(std::size_t bytesBeside)
{
    // the heap the parent let go of is used first
    const auto prefix = freshPrefix();
    std::vector<juce::Identifier> held;
    held.reserve(1u << 24);

    const auto limit = addressSpaceInUse() + (128u << 20);
    const rlimit r{limit, limit};

    if (::setrlimit(RLIMIT_AS, &r) != 0)
        std::_Exit(3);

    // a thousand names to a group, each group's all in one place, as a
    // script's objects of keys from a counter and an index
    auto nameOf = [&](int i) { return prefix + juce::String(i / 1000) + "_" + juce::String(i % 1000); };

    ::alarm(120);
    const auto atStart = NamePool::getStatistics();
    int made = 0;
    bool refused = false;
    void* beside = nullptr;

    try
    {
        for (;; ++made)
        {
            if (held.size() == held.capacity())
                break;

            held.push_back(NamePool::get(nameOf(made)));

            if (bytesBeside > 0)
            {
                auto* block = static_cast<void**>(std::malloc(bytesBeside));

                if (block == nullptr)
                    throw std::bad_alloc();

                *block = beside;
                beside = block;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        refused = true;
    }

    // the last names before the refusal cost as much as the others: no
    // pass over the whole array for each
    const auto atEnd = NamePool::getStatistics();
    const auto movedPerName = static_cast<double>(atEnd.slotsMoved - atStart.slotsMoved) / made;
    const auto walkedPerName = static_cast<double>(atEnd.slotsRebuilt - atStart.slotsRebuilt) / made;

    while (beside != nullptr)
    {
        auto* block = static_cast<void**>(beside);
        beside = *block;
        std::free(block);
    }

    // what the pool holds stays as it was, and room freed is used again
    const auto kept = static_cast<int>(held.size());
    held.resize(held.size() / 2);
    NamePool::collectGarbage();
    bool same = true;

    for (int i = 0; i < kept / 2; i += 97)
        same = same && NamePool::get(nameOf(i)) == held[static_cast<size_t>(i)] &&
               juce::Identifier(nameOf(i)) == held[static_cast<size_t>(i)];

    const bool madeAnew = NamePool::get(prefix + "anew").toString() == prefix + "anew";
    std::fprintf(stderr, "%s after %d names, %.0f slots moved and %.0f walked a name\n",
                 refused ? "refused" : "not refused", made, movedPerName, walkedPerName);
    std::_Exit(refused && same && madeAnew && movedPerName < 1000 && walkedPerName < 50 ? 0 : 1);
}

TEST(NamePool, ThrowsWhenThePoolCannotGrowAndKeepsWhatItHolds)
{
    GTEST_FLAG_SET(death_test_style, "fast");

    // alone, and with the memory filled beside them: the pool then grows
    // and is collected while it is short of memory
    for (const std::size_t bytesBeside : {0, 100, 2000})
        EXPECT_EXIT(makeNamesUntilMemoryRunsOut(bytesBeside), ::testing::ExitedWithCode(0), "refused after")
            << bytesBeside << " bytes beside each name";
}
#endif

} // namespace
} // namespace runa
