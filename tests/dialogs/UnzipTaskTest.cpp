/*
 * Runs archive and copy tasks of a dialog page against real files below a temporary sandbox
 * folder. runTask makes a page with one task from a JSON object, adds extraAssets to the new
 * state, attaches a recorder, performs the task and pumps messages until its job finishes or
 * fails. Tests that must watch the run, or need a console listening, build the page themselves.
 * The target lies one level below the sandbox, so a file that climbs out of it would turn up where
 * the tests look.
 */
#include "dialogs/UnzipTask.h"

#include "dialogs/EventConsole.h"
#include "modules/sampler/RlacArchiver.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tests/AllocationCounting.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"
#include "tests/dialogs/ZipBytes.h"
#include "tests/modules/sampler/ArchiveTestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace runa::multipage::test
{

class UnzipTaskTest : public DialogFixture
{
protected:
    // Leaves target uncreated: an extracting task makes that folder itself, and tests that need it
    // earlier create it.
    void SetUp() override { sandbox.createDirectory(); }

    void TearDown() override
    {
        // The thread goes first because its job may still use the page and write below the
        // sandbox; deleting the folder comes last for the same reason.
        if (state != nullptr)
            state->stopThread(State::StopTimeoutMs);

        DialogFixture::TearDown();
        sandbox.deleteRecursively();
    }

    /** Runs one called task to its end: its error, or "" on success. */
    juce::String runTask(juce::DynamicObject* info, const juce::String& globalState = "{}")
    {
        info->setProperty("ID", "task");
        info->setProperty("EventTrigger", "OnCall");
        // info starts without an owner; this temporary var takes it and deletes it once the text
        // is made. Callers therefore set every property before runTask and must not touch the
        // pointer afterwards.
        makePage("[" + juce::JSON::toString(juce::var(info)) + "]", globalState);

        // The assets go into the new page's state and must be there before perform, since a Source
        // such as "${doc}" names one of them.
        for (auto* a : extraAssets)
            state->assets.add(a);

        recorder = std::make_unique<EventRecorder>(*state);
        auto* t = find<factory::BackgroundTask>("task");

        if (t == nullptr)
            return "no task";

        t->perform();

        // Waits up to 1000 slices of 5 ms, about 5 s. The failed flag is asked as well so that a
        // failure need not sit out the limit.
        for (int i = 0; i < 1000 && !t->isFinished() && !t->getJob().failed.load(); ++i)
            runMessages(5);

        runMessages(20);
        // An empty string means that no failure was flagged, so tests pair it with a look at the
        // files or the log.
        return t->getJob().failed.load() ? t->getJob().getLastError() : juce::String();
    }

    // An empty File gives an empty path, which is how tests pass no target or leave room for an
    // asset as Source.
    juce::DynamicObject* unzip(const juce::File& archive, const juce::File& target)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "UnzipTask");
        o->setProperty("Source", archive.getFullPathName());
        o->setProperty("Target", target.getFullPathName());
        return o;
    }

    juce::File writeZip(const ZipBytes& zip, const juce::String& name = "in.zip")
    {
        const auto f = sandbox.getChildFile(name);
        f.replaceWithData(zip.build().getData(), zip.build().getSize());
        return f;
    }

    static juce::MemoryBlock flacBytes(int numSamples)
    {
        juce::MemoryBlock block;
        juce::FlacAudioFormat flac;
        juce::AudioBuffer<float> buffer(2, numSamples);

        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, 0.5f * std::sin(0.01f * static_cast<float>(i * (c + 1))));

        {
            // The inner scope ends the writer, which owns the stream: only then is the FLAC data
            // complete and the block cut to its final size.
            std::unique_ptr<juce::AudioFormatWriter> w(
                flac.createWriterFor(new juce::MemoryOutputStream(block, false), 44100.0, 2, 16, {}, 0));
            w->writeFromAudioSampleBuffer(buffer, 0, numSamples);
        }

        return block;
    }

    /** Every file below the folder, as paths relative to it. */
    static juce::StringArray listTree(const juce::File& folder)
    {
        juce::StringArray list;

        // Links are listed but not entered, so a link to a parent folder can't lead the walk out
        // of the folder or round in circles.
        for (const auto& e : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
            list.add(e.getFile().getRelativePathFrom(folder));

        // Sorting is case-sensitive, so "Samples" comes before "readme.txt" in the expected lists.
        list.sort(false);
        return list;
    }

    juce::File sandbox = runa::test::uniqueTempFolder("unzip_task");
    juce::File target = sandbox.getChildFile("target");
    std::unique_ptr<EventRecorder> recorder;
    juce::ReferenceCountedArray<Asset> extraAssets;
};

TEST_F(UnzipTaskTest, OneTopFolderWithFlacBecomesWavsDirectlyInTheTarget)
{
    ZipBytes zip;
    zip.add("Library/", juce::String());
    zip.add("Library/Samples/", juce::String());
    zip.add("Library/Samples/cello.flac", flacBytes(4410));
    zip.add("Library/readme.txt", "read me");
    const auto archive = writeZip(zip);

    auto* info = unzip(archive, target);
    // With the first folder dropped, "Library/Samples/cello.flac" becomes "Samples/cello.wav" in
    // the target.
    info->setProperty("SkipFirstFolder", true);
    info->setProperty("DecodeFlac", true);
    info->setProperty("Cleanup", true);
    EXPECT_EQ(runTask(info), "");

    EXPECT_EQ(listTree(target), juce::StringArray({"Samples", "Samples/cello.wav", "readme.txt"}));
    EXPECT_FALSE(archive.exists());
    // The count is of entries, not of files written: two folders and two files make 4.
    EXPECT_TRUE(recorder->contains("Unzip operation complete (4 files)"));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> r(
        wav.createReaderFor(new juce::FileInputStream(target.getChildFile("Samples/cello.wav")), true));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lengthInSamples, 4410);
    EXPECT_EQ(r->numChannels, 2u);
    EXPECT_EQ(r->bitsPerSample, 16u);

    // The list names the file as it lies on disk, so the decoded WAV is in it and the FLAC name is
    // not.
    const auto written = state->getWrittenFileList();
    EXPECT_TRUE(written.contains(target.getChildFile("Samples/cello.wav").getFullPathName()));
    EXPECT_TRUE(written.contains(target.getChildFile("readme.txt").getFullPathName()));
    EXPECT_FALSE(written.contains("cello.flac"));
}

TEST_F(UnzipTaskTest, HostileEntriesNeverWriteOutsideTheTarget)
{
    // Each entry is a name, its content and whether it is a link, whose content is then the link's
    // target. An empty error means the archive is accepted.
    struct Case
    {
        std::vector<std::tuple<const char*, const char*, bool>> entries;
        bool skipFirstFolder;
        const char* error;
    };

    // A name is followed step by step: "a/../../x" enters a, returns to the target and then leaves
    // it. Backslashes separate folders too. The link entry is no error but must not become a link,
    // since "lnk/x" would then be written beside the target. In the last case the file "top" has
    // no name left once the first folder is dropped, and that must not stop kept.txt from coming
    // out.
    const Case cases[] = {
        {{{"../x", "escape", false}}, false, "Entry ../x is outside the target directory"},
        {{{"/tmp/abs_unzip_x", "escape", false}}, false, "Entry /tmp/abs_unzip_x is outside the target directory"},
        {{{"a/../../x", "escape", false}}, false, "Entry a/../../x is outside the target directory"},
        {{{"top/..\\..\\x", "escape", false}}, true, "Entry top/..\\..\\x is outside the target directory"},
        // dropping the first folder does not make a refused name acceptable
        {{{"../evil.txt", "evil", false}}, true, "Entry ../evil.txt is outside the target directory"},
        {{{"..\\evil.txt", "evil", false}}, true, "Entry ..\\evil.txt is outside the target directory"},
        {{{"/x/evil.txt", "evil", false}}, true, "Entry /x/evil.txt is outside the target directory"},
        {{{"~/evil.txt", "evil", false}}, true, "Entry ~/evil.txt is outside the target directory"},
        {{{"lnk", "..", true}, {"lnk/x", "escape", false}}, false, ""},
        {{{"top", "no folder", false}, {"top/kept.txt", "kept", false}}, true, ""},
    };

    for (const auto& c : cases)
    {
        target.deleteRecursively();
        ZipBytes zip;

        for (const auto& [name, text, link] : c.entries)
            zip.add(name, text, link);

        auto* info = unzip(writeZip(zip), target);
        info->setProperty("SkipFirstFolder", c.skipFirstFolder);
        EXPECT_EQ(runTask(info), c.error) << std::get<0>(c.entries.front());

        if (*c.error != 0)
        {
            EXPECT_EQ(listTree(target).joinIntoString(","), "") << "a refused archive writes nothing";
        }

        EXPECT_FALSE(sandbox.getChildFile("x").exists());
        EXPECT_FALSE(juce::File("/tmp/abs_unzip_x").exists());

        for (const auto& e : juce::RangedDirectoryIterator(target, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
        {
            EXPECT_FALSE(e.getFile().isSymbolicLink()) << e.getFile().getFullPathName();
            EXPECT_TRUE(e.getFile().isAChildOf(target));
        }
    }

    // Reads what the last case left in the target, so that case has to stay at the end of the
    // table.
    EXPECT_EQ(target.getChildFile("kept.txt").loadFileAsString(), "kept");

    // nor does it refuse what is accepted without: a folder named "~" below the first
    target.deleteRecursively();
    ZipBytes zip;
    zip.add("top/~/kept.txt", "kept");
    auto* info = unzip(writeZip(zip), target);
    info->setProperty("SkipFirstFolder", true);
    EXPECT_EQ(runTask(info), "");
    // JUCE takes a path that starts with ~ as absolute on macOS and Linux; the leading "./" keeps
    // the lookup below the target.
    EXPECT_EQ(target.getChildFile("./~/kept.txt").loadFileAsString(), "kept");
}

TEST_F(UnzipTaskTest, AnEntryNameIsCheckedInWalksAsLongAsItsDepth)
{
    // asking at each level whether it is still below the target walks up
    // from there again: the work grew with the cube of the depth
    auto allocationsFor = [this](int numLevels)
    {
        const auto name = juce::String::repeatedString("a/", numLevels) + "f";
        const runa::test::ScopedAllocationCounter counter;
        const auto f = factory::UnzipTask::getDestination(target, name, false);
        // Taken before the expectation, whose own allocations would be counted as well.
        const auto n = counter.getNumAllocations();
        EXPECT_EQ(f, target.getChildFile(name)) << numLevels;
        return n;
    };

    const auto shallow = allocationsFor(250);
    const auto deep = allocationsFor(1000);
    // Four times the depth costs about four times the allocations if the work is linear, which is
    // below the factor 5; quadratic work would cost about sixteen times as many.
    EXPECT_LT(deep, 5 * shallow) << shallow << " allocations at 250 levels";

    // a link is found at any level that exists, the file itself included
    const auto outside = sandbox.getChildFile("outside");
    ASSERT_TRUE(outside.createDirectory().wasOk());
    ASSERT_TRUE(target.getChildFile("a/b/c").createDirectory().wasOk());
    ASSERT_TRUE(outside.createSymbolicLink(target.getChildFile("a/b/c/lnk"), true));
    ASSERT_TRUE(outside.createSymbolicLink(target.getChildFile("a/b/file"), true));

    // Refused are names that pass through a link or end on one, with either kind of separator.
    // Folders that do not exist yet are no obstacle: "a/b/c/d/x" and "new/x" are accepted.
    const std::pair<const char*, bool> names[] = {
        {"a/b/c/lnk/x", false}, {"a/b/c/lnk", false}, {"a/b/file", false}, {"a\\b\\c\\lnk\\x", false},
        {"a/b/c/d/x", true},    {"a/b/x", true},      {"new/x", true},
    };

    for (const auto& [name, accepted] : names)
    {
        const auto f = factory::UnzipTask::getDestination(target, name, false);
        // An empty File is the sign of a refused name.
        EXPECT_EQ(f != juce::File(), accepted) << name;

        if (accepted)
        {
            EXPECT_EQ(f, target.getChildFile(name)) << name;
        }
    }
}

TEST_F(UnzipTaskTest, ANameThatIsNotUtf8RefusesTheArchiveBeforeAnythingIsWritten)
{
    struct Case
    {
        // A hex escape in C++ swallows every hex digit after it, so what follows one here is
        // another escape, a dot, a slash or the end. The length is given by hand: "top/" and three
        // bytes make 7.
        const char* name;
        size_t numBytes;
        bool skipFirstFolder;
    };

    // cut sequences at the end and inside, a byte no sequence starts with
    const Case cases[] = {
        {"\xe0\xe0\xe0", 3, false}, {"top/\xe0\xe0\xe0", 7, true}, {"a\xc3.txt", 6, false},
        {"b.txt\xfd", 6, false},    {"\xff/c.txt", 6, true},
    };

    for (const auto& c : cases)
    {
        target.deleteRecursively();
        ZipBytes zip;
        // A good entry comes before the broken one: its absence afterwards shows that the names
        // are checked before the first file is written. Entries count from 1, so the broken one is
        // entry 2.
        zip.add("top/fine.txt", "fine");
        zip.addRawName(juce::MemoryBlock(c.name, c.numBytes), "broken");
        zip.add("top/after.txt", "after");
        const auto archive = writeZip(zip);

        auto* info = unzip(archive, target);
        info->setProperty("SkipFirstFolder", c.skipFirstFolder);
        EXPECT_EQ(runTask(info), "Archive " + archive.getFullPathName() + ": the name of entry 2 is not UTF-8")
            << c.numBytes;
        EXPECT_EQ(listTree(target), juce::StringArray()) << "nothing is extracted";
        EXPECT_TRUE(state->getWrittenFileList().isEmpty());
    }
}

TEST_F(UnzipTaskTest, ExistingFilesAreReplacedOnlyWhenAsked)
{
    ZipBytes zip;
    zip.add("a.txt", "new");
    const auto archive = writeZip(zip);
    target.createDirectory();

    for (const bool overwrite : {false, true})
    {
        // Written anew in each round, as a kept file is not an error and only the content tells
        // the two settings apart.
        target.getChildFile("a.txt").replaceWithText("old");
        auto* info = unzip(archive, target);
        info->setProperty("Overwrite", overwrite);
        EXPECT_EQ(runTask(info), "");
        EXPECT_EQ(target.getChildFile("a.txt").loadFileAsString(), overwrite ? "new" : "old");
    }

    EXPECT_EQ(listTree(target), juce::StringArray({"a.txt"}));
}

TEST_F(UnzipTaskTest, MissingSourcesAndAssets)
{
    auto* skip = unzip(sandbox.getChildFile("none.zip"), target);
    skip->setProperty("SkipIfNoSource", true);
    EXPECT_EQ(runTask(skip), "");
    EXPECT_TRUE(recorder->contains("Skip extracting of nonexistent source " +
                                   sandbox.getChildFile("none.zip").getFullPathName()));

    EXPECT_EQ(runTask(unzip(sandbox.getChildFile("none.zip"), target)), "No source archive specified");
    // Both the source and the target are absent here, and the target is what gets reported, so it
    // is checked first.
    EXPECT_EQ(runTask(unzip(sandbox.getChildFile("none.zip"), juce::File())), "No target directory specified");

    extraAssets.add(textAsset("notes", "text"));
    auto* notZip = unzip({}, target);
    notZip->setProperty("Source", "${notes}");
    EXPECT_EQ(runTask(notZip), "Asset type is not an archive");

    ZipBytes zip;
    zip.add("from_asset.txt", "inside");
    // The Source refers to the asset by its id, while the log line shows the filename.
    Asset::Ptr archive = new Asset();
    archive->type = static_cast<int>(Asset::Type::Archive);
    archive->id = "pack";
    archive->filename = "pack.zip";
    archive->data = zip.build();
    extraAssets.add(archive);

    auto* fromAsset = unzip({}, target);
    fromAsset->setProperty("Source", "${pack}");
    EXPECT_EQ(runTask(fromAsset), "");
    EXPECT_EQ(target.getChildFile("from_asset.txt").loadFileAsString(), "inside");
    EXPECT_TRUE(recorder->contains("Open zip file from asset with filename pack.zip"));
}

TEST_F(UnzipTaskTest, AssetsLandInsideTheTargetFolder)
{
    struct Case
    {
        juce::String filename;
        juce::String expected;
        juce::String error;
    };

    // An absolute filename is cut to its last part, a relative one keeps its folders, and one that
    // climbs out of the target fails. The error is compared by its start, as the rest is left
    // open.
    const Case cases[] = {
        {"eula.txt", "eula.txt", ""},
        {"/somewhere/else/licence.txt", "licence.txt", ""},
        {"docs/guide.txt", "docs/guide.txt", ""},
        {"../escape.txt", "", "Write error: "},
        {"a/../../escape.txt", "", "Write error: "},
    };

    for (const auto& c : cases)
    {
        target.deleteRecursively();
        extraAssets.clear();
        auto a = textAsset("doc", "words");
        a->filename = c.filename;
        extraAssets.add(a);

        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "CopyAsset");
        o->setProperty("Source", "${doc}");
        o->setProperty("Target", target.getFullPathName());
        const auto error = runTask(o);

        if (c.error.isEmpty())
        {
            EXPECT_EQ(error, "") << c.filename;
            EXPECT_EQ(target.getChildFile(c.expected).loadFileAsString(), "words") << c.filename;
        }
        else
        {
            EXPECT_TRUE(error.startsWith(c.error)) << c.filename << ": " << error;
        }

        EXPECT_FALSE(sandbox.getChildFile("escape.txt").exists());
    }

    auto* missing = new juce::DynamicObject();
    missing->setProperty("Type", "CopyAsset");
    missing->setProperty("Source", "${nothing}");
    missing->setProperty("Target", target.getFullPathName());
    EXPECT_EQ(runTask(missing), "Can't find asset");
}

TEST_F(UnzipTaskTest, SiblingFoldersAreCopiedWithTheirTree)
{
    const auto source = sandbox.getChildFile("Presets");
    source.getChildFile("Strings").createDirectory();
    source.getChildFile("Strings/warm.preset").replaceWithText("w", false, false, "\n");
    source.getChildFile("Strings/.hidden").replaceWithText("h", false, false, "\n");
    source.getChildFile("top.preset").replaceWithText("t", false, false, "\n");
    target.createDirectory();

    auto copy = [&](const juce::File& from, const juce::File& to)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "CopySiblingFile");
        o->setProperty("Source", from.getFullPathName());
        o->setProperty("Target", to.getFullPathName());
        return runTask(o);
    };

    // The folder itself is copied, not just its content: the tree appears below target as
    // "Presets", with the hidden file in it.
    EXPECT_EQ(copy(source, target), "");
    EXPECT_EQ(listTree(target), juce::StringArray({"Presets", "Presets/Strings", "Presets/Strings/.hidden",
                                                   "Presets/Strings/warm.preset", "Presets/top.preset"}));

    EXPECT_EQ(copy(source.getChildFile("top.preset"), target), "");
    EXPECT_EQ(target.getChildFile("top.preset").loadFileAsString(), "t");

    // The copy does not create its target; a folder that isn't there is an error.
    EXPECT_EQ(copy(source, sandbox.getChildFile("nowhere")), "Target is not a directory");
    EXPECT_EQ(copy(sandbox.getChildFile("gone"), target),
              "Can't find source file " + sandbox.getChildFile("gone").getFullPathName());
}

TEST_F(UnzipTaskTest, SampleArchivesWithoutMonolithsExtractAndCleanUp)
{
    const auto extra = sandbox.getChildFile("extra.txt");
    extra.replaceWithText("additional");
    const auto archive = sandbox.getChildFile("library.rlac");

    rlac::RlacArchiver writer;
    rlac::RlacArchiver::CompressData data;
    data.additionalFiles.add(extra);
    data.targetFile = archive;
    data.metadataJSON = "{}";
    ASSERT_TRUE(writer.compressSampleData(data));
    // Shares the archive's base name with a number as extension; Cleanup removes it along with the
    // archive.
    sandbox.getChildFile("library.2").replaceWithText("part");

    auto* o = new juce::DynamicObject();
    o->setProperty("Type", "RlacDecoder");
    o->setProperty("Source", archive.getFullPathName());
    o->setProperty("Target", target.getFullPathName());
    o->setProperty("Cleanup", true);
    EXPECT_EQ(runTask(o), "");
    EXPECT_EQ(target.getChildFile("extra.txt").loadFileAsString(), "additional");
    EXPECT_FALSE(archive.exists());
    EXPECT_FALSE(sandbox.getChildFile("library.2").exists());

    const auto broken = sandbox.getChildFile("broken.rlac");
    broken.replaceWithText("not an archive");
    o = new juce::DynamicObject();
    o->setProperty("Type", "RlacDecoder");
    o->setProperty("Source", broken.getFullPathName());
    o->setProperty("Target", target.getFullPathName());
    o->setProperty("Cleanup", true);
    EXPECT_EQ(runTask(o), "RLAC extraction failed");
    // A failed extraction keeps its source in spite of Cleanup, so the archive isn't lost.
    EXPECT_TRUE(broken.exists());
}

TEST_F(UnzipTaskTest, AListeningConsoleGetsALinePerEntry)
{
    ZipBytes zip;
    // Sizes are whole units of 1024 bytes rounded down: 3000 bytes print as 2kB and 1 byte as 0kB.
    zip.add("a.txt", juce::String::repeatedString("x", 3000));
    zip.add("b.txt", "b");
    const auto archive = writeZip(zip);

    for (const bool withConsole : {false, true})
    {
        target.deleteRecursively();
        auto* info = unzip(archive, target);
        info->setProperty("ID", "task");
        info->setProperty("EventTrigger", "OnCall");
        makePage("[" + juce::JSON::toString(juce::var(info)) + "]");
        recorder = std::make_unique<EventRecorder>(*state);
        // Has to exist before perform: the lines per entry are logged only while a console
        // listens, and the recorder alone does not bring them out. It is gone at the end of the
        // round, before the next page is made.
        std::unique_ptr<EventConsole> console(withConsole ? new EventConsole(*state) : nullptr);

        auto* t = find<factory::BackgroundTask>("task");
        ASSERT_NE(t, nullptr);
        t->perform();

        for (int i = 0; i < 1000 && !t->isFinished(); ++i)
            runMessages(5);

        const auto line = "  Uncompressing " + target.getChildFile("a.txt").getFullPathName() + " (2kB)";
        EXPECT_EQ(recorder->contains(line), withConsole) << recorder->all().joinIntoString("\n");
        EXPECT_EQ(recorder->contains("  Uncompressing " + target.getChildFile("b.txt").getFullPathName() + " (0kB)"),
                  withConsole);
        EXPECT_TRUE(recorder->contains("Unzip operation complete (2 files)"));
    }
}

TEST_F(UnzipTaskTest, SampleArchivesWithMonolithsShowProgressAndKeepFullDynamicsWhenAsked)
{
    // quiet steps: only a gain per chunk keeps their resolution
    constexpr int numEntries = 40, numFrames = 60000;
    juce::AudioBuffer<float> audio(2, numFrames);

    // The sine peaks at 0.003 * 32767, about 98, and is rounded to whole 16-bit steps, so the
    // samples are small integers before the final division.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
            audio.setSample(c, i,
                            static_cast<float>(juce::roundToInt(
                                0.003f * 32767.0f * std::sin(static_cast<float>(i) * (0.01f + 0.003f * c)))) /
                                32767.0f);

    const auto flac = runa::test::makeFlac(audio, 48000.0);
    runa::test::ArchiveBuilder b;
    b.metadata("{}");

    for (int i = 0; i < numEntries; ++i)
        b.monolith("Samples/Piece" + juce::String(i) + ".ch1", "2200-01-01T00:00:00Z", flac);

    const auto archive = sandbox.getChildFile("Library.rr1");
    ASSERT_TRUE(b.end().writeTo(archive));

    for (const bool fullDynamics : {false, true})
    {
        SCOPED_TRACE(fullDynamics ? "full dynamics" : "plain");
        target.deleteRecursively();

        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "RlacDecoder");
        o->setProperty("ID", "task");
        o->setProperty("EventTrigger", "OnCall");
        o->setProperty("Source", archive.getFullPathName());
        o->setProperty("Target", target.getFullPathName());
        o->setProperty("UseTotalProgress", true);
        o->setProperty("SupportFullDynamics", fullDynamics);
        makePage("[" + juce::JSON::toString(juce::var(o)) + "]");

        auto* t = find<factory::BackgroundTask>("task");
        ASSERT_NE(t, nullptr);
        t->perform();

        // the progress moves while the entries are decoded, not only at the end
        juce::Array<double> seen;

        const auto end = juce::Time::getMillisecondCounter() + 60000;

        while (!t->isFinished() && !t->getJob().failed.load() && juce::Time::getMillisecondCounter() < end)
        {
            // Keeps each distinct value once, so the count below is of real steps of the progress
            // strictly between 0 and 1.
            seen.addIfNotAlreadyThere(t->getJob().getProgress());
            runMessages(1);
        }

        ASSERT_TRUE(t->isFinished()) << t->getJob().getLastError();
        EXPECT_EQ(t->getJob().getProgress(), 1.0);

        int between = 0;

        for (const auto p : seen)
            between += p > 0.0 && p < 1.0 ? 1 : 0;

        EXPECT_GE(between, 2);

        EXPECT_EQ(target.getChildFile("Samples").getNumberOfChildFiles(juce::File::findFiles), numEntries);
        juce::FileInputStream in(target.getChildFile("Samples/Piece0.ch1"));
        rlac::RlacFileHeader header;
        // Reading the header moves the stream to the first chunk, whose gain bytes come next; the
        // first of them is nonzero only with full dynamics.
        header.read(in);
        uint8_t gains[4] = {};
        in.read(gains, 4);
        EXPECT_EQ(gains[0] != 0, fullDynamics);
    }
}

} // namespace runa::multipage::test
