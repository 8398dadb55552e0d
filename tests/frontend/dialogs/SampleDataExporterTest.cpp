/*
 * Checks the export dialog at two levels. Some tests build a dialog on the stack and call its
 * methods directly, for names, metadata, the list of monoliths and the splitting into parts.
 * Others show it in a modal window, press OK, and let the message loop run until it closes, then
 * judge the run by the one recorded message and by the files in the export folder. Project
 * settings go into the shared context before the dialog is built.
 */
#include "frontend/dialogs/SampleDataExporter.h"
#include "tests/frontend/dialogs/SampleArchiveTestContext.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::SampleArchiveTestContext;
using Icon = SampleArchiveContext::MessageIcon;

struct ExporterFixture : public ::testing::Test
{
    // The folder lies in the sandbox, so the context's destructor removes it with everything
    // exported into it.
    ExporterFixture() { exportFolder = context.sandbox.getChildFile("Export"), exportFolder.createDirectory(); }

    /** A dialog shown in the editor window, as the framework shows it. */
    SampleDataExporter* show()
    {
        // The fixture keeps no owner for the dialog. Once runExport has seen it close, the tests
        // look only at the context and the disk, not at this pointer.
        auto* d = new SampleDataExporter(nullptr, context);
        d->setTargetDirectory(exportFolder.getFullPathName());
        d->showInModalWindow(&window, 0);
        return d;
    }

    /** Presses OK and waits until the dialog reported and closed. */
    void runExport(SampleDataExporter* d)
    {
        d->buttonClicked(test::findDialogButton(*d, "OK"));
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return !window.hasModalComponent(); }));
        // Exactly one message per run is the rule, so a test that exports repeatedly must clear
        // the list before each run.
        ASSERT_EQ(context.messages.size(), 1u);
    }

    void writeMonolith(const juce::String& name, int numBytes)
    {
        // The block is filled with zeros, so the file has an exact size but no meaningful content.
        juce::MemoryBlock data(static_cast<size_t>(numBytes), true);
        context.projectSamples.getChildFile(name).replaceWithData(data.getData(), data.getSize());
    }

    SampleArchiveTestContext context;
    juce::File exportFolder;
    // Declared last and so destroyed first, while the context given to the dialogs still exists.
    test::TestModalWindow window;
};

TEST_F(ExporterFixture, ControlsAndTargetNamesFollowTheProject)
{
    // Set before construction, because the "supportFull" box is expected to start at "No" as a
    // result.
    context.fullDynamics = false;
    SampleDataExporter d(nullptr, context);
    d.setTargetDirectory(exportFolder.getFullPathName());

    EXPECT_EQ(d.getName(), "Package sample monolith files");
    EXPECT_EQ(d.getTextEditor("state")->getText(), "Select the target file and press OK");

    auto* expansions = d.getComboBoxComponent("expansions");
    ASSERT_NE(expansions, nullptr);
    // The single row is the project's own content, as expansionNames is empty here.
    EXPECT_EQ(expansions->getNumItems(), 1) << "expansions are disabled";
    EXPECT_EQ(expansions->getText(), "Factory Content Samples");
    EXPECT_EQ(d.getComboBoxComponent("supportFull")->getText(), "No");
    EXPECT_EQ(d.getComboBoxComponent("format")->getItemText(1), "BXQ (Vorrin Sample Archive)");
    EXPECT_EQ(d.getComboBoxComponent("split")->getNumItems(), 4);
    EXPECT_EQ(d.getComboBoxComponent("resume")->getText(), "Yes");
    EXPECT_EQ(d.getExpansionName(), "");

    auto o = d.getOptions();
    // Format 0 keeps the case of the product name, turns the dots of 1.2.0 into underscores and
    // puts the version before "Samples".
    EXPECT_EQ(d.getTargetFile(o), exportFolder.getChildFile("Alpha_1_2_0_Samples.rr1"));

    // Format 1 builds the name differently: lower case, spaces replaced by underscores, and the
    // version at the end.
    o.format = 1;
    context.productName = "Big Alpha";
    EXPECT_EQ(d.getTargetFile(o).getFileName(), "big_alpha_samples_1_2_0.bxq");

    // names with separators stay file names in the export folder
    context.productName = "../Up\\Alpha";
    // Both kinds of slash become underscores, so "../Up\Alpha" yields ".._up_alpha". The leading
    // dots stay but no longer form a path step, and the target remains a direct child of the
    // export folder.
    EXPECT_EQ(d.getTargetFile(o), exportFolder.getChildFile(".._up_alpha_samples_1_2_0.bxq"));

    // The value is 1000 * 1024 * 1024 bytes.
    EXPECT_EQ(SampleDataExporter::getPartSize(1), juce::int64(1048576000));
}

TEST_F(ExporterFixture, TheCurrentExpansionIsPreselectedAndNamesTheArchive)
{
    context.expansionNames = {"Strings", "Winds"};
    context.currentExpansion = 1;
    SampleDataExporter d(nullptr, context);

    auto* expansions = d.getComboBoxComponent("expansions");
    // Two expansions plus the row for the project make three.
    EXPECT_EQ(expansions->getNumItems(), 3);
    EXPECT_EQ(expansions->getText(), "Winds");
    EXPECT_EQ(d.getExpansionName(), "Winds");

    const auto o = d.getOptions();
    // The source counts expansions from 0 and leaves out the project's row, so "Winds", the second
    // expansion, is 1.
    EXPECT_EQ(o.source, 1);
    // An expansion's archive is named after the expansion, and the version is left out.
    EXPECT_EQ(d.getTargetFile(o).getFileName(), "Winds_Samples.rr1");
}

TEST_F(ExporterFixture, TheWavetableMapsAreThoseDirectlyInTheChosenSourcesSampleFolder)
{
    context.expansionNames = {"Strings"};

    const auto write = [](const juce::File& f)
    {
        // The parent is created first because neither "deeper" nor the expansion's sample folder
        // exists yet.
        f.getParentDirectory().createDirectory();
        f.replaceWithText("x");
    };

    const auto strings = context.getSampleFolder(0);
    write(context.projectSamples.getChildFile("table.rwm"));
    // Must not be listed: the search stays in the top folder. Piano.ch1 below is in the right
    // folder but has the wrong extension.
    write(context.projectSamples.getChildFile("deeper/hidden.rwm"));
    write(context.projectSamples.getChildFile("Piano.ch1"));
    write(strings.getChildFile("bowed.rwm"));

    const auto names = [](const juce::Array<juce::File>& files)
    {
        juce::StringArray s;

        for (const auto& f : files)
            s.add(f.getFileName());

        // Sorting makes the comparison independent of the order in which the file system lists the
        // files.
        s.sort(false);
        return s.joinIntoString(",");
    };

    SampleDataExporter d(nullptr, context);
    EXPECT_EQ(names(d.getWavetableMonoliths()), "table.rwm");

    // No change callback is sent, so the next call has to read the source from the combo box
    // itself and not from a value stored by a listener.
    d.getComboBoxComponent("expansions")->setText("Strings", juce::dontSendNotification);
    EXPECT_EQ(names(d.getWavetableMonoliths()), "bowed.rwm");
}

TEST_F(ExporterFixture, MetadataHoldsTheChosenBitDepthAndOptionalKeysInOrder)
{
    SampleDataExporter d(nullptr, context);
    auto o = d.getOptions();

    // With no expansion and no RXI file the two optional keys are absent, not empty. The depth of
    // 24 follows from fullDynamics, which the context leaves on.
    EXPECT_EQ(d.createMetadataJSON(o), "{\"Name\": \"Alpha\", \"Version\": \"1.2.0\", \"Company\": \"Maker\", "
                                       "\"BitDepth\": 24}");

    o.fullDynamics = false;
    EXPECT_TRUE(d.createMetadataJSON(o).endsWith("\"BitDepth\": 16}"));

    // an RXI file as XML and as a binary value tree, with an expansion
    juce::ValueTree rxi("ExpansionData");
    juce::ValueTree info("ExpansionInfo");
    info.setProperty("Name", "Winds", nullptr);
    rxi.appendChild(info, nullptr);

    const auto xmlFile = context.sandbox.getChildFile("info.rxi");
    xmlFile.replaceWithText(rxi.toXmlString());

    const auto binaryFile = context.sandbox.getChildFile("binary.rxi");
    {
        // The inner scope closes the stream, so the whole tree is on disk before the file is read
        // back.
        juce::FileOutputStream out(binaryFile);
        rxi.writeToStream(out);
    }

    o.source = 0;
    // Set directly in the options: the metadata must come from them, since the context has no
    // expansions in this test.
    o.expansionName = "Winds";

    for (const auto& f : {xmlFile, binaryFile})
    {
        o.rxiFile = f;
        EXPECT_EQ(d.createMetadataJSON(o), "{\"Name\": \"Alpha\", \"Version\": \"1.2.0\", \"Company\": \"Maker\", "
                                           "\"Expansion\": \"Winds\", \"RxiName\": \"Winds\", \"BitDepth\": 16}")
            << f.getFileName();
    }
}

// the toolkit's tree reader recursed once per level until the stack was gone
TEST_F(ExporterFixture, ADeeplyNestedBinaryRxiFileHasNoName)
{
    // each level: the type "a", no properties, one child; the last has none
    juce::MemoryOutputStream out;

    // Each pass writes five bytes: "a" with its terminator, a zero count of properties, then a
    // child count of 1 stored as a length byte and a value byte. With the final four bytes the
    // file has 500,004 bytes and 100,001 nested trees.
    for (int i = 0; i < 100000; ++i)
        for (char b : {'a', '\0', '\0', '\1', '\1'})
            out.writeByte(b);

    for (char b : {'a', '\0', '\0', '\0'})
        out.writeByte(b);

    const auto f = context.sandbox.getChildFile("deep.rxi");
    ASSERT_TRUE(f.replaceWithData(out.getData(), out.getDataSize()));
    // Getting here at all is half of the check; the result for such a file is an empty name, the
    // same type of answer as for any other file.
    EXPECT_EQ(SampleDataExporter::readRxiName(f), "");
}

TEST_F(ExporterFixture, CollectsEveryExistingMonolithOnceSorted)
{
    context.addMonolithMap("Piano/Soft", 2);
    context.addMonolithMap("Bass", 1);
    // The same ID is added a second time on purpose: its two files must still appear once each in
    // the result.
    context.addMonolithMap("Piano/Soft", 2);

    juce::ValueTree singleFiles("samplemap");
    singleFiles.setProperty("ID", "Loose", nullptr);
    // This map has no SaveMode and so names no monolith. If it were treated as one, its missing
    // file would set the critical error checked below.
    context.projectMaps.add(singleFiles);

    for (auto* name : {"Piano_Soft.ch1", "Piano_Soft.ch2", "Bass.ch1"})
        writeMonolith(name, 10);

    SampleDataExporter d(nullptr, context);
    // -1 collects for the project. "Piano/Soft" with two mics leads to Piano_Soft.ch1 and .ch2,
    // the slash replaced by an underscore, and "Bass" with one mic to Bass.ch1.
    const auto files = d.collectMonoliths(-1);

    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].getFileName(), "Bass.ch1");
    EXPECT_EQ(files[1].getFileName(), "Piano_Soft.ch1");
    EXPECT_EQ(files[2].getFileName(), "Piano_Soft.ch2");
    EXPECT_EQ(d.getNumExportedFiles(), 3);
    EXPECT_TRUE(d.getCriticalError().isEmpty());
}

TEST_F(ExporterFixture, AMissingMonolithEndsWithAnExportErrorAndTheLogOnTheDesktop)
{
    context.addMonolithMap("Piano", 2);
    // The map promises two mics but only the first file is written, so .ch2 is the one reported.
    writeMonolith("Piano.ch1", 10);

    auto* d = show();
    d->getComboBoxComponent("format")->setSelectedItemIndex(1);
    runExport(d);

    const auto& m = context.messages[0];
    EXPECT_EQ(m.title, "Export Error");
    EXPECT_EQ(m.text, context.projectSamples.getChildFile("Piano.ch2").getFullPathName() + " can't be found");
    EXPECT_EQ(m.icon, Icon::Error);

    // The log on the desktop repeats the text of the message. It belongs to failed exports; the
    // successful ZIP export checks that there is none.
    const auto log = context.desktop.getChildFile("RLACLog.txt").loadFileAsString();
    EXPECT_TRUE(log.contains("CRITICAL ERROR: " + m.text)) << log;
    // Although Piano.ch1 could be read, no partial archive may remain.
    EXPECT_EQ(exportFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(ExporterFixture, ZipExportWritesThePartAndReportsSuccess)
{
    context.addMonolithMap("Piano", 2);
    writeMonolith("Piano.ch1", 100);
    writeMonolith("Piano.ch2", 200);
    // Lies beside the monoliths to show that it is left out of a ZIP; the RLAC export further down
    // does pack it.
    writeMonolith("table.rwm", 5);

    auto* d = show();
    d->getComboBoxComponent("format")->setSelectedItemIndex(1);
    runExport(d);

    EXPECT_EQ(context.messages[0].title, "Samples successfully exported");
    EXPECT_EQ(context.messages[0].text, "All samples were exported without errors");
    EXPECT_FALSE(context.desktop.getChildFile("RLACLog.txt").exists());

    juce::ZipFile zip(exportFolder.getChildFile("alpha_samples_1_2_0.bxq"));
    ASSERT_EQ(zip.getNumEntries(), 2) << "monoliths only; additional files are not part of the ZIP format";
    EXPECT_EQ(zip.getEntry(0)->filename, "Piano.ch1");
    // The size of Piano.ch2 as written above, so the entry holds the whole file.
    EXPECT_EQ(zip.getEntry(1)->uncompressedSize, 200);
}

TEST_F(ExporterFixture, ExportsThatWriteNothingNeverReportSuccess)
{
    struct Case
    {
        const char* what;
        int format;
        bool withMonolith;
        const char* expectedText;
    };

    // The first two cases stop when no files are collected. In the third the file exists and
    // passes that step, so the failure comes from reading it; only the start of the message is
    // compared, as the rest varies.
    const Case cases[] = {{"RLAC archive without monoliths", 0, false, "No sample monolith files were found"},
                          {"ZIP without monoliths", 1, false, "No sample monolith files were found"},
                          {"RLAC archive of a broken monolith", 0, true, "Can't read the monolith "}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        context.messages.clear();
        // The context lives through all the cases, so maps and messages of the previous one must
        // go first.
        context.projectMaps.clear();

        if (c.withMonolith)
        {
            // a version byte of 3 and no valid header after it
            context.addMonolithMap("Piano", 1);
            writeMonolith("Piano.ch1", 10);
            // Replaces the zeros written just before. The space after \x03 also ends the hex
            // escape, which would otherwise take in following hex digits.
            context.projectSamples.getChildFile("Piano.ch1").replaceWithText("\x03 not rlac");
        }

        auto* d = show();
        d->getComboBoxComponent("format")->setSelectedItemIndex(c.format);
        runExport(d);

        EXPECT_EQ(context.messages[0].title, "Export Error");
        EXPECT_TRUE(context.messages[0].text.startsWith(c.expectedText)) << context.messages[0].text;
        EXPECT_EQ(exportFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F(ExporterFixture, RlacExportWritesAnArchiveThatExtracts)
{
    // old-layout monoliths of zeros: 24 stereo frames each
    context.addMonolithMap("Piano", 2);
    // 24 frames of two 16-bit channels take 96 bytes, which leaves one byte ahead of them: 24 * 4
    // + 1 = 97.
    writeMonolith("Piano.ch1", 97);
    writeMonolith("Piano.ch2", 97);
    writeMonolith("table.rwm", 5);

    // No format is selected, so this also covers the default, RLAC.
    runExport(show());

    EXPECT_EQ(context.messages[0].title, "Samples successfully exported");
    const auto archive = exportFolder.getChildFile("Alpha_1_2_0_Samples.rr1");
    ASSERT_TRUE(archive.existsAsFile());
    EXPECT_EQ(rlac::RlacArchiver::getMetadata(archive).getProperty("BitDepth", {}), juce::var(24));

    const auto installed = context.sandbox.getChildFile("Installed");
    rlac::RlacArchiver::DecompressData job;
    job.sourceFile = archive;
    job.targetDirectory = installed;
    ASSERT_TRUE(rlac::RlacArchiver().extractSampleData(job));

    // Checks that each file comes back under its name, including the additional table.rwm; the
    // contents are not compared.
    for (auto* name : {"Piano.ch1", "Piano.ch2", "table.rwm"})
        EXPECT_TRUE(installed.getChildFile(name).existsAsFile()) << name;
}

TEST_F(ExporterFixture, AMissingExportFolderIsAnError)
{
    auto* d = show();
    // Replaces the valid folder that show() has set, before OK is pressed.
    d->setTargetDirectory(context.sandbox.getChildFile("nowhere").getFullPathName());
    runExport(d);

    EXPECT_EQ(context.messages[0].title, "Export Error");
    EXPECT_TRUE(context.messages[0].text.contains("doesn't exist"));
    // The export must report the missing folder and not create it.
    EXPECT_FALSE(context.sandbox.getChildFile("nowhere").exists());
}

TEST_F(ExporterFixture, ZipPartsSplitAtThePartSize)
{
    // 300, 300 and 100 "megabytes" into parts of 500
    for (auto [name, size] : {std::pair{"a.ch1", 300}, std::pair{"b.ch1", 300}, std::pair{"c.ch1", 100}})
        writeMonolith(name, size);

    const juce::Array<juce::File> files{context.projectSamples.getChildFile("a.ch1"),
                                        context.projectSamples.getChildFile("b.ch1"),
                                        context.projectSamples.getChildFile("c.ch1")};

    SampleDataExporter d(nullptr, context);
    const auto first = exportFolder.getChildFile("alpha_samples_1_2_0.bxq");
    // The part size is in bytes here, which keeps the files tiny. a fills 300 of 500; b would
    // bring it to 600 and so opens part two, where c still fits at 400. The sizes before
    // compression count, as these zeros would pack into almost nothing.
    ASSERT_TRUE(d.writeZipParts(files, first, 500));

    ASSERT_EQ(d.getWrittenFiles().size(), 2);
    EXPECT_EQ(d.getWrittenFiles()[0], first);
    EXPECT_EQ(d.getWrittenFiles()[1].getFileName(), "alpha_samples_1_2_0(2).bxq");
    EXPECT_EQ(juce::ZipFile(d.getWrittenFiles()[0]).getNumEntries(), 1);
    EXPECT_EQ(juce::ZipFile(d.getWrittenFiles()[1]).getNumEntries(), 2);

    // an existing first part is kept; the new one takes the next free name,
    // and a file larger than a part does not leave an empty part before it
    SampleDataExporter again(nullptr, context);
    // With 200 per part, a and b are each too large but are written whole into a part of their
    // own, and c, at 100, no longer fits behind b, hence three parts. In the names, "_2" marks the
    // next free archive name and "(2)" the part number.
    ASSERT_TRUE(again.writeZipParts(files, first, 200));
    ASSERT_EQ(again.getWrittenFiles().size(), 3);
    EXPECT_EQ(again.getWrittenFiles()[0].getFileName(), "alpha_samples_1_2_0_2.bxq");
    EXPECT_EQ(again.getWrittenFiles()[1].getFileName(), "alpha_samples_1_2_0_2(2).bxq");
    EXPECT_EQ(juce::ZipFile(again.getWrittenFiles()[0]).getNumEntries(), 1);
}

} // namespace
} // namespace runa
