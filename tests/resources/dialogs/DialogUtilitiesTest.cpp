/*
 * Exercises the dialog helpers, the value tree reading and writing and the lossless reader without
 * a user at the screen. Most cases use a fixture whose scripted presenter becomes the current one
 * for the test's lifetime: a helper called on the message thread reaches the presenter, which
 * records the request and returns a scripted answer, and the test then compares both the result
 * and the record. Cases with worker threads run the message loop themselves, because a call made
 * elsewhere gets its window only when that loop turns. File cases work in a temporary folder made
 * before and deleted after each test.
 */
#include "resources/dialogs/DialogUtilities.h"

#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "resources/dialogs/MessageWithIcon.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/laf/AlertWindowLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

// A headless host has no screen: messages go to the log and questions are
// declined instead of building windows (the toolkit's alert window crashes
// without a display). Runs only in a process without a display.
TEST(DialogUtilitiesWithoutDisplay, MessagesAreLoggedAndQuestionsDeclined)
{
    if (test::hasWindowDisplay())
        GTEST_SKIP() << "needs a process without a display";

    // Asks the toolkit itself as well, so the calls below run only once it too reports no primary
    // display.
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);

    // No presenter is installed in this test, so these calls go through the default one; none may
    // block, and each question has to come back with its declined value: false, an empty string or
    // an empty file.
    showMessageWithIcon("Title", "Text", 1);
    EXPECT_FALSE(askYesNoWithIcon("Title", "Text", 2));
    EXPECT_TRUE(askForUniqueName("Name", {}).isEmpty());
    EXPECT_EQ(chooseFileToLoad("*.xml"), juce::File());
    EXPECT_TRUE(askForSampleFolder("Library").isEmpty());

    // the default presenter opens no window: the window answers as if dismissed
    IconAlertWindow w("Title", "Text", 1);
    w.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    // The OK button would give 1, so a result of 0 shows that no button was taken as pressed.
    EXPECT_EQ(w.run(), 0);
}

// Shared ground for the cases. The presenter installs itself when the fixture is constructed and
// puts the previous one back when it is destroyed, so nothing scripted here carries over into the
// next test.
class DialogUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    test::ScriptedDialogPresenter presenter;
    juce::File folder = test::uniqueTempFolder("dialogutilities");
};

TEST_F(DialogUtilitiesTest, AnAnsweringPresenterPutsNoWindowOnTheDesktop)
{
    // the toolkit's alert window goes on the desktop when it is made, which ends a
    // process without a display; a presenter that answers by itself never needs it
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    // No component count is negative, so the comparison with the earlier count fails if the
    // callback never ran.
    int during = -1;
    // A set callback takes the place of the fixed answer; it runs while the question is still
    // open, which is the only moment a window would be on the desktop. Returning 1 stands for OK.
    presenter.onWindow = [&](IconAlertWindow&)
    {
        during = desktop.getNumComponents();
        return 1;
    };

    EXPECT_TRUE(askYesNoWithIcon("Q", "Sure?", 2));
    EXPECT_EQ(during, before);
    EXPECT_EQ(askForUniqueName("Gain"), "Gain") << "OK keeps the text the editor was given";
    EXPECT_EQ(during, before);
    // Index 1 is the name prompt, since the yes/no question before it was recorded at index 0.
    EXPECT_EQ(presenter.windows.at(1).buttons, juce::StringArray("OK", "Cancel"));
}

/** The cases that build an alert window, which needs a display. */
class DialogWindowTest : public DialogUtilitiesTest
{
protected:
    // The skip returns from here before the base class has made the folder. The test body is then
    // left out, but TearDown still runs and has to cope with a folder that does not exist.
    void SetUp() override
    {
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();

        DialogUtilitiesTest::SetUp();
    }
};

TEST_F(DialogUtilitiesTest, MessageWindowHasTheBodyAndOneOkButton)
{
    showMessageWithIcon("Title", "Some **text**", 1);

    ASSERT_EQ(presenter.windows.size(), 1u);
    const auto& w = presenter.windows[0];
    EXPECT_EQ(w.title, "Title");
    // The record holds the markdown source, so the asterisks are still there; rendering would have
    // removed them.
    EXPECT_EQ(w.bodyText, "Some **text**");
    EXPECT_EQ(w.iconType, 1);
    EXPECT_EQ(w.buttons, juce::StringArray("OK"));
}

// Inspects the real toolkit window from inside the modal step. Asking for it with getWindow() is
// what needs the display, hence the fixture that can skip.
TEST_F(DialogWindowTest, WindowUsesThePlainAlertLookAndKeys)
{
    presenter.onWindow = [](IconAlertWindow& w)
    {
        auto& window = w.getWindow();
        EXPECT_NE(dynamic_cast<AlertWindowLookAndFeel*>(&window.getLookAndFeel()), nullptr);
        EXPECT_EQ(window.getNumCustomComponents(), 1);
        // Compares addresses: the window must host the very body object that the presenter reads
        // its text from, not a second one.
        EXPECT_EQ(window.getCustomComponent(0), &w.getBody());

        auto* ok = test::ScriptedDialogPresenter::findButton(window, "OK");
        auto* cancel = test::ScriptedDialogPresenter::findButton(window, "Cancel");
        // A missing button and a missing shortcut both fail here, as the null check comes first
        // and keeps the pointer from being used.
        EXPECT_TRUE(ok != nullptr && ok->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
        EXPECT_TRUE(cancel != nullptr && cancel->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
        return 1;
    };

    EXPECT_TRUE(askYesNoWithIcon("Q", "Sure?", 2));
    EXPECT_EQ(presenter.windows.at(0).buttons, juce::StringArray("OK", "Cancel"));
}

TEST_F(DialogUtilitiesTest, MessageFromWorkerThreadIsShownLaterOnTheMessageThread)
{
    std::thread worker([] { showMessageWithIcon("Later", "From a worker", 3); });
    // The join finishes before the message loop has run, so it would hang if showing a message
    // made the worker wait for the message thread.
    worker.join();

    // the worker returned without anything shown
    EXPECT_EQ(presenter.numWindows.load(), 0);

    // Only now can the posted message be delivered. The presenter counts the window after storing
    // its record, so once the count is 1 the entry at index 0 can be read.
    ASSERT_TRUE(test::runMessageLoopUntil([this] { return presenter.numWindows.load() == 1; }));
    EXPECT_EQ(presenter.windows[0].title, "Later");
    EXPECT_EQ(presenter.windows[0].bodyText, "From a worker");
    EXPECT_EQ(presenter.windows[0].iconType, 3);
    EXPECT_TRUE(presenter.windows[0].onMessageThread);
}

TEST_F(DialogUtilitiesTest, YesNoAnswersFollowThePressedButton)
{
    struct Case
    {
        int result;
        bool expected;
    };

    for (const auto& c : {Case{1, true}, Case{0, false}})
    {
        presenter.answer = c.result;
        EXPECT_EQ(askYesNoWithIcon("T", "M", 2), c.expected) << c.result;
        // The default handed in is the opposite of the expected answer. For result 1 the default
        // is false and true must come back, so a call that wrongly fell back to its default would
        // be noticed.
        EXPECT_EQ(askYesNoIfOnMessageThread("T", "M", !c.expected, 2), c.expected) << c.result;
    }
}

TEST_F(DialogUtilitiesTest, YesNoFromWorkerWaitsForTheAnswerOnTheMessageThread)
{
    presenter.answer = 1;
    // Shared ownership keeps the value alive if the worker has to be detached and writes its
    // answer after this test has returned. The value -1 means not answered yet, while 0 and 1 are
    // real answers.
    auto answer = std::make_shared<std::atomic<int>>(-1);

    std::thread worker([answer] { *answer = askYesNoWithIcon("Worker", "Proceed?", 2) ? 1 : 0; });
    auto answered = [answer] { return answer->load() != -1; };

    // nothing can answer until the message loop runs
    const bool answeredInTime = test::runMessageLoopUntil(answered);

    // a late question must not reach a later test's loop, and a lost one must not hang the join
    if (test::runMessageLoopUntil(answered, 60000))
        worker.join();
    else
        worker.detach();

    // Checked only after the worker was joined or detached: a failed assertion leaves the
    // function, and destroying a thread that is still joinable ends the whole process.
    ASSERT_TRUE(answeredInTime);
    EXPECT_EQ(answer->load(), 1);
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_TRUE(presenter.windows[0].onMessageThread);
}

// Covers the deadlock case: the worker holds the message lock, which stops the message thread, so
// waiting for that thread to answer could never end. The question has to return no at once.
TEST_F(DialogUtilitiesTest, YesNoFromAThreadHoldingTheMessageLockAnswersNoWithoutWaiting)
{
    std::atomic<int> answer{-1};

    std::thread worker(
        [&]
        {
            const juce::MessageManagerLock lock;
            answer = askYesNoWithIcon("Locked", "Proceed?", 2) ? 1 : 0;
        });

    // the lock needs the message loop once; a waiting question would keep it blocked for good
    const bool answered = test::runMessageLoopUntil([&] { return answer.load() != -1; });
    // The lambda refers to locals of this test, so the worker must be finished before the
    // assertion below may leave the function.
    worker.join();

    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(presenter.numWindows.load(), 0);
}

TEST_F(DialogUtilitiesTest, YesNoIfOnMessageThreadGivesTheDefaultElsewhere)
{
    for (const bool defaultAnswer : {true, false})
    {
        // Starts as the opposite of the default, so the comparison passes only if the call really
        // delivered the default. A plain bool is enough, because the join orders the worker's
        // write before the read.
        bool result = !defaultAnswer;
        std::thread worker([&] { result = askYesNoIfOnMessageThread("T", "M", defaultAnswer, 1); });
        worker.join();
        EXPECT_EQ(result, defaultAnswer);
    }

    // A window posted by mistake would appear only when the loop runs, so it gets 20 ms to do so
    // before the count is checked.
    test::runMessageLoopFor(20);
    EXPECT_EQ(presenter.numWindows.load(), 0);
}

TEST_F(DialogWindowTest, UniqueNamePromptTextsAndAnswers)
{
    struct Case
    {
        juce::String message, expectedTitle, expectedText;
        int result;
        juce::String typed, expectedName;
    };

    // An empty message brings the generated title and text; a message of its own replaces the text
    // and shortens the title to "Enter Gain". The second case types a name but ends with 0, so the
    // name is dropped; the third confirms an emptied editor and also gives an empty name.
    const Case cases[] = {
        {"", "Enter name for Gain", "Enter the unique Name for the Gain.\nCamelCase is recommended.", 1, "MyGain",
         "MyGain"},
        {"", "Enter name for Gain", "Enter the unique Name for the Gain.\nCamelCase is recommended.", 0, "MyGain", ""},
        {"Pick a new ID", "Enter Gain", "Pick a new ID", 1, "", ""},
    };

    for (const auto& c : cases)
    {
        // Dropping the earlier records makes index 0 below belong to this case.
        presenter.windows.clear();
        presenter.onWindow = [&](IconAlertWindow& w)
        {
            auto* editor = w.getWindow().getTextEditor("Name");
            EXPECT_NE(editor, nullptr);

            // An ASSERT cannot be used in a lambda that returns a value, so the null check is
            // repeated here to keep a missing editor from being dereferenced.
            if (editor != nullptr)
            {
                EXPECT_EQ(editor->getText(), "Gain");
                // A password character of 0 means that the typed text is shown as it is.
                EXPECT_EQ(editor->getPasswordCharacter(), 0);
                EXPECT_EQ(w.getFocusTarget(), editor);
                editor->setText(c.typed);
            }

            return c.result;
        };

        EXPECT_EQ(askForUniqueName("Gain", c.message), c.expectedName);
        ASSERT_EQ(presenter.windows.size(), 1u);
        EXPECT_EQ(presenter.windows[0].title, c.expectedTitle);
        EXPECT_EQ(presenter.windows[0].bodyText, c.expectedText);
        EXPECT_EQ(presenter.windows[0].iconType, 2);
        EXPECT_EQ(presenter.windows[0].buttons, juce::StringArray("OK", "Cancel"));
    }
}

// A presenter that answers text questions itself is asked without any
// window being built, so this runs without a display too.
TEST(DialogUtilitiesTextPresenter, UniqueNamesAreAskedWithoutBuildingAWindow)
{
    // Overrides askForText, so the name comes straight from the presenter. It keeps what it was
    // asked and counts calls to runModal, which must stay at zero because that is the path with a
    // window.
    struct TextPresenter : DialogPresenter
    {
        // setCurrent hands back the presenter it replaces; keeping it lets the destructor restore
        // it even if an assertion fails.
        TextPresenter() : previous(setCurrent(this)) {}
        ~TextPresenter() override { setCurrent(previous); }

        int runModal(IconAlertWindow&) override
        {
            ++numWindows;
            return 0;
        }

        juce::String askForText(const juce::String& t, const juce::String& m, const juce::String& initial) override
        {
            title = t;
            message = m;
            initialText = initial;
            return answer;
        }

        DialogPresenter* previous;
        juce::String title, message, initialText, answer;
        int numWindows = 0;
    } presenter;

    presenter.answer = "MyGain";
    EXPECT_EQ(askForUniqueName("Gain"), "MyGain");
    EXPECT_EQ(presenter.title, "Enter name for Gain");
    EXPECT_EQ(presenter.message, "Enter the unique Name for the Gain.\nCamelCase is recommended.");
    EXPECT_EQ(presenter.initialText, "Gain");

    presenter.answer = {};
    EXPECT_EQ(askForUniqueName("Gain", "Pick a new ID"), "");
    EXPECT_EQ(presenter.title, "Enter Gain");
    EXPECT_EQ(presenter.message, "Pick a new ID");
    EXPECT_EQ(presenter.numWindows, 0);
}

TEST_F(DialogUtilitiesTest, PromptsOffTheMessageThreadAskNothing)
{
    // Both results start out non-empty, and the presenter is ready to hand out a folder. Empty
    // results at the end therefore come from the calls having refused, not from values that were
    // never touched.
    juce::String name = "x";
    juce::File chosen("/tmp");
    presenter.chosenFile = folder;

    std::thread worker(
        [&]
        {
            name = askForUniqueName("Gain");
            chosen = chooseFileToLoad("*.xml");
        });
    worker.join();

    EXPECT_EQ(name, "");
    EXPECT_EQ(chosen, juce::File());
    EXPECT_EQ(presenter.numWindows.load(), 0);
    EXPECT_TRUE(presenter.choosers.empty());
}

TEST_F(DialogUtilitiesTest, ChooseFileToLoadPassesTheWildcard)
{
    presenter.chosenFile = folder.getChildFile("a.xml");
    EXPECT_EQ(chooseFileToLoad("*.xml"), folder.getChildFile("a.xml"));

    // An empty file is how a cancelled chooser answers, and the caller passes it on unchanged.
    presenter.chosenFile = juce::File();
    EXPECT_EQ(chooseFileToLoad("*.xml"), juce::File());

    ASSERT_EQ(presenter.choosers.size(), 2u);
    EXPECT_EQ(presenter.choosers[0].kind, DialogPresenter::ChooserKind::LoadFile);
    EXPECT_EQ(presenter.choosers[0].title, "Load File");
    EXPECT_EQ(presenter.choosers[0].wildcard, "*.xml");
}

TEST_F(DialogUtilitiesTest, SaveTextReplacesTheChosenFileWithoutByteOrderMark)
{
    // Neither sub nor dir exists yet, so the save has to create the missing folders as well.
    const auto target = folder.getChildFile("sub/dir/out.txt");
    presenter.chosenFile = target;

    ASSERT_TRUE(saveTextToChosenFile(juce::String::fromUTF8("first\r\nsecond \xc3\xa4"), "*.txt"));
    EXPECT_EQ(presenter.choosers.at(0).kind, DialogPresenter::ChooserKind::SaveFile);
    EXPECT_EQ(presenter.choosers.at(0).title, "Save File");

    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    // The carriage return is gone and the two UTF-8 bytes of the accented letter are unchanged.
    // The next check looks at the first byte because a UTF-8 byte order mark would begin with
    // 0xef.
    EXPECT_EQ(bytes.toString(), juce::String::fromUTF8("first\nsecond \xc3\xa4"));
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xef);

    // a second save replaces, not appends
    ASSERT_TRUE(saveTextToChosenFile("new", "*.txt"));
    EXPECT_EQ(target.loadFileAsString(), "new");
    // Exactly one file in the folder also shows that no temporary file stayed next to the target.
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST_F(DialogUtilitiesTest, SaveTextCancelledWritesNothing)
{
    presenter.chosenFile = juce::File();
    EXPECT_FALSE(saveTextToChosenFile("text", "*.txt"));
    // Folders are counted too, so a cancelled save may not even leave an empty directory behind.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(DialogUtilitiesTest, SampleFolderSearch)
{
    struct Case
    {
        bool ok;
        juce::File chosen;
        juce::String expected;
        size_t numChoosers;
    };

    // Confirming and choosing gives the full path; confirming and then cancelling the chooser
    // gives an empty string after one chooser; declining the question gives an empty string with
    // no chooser opened at all.
    const Case cases[] = {
        {true, folder, folder.getFullPathName(), 1},
        {true, juce::File(), "", 1},
        {false, folder, "", 0},
    };

    for (const auto& c : cases)
    {
        presenter.choosers.clear();
        presenter.okCancelAnswer = c.ok;
        presenter.chosenFile = c.chosen;

        EXPECT_EQ(askForSampleFolder("Strings"), c.expected);
        EXPECT_EQ(presenter.okCancelTitle, "Sample Folder can't be found");
        EXPECT_EQ(presenter.okCancelText, "The sample folder for Stringscan't be found. Press OK to search or "
                                          "Cancel to abort loading");
        ASSERT_EQ(presenter.choosers.size(), c.numChoosers);

        if (c.numChoosers > 0)
        {
            EXPECT_EQ(presenter.choosers[0].kind, DialogPresenter::ChooserKind::Folder);
            EXPECT_EQ(presenter.choosers[0].title, "Searching Sample Folder");
        }
    }
}

// Builds a small tree with a string, a floating-point number and, in a nested child, binary data,
// so the round trips below cover several property types as well as nesting.
juce::ValueTree makeTree()
{
    juce::ValueTree v("Preset");
    v.setProperty("Name", "Bowed", nullptr);
    v.setProperty("Value", 0.5, nullptr);
    juce::ValueTree child("Child");
    child.setProperty("Data", juce::var(juce::MemoryBlock("abc", 3)), nullptr);
    v.appendChild(child, nullptr);
    return v;
}

TEST_F(DialogUtilitiesTest, ValueTreesRoundTripThroughBlocksAndFiles)
{
    const auto tree = makeTree();

    for (const bool compressed : {false, true})
    {
        const auto block = writeValueTreeToBlock(tree, compressed);
        ASSERT_TRUE(block.isBinaryData());
        const auto* mb = block.getBinaryData();

        // The uncompressed form must be byte for byte what the toolkit's own writeToStream
        // produces, with no extra header. The compressed form is checked only by reading it back.
        if (!compressed)
        {
            juce::MemoryOutputStream plain;
            tree.writeToStream(plain);
            EXPECT_EQ(*mb, plain.getMemoryBlock());
        }

        auto fromBlock = readValueTreeFromData(mb->getData(), mb->getSize(), compressed);
        EXPECT_TRUE(fromBlock.isEquivalentTo(tree)) << compressed;

        const auto file = folder.getChildFile(compressed ? "tree.gz.dat" : "tree.dat");
        // Puts old content in the way: a write that appended, or left old bytes in place, would
        // make the file differ from the block.
        file.replaceWithText("an older, longer content that must be gone afterwards");
        ASSERT_TRUE(writeValueTreeToFile(tree, file.getFullPathName(), compressed));

        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        EXPECT_EQ(data, *mb) << "the file holds the block form";
        EXPECT_TRUE(readValueTreeFromData(data.getData(), data.getSize(), compressed).isEquivalentTo(tree));
    }

    // One file per pass, tree.dat and tree.gz.dat.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2) << "no temporary files left";
}

TEST_F(DialogUtilitiesTest, BrokenValueTreeDataGivesAnInvalidTree)
{
    const auto tree = makeTree();

    for (const bool compressed : {false, true})
    {
        const auto block = writeValueTreeToBlock(tree, compressed);
        const auto& mb = *block.getBinaryData();
        const auto* bytes = static_cast<const char*>(mb.getData());

        // every truncation and every single flipped bit reads safely; a cut plain tree is refused (a cut
        // compressed one may lose only its checksum)
        for (size_t n = 0; n < mb.getSize(); ++n)
        {
            const auto v = readValueTreeFromData(bytes, n, compressed);
            if (!compressed)
            {
                EXPECT_FALSE(v.isValid()) << n;
            }
        }

        for (size_t i = 0; i < mb.getSize() * 8; ++i)
        {
            // A fresh copy per round keeps the damage to one bit: i = 13 flips bit 5 of byte 1.
            // The result is not compared, because a flipped bit may just change a letter and still
            // leave a readable tree; the call only has to return.
            juce::MemoryBlock flipped(mb);
            flipped[i / 8] = static_cast<char>(flipped[i / 8] ^ (1 << (i % 8)));
            readValueTreeFromData(flipped.getData(), flipped.getSize(), compressed);
        }
    }

    // The size claims ten bytes behind a null pointer, so the pointer has to be checked before
    // anything is read.
    EXPECT_FALSE(readValueTreeFromData(nullptr, 10, false).isValid());
    EXPECT_FALSE(readValueTreeFromData("garbage", 7, true).isValid());
}

TEST_F(DialogUtilitiesTest, CompressedDataExpandingBeyondTheLimitIsRefused)
{
    // 130 MB of zeros compress to well under a megabyte
    juce::MemoryBlock bomb;
    {
        // The inner scope matters: the compressor is destroyed first and flushes its last bytes,
        // then the memory stream trims the block to the size written. Only after that is the block
        // complete.
        juce::MemoryOutputStream out(bomb, false);
        juce::GZIPCompressorOutputStream gz(out, 1);
        const juce::HeapBlock<char> zeros(1 << 20, true);
        // 130 rounds of 1 << 20 bytes make 136,314,880 bytes once expanded.
        for (int i = 0; i < 130; ++i)
            gz.write(zeros.get(), 1 << 20);
    }

    EXPECT_FALSE(readValueTreeFromData(bomb.getData(), bomb.getSize(), true).isValid());
}

TEST_F(DialogUtilitiesTest, WritingToAnUnusablePathFailsAndKeepsTheOldFile)
{
    const auto tree = makeTree();
    // A relative path is refused outright, before any question of whether the folder exists.
    EXPECT_FALSE(writeValueTreeToFile(tree, "relative/tree.dat", false));

    // the target's folder is a file, so nothing can be written there
    const auto blocker = folder.getChildFile("blocker");
    blocker.replaceWithText("keep");
    EXPECT_FALSE(writeValueTreeToFile(tree, blocker.getChildFile("tree.dat").getFullPathName(), true));
    EXPECT_EQ(blocker.loadFileAsString(), "keep");
}

// Both functions hand over ownership, so each result goes into a unique_ptr; returning one shared
// object would delete it twice.
TEST_F(DialogUtilitiesTest, AlertLookAndFeelIsThePlainOneWithoutAScriptedLook)
{
    std::unique_ptr<juce::LookAndFeel> a(createAlertWindowLookAndFeel(nullptr));
    std::unique_ptr<juce::LookAndFeel> b(getCurrentAlertLookAndFeel());
    EXPECT_NE(dynamic_cast<AlertWindowLookAndFeel*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<AlertWindowLookAndFeel*>(b.get()), nullptr);
    EXPECT_NE(a.get(), b.get()) << "each caller owns a new one";
}

TEST_F(DialogUtilitiesTest, LosslessReaderOnlyForTheLosslessFormat)
{
    const auto file = folder.getChildFile("x.rlac");
    // The extension fits but the content does not, so a null reader here shows that the data
    // decides. A null stream must give a null reader too.
    file.replaceWithText("not audio");
    EXPECT_EQ(createLosslessReader(std::make_unique<juce::FileInputStream>(file)), nullptr);
    EXPECT_EQ(createLosslessReader(std::unique_ptr<juce::InputStream>()), nullptr);

    const auto good = folder.getChildFile("y.rlac");
    {
        juce::AudioSampleBuffer buffer(2, 100);
        buffer.clear();
        // The writer takes over the released stream. It has to be destroyed at the end of this
        // scope so that the file is finished and closed before the reader opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            RunaLosslessAudioFormat().createWriterFor(good.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer(buffer, 0, 100);
    }

    const auto reader = createLosslessReader(std::make_unique<juce::FileInputStream>(good));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    // The length reported is 4096 although 100 samples were written, so callers cannot take it for
    // the number of samples handed to the writer.
    EXPECT_EQ(reader->lengthInSamples, 4096);
}

} // namespace
} // namespace runa
