// An installer dialog built by the test: a zip with one top folder holding a
// FLAC file and a text, a text and a PNG asset and a download from the local
// test server, all on one page that waits for its jobs before it advances.

#include "dialogs/BackgroundTask.h"

#include "tests/RenderedImage.h"
#include "tests/ScopedConfigHome.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/ZipBytes.h"
#include "tests/scripting/api/LocalHttpServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace runa::multipage::test
{

// Keeps the server, the settings folder and the sandbox alive for a whole test, and makes sure no
// job still runs when the files are removed.
class InstallerDialogTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        // Jobs may still be writing into the sandbox, so the thread stops before the dialog and
        // the folder go. The state is null when a test ends before it made a dialog.
        if (state != nullptr)
            state->stopThread(State::StopTimeoutMs);

        DialogFixture::TearDown();
        sandbox.deleteRecursively();
    }

    // Encodes a quiet sine as mono FLAC, 2000 samples at 48 kHz and 24 bit, about 42 ms of sound.
    static juce::MemoryBlock flac()
    {
        juce::MemoryBlock block;
        juce::FlacAudioFormat format;
        juce::AudioBuffer<float> buffer(1, 2000);

        for (int i = 0; i < 2000; ++i)
            buffer.setSample(0, i, 0.25f * std::sin(0.05f * static_cast<float>(i)));

        // The writer takes ownership of the stream, which writes into the block.
        std::unique_ptr<juce::AudioFormatWriter> w(
            format.createWriterFor(new juce::MemoryOutputStream(block, false), 48000.0, 1, 24, {}, 0));
        w->writeFromAudioSampleBuffer(buffer, 0, 2000);
        // Deleting the writer finishes the file and flushes the stream, so this has to come before
        // the block is returned.
        w = nullptr;
        return block;
    }

    static juce::MemoryBlock png()
    {
        juce::Image img(juce::Image::ARGB, 8, 8, true);
        juce::Graphics(img).fillAll(juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(img, out);
        return out.getMemoryBlock();
    }

    /** Waits with the message loop running. */
    static bool runUntil(const std::function<bool()>& f, int timeoutMs = 10000)
    {
        // Counts nominal steps of 5 ms, not clock time, so a slow machine gets longer than
        // timeoutMs. The condition is tested before the first wait, and one that already holds
        // returns at once.
        for (int waited = 0; !f(); waited += 5)
        {
            if (waited > timeoutMs)
                return false;

            runMessages(5);
        }

        return true;
    }

    runa::test::LocalHttpServer server;
    runa::test::ScopedConfigHome configHome;
    juce::File sandbox = runa::test::uniqueTempFolder("installer_dialog");
};

TEST_F(InstallerDialogTest, NextWaitsForTheJobsAndLeavesExactlyTheInstalledFiles)
{
    ASSERT_GT(server.port, 0);
    const auto target = sandbox.getChildFile("target");
    target.createDirectory();

    ZipBytes zip;
    // The folder has an entry of its own. With SkipFirstFolder its name is dropped from the paths,
    // so "Library/notes.txt" ends up as "Samples/notes.txt".
    zip.add("Library/", juce::String());
    zip.add("Library/cello.flac", flac());
    zip.add("Library/notes.txt", "notes");
    const auto archive = sandbox.getChildFile("library.zip");
    const auto bytes = zip.build();
    archive.replaceWithData(bytes.getData(), bytes.getSize());

    // The archive path and the server address are only known at run time and are spliced into the
    // JSON. $target comes from the state passed to makeDialog().
    const auto json = R"({"Properties": {"Company": "Acme", "ProjectName": "Tool"}, "Children": [
      {"Type": "List", "Children": [
        {"Type": "OperatingSystem"},
        {"Type": "PersistentSettings", "ID": "settings", "Filename": "install", "ParseJSON": true,
         "Items": "installed: \"no\""},
        {"Type": "UnzipTask", "ID": "unzip", "EventTrigger": "OnSubmit", "Text": "Samples",
         "Source": ")" +
                      archive.getFullPathName() +
                      R"(", "Target": "$target/Samples", "SkipFirstFolder": true, "DecodeFlac": true},
        {"Type": "CopyAsset", "ID": "eula", "EventTrigger": "OnSubmit", "Source": "${eula}", "Target": "$target/Docs"},
        {"Type": "CopyAsset", "ID": "logo", "EventTrigger": "OnSubmit", "Source": "${logo}", "Target": "$target/Docs"},
        {"Type": "DownloadTask", "ID": "extra", "EventTrigger": "OnSubmit", "Source": ")" +
                      server.getAddress() + R"(/file?size=20000", "Target": "$target/Docs/extra.bin"},
        {"Type": "FileAction", "EventTrigger": "OnSubmit", "ActionType": "WriteString", "Source": "$OS_String",
         "Target": "$target/os.txt"}]},
      {"Type": "List", "Children": [{"Type": "SimpleText", "Text": "Done"}]}]})";

    // The state exists only after this call, so the assets are added below, but still before
    // navigate() starts the tasks that look them up.
    makeDialog(json, R"({"target": ")" + target.getFullPathName() + "\"}");
    auto eula = textAsset("eula", "licence terms");
    eula->filename = "eula.txt";
    state->assets.add(eula);
    Asset::Ptr logo = new Asset();
    logo->type = static_cast<int>(Asset::Type::Image);
    logo->id = "logo";
    // The folder part must not reach the target: the file is expected as Docs/logo.png.
    logo->filename = "/assets/logo.png";
    logo->data = png();
    state->assets.add(logo);

    // Submitting starts the jobs and reports false because they are pending. The page stays and
    // Next is locked, so it can't be submitted a second time meanwhile.
    EXPECT_FALSE(dialog->navigate(true));
    EXPECT_EQ(state->currentPageIndex, 0);
    EXPECT_FALSE(dialog->nextButton.isEnabled());

    // Nobody calls navigate() again; the dialog advances by itself once the jobs are done.
    ASSERT_TRUE(runUntil([&] { return state->currentPageIndex == 1; }));

    juce::StringArray installed;

    for (const auto& e : juce::RangedDirectoryIterator(target, true, "*", juce::File::findFiles))
        installed.add(e.getFile().getRelativePathFrom(target));

    // The directory iterator promises no order, so both sides are sorted. The sort is
    // case-sensitive, which puts "os.txt" after the capitalised folders.
    installed.sort(false);
    EXPECT_EQ(installed, juce::StringArray({"Docs/eula.txt", "Docs/extra.bin", "Docs/logo.png", "Samples/cello.wav",
                                            "Samples/notes.txt", "os.txt"}));
    EXPECT_EQ(target.getChildFile("os.txt").loadFileAsString(), "LINUX");
    EXPECT_EQ(target.getChildFile("Docs/extra.bin").getSize(), 20000);

    juce::StringArray written;
    written.addLines(state->getWrittenFileList().trim());
    written.sort(false);

    juce::StringArray expected;

    // The written list has one "+" line for each of these paths, the Docs folder included. The
    // downloaded file and os.txt are installed too but are not expected in it.
    for (const auto* f : {"Docs", "Docs/eula.txt", "Docs/logo.png", "Samples/cello.wav", "Samples/notes.txt"})
        expected.add("+" + target.getChildFile(f).getFullPathName());

    expected.sort(false);
    EXPECT_EQ(written, expected);

    const auto settings =
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Acme/install.json");
    EXPECT_TRUE(settings.loadFileAsString().contains("\"installed\": \"no\""));
}

TEST_F(InstallerDialogTest, ARunningAndAFailedTaskAsTheyAreDrawn)
{
    // The job has ten steps and fails at index 6, late enough for the test to catch it running
    // past a progress of 0.3 first.
    makeDialog(R"({"LayoutData": {"DialogWidth": 700, "DialogHeight": 400}, "Children": [{"Type": "List", "Children": [
        {"Type": "SimpleText", "Text": "Downloading the library"},
        {"Type": "DummyWait", "ID": "wait", "EventTrigger": "OnSubmit", "Text": "Library", "NumTodo": 10,
         "WaitTime": 60, "FailIndex": 6}]},
      {"Type": "List", "Children": []}]})");
    dialog->setSize(700, 400);
    dialog->setVisible(true);
    dialog->addToDesktop(0);

    auto* t = find<factory::BackgroundTask>("wait");
    ASSERT_NE(t, nullptr);
    dialog->navigate(true);
    // Waits for the button and the progress together, so that the picture shows a task that is
    // well under way.
    ASSERT_TRUE(runUntil([&] { return t->stopButton.isVisible() && t->getJob().getProgress() > 0.3; }));
    runMessages(50);
    const auto running = runa::test::renderOnBlack(*dialog, "installer_task_running.png");

    // The failed flag can be set before the message loop has updated the buttons, so both are
    // awaited.
    ASSERT_TRUE(runUntil([&] { return t->getJob().failed.load() && t->retryButton.isVisible(); }));
    runMessages(100);
    const auto failed = runa::test::renderOnBlack(*dialog, "installer_task_failed.png");

    EXPECT_TRUE(t->retryButton.isVisible());
    EXPECT_FALSE(t->stopButton.isVisible());
    EXPECT_EQ(state->currentPageIndex, 0);

    // the two pictures differ where the buttons and the error are drawn
    int differing = 0;

    // Looks at every second pixel in both directions, which is 350 by 200 samples if the picture
    // is 700 by 400. More than 50 have to differ.
    for (int y = 0; y < running.getHeight(); y += 2)
        for (int x = 0; x < running.getWidth(); x += 2)
            differing += running.getPixelAt(x, y) != failed.getPixelAt(x, y) ? 1 : 0;

    EXPECT_GT(differing, 50);
    dialog->removeFromDesktop();
}

} // namespace runa::multipage::test
