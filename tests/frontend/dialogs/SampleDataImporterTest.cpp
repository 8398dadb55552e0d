/*
 * Runs the import dialog against archives built byte by byte in the sandbox. Constructing the
 * dialog already asks for the archive and the folder, so a test sets the chooser answers and
 * writes the archive first. A shown dialog then gets a press of OK and the message loop runs until
 * it closes. Results are read from the recorded message, the installed files, the link file and
 * the state of the main controller.
 */
#include "frontend/dialogs/SampleDataImporter.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "tests/frontend/dialogs/SampleArchiveTestContext.h"
#include "tests/modules/sampler/ArchiveTestHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::ArchiveBuilder;
using test::SampleArchiveTestContext;
using Icon = SampleArchiveContext::MessageIcon;

// Both texts are expected in two places: when the dialog first asks, and again as a warning when
// OK is pressed without a choice.
const juce::String chooseArchiveText = "Please select the Alpha Resources 1.0.0.rr1 file that you've downloaded";
const juce::String chooseFolderText = "Please select the location where you want to install the samples";

struct ImporterFixture : public ::testing::Test
{
    ImporterFixture()
    {
        // The dialogs receive this window, and it must know the controller before the first one is
        // built. It is declared after mc, so it is destroyed before it.
        window.controller = &mc;
        archive = context.sandbox.getChildFile("Downloads/Alpha_1_2_0_Samples.rr1");
        // Creates the Downloads folder too, but the file is empty. That is enough for tests that
        // only choose it; those that extract must write contents first.
        archive.create();
        folder = context.sandbox.getChildFile("Installed Samples");
        folder.createDirectory();
        context.chosenFile = archive;
        context.chosenFolder = folder;
    }

    void writeArchive(const ArchiveBuilder& b) { ASSERT_TRUE(b.writeTo(archive)); }

    SampleDataImporter* show()
    {
        auto* d = new SampleDataImporter(&window, context);
        d->showInModalWindow(&window, 0);
        // Drops the two requests made during construction, so that messages[0] is the outcome of
        // pressing OK.
        context.messages.clear();
        return d;
    }

    /** Presses OK and waits until the dialog reported and closed. */
    void runImport(SampleDataImporter* d)
    {
        d->buttonClicked(test::findDialogButton(*d, "OK"));
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return !window.hasModalComponent(); }));
        // One message only, which holds for success and failure alike.
        ASSERT_EQ(context.messages.size(), 1u);
    }

    juce::File getLinkFile() const { return context.appData.getChildFile("LinkWindows"); }

    SampleArchiveTestContext context;
    MainController mc;
    juce::File archive, folder;
    test::TestModalWindow window;
};

TEST_F(ImporterFixture, ConstructionAsksForTheArchiveAndTheFolderFirst)
{
    // Built but not shown: the constructor alone must produce the requests checked below, each
    // message followed by its chooser.
    SampleDataImporter d(&window, context);

    EXPECT_EQ(d.getName(), "Install Sample Archive");
    EXPECT_TRUE(d.getOutcome().wasOk());

    ASSERT_EQ(context.messages.size(), 2u);
    EXPECT_EQ(context.messages[0].title, "Choose the Sample Archive");
    EXPECT_EQ(context.messages[0].text, chooseArchiveText);
    EXPECT_EQ(context.messages[1].title, "Choose the Sample location folder");
    EXPECT_EQ(context.messages[1].text, chooseFolderText);

    ASSERT_EQ(context.choices.size(), 2u);
    EXPECT_EQ(context.choices[0].title, "Choose the Sample Archive");
    EXPECT_EQ(context.choices[0].startFolder, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    EXPECT_EQ(context.choices[0].pattern, "*.rr1");
    EXPECT_EQ(context.choices[1].title, "Choose the Sample location folder");
    EXPECT_EQ(context.choices[1].startFolder, context.defaultSamples);
    // The context creates this folder only when asked for the default location, so its existence
    // proves the call.
    EXPECT_TRUE(context.defaultSamples.isDirectory()) << "the default location is created";

    EXPECT_EQ(d.getArchive(), archive);
    EXPECT_EQ(d.getSampleFolder(), folder);
    EXPECT_EQ(d.getComboBoxComponent("overwrite")->getText(), "Overwrite if newer");
    EXPECT_EQ(d.getComboBoxComponent("deleteArchive")->getText(), "No");
}

TEST_F(ImporterFixture, TheStatusSaysWhatIsMissing)
{
    struct Case
    {
        bool archiveChosen, folderChosen;
        const char* status;
    };

    const Case cases[] = {{true, true, "Press OK to extract the samples"},
                          {false, true, "Please choose the Sample Archive file"},
                          {false, false, "Please choose the Sample Archive file"},
                          {true, false, "Please choose the target directory"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        // An empty File is what a cancelled chooser returns.
        context.chosenFile = c.archiveChosen ? archive : juce::File();
        context.chosenFolder = c.folderChosen ? folder : juce::File();

        // A new dialog for each case, since the choices are made during construction.
        SampleDataImporter d(&window, context);
        EXPECT_EQ(d.getTextEditor("state")->getText(), c.status);
    }
}

TEST_F(ImporterFixture, OkWithoutArchiveOrFolderWarnsAndStartsNothing)
{
    struct Case
    {
        bool archiveChosen;
        const char* title;
        juce::String text;
    };

    const Case cases[] = {{false, "No Sample Archive selected", chooseArchiveText},
                          {true, "No Sample Location selected", chooseFolderText}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        context.chosenFile = c.archiveChosen ? archive : juce::File();
        context.chosenFolder = juce::File();

        auto* d = show();
        // Pressed directly and not through runImport, which would wait for the dialog to close;
        // after a warning it stays open.
        d->buttonClicked(test::findDialogButton(*d, "OK"));

        EXPECT_EQ(d->getWorker(), nullptr);
        ASSERT_EQ(context.messages.size(), 1u);
        EXPECT_EQ(context.messages[0].title, c.title);
        EXPECT_EQ(context.messages[0].text, c.text);
        EXPECT_EQ(context.messages[0].icon, Icon::Warning);
        EXPECT_TRUE(window.hasModalComponent());
    }
}

TEST_F(ImporterFixture, ASuccessfulImportLinksTheFolderAndResumesAudio)
{
    for (const bool deleteArchive : {false, true})
    {
        SCOPED_TRACE(deleteArchive);
        // Both traces of an import are reset, so the second pass can't succeed on what the first
        // one left behind.
        context.samplesInstalled = false;
        getLinkFile().deleteFile();

        ArchiveBuilder b;
        b.metadata("{\"Name\": \"Alpha\"}").additional("Wavetables/table.rwm", "data").end();
        writeArchive(b);

        // Both flags start in the opposite state of what is expected at the end, so only the
        // import can have changed them.
        mc.setAudioProcessingSuspended(true);
        mc.getSampleManager().setSkipPreloading(true);

        auto* d = show();
        EXPECT_EQ(d->getMetadata(), "{\"Name\": \"Alpha\"}");
        // Row 1 asks for the archive to be deleted, row 0 is the default "No".
        d->getComboBoxComponent("deleteArchive")->setSelectedItemIndex(deleteArchive ? 1 : 0);
        runImport(d);

        EXPECT_EQ(context.messages[0].title, "Samples imported");
        EXPECT_EQ(context.messages[0].text, "All samples were imported successfully. Please relaunch the instrument.");

        // exactly the folder's path, no line end
        EXPECT_EQ(getLinkFile().loadFileAsString(), folder.getFullPathName());
        EXPECT_EQ(folder.getChildFile("Wavetables/table.rwm").loadFileAsString(), "data");

        EXPECT_TRUE(context.samplesInstalled);
        EXPECT_FALSE(mc.isAudioProcessingSuspended());
        EXPECT_FALSE(mc.getSampleManager().isPreloadingSkipped());
        EXPECT_EQ(archive.existsAsFile(), !deleteArchive);
    }
}

TEST_F(ImporterFixture, ACraftedArchiveWritesNothingOutsideTheChosenFolder)
{
    const auto victim = context.sandbox.getChildFile("victim.txt");
    victim.replaceWithText("keep");

    ArchiveBuilder b;
    // The sample folder lies directly in the sandbox, so "../victim.txt" would resolve to the file
    // written above.
    b.metadata("{}").additional("../victim.txt", "overwritten").end();
    writeArchive(b);

    mc.setAudioProcessingSuspended(true);
    runImport(show());

    EXPECT_EQ(context.messages[0].title, "Error during sample installation");
    EXPECT_EQ(context.messages[0].text, "Invalid file name in archive: ../victim.txt");
    EXPECT_EQ(victim.loadFileAsString(), "keep");
    EXPECT_FALSE(getLinkFile().exists());
    EXPECT_FALSE(context.samplesInstalled);
    // A failed import leaves audio suspended; only success resumes it.
    EXPECT_TRUE(mc.isAudioProcessingSuspended());
    EXPECT_TRUE(archive.existsAsFile());
}

TEST_F(ImporterFixture, FailedExtractionsReportTheirReason)
{
    struct Case
    {
        const char* what;
        // Holds the complete bytes of the archive file, so a case can also be something that is no
        // archive.
        juce::MemoryBlock data;
        const char* expected;
    };

    const Case cases[] = {
        {"monolith that is no FLAC data",
         ArchiveBuilder().metadata("{}").monolith("Piano.ch1", "2000-01-01T00:00:00Z", "flac").end().getData(),
         "Can't decode Piano.ch1: the entry holds no FLAC data"},
        {"not an archive", ArchiveBuilder().bytes("PK\x03\x04 zip file").getData(), "Read error"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        context.messages.clear();
        ASSERT_TRUE(archive.replaceWithData(c.data.getData(), c.data.getSize()));

        runImport(show());

        EXPECT_EQ(context.messages[0].title, "Error during sample installation");
        EXPECT_EQ(context.messages[0].text, c.expected);
        EXPECT_FALSE(getLinkFile().exists());
        EXPECT_FALSE(context.samplesInstalled);
    }
}

TEST_F(ImporterFixture, AFolderGoneBeforeTheJobIsNoTarget)
{
    SampleDataImporter d(&window, context);
    // Removed after the constructor has accepted it, so the job has to check the folder again when
    // it runs. The archive is still the empty file from the fixture, yet the outcome is about the
    // folder.
    folder.deleteRecursively();

    // Runs the job without a window or message loop; the report is already recorded when the call
    // returns.
    d.runSynchronously(false);

    EXPECT_EQ(d.getOutcome().getErrorMessage(), "You haven't specified a valid target directory");
    // Two requests from construction, which show() would have cleared, and then the error.
    ASSERT_EQ(context.messages.size(), 3u);
    EXPECT_EQ(context.messages[2].title, "Error during sample installation");
    EXPECT_EQ(context.messages[2].text, "You haven't specified a valid target directory");
}

} // namespace
} // namespace runa
