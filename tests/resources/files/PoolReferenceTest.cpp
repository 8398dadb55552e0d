/*
 * Checks how PoolReference turns a wildcard text, a full path or a stored value into a mode, a
 * canonical text, a hash and a file, and when it refuses to. The fixture's parse() goes through a
 * controller, whose sample and audio folders are what the wildcards resolve to, so these are set
 * up before anything is parsed. embeddedRef() builds a reference with no controller or pool, for
 * checks of the text, the hash and the loose file. The canonical text ties the results together:
 * the hash is computed from it, equal texts make equal references, and the value form carries
 * both. Streams are read from real files and from a pool with its own data provider.
 */
#include "resources/files/PoolReference.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/SharedPoolBase.h"
#include "tests/CostGrowth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;

/** A reference as a pool lists its embedded entries (no pool here). */
PoolReference embeddedRef(const juce::String& text, SD type)
{
    // The cast picks the constructor: a bare nullptr would fit a controller pointer as well as a
    // pool pointer. This path doesn't refuse a climbing text, which a later test makes use of.
    return PoolReference(static_cast<PoolBase*>(nullptr), text, type);
}

/** A controller whose global sample folder exists, in a fresh product folder. */
class PoolReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrontendHandler::getAppDataDirectory().deleteRecursively();
        samples = FrontendHandler::getAppDataDirectory().getChildFile("Sample Store");
        // Leaves its link file in the product folder, so it has to follow the deletion above,
        // which would otherwise remove it again.
        FrontendHandler::setGlobalSampleFolder(samples);
        audioFiles = FrontendHandler::getAdditionalAudioFilesDirectory();
    }

    void TearDown() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }

    // The kind counts as much as the text: the same wildcard can give an embedded entry, a file or
    // an invalid reference.
    PoolReference parse(const juce::String& text, SD type) const { return PoolReference(&mc, text, type); }

    MainController mc;
    // Where {SAMPLE_FOLDER} leads for audio files and {PROJECT_FOLDER} for samples.
    juce::File samples;
    // Where {AUDIO_FILES} leads; it lies apart from the sample folder.
    juce::File audioFiles;
};

TEST_F(PoolReferenceTest, ParsesEachFormIntoModeTextAndFile)
{
    struct Case
    {
        juce::String text;
        SD type;
        PoolReference::Mode mode;
        juce::String reference; // the canonical text
        juce::File file;
    };

    // Lies in neither the sample nor the audio folder, so no wildcard can stand for it and the
    // full path remains its text.
    const auto outside = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("knob.png");
    // On POSIX systems a leading '~' with a name after it means the home folder of that user. The
    // rows with this name make sure that no such lookup turns the text into a path.
    const auto tildeName = "~" + juce::String::repeatedString("a", 120);

    // Read the rows in pairs of equal text and different kind. {PROJECT_FOLDER} is an embedded
    // entry for an image but a file in the sample folder for a sample. A full path in the sample
    // folder becomes {SAMPLE_FOLDER} text for audio files and stays as it is for images. The path
    // with a "..." level stays absolute, since a wildcard text with such a level is refused when
    // read.
    const Case cases[] = {
        {"", SD::Images, PoolReference::Invalid, "", {}},
        {"{PROJECT_FOLDER}knob.png", SD::Images, PoolReference::Embedded, "{PROJECT_FOLDER}knob.png", {}},
        {"{PROJECT_FOLDER}Strings/a3.wav", SD::Samples, PoolReference::ProjectRelative,
         "{PROJECT_FOLDER}Strings/a3.wav", samples.getChildFile("Strings/a3.wav")},
        {"{AUDIO_FILES}Loops/a.wav", SD::AudioFiles, PoolReference::AbsoluteFile, "{AUDIO_FILES}Loops/a.wav",
         audioFiles.getChildFile("Loops/a.wav")},
        {"{AUDIO_FILES}Loops/a.wav", SD::Images, PoolReference::Invalid, "", {}},
        {samples.getChildFile("Strings/a3.wav").getFullPathName(), SD::AudioFiles, PoolReference::ProjectRelative,
         "{SAMPLE_FOLDER}Strings/a3.wav", samples.getChildFile("Strings/a3.wav")},
        {samples.getChildFile("Strings/a3.wav").getFullPathName(), SD::Images, PoolReference::AbsoluteFile,
         samples.getChildFile("Strings/a3.wav").getFullPathName(), samples.getChildFile("Strings/a3.wav")},
        {outside.getFullPathName(), SD::Images, PoolReference::AbsoluteFile, outside.getFullPathName(), outside},
        {samples.getChildFile("Strings/.../a3.wav").getFullPathName(), SD::AudioFiles, PoolReference::AbsoluteFile,
         samples.getChildFile("Strings/.../a3.wav").getFullPathName(), samples.getChildFile("Strings/.../a3.wav")},
        {"{SAMPLE_FOLDER}Strings\\a3.wav", SD::AudioFiles, PoolReference::ProjectRelative,
         "{SAMPLE_FOLDER}Strings\\a3.wav", samples.getChildFile("Strings/a3.wav")},
        {"{SAMPLE_FOLDER}a3.wav", SD::Images, PoolReference::Invalid, "", {}},
        {"x.png", SD::Images, PoolReference::Invalid, "", {}},
        {"x.png", SD::SampleMaps, PoolReference::Embedded, "x.png", {}},
        {"C:\\Samples\\a3.wav", SD::Images, PoolReference::AbsoluteFile, "C:\\Samples\\a3.wav", {}},
        // expansion texts while expansions are disabled: only sample maps take them, as embedded entries
        {"{EXP::Brass}Strings", SD::SampleMaps, PoolReference::Embedded, "{EXP::Brass}Strings", {}},
        {"{EXP::Brass}knob.png", SD::Images, PoolReference::Invalid, "", {}},
        {"{EXP::Brass}a.wav", SD::Samples, PoolReference::Invalid, "", {}},
        // the wildcard is removed wherever it stands
        {"{PROJECT_FOLDER}Strings/{PROJECT_FOLDER}a3.wav", SD::Samples, PoolReference::ProjectRelative,
         "{PROJECT_FOLDER}Strings/{PROJECT_FOLDER}a3.wav", samples.getChildFile("Strings/a3.wav")},
        // an empty remainder names the folder itself
        {"{AUDIO_FILES}", SD::AudioFiles, PoolReference::AbsoluteFile, "{AUDIO_FILES}", audioFiles},
        {"{PROJECT_FOLDER}", SD::Samples, PoolReference::ProjectRelative, "{PROJECT_FOLDER}", samples},
        // a leading '~' is no home folder, and no name below a folder either
        {tildeName, SD::AudioFiles, PoolReference::Invalid, "", {}},
        {tildeName, SD::Images, PoolReference::Invalid, "", {}},
        {"~root/a.wav", SD::Samples, PoolReference::Invalid, "", {}},
        {tildeName, SD::SampleMaps, PoolReference::Invalid, "", {}},
    };

    for (const auto& c : cases)
    {
        const auto ref = parse(c.text, c.type);
        EXPECT_EQ(ref.getMode(), c.mode) << c.text;
        EXPECT_EQ(ref.getReferenceString(), c.reference) << c.text;
        EXPECT_EQ(ref.getFile(), c.file) << c.text;
        // An invalid reference has an empty text and so the hash 0, whatever was passed in.
        EXPECT_EQ(ref.getHashCode(), c.reference.hashCode64()) << c.text;
        // The kind is kept even when the text was refused.
        EXPECT_EQ(ref.getFileType(), c.type) << c.text;
    }
}

// Outside input never picks a path outside the folder its wildcard names.
TEST_F(PoolReferenceTest, LongReferencesOfManySlashesAndLevelsResolve)
{
    // folded in one pass and placed below their folder by their paths: a
    // reader that folds "//" by replacing, or walks up one file per level,
    // does not finish these
    const auto slashes = juce::String::repeatedString("/", 1000000);
    // A million slashes between two names count as one separator.
    const auto slashed = parse("{AUDIO_FILES}Loops" + slashes + "a.wav", SD::AudioFiles);
    EXPECT_EQ(slashed.getMode(), PoolReference::AbsoluteFile);
    EXPECT_EQ(slashed.getFile(), audioFiles.getChildFile("Loops/a.wav"));
    // Folding touches only the file. The text stays as written, so this reference has another hash
    // than the short spelling of the same file.
    EXPECT_EQ(slashed.getReferenceString(), "{AUDIO_FILES}Loops" + slashes + "a.wav");

    const auto levels = juce::String::repeatedString("a/", 200000);
    const auto deep = parse("{AUDIO_FILES}" + levels + "b.wav", SD::AudioFiles);
    EXPECT_EQ(deep.getMode(), PoolReference::AbsoluteFile);
    // The expected path is put together as a string, in the form it should have after parsing,
    // with all 200000 levels in place.
    EXPECT_EQ(deep.getFile().getFullPathName(), audioFiles.getFullPathName() + "/" + levels + "b.wav");

    // A full path is treated differently from a wildcard text: its "." levels are gone from the
    // canonical text too, because that text is made new from the resolved file.
    const auto dotted =
        parse(samples.getFullPathName() + juce::String::repeatedString("/.", 500000) + "/a3.wav", SD::AudioFiles);
    EXPECT_EQ(dotted.getMode(), PoolReference::ProjectRelative);
    EXPECT_EQ(dotted.getReferenceString(), "{SAMPLE_FOLDER}a3.wav");
    EXPECT_EQ(PoolReference::getFileNameFromReference("/x" + slashes + "a.wav", false), "a.wav");

    // a wildcard repeated through the text is dropped in one pass
    const auto repeated = [&](int n)
    { parse(juce::String::repeatedString("{PROJECT_FOLDER}Strings/a3.wav", n), SD::Samples); };
    // Growth is measured instead of time, so the speed of the machine matters little. At four
    // times the length, a reader of linear cost needs about four times as much and one that
    // rescans the text for each wildcard about sixteen times.
    EXPECT_LT(test::costGrowthAtFourTimes(repeated, 2000), test::linearGrowthBound);
}

TEST_F(PoolReferenceTest, RemaindersThatLeaveTheirFolderAreRefused)
{
    struct Case
    {
        juce::String text;
        SD type;
    };

    // The two rows with a doubled wildcard show why the check has to come after the removal:
    // {SAMPLE_FOLDER}.{SAMPLE_FOLDER}./a.wav holds no step up as written and reads "../a.wav" once
    // both wildcards are gone. C:a.wav is refused as well, since it names a drive although no
    // slash follows. Images and sample maps are covered because an embedded text may not climb
    // either, even though no file is looked up for it yet.
    const Case refused[] = {
        {"{AUDIO_FILES}../../secret.wav", SD::AudioFiles},
        {"{AUDIO_FILES}/etc/passwd", SD::AudioFiles},
        {"{AUDIO_FILES}C:\\Windows\\a.wav", SD::AudioFiles},
        {"{AUDIO_FILES}C:a.wav", SD::AudioFiles},
        {"{AUDIO_FILES}~/a.wav", SD::AudioFiles},
        {"{SAMPLE_FOLDER}..\\..\\a.wav", SD::AudioFiles},
        {"{SAMPLE_FOLDER}Strings/../../a.wav", SD::AudioFiles},
        {"{SAMPLE_FOLDER}\\\\server\\share\\a.wav", SD::AudioFiles},
        {"{PROJECT_FOLDER}../a.wav", SD::Samples},
        {"{PROJECT_FOLDER}/etc/passwd", SD::Samples},
        {"{PROJECT_FOLDER}../knob.png", SD::Images},
        {"../map", SD::SampleMaps},
        {"{EXP::Brass}../../map", SD::SampleMaps},
        {"{PROJECT_FOLDER}{PROJECT_FOLDER}../a.wav", SD::Samples},
        {"{SAMPLE_FOLDER}.{SAMPLE_FOLDER}./a.wav", SD::AudioFiles},
        // names Windows would read as a step up
        {"{SAMPLE_FOLDER}.. /a.wav", SD::AudioFiles},
        {"{PROJECT_FOLDER}Strings/.../a.wav", SD::Samples},
        {"{AUDIO_FILES}. ./a.wav", SD::AudioFiles},
    };

    for (const auto& c : refused)
    {
        const auto ref = parse(c.text, c.type);
        EXPECT_EQ(ref.getMode(), PoolReference::Invalid) << c.text;
        EXPECT_EQ(ref.getFile(), juce::File()) << c.text;
        // The refused text isn't kept, so code that passes the reference string on can't hand it
        // to another reader.
        EXPECT_TRUE(ref.getReferenceString().isEmpty()) << c.text;
        EXPECT_EQ(ref.createInputStream(), nullptr) << c.text;
    }

    // dots inside names are no steps up
    const auto dotted = parse("{SAMPLE_FOLDER}a..b/..c.wav", SD::AudioFiles);
    EXPECT_EQ(dotted.getMode(), PoolReference::ProjectRelative);
    EXPECT_EQ(dotted.getFile(), samples.getChildFile("a..b/..c.wav"));
    // A single "." stays in the same folder and is dropped. It is the blank in ". ." that gets a
    // similar row above refused.
    EXPECT_EQ(parse("{SAMPLE_FOLDER}./a.wav", SD::AudioFiles).getFile(), samples.getChildFile("a.wav"));

    // This function reports refusal through an empty file, so its callers need no mode to notice
    // it.
    EXPECT_EQ(FrontendHandler::getAudioFileForReference("{AUDIO_FILES}../../secret.wav"), juce::File());
    EXPECT_EQ(FrontendHandler::getAudioFileForReference("{audio_files}Loops/a.wav"), juce::File())
        << "the text must begin with the wildcard as written";

    // an embedded text cannot name a loose file outside the handler's folder
    auto& handler = mc.getSampleManager().getProjectHandler();
    // Built without parsing, so the text is still in the reference and getFileForHandler() has to
    // check it by itself. Below the "Images" folder the first step up leads to the handler's root
    // and the second out of it.
    const auto embedded = embeddedRef("{PROJECT_FOLDER}../../secret.png", SD::Images);
    EXPECT_EQ(embedded.getFileForHandler(handler, SD::Images), juce::File());
}

TEST_F(PoolReferenceTest, ValidityAndStreams)
{
    const auto existing = audioFiles.getChildFile("a.wav");
    ASSERT_TRUE(existing.replaceWithText("RIFF"));

    const auto present = parse("{AUDIO_FILES}a.wav", SD::AudioFiles);
    const auto missing = parse("{AUDIO_FILES}b.wav", SD::AudioFiles);

    EXPECT_TRUE(present.isValid());
    // Texts with {AUDIO_FILES} have the mode AbsoluteFile, for which isValid() looks for the file
    // on disk. Passing true leaves that out, so a well-formed reference to a missing file counts,
    // while an empty reference fails both ways.
    EXPECT_FALSE(missing.isValid());
    EXPECT_TRUE(missing.isValid(true));
    EXPECT_FALSE(PoolReference().isValid(true));
    EXPECT_TRUE(parse("{PROJECT_FOLDER}gone.wav", SD::Samples).isValid()) << "relative references are always valid";

    auto stream = present.createInputStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readEntireStreamAsString(), juce::String("RIFF"));
    EXPECT_EQ(missing.createInputStream(), nullptr);
    EXPECT_EQ(PoolReference().createInputStream(), nullptr);
    EXPECT_EQ(parse("{AUDIO_FILES}", SD::AudioFiles).createInputStream(), nullptr) << "a folder is no stream";
    EXPECT_EQ(parse("{PROJECT_FOLDER}", SD::Samples).createInputStream(), nullptr);

    // embedded entries are read through their pool's data provider
    struct OneEntryProvider : public PoolBase::DataProvider
    {
        using DataProvider::DataProvider;

        // Knows a single text and answers any other with null. The length 3 leaves out the zero
        // that ends the literal, so the stream reads back as exactly "PNG".
        juce::MemoryInputStream* createInputStreamForReference(const juce::String& text) override
        {
            return text == "{PROJECT_FOLDER}knob.png" ? new juce::MemoryInputStream("PNG", 3, true) : nullptr;
        }
    };

    ImagePool pool(&mc, &mc.getSampleManager().getProjectHandler());
    // Has to be set before a stream is asked for, as an embedded reference has no file of its own
    // and gets its bytes through the pool.
    pool.setDataProvider(new OneEntryProvider(&pool));

    auto embedded = PoolReference(&pool, "{PROJECT_FOLDER}knob.png", SD::Images).createInputStream();
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->readEntireStreamAsString(), juce::String("PNG"));
    // The provider's null comes out as a null stream, the same answer as for a missing file or a
    // missing pool, so callers have one case to check.
    EXPECT_EQ(PoolReference(&pool, "{PROJECT_FOLDER}other.png", SD::Images).createInputStream(), nullptr);
    EXPECT_EQ(embeddedRef("{PROJECT_FOLDER}knob.png", SD::Images).createInputStream(), nullptr) << "no pool";

    EXPECT_TRUE(present.isAbsoluteFile());
    // The kind alone separates this reference from the next: the wildcard is the same, but samples
    // are files in a folder and images are embedded entries.
    EXPECT_TRUE(parse("{PROJECT_FOLDER}a.wav", SD::Samples).isRelativeReference());
    EXPECT_TRUE(parse("{PROJECT_FOLDER}a.png", SD::Images).isEmbeddedReference());
}

TEST_F(PoolReferenceTest, HashEqualityAndValueForm)
{
    // h = h * 101 + code point, wrapping at 64 bits: stored pool files depend on these values
    struct HashCase
    {
        juce::String text;
        std::int64_t hash;
    };

    // Traced for "abc": 97, then 97 * 101 + 98 = 9895, then 9895 * 101 + 99 = 999494. With U+1D11E
    // between a and b it is 97 * 101 + 119070 = 128867, then 128867 * 101 + 98 = 13015665; reading
    // two UTF-16 halves or four bytes would give another number.
    const HashCase hashes[] = {
        {"", 0},
        {"abc", 999494},
        {juce::String::fromUTF8("\xc3\xa9"), 233}, // one code point, two UTF-8 bytes
        {juce::String::fromUTF8("a\xf0\x9d\x84\x9e"
                                "b"),
         13015665}, // U+1D11E: no UTF-16 halves
        {"{PROJECT_FOLDER}knob.png", -3656190269780430081LL},
        {"{SAMPLE_FOLDER}Strings/a3.wav", -1165110915877630786LL},
    };

    for (const auto& c : hashes)
        EXPECT_EQ(embeddedRef(c.text, SD::Images).getHashCode(), c.hash) << c.text;

    EXPECT_EQ(parse("{PROJECT_FOLDER}knob.png", SD::Images).getHashCode(), -3656190269780430081LL);
    EXPECT_EQ(parse("{SAMPLE_FOLDER}Strings/a3.wav", SD::AudioFiles).getHashCode(), -1165110915877630786LL);
    // The full path and the wildcard text of one sample have to agree here, or the same file would
    // be looked up under two hashes.
    EXPECT_EQ(parse(samples.getChildFile("Strings/a3.wav").getFullPathName(), SD::AudioFiles).getHashCode(),
              -1165110915877630786LL)
        << "the hash is the one of the canonical text";

    // equal texts are equal references whatever their modes
    const auto parsed = parse("{PROJECT_FOLDER}knob.png", SD::Samples);
    const auto embedded = embeddedRef("{PROJECT_FOLDER}knob.png", SD::Images);
    EXPECT_NE(parsed.getMode(), embedded.getMode());
    // Mode and kind both differ between these two, a sample and an image, and still they are
    // equal. Code that needs to tell them apart has to compare the mode or the kind as well.
    EXPECT_TRUE(parsed == embedded);
    // Upper and lower case count, even where the file system ignores them.
    EXPECT_TRUE(parsed != parse("{PROJECT_FOLDER}Knob.png", SD::Samples));

    const auto value = parsed.createValue();
    auto* object = value.getDynamicObject();
    ASSERT_NE(object, nullptr);
    // A reference into the object that the value owns, so it can be used only while the value
    // lives.
    const auto& props = object->getProperties();
    ASSERT_EQ(props.size(), 5);
    // The order is part of the form: the property set keeps the order of insertion, and the loop
    // below compares name by position.
    const char* order[] = {"HashCode", "Mode", "Reference", "Type", "File"};

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(props.getName(i).toString(), juce::String(order[i]));

    // Brings back all five parts, the file included, with no controller to resolve anything.
    const PoolReference restored(value);
    EXPECT_EQ(restored.getHashCode(), parsed.getHashCode());
    EXPECT_EQ(restored.getMode(), parsed.getMode());
    EXPECT_EQ(restored.getReferenceString(), parsed.getReferenceString());
    EXPECT_EQ(restored.getFile(), parsed.getFile());
    EXPECT_EQ(restored.getFileType(), SD::Samples);

    // the stored hash is taken as it is, nothing is parsed again
    object->setProperty("HashCode", juce::var(static_cast<juce::int64>(42)));
    // The value and this pointer share one object, so each change made here reaches the references
    // built from the value afterwards, but not the one restored earlier.
    EXPECT_EQ(PoolReference(value).getHashCode(), 42);

    // values from a drop are outside input: unknown modes and types are not taken
    object->setProperty("Mode", 99);
    object->setProperty("Type", -3);
    // A juce::File has to be made from a full path, so a stored text of another form is left out
    // instead of being resolved against the working folder.
    object->setProperty("File", "relative/path");
    const PoolReference odd(value);
    EXPECT_EQ(odd.getMode(), PoolReference::Invalid);
    // An unknown kind becomes the count of the kinds, one past the last real one, so it must not
    // be used as an index into the folder table.
    EXPECT_EQ(odd.getFileType(), SD::numSubDirectories);
    EXPECT_EQ(odd.getFile(), juce::File());
    object->setProperty("File", "~root/x.wav");
    EXPECT_EQ(PoolReference(value).getFile(), juce::File()) << "no home folder of a user";

    // None of the three holds an object: nothing, a number and a string. Each gives the same empty
    // reference.
    for (const auto& notAnObject : {juce::var(), juce::var(3), juce::var("text")})
    {
        const PoolReference empty(notAnObject);
        EXPECT_EQ(empty.getMode(), PoolReference::Invalid);
        EXPECT_TRUE(empty.getReferenceString().isEmpty());
        EXPECT_EQ(empty.getFile(), juce::File());
    }
}

TEST_F(PoolReferenceTest, LooseFileForAHandlerAndSorting)
{
    auto& handler = mc.getSampleManager().getProjectHandler();
    const auto root = handler.getRootFolder();

    const auto image = embeddedRef("{PROJECT_FOLDER}ui/knob.png", SD::Images);
    // The kind adds its sub-folder: ui/knob.png below the handler's root becomes
    // Images/ui/knob.png.
    EXPECT_EQ(image.getFileForHandler(handler, SD::Images), root.getChildFile("Images/ui/knob.png"));

    const auto map = embeddedRef("Strings", SD::SampleMaps);
    // Sample maps are listed without an ending, so this is where .xml is put back.
    EXPECT_EQ(map.getFileForHandler(handler, SD::SampleMaps), root.getChildFile("SampleMaps/Strings.xml"));

    const auto file = parse("{PROJECT_FOLDER}a.wav", SD::Samples);
    // This reference already has a file from parsing. That file is returned, and the handler's
    // root and the kind Images passed here don't matter.
    EXPECT_EQ(file.getFileForHandler(handler, SD::Images), samples.getChildFile("a.wav"));
    // Mapping a project reference to the project's own handler changes nothing.
    EXPECT_TRUE(file.withFileHandler(&handler) == file);

    // the handler's path helpers go through the same parsing
    const auto inSamples = samples.getChildFile("Strings/a3.wav").getFullPathName();
    EXPECT_EQ(handler.getFilePath("{PROJECT_FOLDER}Strings/a3.wav", SD::Samples), inSamples);
    EXPECT_EQ(handler.getFilePath(inSamples, SD::Samples), inSamples);
    // A refused text gives an empty string and not the text itself, so the result has to be
    // checked before it is used as a path.
    EXPECT_EQ(handler.getFilePath("{PROJECT_FOLDER}../a3.wav", SD::Samples), juce::String());
    EXPECT_EQ(handler.getWildcardReference(inSamples, SD::AudioFiles), juce::String("{SAMPLE_FOLDER}Strings/a3.wav"));

    // Chosen to tell two orders apart: by character code it is B (66), a (97), b (98), while an
    // order that ignores case would put "a" first.
    std::vector<PoolReference> list{embeddedRef("b", SD::Images), embeddedRef("B", SD::Images),
                                    embeddedRef("a", SD::Images)};
    std::sort(list.begin(), list.end(), PoolReference::Comparator());
    EXPECT_EQ(list[0].getReferenceString(), juce::String("B"));
    EXPECT_EQ(list[1].getReferenceString(), juce::String("a"));
    EXPECT_EQ(list[2].getReferenceString(), juce::String("b"));
}

TEST(PoolReferenceTexts, AbsolutePathsAndDisplayNames)
{
    struct AbsoluteCase
    {
        const char* text;
        bool absolute;
    };

    // A slash at the start or a drive followed by a separator makes a path absolute. C:Samples has
    // no separator and depends on the current folder of that drive, and '~' depends on the user.
    // No row is tied to a platform, since stored texts may come from another system.
    const AbsoluteCase absolute[] = {
        {"C:\\Samples\\a.wav", true}, {"/home/a.wav", true}, {"{PROJECT_FOLDER}a.wav", false},
        {"Samples/a.wav", false},     {"C:Samples", false},  {"", false},
        {"~/a.wav", false},           {"~root", false},
    };

    for (const auto& c : absolute)
        EXPECT_EQ(PoolReference::isAbsolutePathString(c.text), c.absolute) << c.text;

    struct NameCase
    {
        const char* text;
        bool includeParent;
        const char* name;
    };

    // Asking for the parent of C:\\a3.wav gives the whole text back, as there is no folder between
    // drive and file. After a wildcard the remainder serves as the name. In x}y.wav no '{' opens
    // the text, so its '}' is part of the name and nothing is cut off.
    const NameCase names[] = {
        {"/home/user/Strings/a3.wav", true, "a3.wav"},
        {"C:\\Libs\\Strings\\a3.wav", false, "a3.wav"},
        {"C:\\Libs\\Strings\\a3.wav", true, "Strings/a3.wav"},
        {"C:\\a3.wav", true, "C:\\a3.wav"},
        {"{PROJECT_FOLDER}Strings/a3.wav", true, "Strings/a3.wav"},
        {"{EXP::Brass}a.wav", false, "a.wav"},
        {"plain.wav", true, "plain.wav"},
        {"x}y.wav", true, "x}y.wav"},
    };

    for (const auto& c : names)
        EXPECT_EQ(PoolReference::getFileNameFromReference(c.text, c.includeParent), juce::String(c.name)) << c.text;
}

} // namespace
} // namespace runa
