/*
 * Tests a loader that reads instrument banks from a folder on its own thread and hands them to a
 * reader. The fixture writes small bank files, asks for an index into a table of three stems and
 * waits until the loader reports that index as handled, then checks state and bank. Further tests
 * cover waiting with a time limit, stopping and restarting, and the handover by acquireBank, where
 * a replaced bank may be freed only after the reader has taken the next one. The last two check
 * the table of instrument stems and the choice of the model folder.
 */
#include "product/violin/BankLoader.h"

#include "product/violin/InstrumentTable.h"
#include "tests/AllocationCounting.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quarnorvel
{
namespace
{

const char* const testStems[] = {"first", "second", "third"};

// The folder is declared before the loader, so it is destroyed after it: the loader is gone before
// the files it may be reading are removed.
class BankLoaderTest : public ::testing::Test
{
protected:
    // The two recordings lie five notes apart, so the bank spans note to note + 5. Tests tell
    // banks apart by their lowest note.
    void writeBank(const char* stem, int note)
    {
        ModelBankWriter w;
        w.recordings.push_back(ModelBankWriter::constant(note, 0, 100, 10, 90));
        w.recordings.push_back(ModelBankWriter::constant(note + 5, 0, 100, 10, 90));
        ASSERT_TRUE(w.writeFile(temp[(std::string(stem) + ".qob").c_str()].getFullPathName().toStdString()));
    }

    // The file exists but cannot be parsed as a bank, which must lead to Error and not to
    // NotFound.
    void writeBroken(const char* stem)
    {
        const char bytes[] = "QOB1 not a bank";
        ASSERT_TRUE(temp[(std::string(stem) + ".qob").c_str()].replaceWithData(bytes, sizeof(bytes)));
    }

    // The loaded index also moves on when a file is missing or broken, so this waits for an
    // answer, not for success. Check the state afterwards.
    bool waitForLoaded(int index)
    {
        return test::waitFor([&] { return loader.getLoadedIndex() == index; });
    }

    test::TemporaryFolder temp;
    BankLoader loader;
};

TEST_F(BankLoaderTest, StatesBeforeAndAfterStart)
{
    EXPECT_EQ(loader.getState(), BankLoader::NotFound);
    EXPECT_EQ(loader.getLoadedIndex(), -1);
    EXPECT_EQ(loader.getRequestedIndex(), 0);
    EXPECT_EQ(loader.getCurrentBank(), nullptr);
    EXPECT_FALSE(loader.isRunning());

    // Without this the thread could load index 0 at once, and the checks for Loading and -1 below
    // would depend on timing.
    loader.setRequestedIndex(-1); // nothing to load yet
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    EXPECT_EQ(loader.getState(), BankLoader::Loading);
    EXPECT_EQ(loader.getLoadedIndex(), -1);
    EXPECT_TRUE(loader.isRunning());
}

TEST_F(BankLoaderTest, LoadsPublishesAndReportsEachOutcome)
{
    writeBank("first", 50);
    writeBroken("second");
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));

    ASSERT_TRUE(waitForLoaded(0));
    EXPECT_EQ(loader.getState(), BankLoader::Ready);
    auto first = loader.getCurrentBank();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lowestNote, 50);
    EXPECT_EQ(first->highestNote, 55);

    // Present but invalid: error, the previous bank keeps playing.
    loader.setRequestedIndex(1);
    ASSERT_TRUE(waitForLoaded(1));
    EXPECT_EQ(loader.getState(), BankLoader::Error);
    EXPECT_EQ(loader.getCurrentBank(), first);

    // Missing file.
    loader.setRequestedIndex(2);
    ASSERT_TRUE(waitForLoaded(2));
    EXPECT_EQ(loader.getState(), BankLoader::NotFound);
    EXPECT_EQ(loader.getCurrentBank(), first);
}

TEST_F(BankLoaderTest, FailedInstrumentIsRetriedOnlyAfterAnotherRequest)
{
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    ASSERT_TRUE(waitForLoaded(0));
    EXPECT_EQ(loader.getState(), BankLoader::NotFound);

    // The file appears, but the same request is not tried again.
    writeBank("first", 60);
    juce::Thread::sleep(100);
    EXPECT_EQ(loader.getState(), BankLoader::NotFound);
    EXPECT_EQ(loader.getCurrentBank(), nullptr);

    // A request for another index, even one whose file is missing, makes the loader try index 0
    // afresh when it is asked for again.
    loader.setRequestedIndex(2);
    ASSERT_TRUE(waitForLoaded(2));
    loader.setRequestedIndex(0);
    ASSERT_TRUE(waitForLoaded(0));
    EXPECT_EQ(loader.getState(), BankLoader::Ready);
    ASSERT_NE(loader.getCurrentBank(), nullptr);
    EXPECT_EQ(loader.getCurrentBank()->lowestNote, 60);
}

TEST_F(BankLoaderTest, RequestOutsideTheTableIsNeverLoaded)
{
    writeBank("first", 50);
    // The table has three stems, so 3 is the first index outside it. The state stays at Loading
    // because no outcome is ever reported.
    loader.setRequestedIndex(3);
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    juce::Thread::sleep(100);
    EXPECT_EQ(loader.getState(), BankLoader::Loading);
    EXPECT_EQ(loader.getLoadedIndex(), -1);
    EXPECT_EQ(loader.getCurrentBank(), nullptr);
}

// An offline block waits for the loader only while the loader would answer.
TEST_F(BankLoaderTest, WaitingForARequestEndsAtOnceWhenNothingWouldAnswerIt)
{
    // True only if the wait reports success and returns within 1 s. With a limit of 5 s, this
    // tells an immediate return from a wait that ran to its end.
    const auto waitIsShort = [&]
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const bool answered = loader.waitForRequest(5000);
        return answered && juce::Time::getMillisecondCounterHiRes() - started < 1000.0;
    };

    writeBank("first", 50);
    EXPECT_TRUE(waitIsShort()) << "not started";

    loader.setRequestedIndex(3);
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    EXPECT_TRUE(waitIsShort()) << "outside the table";

    loader.setRequestedIndex(0);
    // Here the loader does answer, so the bank must be in place as soon as the wait returns.
    EXPECT_TRUE(loader.waitForRequest(5000));
    EXPECT_EQ(loader.getState(), BankLoader::Ready);
    EXPECT_NE(loader.getCurrentBank(), nullptr);

    loader.stop();
    loader.setRequestedIndex(1);
    EXPECT_TRUE(waitIsShort()) << "stopped";
}

TEST_F(BankLoaderTest, SwitchingInstrumentsReplacesTheBank)
{
    writeBank("first", 50);
    writeBank("second", 70);
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    ASSERT_TRUE(waitForLoaded(0));
    auto first = loader.getCurrentBank();

    loader.setRequestedIndex(1);
    ASSERT_TRUE(waitForLoaded(1));
    auto second = loader.getCurrentBank();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->lowestNote, 70);
    EXPECT_EQ(loader.getState(), BankLoader::Ready);

    // The old bank stays valid for whoever still holds it.
    EXPECT_EQ(first->lowestNote, 50);
}

TEST_F(BankLoaderTest, StopEndsTheHoldOffEarlyAndStartRestarts)
{
    writeBank("first", 50);
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    // Waits for the state and not for the loaded index, as the hold-off is what the next step must
    // interrupt.
    ASSERT_TRUE(test::waitFor([&] { return loader.getState() == BankLoader::Ready; }));

    // The thread is now in its 300 ms hold-off; stopping must not wait it out
    // (generous bound for a loaded machine).
    const auto before = juce::Time::getMillisecondCounterHiRes();
    loader.stop();
    EXPECT_FALSE(loader.isRunning());
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 5000.0);

    // A second start loads again from scratch (the small bank may already be
    // in by the time the state is read).
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    const auto restarted = loader.getState();
    EXPECT_TRUE(restarted == BankLoader::Loading || restarted == BankLoader::Ready) << restarted;
    ASSERT_TRUE(waitForLoaded(0));
    EXPECT_EQ(loader.getState(), BankLoader::Ready);
}

TEST_F(BankLoaderTest, AReplacedBankIsFreedByTheLoaderOnceTheReaderHasMovedOn)
{
    writeBank("first", 50);
    writeBank("second", 70);
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    ASSERT_TRUE(waitForLoaded(0));

    // the reader takes the first bank and keeps reading it across the swap
    const Bank* first = loader.acquireBank();
    ASSERT_NE(first, nullptr);
    loader.setRequestedIndex(1);
    ASSERT_TRUE(waitForLoaded(1));
    juce::Thread::sleep(450); // past the hold-off and a few polls
    EXPECT_EQ(loader.getNumRetiredBanks(), 1) << "the bank the reader holds stays";
    EXPECT_EQ(first->lowestNote, 50);

    // taking the new bank neither allocates, frees nor locks
    const Bank* second = nullptr;

    {
        runa::test::ScopedAllocationCounter allocations;
        runa::test::ScopedLockCounter locks;
        second = loader.acquireBank();
        EXPECT_EQ(allocations.getNumAllocations(), 0);
        EXPECT_EQ(allocations.getNumDeallocations(), 0);
        EXPECT_EQ(locks.getNumLocks(), 0);
    }

    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->lowestNote, 70);
    // The freeing happens later on the loader's thread, so the count is polled and not read once.
    EXPECT_TRUE(test::waitFor([&] { return loader.getNumRetiredBanks() == 0; })) << "the loader frees the old one";
}

TEST_F(BankLoaderTest, AReaderNeverSeesAFreedBankWhileBanksAreSwapped)
{
    writeBank("first", 50);
    writeBank("second", 70);
    ASSERT_TRUE(loader.start(temp.path(), testStems, 3));
    ASSERT_TRUE(waitForLoaded(0));

    // one reader, as the audio thread, reads every bank it takes in full
    std::atomic<bool> done{false};
    std::atomic<long> badReads{0};
    std::atomic<long> reads{0};
    // Takes up the sums so that the compiler cannot drop the reads of the samples.
    std::atomic<long> sink{0};

    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                if (const Bank* b = loader.acquireBank())
                {
                    long sum = 0;

                    // Every sample is touched, not just the header fields, so a bank freed too
                    // early is likely to show up as a bad read or a crash.
                    for (const auto& e : b->entries)
                        for (const auto sample : e.samples)
                            sum += sample;

                    // Only the two written banks exist, with lowest notes 50 and 70; any other
                    // value means the memory was no longer a bank. The thread merely counts, and
                    // the result is checked after the join.
                    if (b->lowestNote != 50 && b->lowestNote != 70)
                        ++badReads;

                    sink.fetch_add(sum, std::memory_order_relaxed);
                    ++reads;
                }
            }
        });

    // Index 0 is loaded already, so starting at 1 makes each of the six requests a real change: 1,
    // 0, 1, 0, 1, 0.
    for (int i = 1; i <= 6; ++i)
    {
        loader.setRequestedIndex(i % 2);
        EXPECT_TRUE(waitForLoaded(i % 2));
    }

    done.store(true);
    reader.join();
    EXPECT_EQ(badReads.load(), 0);
    // Without a single read the test would pass while proving nothing.
    EXPECT_GT(reads.load(), 0);
}

TEST(InstrumentTable, HoldsTheNineteenStems)
{
    EXPECT_EQ(InstrumentTable::numInstruments, 19);
    EXPECT_STREQ(InstrumentTable::getStem(0), "violin");
    EXPECT_STREQ(InstrumentTable::getStem(4), "vln_section");
    EXPECT_STREQ(InstrumentTable::getStem(10), "bass_clarinet");
    EXPECT_STREQ(InstrumentTable::getStem(15), "muted_trumpet");
    EXPECT_STREQ(InstrumentTable::getStem(18), "tuba");
    // Valid indices run from 0 to 18; both neighbours of that range give a null pointer, which
    // callers must check.
    EXPECT_EQ(InstrumentTable::getStem(19), nullptr);
    EXPECT_EQ(InstrumentTable::getStem(-1), nullptr);
}

TEST(InstrumentTable, ModelFolderPrefersTheUserFolderWhenItHoldsTheViolin)
{
    test::TemporaryFolder temp;
    const auto user = temp["user"];
    const auto common = temp["common"];
    const auto userModels = user.getChildFile("Quarn Weald").getChildFile("QuarnOrvel");
    const auto commonModels = common.getChildFile("Quarn Weald").getChildFile("QuarnOrvel");

    // Nothing anywhere: the common folder, untested.
    EXPECT_EQ(InstrumentTable::chooseModelFolder(user, common), commonModels.getFullPathName().toStdString());

    // A folder named like the bank does not count.
    ASSERT_TRUE(userModels.getChildFile("violin.qob").createDirectory());
    EXPECT_EQ(InstrumentTable::chooseModelFolder(user, common), commonModels.getFullPathName().toStdString());
    // The directory has to go first, because a file of the same name is created further down.
    ASSERT_TRUE(userModels.getChildFile("violin.qob").deleteRecursively());

    // Another instrument alone does not count either.
    ASSERT_TRUE(userModels.getChildFile("viola.qob").create());
    EXPECT_EQ(InstrumentTable::chooseModelFolder(user, common), commonModels.getFullPathName().toStdString());

    ASSERT_TRUE(userModels.getChildFile("violin.qob").create());
    EXPECT_EQ(InstrumentTable::chooseModelFolder(user, common), userModels.getFullPathName().toStdString());
}

} // namespace
} // namespace quarnorvel
