#include "modules/sampler/RlacArchiver.h"
#include "tests/modules/sampler/ArchiveTestHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using rlac::RlacArchiver;
using test::ArchiveBuilder;

/** A sandbox with the archive beside the target folder, and a folder
    outside both that nothing may touch. */
struct ArchiveFixture : public ::testing::Test
{
    ArchiveFixture()
    {
        sandbox = juce::File::createTempFile("rlacarchive");
        sandbox.createDirectory();
        target = sandbox.getChildFile("target");
        target.createDirectory();
        outside = sandbox.getChildFile("outside");
        outside.createDirectory();
        archive = sandbox.getChildFile("Product_Samples.rr1");
        archiver.setListener(&listener);
    }

    ~ArchiveFixture() override { sandbox.deleteRecursively(false); }

    bool extract(const ArchiveBuilder& b, int option = RlacArchiver::OverwriteIfNewer)
    {
        return extract(b.getData(), option);
    }

    bool extract(const juce::MemoryBlock& data, int option = RlacArchiver::OverwriteIfNewer)
    {
        archive.replaceWithData(data.getData(), data.getSize());

        RlacArchiver::DecompressData job;
        job.option = option;
        job.sourceFile = archive;
        job.targetDirectory = target;
        job.progress = &progress;
        job.partProgress = &partProgress;
        job.totalProgress = &totalProgress;
        return archiver.extractSampleData(job);
    }

    /** Only the archive, its parts, the target and the outside folder lie in
        the sandbox, and the outside folder is empty. */
    void expectNothingOutsideTheTarget()
    {
        for (const auto& f : sandbox.findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            const auto name = f.getFileName();
            EXPECT_TRUE(name == "target" || name == "outside" || name.startsWith("Product_Samples.rr")) << name;
        }

        EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    }

    juce::File sandbox, target, outside, archive;
    test::RecordingArchiveListener listener;
    RlacArchiver archiver;
    double progress = 0.0, partProgress = 0.0, totalProgress = 0.0;
};

TEST_F(ArchiveFixture, AnArchiveOfMetadataOnlyExtractsAndWritesNothing)
{
    ArchiveBuilder b;
    b.metadata("{\"Name\": \"Alpha\"}").end();

    EXPECT_TRUE(extract(b));
    EXPECT_TRUE(listener.errors.isEmpty());
    EXPECT_EQ(target.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ(RlacArchiver::getMetadataJSON(archive), "{\"Name\": \"Alpha\"}");
}

TEST_F(ArchiveFixture, HeaderAndAdditionalFilesAreWrittenBelowTheTarget)
{
    target.getChildFile("Samples/table.rwm").create();
    target.getChildFile("Samples/table.rwm").replaceWithText("old content that is longer");

    ArchiveBuilder b;
    b.metadata("{}")
        .header("expansion info")
        .additional("Samples/table.rwm", "wavetable")
        .additional("Samples\\Deeper\\other.rwm", "second")
        .end();

    EXPECT_TRUE(extract(b));
    EXPECT_TRUE(listener.errors.isEmpty()) << listener.errors.joinIntoString("\n");

    EXPECT_EQ(target.getChildFile("header.dat").loadFileAsString(), "expansion info");
    EXPECT_EQ(target.getChildFile("Samples/table.rwm").loadFileAsString(), "wavetable") << "replaced, not appended";
    EXPECT_EQ(target.getChildFile("Samples/Deeper/other.rwm").loadFileAsString(), "second");
    EXPECT_TRUE(listener.verbose.contains("    Read Header file"));
    EXPECT_TRUE(listener.verbose.contains("    R EndOfArchive"));
    expectNothingOutsideTheTarget();
}

TEST_F(ArchiveFixture, EntryNamesThatLeadOutsideTheTargetStopTheExtraction)
{
    const char* const names[] = {"../escaped.txt",
                                 "Samples/../../escaped.txt",
                                 "Samples\\..\\..\\escaped.txt",
                                 "..",
                                 ".",
                                 "Samples/./x.txt",
                                 "Samples//x.txt",
                                 "/tmp/escaped.txt",
                                 "\\escaped.txt",
                                 "C:\\escaped.txt",
                                 "C:escaped.txt",
                                 "~/escaped.txt",
                                 "name\twith\ttab",
                                 "line\nbreak",
                                 "what?.txt",
                                 "trailing.",
                                 "trailing ",
                                 "Samples/"};

    for (auto* name : names)
    {
        SCOPED_TRACE(juce::String(name).quoted().toStdString());
        listener.errors.clear();

        ArchiveBuilder b;
        b.metadata("{}").additional("fine.txt", "fine").additional(name, "evil").end();

        EXPECT_FALSE(extract(b));
        ASSERT_EQ(listener.errors.size(), 1);
        EXPECT_TRUE(listener.errors[0].startsWith("Invalid file name in archive: ")) << listener.errors[0];

        // files before the bad entry stay; nothing else was written
        EXPECT_EQ(test::listTree(target), juce::StringArray("fine.txt"));
        expectNothingOutsideTheTarget();
        target.getChildFile("fine.txt").deleteFile();
    }
}

TEST_F(ArchiveFixture, EntriesThroughSymbolicLinksAreRefused)
{
    ASSERT_TRUE(outside.createSymbolicLink(target.getChildFile("linked"), true));
    ASSERT_TRUE(outside.getChildFile("victim.txt").replaceWithText("keep"));
    ASSERT_TRUE(outside.getChildFile("victim.txt").createSymbolicLink(target.getChildFile("file.txt"), true));

    for (auto* name : {"linked/new.txt", "linked/victim.txt", "file.txt", "linked"})
    {
        SCOPED_TRACE(name);
        listener.errors.clear();

        ArchiveBuilder b;
        b.metadata("{}").additional(name, "evil").end();

        EXPECT_FALSE(extract(b));
        ASSERT_EQ(listener.errors.size(), 1);
        EXPECT_TRUE(listener.errors[0].startsWith("Invalid file name in archive: "));
    }

    EXPECT_EQ(outside.getChildFile("victim.txt").loadFileAsString(), "keep");
    EXPECT_FALSE(outside.getChildFile("new.txt").exists());

    // a header file is refused the same way
    outside.getChildFile("victim.txt").createSymbolicLink(target.getChildFile("header.dat"), true);
    listener.errors.clear();
    ArchiveBuilder b;
    b.metadata("{}").header("evil").end();
    EXPECT_FALSE(extract(b));
    EXPECT_EQ(outside.getChildFile("victim.txt").loadFileAsString(), "keep");
}

TEST_F(ArchiveFixture, SafeTargetFilesStayBelowTheFolder)
{
    struct Case
    {
        const char* name;
        const char* expected; // relative to the folder; null: refused
    };

    const Case cases[] = {{"Samples/Piano.ch1", "Samples/Piano.ch1"},
                          {"Samples\\Piano.ch2", "Samples/Piano.ch2"},
                          {"K\xc3\xbc"
                           "che/Fl\xc3\xb6"
                           "te.ch1",
                           "K\xc3\xbc"
                           "che/Fl\xc3\xb6"
                           "te.ch1"},
                          {"..hidden/x", "..hidden/x"},
                          {"a/../b", nullptr},
                          {"", nullptr},
                          {"/abs", nullptr}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto f = RlacArchiver::getSafeTargetFile(target, juce::String::fromUTF8(c.name));

        if (c.expected == nullptr)
        {
            EXPECT_EQ(f, juce::File());
        }
        else
        {
            EXPECT_EQ(f, target.getChildFile(juce::String::fromUTF8(c.expected)));
        }
    }

    EXPECT_EQ(RlacArchiver::getSafeTargetFile(target, juce::String::repeatedString("a", 300)), juce::File());
    EXPECT_EQ(RlacArchiver::getSafeTargetFile({}, "x"), juce::File());

    // a part beginning with '~' is an ordinary name, not a home folder
    const auto tilde = "Samples/~" + juce::String::repeatedString("a", 120);
    EXPECT_EQ(RlacArchiver::getSafeTargetFile(target, tilde), target.getChildFile(tilde));
}

TEST_F(ArchiveFixture, ExistingMonolithsAreSkippedOverAllTheirParts)
{
    // an entry split over three parts, then one more entry in the third part
    target.getChildFile("Samples").createDirectory();
    target.getChildFile("Samples/Split.ch1").replaceWithText("kept");
    target.getChildFile("Samples/Last.ch1").replaceWithText("kept");

    ArchiveBuilder part2, part3;
    part2.continuation("middle piece", true);
    part3.continuation("last piece").monolith("Samples/Last.ch1", "2000-01-01T00:00:00.000Z", "flac").end();
    ASSERT_TRUE(part2.writeTo(sandbox.getChildFile("Product_Samples.rr2")));
    ASSERT_TRUE(part3.writeTo(sandbox.getChildFile("Product_Samples.rr3")));

    ArchiveBuilder b;
    b.metadata("{}").monolith("Samples/Split.ch1", "2000-01-01T00:00:00.000Z", "first piece", true);

    EXPECT_TRUE(extract(b, RlacArchiver::LeaveExisting)) << listener.errors.joinIntoString("\n");
    EXPECT_TRUE(listener.verbose.contains("  Skipping File Samples/Split.ch1"));
    EXPECT_TRUE(listener.verbose.contains("  Skipping File Samples/Last.ch1"));
    EXPECT_TRUE(listener.verbose.contains("New Part Product_Samples.rr3"));
    EXPECT_TRUE(listener.statuses.contains("Extracting Samples/Last.ch1"));
    EXPECT_EQ(target.getChildFile("Samples/Split.ch1").loadFileAsString(), "kept");
    EXPECT_DOUBLE_EQ(totalProgress, 2.0 / 3.0 + partProgress / 3.0);

    // with "overwrite if newer" a file newer than the archived time is kept too
    listener.verbose.clear();
    EXPECT_TRUE(extract(b, RlacArchiver::OverwriteIfNewer));
    EXPECT_TRUE(listener.verbose.contains("  Skipping File Samples/Split.ch1"));
}

TEST_F(ArchiveFixture, MonolithsThatNeedWritingFailWithoutTheEncoder)
{
    struct Case
    {
        int option;
        bool fileExists;
        const char* time;
    };

    const Case cases[] = {{RlacArchiver::ForceOverwrite, true, "2000-01-01T00:00:00.000Z"},
                          {RlacArchiver::OverwriteIfNewer, true, "2200-01-01T00:00:00.000Z"},
                          {RlacArchiver::LeaveExisting, false, "2000-01-01T00:00:00.000Z"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        listener.errors.clear();
        target.getChildFile("Piano.ch1").deleteFile();

        if (c.fileExists)
            target.getChildFile("Piano.ch1").replaceWithText("existing");

        ArchiveBuilder b;
        b.metadata("{}").monolith("Piano.ch1", c.time, "flac data").end();

        EXPECT_FALSE(extract(b, c.option));
        ASSERT_EQ(listener.errors.size(), 1);
        EXPECT_TRUE(listener.errors[0].contains("RLAC encoding is not available")) << listener.errors[0];
        EXPECT_EQ(target.getChildFile("Piano.ch1").exists(), c.fileExists) << "nothing half-written";
    }
}

TEST_F(ArchiveFixture, BrokenArchivesGiveAReadError)
{
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty file", ArchiveBuilder().getData()},
        {"wrong first flag", ArchiveBuilder().flag(7).text("{}").flag(1).getData()},
        {"unterminated metadata", ArchiveBuilder().flag(0).bytes("{never ends").getData()},
        {"header larger than the file", ArchiveBuilder().metadata("{}").flag(13).size(1000).bytes("short").getData()},
        {"negative size", ArchiveBuilder().metadata("{}").flag(15).size(-5).text("a.txt").getData()},
        {"missing end of additional file",
         ArchiveBuilder().metadata("{}").flag(15).size(2).text("a.txt").bytes("ab").flag(3).getData()},
        {"missing next part",
         ArchiveBuilder().metadata("{}").monolith("x.ch1", "2000-01-01T00:00:00Z", "d", true).getData()},
        {"invalid UTF-8 name", ArchiveBuilder().metadata("{}").flag(15).size(0).raw("\xff\xfe", 2).flag(0).getData()},
        {"overlong UTF-8 name",
         ArchiveBuilder().metadata("{}").flag(15).size(0).raw("~\xe0\x80\x80x", 5).flag(0).getData()},
    };

    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE(what);
        listener.errors.clear();
        target.getChildFile("x.ch1").replaceWithText("existing");

        EXPECT_FALSE(extract(data, RlacArchiver::LeaveExisting));
        EXPECT_EQ(listener.errors, juce::StringArray("Read error"));
        expectNothingOutsideTheTarget();
    }

    listener.errors.clear();
    RlacArchiver::DecompressData job;
    job.sourceFile = sandbox.getChildFile("missing.rr1");
    job.targetDirectory = target;
    EXPECT_FALSE(archiver.extractSampleData(job));
    EXPECT_EQ(listener.errors, juce::StringArray("Read error"));
    EXPECT_EQ(RlacArchiver::getMetadataJSON(job.sourceFile), "");
}

TEST(RlacArchiver, WritingArchivesIsNotAvailable)
{
    auto target = juce::File::createTempFile("rr1");
    RlacArchiver archiver;
    RlacArchiver::CompressData job;
    job.targetFile = target;
    job.metadataJSON = "{}";

    EXPECT_FALSE(archiver.compressSampleData(job));
    EXPECT_FALSE(target.exists());
}

} // namespace
} // namespace runa
