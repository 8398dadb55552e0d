#include "scripting/interpreter/MemoryGuard.h"

#include "core/util/NamePool.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

namespace runa
{
namespace
{

TEST(MemoryGuard, AnArrayWithRoomLeftAsksNothingAndOneThatMustGrowAsksFirst)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated(5); // room for 8
    a.add(1);
    a.add(2);

    auto allocationsOf = [&](std::int64_t numMore)
    {
        const test::ScopedAllocationCounter counter;
        MemoryGuard::makeRoomIn(a, numMore);
        return counter.getNumAllocations();
    };

    if (RUNA_TEST_COUNTS_MALLOC != 0)
    {
        EXPECT_EQ(allocationsOf(6), 0) << "room for the elements: nothing is asked";
        EXPECT_EQ(allocationsOf(7), 1) << "the grown block is asked for";
    }

    EXPECT_THROW(MemoryGuard::makeRoomIn(a, INT_MAX), std::bad_alloc) << "more than an int counts";
    EXPECT_THROW(MemoryGuard::makeRoomIn(a, std::numeric_limits<std::int64_t>::max()), std::bad_alloc)
        << "the sum with the size does not wrap";
    EXPECT_FALSE(MemoryGuard::canHoldArray(std::numeric_limits<std::int64_t>::max(), sizeof(juce::var)));
    EXPECT_THROW(MemoryGuard::makeRoomFor(std::int64_t(1) << 40, sizeof(juce::var)), std::bad_alloc);
    EXPECT_NO_THROW(MemoryGuard::makeRoomIn(a, 0));
}

//==============================================================================
// Scripts that fill the memory, each in a child process whose address space
// is limited to what it has plus a little: each must end with "Out of
// memory", its engine let go of, with status 1, on the main thread and on a
// thread with a 512 KB stack.

// A thread's arena of the C allocator reserves its heaps 64 MB at a time;
// with much less room than a few of them, the allocator falls back to a
// system call per block and a run takes minutes.
constexpr std::uint64_t spareAddressSpace = 256u << 20;

std::uint64_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

/** Runs the script with the process's address space limited to that many
    bytes, or to what it has plus the spare room when that is 0. */
[[noreturn]] void runUntilMemoryRunsOut(const char* script, bool onSmallStack, std::uint64_t limitBytes = 0)
{
    const auto limit = std::max(limitBytes, addressSpaceInUse() + spareAddressSpace);
    const rlimit r{limit, limit};

    if (::setrlimit(RLIMIT_AS, &r) != 0)
        std::_Exit(3);

    ::alarm(120); // a script the limit never stops is ended

    juce::String error;
    const auto namesAtStart = NamePool::getStatistics();

    auto run = [&]
    {
        RunaJavascriptEngine engine;
        error = engine.runCode(script).getErrorMessage();
    };

    if (onSmallStack)
        testing_helpers::runWithStack(512 * 1024, run);
    else
        run();

    std::fprintf(stderr, "%s\n", error.toRawUTF8());

    // the names made last, when the memory ran short, cost as much as the
    // others: no pass over the whole pool for each
    const auto names = NamePool::getStatistics();
    const auto numNames = names.textsPlaced - namesAtStart.textsPlaced;
    const auto walked =
        static_cast<double>(names.slotsRebuilt - namesAtStart.slotsRebuilt) / std::max<std::int64_t>(1, numNames);

    if (numNames > 10000 && walked > 50)
    {
        std::fprintf(stderr, "%.0f slots walked a name\n", walked);
        std::_Exit(2);
    }

    std::_Exit(error.isEmpty() ? 0 : 1);
}

const std::vector<const char*>& scriptsThatFillTheMemory()
{
    static const std::vector<const char*> scripts{
        // growing an array, one element at a time, of numbers, texts, objects and arrays
        "var a = []; for (var i = 0; i < 1e9; i++) a.push(i);",
        "var a = []; for (var i = 0; i < 1e9; i++) a.insert(i, i);",
        "var a = []; for (var i = 0; i < 1e9; i++) a.push('s' + i);",
        "var a = []; for (var i = 0; i < 1e9; i++) a.push({i: i});",
        "var a = []; for (var i = 0; i < 1e9; i++) a[i] = [i];",
        // objects of many properties
        "var names = []; for (var j = 0; j < 40; j++) names.push('p' + j);"
        "var a = []; for (var i = 0; i < 1e9; i++) { var o = {}; for (var j = 0; j < 40; j++) o[names[j]] = i; "
        "a.push(o); }",
        // objects of ever new computed names: a subscript, a copy through
        // for-in, texts read as JSON
        "var o = {}; for (var i = 0; i < 1e9; i++) o['k' + i] = i;",
        "var o = {}; for (var i = 0; i < 1e9; i++) { var c = {}; c['c' + i] = i; for (k in c) o[k] = c[k]; }",
        "var all = []; for (var j = 0; j < 1e9; j++) { var t = '{'; for (var i = 0; i < 1000; i++) "
        "t += '\"k' + j + '_' + i + '\": 0, '; all.push((t + '\"end\": 0}').parseAsJSON()); }",
        // arrays made at once, as many as the memory holds
        "var s = ','; for (var i = 0; i < 22; i++) s += s; var all = []; for (var i = 0; i < 1e9; i++) "
        "all.push(s.split(','));",
        "var s = 'ab'; for (var i = 0; i < 20; i++) s += s; var all = []; for (var i = 0; i < 1e9; i++) "
        "all.push(s.split(''));",
        "var a = []; a[4000000] = 0; var copies = []; for (var i = 0; i < 1e9; i++) copies.push(a.clone());",
        "var s = '1,'; for (var i = 0; i < 22; i++) s += s; var all = []; for (var i = 0; i < 1e9; i++) "
        "all.push(('[' + s + '1]').parseAsJSON());",
        "var a = []; for (var i = 0; i < 1000000; i++) a.push(i);"
        "var all = []; for (var i = 0; i < 1e9; i++) all.push(a.map(function(x) { return x; }));",
        "var a = []; for (var i = 0; i < 1000000; i++) a.push(i);"
        "var all = []; for (var i = 0; i < 1e9; i++) all.push(a.filter(function(x) { return true; }));",
        // an array appended to itself and to another, in place
        "var a = [1]; for (var i = 0; i < 1e9; i++) a.concat(a);",
        "var a = [1]; for (var i = 0; i < 1e9; i++) { var b = [i]; b.concat(a); a.concat(b); }",
        // arrays made from literals, sorted copies, taken from at the end
        "var a = []; for (var i = 0; i < 1e9; i++) a.push([i, i, i, i, i, i, i, i]);",
        "var a = []; for (var i = 0; i < 1e9; i++) { a.push(i); if ((i & (i - 1)) == 0) a.sort(); }",
        "var a = []; for (var i = 0; i < 1e9; i++) { a.push(i, i, i, i); a.pop(); a.removeElement(a.length - 1); }",
        // texts
        "var s = ''; for (var i = 0; i < 1e9; i++) s += 'piece of text';",
        "var t = 'ab'; for (var i = 0; i < 24; i++) t += t; var all = []; for (var i = 0; i < 1e9; i++) "
        "all.push(t.encrypt('k' + i));",
        "var a = []; for (var i = 0; i < 1000000; i++) a.push('text ' + i); var all = [];"
        "for (var i = 0; i < 1e9; i++) all.push(JSON.stringify(a));",
    };

    return scripts;
}

void expectEveryScriptToRunOutOfMemory(std::uint64_t limitBytes)
{
    // Forked without a new program: the child runs no more than the engine,
    // and each starts in a fraction of the time.
    GTEST_FLAG_SET(death_test_style, "fast");

    for (const auto* script : scriptsThatFillTheMemory())
    {
        for (const bool onSmallStack : {false, true})
        {
            EXPECT_EXIT(runUntilMemoryRunsOut(script, onSmallStack, limitBytes), ::testing::ExitedWithCode(1),
                        "Out of memory")
                << script << (onSmallStack ? " (512 KB stack)" : " (main thread)");
        }
    }
}

TEST(MemoryGuard, ScriptsThatFillTheMemoryEndWithAnError)
{
    if (testing_helpers::sanitizerStackFactor != 1)
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";

    expectEveryScriptToRunOutOfMemory(0);
}

// The same scripts filling 1, 1.5, 2.5 and 3 GB of address space: minutes
// of work, run with --gtest_also_run_disabled_tests.
TEST(MemoryGuard, DISABLED_ScriptsThatFillOneToThreeGigabytesEndWithAnError)
{
    if (testing_helpers::sanitizerStackFactor != 1)
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";

    for (const std::uint64_t megabytes : {1024, 1536, 2560, 3072})
    {
        SCOPED_TRACE(juce::String(megabytes) + " MB");
        expectEveryScriptToRunOutOfMemory(megabytes << 20);
    }
}

} // namespace
} // namespace runa
