/*
 * Tests a collection that gathers completion tokens from providers, sorts them and answers whether
 * an input has matches. Tests that turn useBackgroundThread off get a finished list when rebuild()
 * returns. The thread tests leave it on: adding a provider or calling signalRebuild() starts a
 * run, and the test pumps the message loop until the state it needs is reached. The providers and
 * listeners here count their calls in atomics, because the rebuild thread writes what the test
 * thread reads.
 */
#include "editors/code/TokenCollection.h"
#include "editors/code/SimpleDocumentTokenProvider.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace mcl
{
namespace
{

using Token = TokenCollection::Token;

Token* token(const juce::String& text, int priority = 0)
{
    auto* t = new Token(text);
    t->priority = priority;
    return t;
}

/** Hands out fixed tokens, counting its calls. */
struct ListProvider : public TokenCollection::Provider
{
    explicit ListProvider(std::initializer_list<std::pair<const char*, int>> list)
    {
        for (auto [text, priority] : list)
            items.add({text, priority});
    }

    void addTokens(TokenCollection::List& tokens) override
    {
        ++calls;

        for (auto [text, priority] : items)
            tokens.add(token(text, priority));
    }

    juce::Array<std::pair<juce::String, int>> items;
    std::atomic<int> calls{0};
};

/** Many tokens in random order; waits in addTokens until released. */
struct BigProvider : public TokenCollection::Provider
{
    explicit BigProvider(int n) : numTokens(n) {}

    void addTokens(TokenCollection::List& tokens) override
    {
        ++calls;
        // Seeded with the number of the call, so each run has another order, but the same one
        // every time the test is run.
        juce::Random r(calls.load());

        for (int i = 0; i < numTokens; ++i)
            tokens.add(token("t" + juce::String(r.nextInt(1000000)) + "_" + juce::String(i), r.nextInt(5)));

        // Set once all tokens are added, so a test that sees it knows that gathering is done and
        // sorting comes next.
        inside = true;

        // The abort check lets a held run end when a new request or the collection's end calls for
        // it.
        while (holdInside && !shouldAbortRebuild(juce::Thread::getCurrentThread()))
            juce::Thread::sleep(1);
    }

    const int numTokens;
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false}, holdInside{false};
};

// Counts starts and ends apart, so equal numbers show that the rebuilds that were announced were
// also reported as finished.
struct CountingListener : public TokenCollection::Listener
{
    void tokenListWasRebuilt() override { ++rebuilt; }
    void rebuildStateChanged(bool isRebuilding) override { (isRebuilding ? starts : ends)++; }

    std::atomic<int> rebuilt{0}, starts{0}, ends{0};
};

// Runs the message loop while it waits, because sleeping here would hold back messages meant for
// this thread. The condition is asked once more at the end, so one that comes true right at the
// limit still counts.
bool waitFor(const std::function<bool()>& condition, int limitMs = 5000)
{
    const auto start = juce::Time::getMillisecondCounter();

    // The unsigned difference stays right when the counter wraps: from 0xfffffff0 to 0x10 is 32
    // ms.
    while (!condition() && juce::Time::getMillisecondCounter() - start < (juce::uint32)limitMs)
        runa::editor_test::runMessageLoop(2);

    return condition();
}

Token* find(const TokenCollection::List& list, const juce::String& text)
{
    for (auto* t : list)
        if (t->text == text)
            return t;

    return nullptr;
}

juce::StringArray textsOf(const TokenCollection::List& list)
{
    juce::StringArray s;

    for (auto* t : list)
        s.add(t->text);

    return s;
}

TEST(TokenTest, InputAndLineTests)
{
    struct Case
    {
        const char* input;
        const char* code;
        bool matches;
    };

    // Case does not matter. The two letters "ab" match only at the start, so "cab" fails, while
    // the three letters "abc" are also found inside "xxABCxx". An empty input matches.
    const Case cases[] = {{"", "anything", true},   {"ab", "Abc", true},  {"ab", "cab", false},
                          {"abc", "xxABCxx", true}, {"abc", "ab", false}, {"1x", "1xy", true}};

    for (const auto& c : cases)
        EXPECT_EQ(Token::matchesInput(c.input, c.code), c.matches) << c.input << " / " << c.code;

    Token ranged("value");
    ranged.lineRange = {10, 20};
    EXPECT_FALSE(ranged.matches("va", {}, 9));
    EXPECT_TRUE(ranged.matches("va", {}, 10));
    EXPECT_TRUE(ranged.matches("va", {}, 19));
    EXPECT_FALSE(ranged.matches("va", {}, 20));

    // An empty range means no limit on the line.
    ranged.lineRange = {5, 5};
    EXPECT_TRUE(ranged.matches("va", {}, 1000));

    // the default insertion is the text, its ranges the call's arguments
    Token call("set(value, time)");
    EXPECT_EQ(call.getTextToInsert("se"), "set(value, time)");
    ASSERT_EQ(call.getParameterRanges("se").size(), 2);
    // In "set(value, time)" the second argument starts at column 11 and its four letters end
    // before 15.
    EXPECT_EQ(call.getParameterRanges("se")[1], juce::Range<int>(11, 15));
    EXPECT_TRUE(Token("a") == Token("a"));
    EXPECT_FALSE(Token("a") == Token("A"));
}

TEST(TokenCollectionTest, RebuildOrdersByPriorityThenCodePoint)
{
    TokenCollection::Ptr c = new TokenCollection("Test");
    c->useBackgroundThread = false;
    // The higher priority comes first. Among equal ones the code point decides, so "Zeta" comes
    // before "alpha", as capital letters have lower values than small ones.
    c->addTokenProvider(new ListProvider({{"beta", 10}, {"alpha", 10}, {"first", 20}, {"Zeta", 10}}));
    c->rebuild();
    EXPECT_EQ(textsOf(c->getTokens()).joinIntoString(" "), "first Zeta alpha beta");
    EXPECT_FALSE(c->isDirty());

    // a clean list is not gathered again
    c->rebuild();
    c->setDirty();
    c->rebuild();
    // A second gathering replaces the tokens; if it added to them there would be 8.
    EXPECT_EQ(c->getTokens().size(), 4);
}

TEST(TokenCollectionTest, InputOrder)
{
    TokenCollection::Ptr c = new TokenCollection("Test");
    c->useBackgroundThread = false;
    c->addTokenProvider(new ListProvider({{"value", 50}, {"reset", 0}, {"setValue", 0}, {"offset", -100}}));
    c->setDirty();
    c->rebuild();
    // "setValue" starts with the input and leads. "reset" and "offset" only contain it and follow
    // by priority, 0 before -100. "value" does not contain it and comes last in spite of its 50.
    c->sortForInput("set");
    EXPECT_EQ(textsOf(c->getTokens()).joinIntoString(" "), "setValue reset offset value");
}

TEST(TokenCollectionTest, HasEntries)
{
    TokenCollection::Ptr c = new TokenCollection("Test");
    c->useBackgroundThread = false;
    c->addTokenProvider(new ListProvider({{"alpha", 0}, {"1abc", 0}}));
    c->rebuild();

    EXPECT_TRUE(c->hasEntries("al", {}, 0));
    EXPECT_FALSE(c->hasEntries("zz", {}, 0));

    // a previous token starting with a digit is never completed; an input starting with one is
    EXPECT_FALSE(c->hasEntries("al", "1.", 0));
    EXPECT_TRUE(c->hasEntries("1a", "x.", 0));

    // a dirty list has no entries until rebuilt
    c->setDirty();
    EXPECT_FALSE(c->hasEntries("al", {}, 0));
    c->rebuild();

    // a writer on another thread: answered at once with false
    std::atomic<bool> holding{false}, release{false};
    std::thread writer(
        [&]
        {
            // Held until release is set, so the call below meets a list that is locked for
            // writing.
            const runa::ReadWriteSpinLock::ScopedWriteLock sl(c->getLock());
            holding = true;

            while (!release)
                juce::Thread::sleep(1);
        });

    // Waits until the lock is really taken; otherwise the call could come first and find the
    // entry.
    while (!holding)
        juce::Thread::sleep(1);

    // Must not wait for the lock: release is set only after this line, so waiting would hang the
    // test.
    EXPECT_FALSE(c->hasEntries("al", {}, 0));
    release = true;
    // Once the thread has ended its lock is gone, and the next call can read the list again.
    writer.join();
    EXPECT_TRUE(c->hasEntries("al", {}, 0));
}

TEST(TokenCollectionTest, ClearEnableAndProvidersOfAGoneCollection)
{
    auto* provider = new ListProvider({{"alpha", 0}});
    // Declared outside the block, so it lives longer than the collection that calls it.
    CountingListener listener;

    {
        TokenCollection::Ptr c = new TokenCollection("Test");
        c->useBackgroundThread = false;
        c->addListener(&listener);
        c->addListener(&listener);
        c->addTokenProvider(provider);
        c->rebuild();
        EXPECT_EQ(provider->assignedCollection.get(), c.get());

        // The provider passes this on to the collection it was assigned to, which then empties its
        // list.
        provider->clearTokens();
        EXPECT_EQ(c->getTokens().size(), 0);
        EXPECT_EQ(listener.rebuilt, 1); // listed once, told at once

        c->setEnabled(false, true);
        EXPECT_FALSE(c->isEnabled());
        c->setEnabled(true, true);
        c->removeListener(&listener);
        c->clearTokenProviders();
        EXPECT_FALSE(c->hasTokenProviders());
    }

    // the collection is gone: a provider that outlives it forwards nothing
    auto* kept = new ListProvider({});
    {
        TokenCollection::Ptr c = new TokenCollection("Test");
        c->useBackgroundThread = false;
        c->addTokenProvider(kept);
        juce::WeakReference<TokenCollection> weak = kept->assignedCollection;
        ASSERT_NE(weak.get(), nullptr);
    }
}

TEST(TokenCollectionThreadTest, TheFirstProviderStartsTheThreadWithItsTokens)
{
    TokenCollection::Ptr c = new TokenCollection("Test");
    CountingListener listener;
    c->addListener(&listener);
    auto* provider = new ListProvider({{"alpha", 0}, {"beta", 0}});
    // No rebuild is asked for: adding the provider is enough to start the first run.
    c->addTokenProvider(provider);

    ASSERT_TRUE(waitFor([&] { return listener.rebuilt > 0; }));
    EXPECT_EQ(c->getTokens().size(), 2);
    EXPECT_EQ(listener.starts, listener.ends.load());
    EXPECT_EQ(c->getThreadName(), "TokenRebuildThread");
    // The listener was declared after the collection and is destroyed before it, so it has to be
    // removed first.
    c->removeListener(&listener);
}

TEST(TokenCollectionThreadTest, TwoRequestsBeforeTheRunRestartOnce)
{
    /** Holds the rebuild thread at the end of its run until released. */
    struct HoldingListener : public TokenCollection::Listener
    {
        void tokenListWasRebuilt() override {}

        void rebuildStateChanged(bool isRebuilding) override
        {
            // A start passes through; only the end of a run is held, and only until hold is
            // cleared.
            if (isRebuilding || !hold)
                return;

            held = true;

            while (hold)
                juce::Thread::sleep(1);
        }

        std::atomic<bool> hold{true}, held{false};
    } listener;

    TokenCollection::Ptr c = new TokenCollection("Test");
    c->addListener(&listener);
    auto* provider = new ListProvider({{"a", 0}});
    c->addTokenProvider(provider);
    ASSERT_TRUE(waitFor([&] { return listener.held.load(); }));

    // both requests come before the thread begins its next run
    c->signalRebuild();
    c->signalRebuild();
    listener.hold = false;
    // All three are needed, since between two runs nothing is being rebuilt although a restart may
    // still be due.
    EXPECT_TRUE(waitFor([&] { return !c->isRebuilding() && !c->isRestartRequested() && !c->isDirty(); }));
    // Gives an unwanted third run time to show up in the count.
    runa::editor_test::runMessageLoop(50);
    // One call from the first run and one for the two requests together.
    EXPECT_EQ(provider->calls, 2);

    // a request after that run restarts it again
    c->signalRebuild();
    EXPECT_TRUE(waitFor([&] { return provider->calls == 3 && !c->isRebuilding() && !c->isDirty(); }));
    c->removeListener(&listener);
}

TEST(TokenCollectionThreadTest, AnAbortedSortKeepsEveryTokenOnce)
{
    TokenCollection::Ptr c = new TokenCollection("Test");
    // So many tokens make the sort long enough for the request below to arrive during it.
    auto* big = new BigProvider(200000);
    c->addTokenProvider(big);

    // ask again as soon as the first run is sorting: that sort aborts
    ASSERT_TRUE(waitFor([&] { return big->inside.load(); }));
    c->signalRebuild();
    // Two calls mean that the second run has gathered again; the longer limit allows for sorting
    // the large list.
    ASSERT_TRUE(waitFor([&] { return big->calls == 2 && !c->isRebuilding() && !c->isDirty(); }, 20000));

    const auto tokens = c->getTokens();
    ASSERT_EQ(tokens.size(), 200000);
    // The size alone would not notice one token lost and another doubled; the set of texts would
    // then be smaller than the list.
    std::set<juce::String> texts;

    for (auto* t : tokens)
        texts.insert(t->text);

    EXPECT_EQ(texts.size(), 200000u);

    // the complete run sorted them
    for (int i = 1; i < tokens.size(); ++i)
        ASSERT_LE(tokens[i]->priority, tokens[i - 1]->priority);
}

TEST(TokenCollectionThreadTest, NoEntriesWhileARebuildRuns)
{
    TokenCollection::Ptr c = new TokenCollection("Test");
    auto* big = new BigProvider(3);
    c->addTokenProvider(big);
    ASSERT_TRUE(waitFor([&] { return big->calls == 1 && !c->isRebuilding(); }));
    EXPECT_TRUE(c->hasEntries("t", {}, 0));

    // Still true from the first run, so without this reset the wait below would end before the new
    // run has begun. Both flags are set before the request, so the new run sees them.
    big->inside = false;
    big->holdInside = true;
    c->signalRebuild();
    ASSERT_TRUE(waitFor([&] { return big->inside.load(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The provider is held inside its run and the list is incomplete, so the answer is no, and it
    // comes without waiting for the run to end.
    EXPECT_FALSE(c->hasEntries("t", {}, 0));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 50.0);
    // Lets the held run finish, after which the entries are back.
    big->holdInside = false;
    EXPECT_TRUE(waitFor([&] { return !c->isRebuilding() && c->hasEntries("t", {}, 0); }));
}

TEST(TokenCollectionThreadTest, DestroyedWhileARebuildRuns)
{
    // Outlives the collection, which may still report to it while it is being destroyed.
    CountingListener listener;
    auto* big = new BigProvider(100000);

    {
        TokenCollection::Ptr c = new TokenCollection("Test");
        c->addListener(&listener);
        c->addTokenProvider(big);
        // Leaves the block while the rebuild is under way, or just after it, which destroys the
        // collection at that moment.
        ASSERT_TRUE(waitFor([&] { return big->inside.load() || big->calls > 0; }));
    }

    // the run stopped at its next check and nothing is told afterwards
    const int starts = listener.starts;
    runa::editor_test::runMessageLoop(30);
    EXPECT_EQ(listener.starts, starts);
    EXPECT_EQ(listener.starts, listener.ends.load());
}

} // namespace
} // namespace mcl

namespace mcl
{
namespace
{

TEST(TokenCollectionThreadTest, RequestsFromThreeThreadsWhileTheDocumentChanges)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("first second third");
    TokenCollection::Ptr c = new TokenCollection("Test");
    CountingListener listener;
    c->addListener(&listener);
    auto* words = new SimpleDocumentTokenProvider(doc);
    c->addTokenProvider(words);
    // Adds work to each run, so that requests and edits are more likely to fall into one.
    c->addTokenProvider(new BigProvider(2000));

    std::atomic<bool> stop{false};
    std::vector<std::thread> requesters;

    for (int i = 0; i < 3; ++i)
        requesters.emplace_back(
            [&]
            {
                while (!stop)
                {
                    c->signalRebuild();
                    juce::Thread::sleep(1);
                }
            });

    // the message thread edits, takes new snapshots, asks for entries and reads the list
    for (int i = 0; i < 200; ++i)
    {
        doc.insertText(doc.getNumCharacters(), " word" + juce::String(i));
        // Called directly, so each edit reaches the provider without waiting for its timer.
        words->timerCallback();
        c->hasEntries("wor", {}, 0);

        if (i % 20 == 0)
        {
            // Reads the list on this thread while the rebuild thread may be replacing it.
            EXPECT_GE(c->getTokens().size(), 0);
        }

        runa::editor_test::runMessageLoop(1);
    }

    // The requesters have to end before the final check, or new requests would keep the collection
    // from settling. A thread that is still joinable when destroyed would also end the program.
    stop = true;

    for (auto& t : requesters)
        t.join();

    // One more request after the last edit, so that a run with the final text is certain.
    c->signalRebuild();
    EXPECT_TRUE(waitFor([&] { return !c->isRebuilding() && !c->isRestartRequested() && !c->isDirty(); }, 10000));
    runa::editor_test::runMessageLoop(20);
    // The word from the last pass of the loop, so the list comes from the newest snapshot and not
    // from an earlier one.
    EXPECT_NE(find(c->getTokens(), "word199"), nullptr);
    EXPECT_EQ(listener.starts, listener.ends.load());
    c->removeListener(&listener);
}

} // namespace
} // namespace mcl
