/*
 * Builds sample archives piece by piece or through the exporter, runs them through RlacArchiver
 * and compares what lands on disk. ArchiveFixture gives a test its own sandbox, writes the archive
 * there and starts the extraction, while a recording listener collects errors, statuses and
 * verbose lines. Audio goes from makeSteps through FLAC or an RLAC writer into the archive, and
 * comes back through readMonolith to expectSameSamples. ExportFixture adds the way in, from
 * monolith files to archive parts. Listener and target keep their content between extractions, so
 * a test that runs several has to clear what it checks.
 */
#include "modules/sampler/RlacArchiver.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tests/modules/sampler/ArchiveTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
        // createTempFile only picks a free name; the folder itself is made by the next call.
        sandbox = juce::File::createTempFile("rlacarchive");
        sandbox.createDirectory();
        target = sandbox.getChildFile("target");
        target.createDirectory();
        outside = sandbox.getChildFile("outside");
        outside.createDirectory();
        // Further parts lie beside this file and differ in the last digit, .rr2 and .rr3, which is
        // how the tests for split archives name them.
        archive = sandbox.getChildFile("Product_Samples.rr1");
        archiver.setListener(&listener);
    }

    // The false keeps the deletion from following symbolic links, so links made by a test are
    // removed without going into the folders they point to.
    ~ArchiveFixture() override { sandbox.deleteRecursively(false); }

    bool extract(const ArchiveBuilder& b, int option = RlacArchiver::OverwriteIfNewer)
    {
        return extract(b.getData(), option);
    }

    // Replaces the archive file and extracts it into the target. Other parts, target files and
    // listener entries stay from earlier calls, which lets a test extract twice over the same
    // files.
    bool extract(const juce::MemoryBlock& data, int option = RlacArchiver::OverwriteIfNewer)
    {
        archive.replaceWithData(data.getData(), data.getSize());

        RlacArchiver::DecompressData job;
        job.option = option;
        job.sourceFile = archive;
        job.targetDirectory = target;
        // The archiver writes its progress through these pointers into the fixture, where a test
        // can read it after the call.
        job.progress = &progress;
        job.partProgress = &partProgress;
        job.totalProgress = &totalProgress;
        return archiver.extractSampleData(job);
    }

    /** Only the archive, its parts, the target and the outside folder lie in
        the sandbox, and the outside folder is empty. */
    void expectNothingOutsideTheTarget()
    {
        // Looks at the sandbox's own level only. What lies inside the target is compared with
        // listTree by the tests that need it.
        for (const auto& f : sandbox.findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            const auto name = f.getFileName();
            EXPECT_TRUE(name == "target" || name == "outside" || name.startsWith("Product_Samples.rr")) << name;
        }

        EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    }

    juce::File sandbox, target, outside, archive;
    // Declared before the archiver, which holds its address, and so destroyed after it.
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
    // The metadata comes back character for character and is read from the archive file alone,
    // without a target folder.
    EXPECT_EQ(RlacArchiver::getMetadataJSON(archive), "{\"Name\": \"Alpha\"}");
}

TEST_F(ArchiveFixture, HeaderAndAdditionalFilesAreWrittenBelowTheTarget)
{
    // create() also makes the "Samples" folder, which the text written next needs.
    target.getChildFile("Samples/table.rwm").create();
    target.getChildFile("Samples/table.rwm").replaceWithText("old content that is longer");

    ArchiveBuilder b;
    // The header entry carries no name and always goes to header.dat. One of the additional files
    // uses backslashes, which have to work as folder separators on every platform.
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
    // Covers climbing with either separator, absolute, drive and home paths, empty and dot parts,
    // control characters, and names ending in a dot, space or slash. "Samples/../../escaped.txt",
    // for instance, enters Samples, returns to the target and climbs into the sandbox, where
    // expectNothingOutsideTheTarget would find the file.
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
        // Quoted, so that a trailing space or an odd character shows in a failure message.
        SCOPED_TRACE(juce::String(name).quoted().toStdString());
        listener.errors.clear();

        ArchiveBuilder b;
        b.metadata("{}").additional("fine.txt", "fine").additional(name, "evil").end();

        EXPECT_FALSE(extract(b));
        // Exactly one error, because the extraction ends at the first bad name. It is an ASSERT
        // since the next line reads the first entry.
        ASSERT_EQ(listener.errors.size(), 1);
        EXPECT_TRUE(listener.errors[0].startsWith("Invalid file name in archive: ")) << listener.errors[0];

        // files before the bad entry stay; nothing else was written
        EXPECT_EQ(test::listTree(target), juce::StringArray("fine.txt"));
        expectNothingOutsideTheTarget();
        // Removed so that the next name's "fine.txt" has to come from its own extraction.
        target.getChildFile("fine.txt").deleteFile();
    }
}

TEST_F(ArchiveFixture, EntriesThroughSymbolicLinksAreRefused)
{
    // The link is created inside the target and points to the outside folder. Its path looks
    // harmless as text, so checking the name alone would not refuse it.
    ASSERT_TRUE(outside.createSymbolicLink(target.getChildFile("linked"), true));
    ASSERT_TRUE(outside.getChildFile("victim.txt").replaceWithText("keep"));
    ASSERT_TRUE(outside.getChildFile("victim.txt").createSymbolicLink(target.getChildFile("file.txt"), true));

    // A new file behind a linked folder, an existing file behind it, a link to a file, and the
    // folder link itself.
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

    // The links stayed in place during all four runs, so a write through one of them would have
    // changed this text or created new.txt.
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

    // "..hidden" only begins with dots and is an ordinary name, while "a/../b" is refused although
    // it would end up inside the folder. The UTF-8 literals are split because the "c" after \xbc
    // would otherwise be read as another hex digit.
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
            // An empty File is the sign for a refused name, so a caller has to test for it before
            // writing.
            EXPECT_EQ(f, juce::File());
        }
        else
        {
            EXPECT_EQ(f, target.getChildFile(juce::String::fromUTF8(c.expected)));
        }
    }

    // These characters are all allowed; the length alone gets the name refused. The name of 121
    // characters further down passes.
    EXPECT_EQ(RlacArchiver::getSafeTargetFile(target, juce::String::repeatedString("a", 300)), juce::File());
    // Without a folder there is nothing to stay below, so even a plain name is refused.
    EXPECT_EQ(RlacArchiver::getSafeTargetFile({}, "x"), juce::File());

    // a part beginning with '~' is an ordinary name, not a home folder
    const auto tilde = "Samples/~" + juce::String::repeatedString("a", 120);
    EXPECT_EQ(RlacArchiver::getSafeTargetFile(target, tilde), target.getChildFile(tilde));
}

TEST_F(ArchiveFixture, ExistingMonolithsAreSkippedOverAllTheirParts)
{
    // an entry split over three parts, then one more entry in the third part
    target.getChildFile("Samples").createDirectory();
    // Both files have to exist beforehand, otherwise LeaveExisting would have nothing to skip and
    // the entries would be decoded.
    target.getChildFile("Samples/Split.ch1").replaceWithText("kept");
    target.getChildFile("Samples/Last.ch1").replaceWithText("kept");

    ArchiveBuilder part2, part3;
    // The true says that the entry goes on in the next part. Part 3 closes it and then starts an
    // entry of its own, so skipping has to stop at exactly the right byte to find that one.
    part2.continuation("middle piece", true);
    part3.continuation("last piece").monolith("Samples/Last.ch1", "2000-01-01T00:00:00.000Z", "flac").end();
    ASSERT_TRUE(part2.writeTo(sandbox.getChildFile("Product_Samples.rr2")));
    ASSERT_TRUE(part3.writeTo(sandbox.getChildFile("Product_Samples.rr3")));

    ArchiveBuilder b;
    // No end() here, because the entry is still open when the first part ends. Its text is no FLAC
    // data, and the extraction succeeds all the same, as skipped entries are not decoded.
    b.metadata("{}").monolith("Samples/Split.ch1", "2000-01-01T00:00:00.000Z", "first piece", true);

    EXPECT_TRUE(extract(b, RlacArchiver::LeaveExisting)) << listener.errors.joinIntoString("\n");
    EXPECT_TRUE(listener.verbose.contains("  Skipping File Samples/Split.ch1"));
    EXPECT_TRUE(listener.verbose.contains("  Skipping File Samples/Last.ch1"));
    EXPECT_TRUE(listener.verbose.contains("New Part Product_Samples.rr3"));
    EXPECT_TRUE(listener.statuses.contains("Extracting Samples/Last.ch1"));
    EXPECT_EQ(target.getChildFile("Samples/Split.ch1").loadFileAsString(), "kept");
    // In the last of three parts two thirds are done and the part's own progress counts for the
    // remaining third, so a finished part gives 2/3 + 1/3 = 1.
    EXPECT_DOUBLE_EQ(totalProgress, 2.0 / 3.0 + partProgress / 3.0);

    // with "overwrite if newer" a file newer than the archived time is kept too
    listener.verbose.clear();
    // The archived time lies in the year 2000 and the target files were written a moment ago, so
    // they count as newer.
    EXPECT_TRUE(extract(b, RlacArchiver::OverwriteIfNewer));
    EXPECT_TRUE(listener.verbose.contains("  Skipping File Samples/Split.ch1"));
}

/** A test signal of whole 16-bit steps, so that FLAC holds it exactly. */
juce::AudioBuffer<float> makeSteps(int channels, int frames, float amplitude = 0.6f)
{
    juce::AudioBuffer<float> b(channels, frames);

    // Each value is a whole number of steps divided by 32767: an amplitude of 0.6 reaches about
    // 19660 steps, 0.003 only about 98. The channels differ in frequency (0.01, 0.013 and so on),
    // so swapped channels would show up in a comparison.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample(c, i,
                        static_cast<float>(juce::roundToInt(amplitude * 32767.0f *
                                                            std::sin(static_cast<float>(i) * (0.01f + 0.003f * c)))) *
                            (1.0f / 32767.0f));

    return b;
}

/** The RLAC file decoded whole; empty when it is no RLAC file. */
juce::AudioBuffer<float> readMonolith(const juce::File& f, double* rate = nullptr)
{
    RunaLosslessAudioFormat format;
    // The reader owns the stream; the true has the stream deleted as well if the file cannot be
    // opened as RLAC.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(new juce::FileInputStream(f), true));

    // The empty buffer has no channels, so a later expectSameSamples fails on the channel count
    // instead of reading samples that are not there.
    if (reader == nullptr || reader->numChannels == 0)
        return {};

    if (rate != nullptr)
        *rate = reader->sampleRate;

    juce::AudioBuffer<float> b(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

/** The first samples of every channel are the source's, the padding silence. */
void expectSameSamples(const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source,
                       float tolerance = 0.0f)
{
    // Both asserts leave this helper before a sample is indexed outside either buffer. The decoded
    // audio may be longer than the source, but not shorter.
    ASSERT_EQ(decoded.getNumChannels(), source.getNumChannels());
    ASSERT_GE(decoded.getNumSamples(), source.getNumSamples());

    for (int c = 0; c < source.getNumChannels(); ++c)
    {
        for (int i = 0; i < decoded.getNumSamples(); ++i)
        {
            const float want = i < source.getNumSamples() ? source.getSample(c, i) : 0.0f;

            // A tolerance of 0 asks for identical values, which whole 16-bit steps make possible.
            if (tolerance == 0.0f)
                ASSERT_EQ(decoded.getSample(c, i), want) << "channel " << c << " sample " << i;
            else
                ASSERT_NEAR(decoded.getSample(c, i), want, tolerance) << "channel " << c << " sample " << i;
        }
    }
}

/** Only the named files (and their folders) lie below root. */
void expectOnly(const juce::File& root, juce::StringArray expected)
{
    // Sorted with case counting, so "Set.ch1" comes before "header.dat". Callers may name the
    // files in any order, and their list stays as it is because this one is a copy.
    expected.sort(false);
    EXPECT_EQ(test::listTree(root), expected);
}

TEST_F(ArchiveFixture, MonolithEntriesBecomeRlacFiles)
{
    struct Case
    {
        int channels, frames;
        double rate;
        bool normalise;
    };

    // An uneven length, an exact multiple of 4096, a single frame, and a quiet signal with
    // normalisation.
    const Case cases[] = {
        {1, 10000, 44100.0, false}, {2, 3 * 4096, 48000.0, false}, {2, 1, 96000.0, false}, {1, 9000, 44100.0, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.channels) + " channels, " + juce::String(c.frames) + " frames");
        listener.errors.clear();
        const auto source = makeSteps(c.channels, c.frames, c.normalise ? 0.003f : 0.6f);

        // an older file is replaced
        target.getChildFile("Samples/Piano.ch1").create();
        // The archived time below lies in the year 2200, later than this file, so "overwrite if
        // newer" replaces it. The skip test uses the opposite order of times.
        target.getChildFile("Samples/Piano.ch1").replaceWithText("older");

        ArchiveBuilder b;
        b.metadata("{}").monolith("Samples/Piano.ch1", "2200-01-01T00:00:00Z", test::makeFlac(source, c.rate)).end();

        // Filled by hand because extract() has no way to pass the normalise flag. The part and
        // total progress stay unset, which the archiver has to accept.
        RlacArchiver::DecompressData job;
        job.option = RlacArchiver::OverwriteIfNewer;
        job.normalise = c.normalise;
        job.sourceFile = archive;
        job.targetDirectory = target;
        job.progress = &progress;
        ASSERT_TRUE(b.writeTo(archive));
        ASSERT_TRUE(archiver.extractSampleData(job)) << listener.errors.joinIntoString("\n");

        double rate = 0.0;
        const auto decoded = readMonolith(target.getChildFile("Samples/Piano.ch1"), &rate);
        EXPECT_EQ(rate, c.rate);
        // normalised chunks are finer than 16-bit steps, never coarser
        expectSameSamples(decoded, source, c.normalise ? 0.5f / 32767.0f : 0.0f);
        // Compared exactly: the progress has to finish on 1, not just close to it.
        EXPECT_EQ(progress, 1.0);
        EXPECT_TRUE(listener.verbose.contains("    Channels: " + juce::String(c.channels)));
        EXPECT_TRUE(listener.statuses.contains("Decompressing Samples/Piano.ch1"));
        // The joined FLAC data must be gone by now; only the finished file and its folder remain.
        expectOnly(target, {"Samples", "Samples/Piano.ch1"});

        // the normalised file carries chunk gains in its first block
        juce::FileInputStream in(target.getChildFile("Samples/Piano.ch1"));
        // Reading the header moves the stream to the first block, whose leading bytes hold the
        // gains. The first is nonzero only when normalisation was on.
        rlac::RlacFileHeader header;
        header.read(in);
        uint8_t gains[4] = {};
        in.read(gains, 4);
        EXPECT_EQ(gains[0] != 0, c.normalise);
    }
}

TEST_F(ArchiveFixture, AnEntrySplitOverThreePartsBecomesOneFile)
{
    const auto source = makeSteps(2, 5 * 4096 + 123);
    const auto flac = test::makeFlac(source, 44100.0);
    // The last piece takes what the division leaves over: 1000 bytes would give 333, 333 and 334.
    // The cuts pay no heed to FLAC frames, so the pieces have to be joined in order before
    // decoding.
    const auto third = flac.getSize() / 3;
    const juce::MemoryBlock piece1(flac.getData(), third),
        piece2(static_cast<const char*>(flac.getData()) + third, third),
        piece3(static_cast<const char*>(flac.getData()) + 2 * third, flac.getSize() - 2 * third);

    ArchiveBuilder part2, part3;
    part2.continuation(piece2, true);
    // The second entry starts right behind the last piece. It decodes correctly only if reading
    // goes on exactly where the split entry ends.
    part3.continuation(piece3).monolith("Other.ch1", "2000-01-01T00:00:00Z", test::makeFlac(makeSteps(1, 100))).end();
    ASSERT_TRUE(part2.writeTo(sandbox.getChildFile("Product_Samples.rr2")));
    ASSERT_TRUE(part3.writeTo(sandbox.getChildFile("Product_Samples.rr3")));

    ArchiveBuilder b;
    b.metadata("{}").monolith("Split.ch1", "2000-01-01T00:00:00Z", piece1, true);

    ASSERT_TRUE(extract(b)) << listener.errors.joinIntoString("\n");
    expectSameSamples(readMonolith(target.getChildFile("Split.ch1")), source);
    expectSameSamples(readMonolith(target.getChildFile("Other.ch1")), makeSteps(1, 100));
    EXPECT_TRUE(listener.verbose.contains("New Part Product_Samples.rr3"));
    // Neither the pieces nor the joined FLAC data may remain beside the two results.
    expectOnly(target, {"Other.ch1", "Split.ch1"});
}

// A failed or aborted entry leaves the file it would replace as it was, and
// neither the joined FLAC data nor a partial RLAC file.
TEST_F(ArchiveFixture, FailedEntriesLeaveNothingBehind)
{
    const auto good = test::makeFlac(makeSteps(1, 5000));

    auto longer = good;
    // STREAMINFO's 36-bit sample count: far more than the entry holds
    static_cast<uint8_t*>(longer.getData())[21] |= 0x0F;
    std::memset(static_cast<uint8_t*>(longer.getData()) + 22, 0xFF, 4);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        const char* error;
        bool abortWhileDecompressing;
    };

    // The 15 is the text's length without its terminating zero. The null error of the last row
    // means that an abort returns false but reports nothing.
    const Case cases[] = {
        {"no FLAC data", juce::MemoryBlock("not flac at all", 15),
         "Can't decode Piano.ch1: the entry holds no FLAC data", false},
        {"three channels", test::makeFlac(makeSteps(3, 100)),
         "Can't decode Piano.ch1: 3 channels (one or two can be stored)", false},
        {"a length the data cannot hold", longer,
         "Can't decode Piano.ch1: the FLAC data claims a length it cannot hold", false},
        {"aborted", good, nullptr, true},
    };

    // Raises the thread's exit flag from inside the status call that announces the decompression,
    // so the abort arrives after the entry was accepted and before its file is finished. The
    // message is recorded first, as in the base class.
    struct AbortingListener : public test::RecordingArchiveListener
    {
        void onStatusMessage(const juce::String& m) override
        {
            RecordingArchiveListener::onStatusMessage(m);

            if (thread != nullptr && m.startsWith("Decompressing"))
                thread->signalThreadShouldExit();
        }

        juce::Thread* thread = nullptr;
    };

    // Is not started at all; the archiver only needs a thread object whose exit flag it can ask
    // for.
    struct IdleThread : public juce::Thread
    {
        IdleThread() : juce::Thread("idle") {}
        void run() override {}
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        target.getChildFile("Piano.ch1").replaceWithText("existing");

        // Thread and listener are declared before the archiver that keeps their addresses, so they
        // outlive it in every round.
        IdleThread thread;
        AbortingListener aborting;
        aborting.thread = c.abortWhileDecompressing ? &thread : nullptr;
        RlacArchiver checked(&thread);
        checked.setListener(&aborting);

        ArchiveBuilder b;
        b.metadata("{}").monolith("Piano.ch1", "2200-01-01T00:00:00Z", c.data).end();
        ASSERT_TRUE(b.writeTo(archive));

        RlacArchiver::DecompressData job;
        // Keeps the existing file from being skipped, since a skipped entry would not reach the
        // failure under test.
        job.option = RlacArchiver::ForceOverwrite;
        job.sourceFile = archive;
        job.targetDirectory = target;

        EXPECT_FALSE(checked.extractSampleData(job));
        // The whole list is compared, so a second message for the same failure would be noticed
        // too.
        EXPECT_EQ(aborting.errors, c.error != nullptr ? juce::StringArray(c.error) : juce::StringArray());
        EXPECT_EQ(target.getChildFile("Piano.ch1").loadFileAsString(), "existing");
        expectOnly(target, {"Piano.ch1"});
    }
}

TEST_F(ArchiveFixture, ReadOnlyWalksEveryEntryAndWritesNoMonolith)
{
    target.getChildFile("Kept.ch1").replaceWithText("kept");

    ArchiveBuilder b;
    b.metadata("{}")
        .monolith("Kept.ch1", "2000-01-01T00:00:00Z", test::makeFlac(makeSteps(2, 300)))
        .monolith("Sub/New.ch1", "2000-01-01T00:00:00Z", test::makeFlac(makeSteps(1, 300)))
        .end();
    ASSERT_TRUE(b.writeTo(archive));

    RlacArchiver::DecompressData job;
    // The existing file is left alone, yet "Channels: 2" is expected for it below: with readOnly
    // the entry's audio data is opened even where a normal run would skip it.
    job.option = RlacArchiver::LeaveExisting;
    job.readOnly = true;
    job.sourceFile = archive;
    job.targetDirectory = target;

    EXPECT_TRUE(archiver.extractSampleData(job)) << listener.errors.joinIntoString("\n");
    EXPECT_TRUE(listener.verbose.contains("    Channels: 2"));
    EXPECT_TRUE(listener.verbose.contains("    Channels: 1"));
    EXPECT_EQ(target.getChildFile("Kept.ch1").loadFileAsString(), "kept");
    EXPECT_FALSE(target.getChildFile("Sub/New.ch1").exists());
    // The temporary FLAC file of an entry must not remain either.
    EXPECT_FALSE(target.getChildFile("Sub/TmpFlac.flac").exists());
}

/** Monolith files of a sample folder, as the exporter collects them. */
struct ExportFixture : public ArchiveFixture
{
    // The base constructor has already made the sandbox. Both new folders lie in it, so the base
    // destructor removes them too.
    ExportFixture()
    {
        samples = sandbox.getChildFile("samples");
        samples.createDirectory();
        exported = sandbox.getChildFile("export");
        exported.createDirectory();
    }

    // Writes the audio as a 16-bit RLAC file. The writer owns the stream and is destroyed on
    // return, so the file is closed by the time the caller uses it.
    juce::File writeMonolith(const juce::String& name, const juce::AudioBuffer<float>& audio, double rate,
                             bool normalised = false)
    {
        RunaLosslessAudioFormat format;
        const auto f = samples.getChildFile(name);
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            new juce::FileOutputStream(f), rate, static_cast<unsigned int>(audio.getNumChannels()), 16, {}, 0));

        if (normalised)
        {
            // Has to be set before the first samples are written. The cast to a reference throws
            // if the format should give another writer type, instead of passing on a null pointer.
            rlac::BlockEncoder::Options options;
            options.normalisationMode = 2;
            dynamic_cast<RunaLosslessAudioFormatWriter&>(*writer).setEncoderOptions(options);
        }

        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return f;
    }

    RlacArchiver::CompressData makeJob(const juce::String& bitDepth)
    {
        RlacArchiver::CompressData job;
        job.targetFile = exported.getChildFile("Set.rr1");
        // The bit depth goes in without quotes, so "16" becomes the JSON number 16.
        job.metadataJSON = "{\"Name\": \"Set\", \"BitDepth\": " + bitDepth + "}";
        job.progress = &progress;
        job.totalProgress = &totalProgress;
        return job;
    }

    juce::File samples, exported;
};

TEST_F(ExportFixture, ExportThenExtractionGivesTheSameSamples)
{
    struct Case
    {
        const char* bitDepth;
        bool normalised;
        float tolerance;
    };

    // 16-bit data survives exactly; a normalised set keeps its finer steps at 24 bits
    const Case cases[] = {{"16", false, 0.0f}, {"24", true, 0.1f / 32767.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bitDepth);
        // Both rounds use the same folders. Files left from the first would upset the part count
        // and the list of extracted files in the second.
        samples.deleteRecursively();
        exported.deleteRecursively();
        target.deleteRecursively();
        samples.createDirectory();
        exported.createDirectory();

        // Six blocks of 4096 and ten frames more, 24586 in all, so the length is no multiple of
        // 4096. The normalised round uses a very quiet signal, where finer steps matter.
        const auto quiet = makeSteps(2, 6 * 4096 + 10, c.normalised ? 0.002f : 0.5f);
        auto job = makeJob(c.bitDepth);
        job.fileList = {writeMonolith("Set.ch1", quiet, 48000.0, c.normalised),
                        writeMonolith("Set.ch2", makeSteps(1, 7000), 48000.0)};
        job.optionalHeaderFile = samples.getChildFile("info.xml");
        job.optionalHeaderFile.replaceWithText("<ExpansionInfo/>");
        job.additionalFiles = {samples.getChildFile("table.rwm")};
        job.additionalFiles[0].replaceWithText("wavetable");
        // Small enough that this set does not fit into one part, which the check for Set.rr2
        // relies on.
        job.partSize = 20000;

        // a stale part of an earlier, longer export goes
        exported.getChildFile("Set.rr9").replaceWithText("stale");

        ASSERT_TRUE(archiver.compressSampleData(job)) << listener.errors.joinIntoString("\n");
        EXPECT_EQ(totalProgress, 1.0);
        EXPECT_EQ(RlacArchiver::getMetadata(job.targetFile).getProperty("Name", {}), juce::var("Set"));
        EXPECT_TRUE(exported.getChildFile("Set.rr2").existsAsFile()) << "split at the part size";
        EXPECT_FALSE(exported.getChildFile("Set.rr9").exists());

        // With the stale part gone, the folder holds nothing but parts. If there are three files,
        // they must be Set.rr1 to Set.rr3 without a gap.
        const auto numParts = exported.getNumberOfChildFiles(juce::File::findFiles);

        for (int k = 1; k <= numParts; ++k)
            EXPECT_TRUE(exported.getChildFile("Set.rr" + juce::String(k)).existsAsFile()) << k;

        // The target folder was deleted above and not made again, so the extraction has to create
        // it.
        RlacArchiver::DecompressData extraction;
        extraction.sourceFile = job.targetFile;
        extraction.targetDirectory = target;
        extraction.normalise = c.normalised;
        ASSERT_TRUE(archiver.extractSampleData(extraction)) << listener.errors.joinIntoString("\n");

        for (const auto* name : {"Set.ch1", "Set.ch2"})
        {
            double rate = 0.0, sourceRate = 0.0;
            // Compared with the source monolith as it decodes, not with the generated buffer, so
            // only the way through the archive is measured.
            const auto original = readMonolith(samples.getChildFile(name), &sourceRate);
            expectSameSamples(readMonolith(target.getChildFile(name), &rate), original, c.tolerance);
            EXPECT_EQ(rate, sourceRate);
        }

        EXPECT_EQ(target.getChildFile("header.dat").loadFileAsString(), "<ExpansionInfo/>");
        EXPECT_EQ(target.getChildFile("table.rwm").loadFileAsString(), "wavetable");
        expectOnly(target, {"Set.ch1", "Set.ch2", "header.dat", "table.rwm"});
    }
}

TEST_F(ExportFixture, AFailedExportKeepsTheOldArchive)
{
    exported.getChildFile("Set.rr1").replaceWithText("old archive");
    auto job = makeJob("16");
    // The first file can be read and the second does not exist, so the export fails although part
    // of the set is fine.
    job.fileList = {writeMonolith("Set.ch1", makeSteps(1, 5000), 44100.0), samples.getChildFile("Missing.ch2")};

    EXPECT_FALSE(archiver.compressSampleData(job));
    EXPECT_EQ(listener.errors,
              juce::StringArray("Can't read the monolith " + samples.getChildFile("Missing.ch2").getFullPathName()));
    EXPECT_EQ(exported.getChildFile("Set.rr1").loadFileAsString(), "old archive");
    // No new part and no temporary file may lie beside the old archive.
    expectOnly(exported, {"Set.rr1"});

    // an archive without monoliths holds its metadata and nothing else
    auto empty = makeJob("16");
    ASSERT_TRUE(archiver.compressSampleData(empty));
    EXPECT_EQ(RlacArchiver::getMetadataJSON(empty.targetFile), empty.metadataJSON);
    // The JSON text has 31 characters, which makes 44 bytes in all. An empty entry or any padding
    // would change the size.
    EXPECT_EQ(empty.targetFile.getSize(), 4 + empty.metadataJSON.length() + 1 + 4 + 4);
}

TEST_F(ArchiveFixture, NamesThatAreNotUtf8AreRefusedWithTheArchiveName)
{
    using A = RlacArchiver;

    // Bytes that cannot occur in UTF-8, an overlong form, lead bytes without their followers, and
    // a character cut off at the end. The byte count goes along because these are raw bytes, not
    // text.
    const std::pair<const char*, size_t> names[] = {
        {"\xff\xfe", 2}, {"~\xe0\x80\x80x", 5}, {"\xe0\xe0\xe0", 3}, {"a/b\xc3", 4}};

    for (const auto& [name, numBytes] : names)
    {
        SCOPED_TRACE(numBytes);

        // as an additional file and as a monolith entry, after a file that stays
        for (const bool monolith : {false, true})
        {
            listener.errors.clear();
            // A fresh target for each run, so "fine.txt" must have been written by this
            // extraction.
            target.deleteRecursively();
            target.createDirectory();

            ArchiveBuilder b;
            b.metadata("{}").additional("fine.txt", "fine");

            // Built from flags and raw bytes so that the broken name enters the archive unchanged.
            // The monolith entry stops after its name, which is enough because the name is refused
            // before any audio data is needed.
            if (monolith)
                b.flag(A::BeginName).raw(name, numBytes).raw("", 1).flag(A::EndName);
            else
                b.flag(A::BeginAdditionalFile)
                    .size(4)
                    .raw(name, numBytes)
                    .raw("", 1)
                    .bytes("evil")
                    .flag(A::EndAdditionalFile);

            b.end();

            EXPECT_FALSE(extract(b));
            EXPECT_EQ(listener.errors,
                      juce::StringArray("Invalid file name in archive Product_Samples.rr1: not UTF-8"));
            EXPECT_EQ(test::listTree(target), juce::StringArray("fine.txt"));
            expectNothingOutsideTheTarget();
        }
    }
}

TEST_F(ArchiveFixture, BrokenArchivesGiveAReadError)
{
    // Each archive breaks at another point: a size of 1000 with five bytes behind it, a negative
    // size, a wrong flag where the end flag belongs, or an entry that promises a second part that
    // is not in the sandbox.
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
    };

    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE(what);
        listener.errors.clear();
        // With LeaveExisting this file makes the last case skip its entry, so the absent next part
        // is met while skipping and must still count as an error.
        target.getChildFile("x.ch1").replaceWithText("existing");

        EXPECT_FALSE(extract(data, RlacArchiver::LeaveExisting));
        // All these cases end in the same single message, whatever the place of the damage.
        EXPECT_EQ(listener.errors, juce::StringArray("Read error"));
        expectNothingOutsideTheTarget();
    }

    listener.errors.clear();
    RlacArchiver::DecompressData job;
    // An archive that does not exist fails like a damaged one, while asking for its metadata gives
    // an empty string and reports no failure.
    job.sourceFile = sandbox.getChildFile("missing.rr1");
    job.targetDirectory = target;
    EXPECT_FALSE(archiver.extractSampleData(job));
    EXPECT_EQ(listener.errors, juce::StringArray("Read error"));
    EXPECT_EQ(RlacArchiver::getMetadataJSON(job.sourceFile), "");
}

} // namespace
} // namespace runa
