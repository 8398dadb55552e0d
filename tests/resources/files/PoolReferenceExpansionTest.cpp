// Pool references that name an expansion, with expansions switched on in a
// test controller (the plug-in itself runs with them disabled).

#include "resources/files/PoolReference.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "tests/resources/files/ExpansionTestFolders.h"

#include <gtest/gtest.h>

#include <iterator>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;

/** One loaded expansion "Strings" in the folder "StringsFolder". */
class PoolReferenceExpansionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller is a member and so already built when this runs; whatever its constructor
        // left in the product folder is removed as well.
        FrontendHandler::getAppDataDirectory().deleteRecursively();
        // Expansions have to be on and the folder written before the scan below, or there is no
        // "Strings" for the tests to find.
        test::enableFileExpansions(mc);
        strings = test::writeExpansionFolder(mc, "StringsFolder", "Strings");

        ASSERT_TRUE(handler().scanExpansionFolder());
        expansion = handler().getExpansionFromName("Strings");
        ASSERT_NE(expansion, nullptr);
    }

    void TearDown() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }

    ExpansionHandler& handler() { return mc.getExpansionHandler(); }

    // Goes through the constructor that takes a controller, which is the one that resolves
    // wildcards. The kind given here decides which sub-folder a text points into.
    PoolReference parse(const juce::String& text, SD type) const { return PoolReference(&mc, text, type); }

    MainController mc;
    juce::File strings;
    // Borrowed from the controller's expansion handler and never deleted here; null until SetUp
    // has scanned.
    Expansion* expansion = nullptr;
};

TEST_F(PoolReferenceExpansionTest, ExpansionTextsAndFilesResolveIntoTheExpansionsFolders)
{
    // written after the scan: found by its info file only
    const auto brass = test::writeExpansionFolder(mc, "Later", "Brass");

    // Holds one input and the three results expected of it. An Invalid row expects an empty text
    // and an empty file.
    struct Case
    {
        juce::String text;
        SD type;
        PoolReference::Mode mode;
        juce::String reference;
        juce::File file;
    };

    // Paths only; this test writes none of these files, since parsing names a file without needing
    // it to exist.
    const auto image = strings.getChildFile("Images/ui/knob.png");
    const auto map = strings.getChildFile("SampleMaps/Legato.xml");
    const auto brassImage = brass.getChildFile("Images/x.png");

    // The kind supplies the sub-folder: {EXP::Strings}knob.png as an image is
    // StringsFolder/Images/knob.png. Backslashes stay in the text and become levels in the file. A
    // map file loses its ending in the text, so Legato.xml gives {EXP::Strings}Legato, while the
    // text alone names a file without the ending. The name comes from the expansion's info and not
    // from its folder, so a file in "Later" reads {EXP::Brass}.
    const Case cases[] = {
        {"{EXP::Strings}knob.png", SD::Images, PoolReference::ExpansionRelative, "{EXP::Strings}knob.png",
         strings.getChildFile("Images/knob.png")},
        {"{EXP::Strings}Loops/a.wav", SD::AudioFiles, PoolReference::ExpansionRelative, "{EXP::Strings}Loops/a.wav",
         strings.getChildFile("AudioFiles/Loops/a.wav")},
        {"{EXP::Strings}Legato\\a3.wav", SD::Samples, PoolReference::ExpansionRelative, "{EXP::Strings}Legato\\a3.wav",
         strings.getChildFile("Samples/Legato/a3.wav")},
        {"{EXP::Strings}Legato", SD::SampleMaps, PoolReference::ExpansionRelative, "{EXP::Strings}Legato",
         strings.getChildFile("SampleMaps/Legato")},
        {"{EXP::Strings}", SD::Images, PoolReference::ExpansionRelative, "{EXP::Strings}",
         strings.getChildFile("Images")},
        // names are compared exactly; an unknown one is no expansion
        {"{EXP::strings}knob.png", SD::Images, PoolReference::Invalid, "", {}},
        {"{EXP::Unknown}knob.png", SD::Images, PoolReference::Invalid, "", {}},
        // absolute files inside the expansions folder become expansion texts
        {image.getFullPathName(), SD::Images, PoolReference::ExpansionRelative, "{EXP::Strings}ui/knob.png", image},
        {map.getFullPathName(), SD::SampleMaps, PoolReference::ExpansionRelative, "{EXP::Strings}Legato", map},
        {brassImage.getFullPathName(), SD::Images, PoolReference::ExpansionRelative, "{EXP::Brass}x.png", brassImage},
        // the project's own texts are untouched
        {"{PROJECT_FOLDER}knob.png", SD::Images, PoolReference::Embedded, "{PROJECT_FOLDER}knob.png", {}},
    };

    for (const auto& c : cases)
    {
        const auto ref = parse(c.text, c.type);
        EXPECT_EQ(ref.getMode(), c.mode) << c.text;
        EXPECT_EQ(ref.getReferenceString(), c.reference) << c.text;
        EXPECT_EQ(ref.getFile(), c.file) << c.text;
        // Hashed from the canonical text and not from the input, so the path of Legato.xml and the
        // text {EXP::Strings}Legato end up with the same hash.
        EXPECT_EQ(ref.getHashCode(), c.reference.hashCode64()) << c.text;
    }
}

// A text from a preset or script never picks a file outside the expansion.
TEST_F(PoolReferenceExpansionTest, RemaindersThatLeaveTheExpansionAreRefused)
{
    // Each text leaves by another way: steps up with either slash, a root path, a home folder, a
    // drive, and a step up hidden by a trailing blank. The fourth goes down one level and up
    // three, which is two levels above its start.
    const char* texts[] = {
        "{EXP::Strings}../../x", "{EXP::Strings}..\\..\\x", "{EXP::Strings}/etc/passwd", "{EXP::Strings}a/../../../x",
        "{EXP::Strings}~/x",     "{EXP::Strings}C:\\x",     "{EXP::Strings}.. /x",
    };

    for (const auto* text : texts)
    {
        // Sample maps matter most here: with expansions switched off they take such a text as an
        // embedded entry, and a refused text must not end up as one.
        for (const auto type : {SD::Images, SD::AudioFiles, SD::Samples, SD::SampleMaps})
        {
            const auto ref = parse(text, type);
            EXPECT_EQ(ref.getMode(), PoolReference::Invalid) << text << " type " << static_cast<int>(type);
            EXPECT_EQ(ref.getFile(), juce::File()) << text;
            EXPECT_EQ(ref.createInputStream(), nullptr) << text;
        }
    }
}

// The text is made from the part below the expansion's root, whatever the
// root folder is called.
TEST_F(PoolReferenceExpansionTest, AbsoluteFilesBecomeTextsBelowTheirOwnRoot)
{
    // Both names are traps for a search of the path for "Images/". In Images/Images/knob.png the
    // first hit is the root folder, which would leave "Images/knob.png", and in
    // MyImages/Images/ui/knob.png the first hit lies inside the root's name.
    const auto images = test::writeExpansionFolder(mc, "Images", "Pictures");
    const auto myImages = test::writeExpansionFolder(mc, "MyImages", "Mine");
    // SetUp scanned before these two folders were written; a second scan makes them loaded
    // expansions for the texts parsed back below.
    ASSERT_TRUE(handler().scanExpansionFolder());

    struct Case
    {
        juce::File file;
        SD type;
        juce::String reference;
    };

    const Case cases[] = {
        {images.getChildFile("Images/knob.png"), SD::Images, "{EXP::Pictures}knob.png"},
        {myImages.getChildFile("Images/ui/knob.png"), SD::Images, "{EXP::Mine}ui/knob.png"},
        {images.getChildFile("SampleMaps/Images.xml"), SD::SampleMaps, "{EXP::Pictures}Images"},
    };

    for (const auto& c : cases)
    {
        const auto ref = parse(c.file.getFullPathName(), c.type);
        EXPECT_EQ(ref.getMode(), PoolReference::ExpansionRelative) << c.file.getFullPathName();
        EXPECT_EQ(ref.getReferenceString(), c.reference) << c.file.getFullPathName();
        // Made from a path, a map reference keeps the .xml in its file. Its text has lost the
        // ending, so parsing that text names the file without it, and the expected path below is
        // cut to match.
        EXPECT_EQ(ref.getFile(), c.file);

        // the text resolves back to the same file
        EXPECT_EQ(parse(ref.getReferenceString(), c.type).getFile().getFullPathName(),
                  c.type == SD::SampleMaps ? c.file.getFullPathName().upToLastOccurrenceOf(".xml", false, false)
                                           : c.file.getFullPathName());
    }

    // a path that climbs out of the expansions folder is no expansion file
    const auto climbing = handler().getExpansionFolder().getFullPathName() + "/StringsFolder/../../x.png";
    // The first step up leaves StringsFolder and the second the expansions folder, although the
    // path starts with the folder's own. Comparing beginnings alone would take it for an expansion
    // file.
    const auto ref = parse(climbing, SD::Images);
    EXPECT_EQ(ref.getMode(), PoolReference::AbsoluteFile);
    EXPECT_EQ(ref.getReferenceString(), climbing);
}

// Only files inside the kind's own sub-folder get the expansion's text; any
// other file of the expansion keeps its full path (and so its own hash).
TEST_F(PoolReferenceExpansionTest, FilesOutsideTheKindsSubFolderStayAbsolute)
{
    // Four near misses for the image folder: the expansion's root, an "Images" folder below
    // another kind, a folder whose name merely starts with "Images", and the folder of another
    // kind.
    const juce::File files[] = {
        strings.getChildFile("notes.png"),
        strings.getChildFile("AudioFiles/Images/x.png"),
        strings.getChildFile("ImagesOld/x.png"),
        strings.getChildFile("Samples/a.png"),
    };

    juce::Array<juce::int64> hashes;

    for (const auto& f : files)
    {
        const auto ref = parse(f.getFullPathName(), SD::Images);
        EXPECT_EQ(ref.getMode(), PoolReference::AbsoluteFile) << f.getFullPathName();
        EXPECT_EQ(ref.getReferenceString(), f.getFullPathName());
        EXPECT_EQ(ref.getFile(), f);
        hashes.addIfNotAlreadyThere(ref.getHashCode());
    }

    // Equal hashes would have been added once only, so a smaller count means that two different
    // files share a hash. The cast matches the signed size of juce::Array.
    EXPECT_EQ(hashes.size(), static_cast<int>(std::size(files)));

    // the same file as a sample map is outside "SampleMaps/" too
    const auto map = strings.getChildFile("Images/Legato.xml");
    EXPECT_EQ(parse(map.getFullPathName(), SD::SampleMaps).getMode(), PoolReference::AbsoluteFile);
}

TEST_F(PoolReferenceExpansionTest, StreamsReadTheExpansionsFileAndDisabledExpansionsResolveNothing)
{
    // Written for real, since a stream is opened on it. The content needn't be an image because
    // the stream hands out the raw bytes.
    const auto image = test::writeFileBelow(strings, "Images/knob.png", "PNGDATA");

    const auto ref = parse("{EXP::Strings}knob.png", SD::Images);
    EXPECT_TRUE(ref.isValid());
    EXPECT_TRUE(ref.isRelativeReference());

    auto stream = ref.createInputStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readEntireStreamAsString(), "PNGDATA");

    // The file stays on disk, so the different results below come from the switch alone: the
    // wildcard text turns Invalid and the path no longer becomes {EXP::Strings}knob.png.
    handler().setEnabled(false);

    EXPECT_EQ(parse("{EXP::Strings}knob.png", SD::Images).getMode(), PoolReference::Invalid);

    const auto absolute = parse(image.getFullPathName(), SD::Images);
    EXPECT_EQ(absolute.getMode(), PoolReference::AbsoluteFile);
    EXPECT_EQ(absolute.getReferenceString(), image.getFullPathName());
}

TEST_F(PoolReferenceExpansionTest, WithFileHandlerMapsProjectTextsIntoAnExpansion)
{
    auto* project = &mc.getSampleManager().getProjectHandler();

    // a stored reference whose remainder climbs out (parsing would refuse it)
    auto* stored = new juce::DynamicObject();
    // The var made from this object below shares its ownership by reference count, so the object
    // needs no delete.
    stored->setProperty("HashCode", juce::var(juce::String("{PROJECT_FOLDER}../../x.png").hashCode64()));
    stored->setProperty("Mode", static_cast<int>(PoolReference::Embedded));
    stored->setProperty("Reference", "{PROJECT_FOLDER}../../x.png");
    stored->setProperty("Type", static_cast<int>(SD::Images));
    // The value constructor takes mode and text as stored, which is how the climbing text gets
    // past parsing. The braces matter: with round brackets this line would declare a function.
    const PoolReference climbing{juce::var(stored)};

    struct Case
    {
        const char* name;
        PoolReference ref;
        // Not owned. The rows point to the loaded expansion or to the project's handler, and both
        // belong to the controller.
        const FileHandlerBase* target;
        PoolReference::Mode mode;
        juce::String reference;
        juce::File file;
    };

    // In the first row the wildcard is exchanged and the remainder kept, so
    // {PROJECT_FOLDER}ui/knob.png becomes {EXP::Strings}ui/knob.png and now has a file. The last
    // row shows that the remainder is checked again while mapping, whatever the reference held
    // before.
    const Case cases[] = {
        {"project text into the expansion", parse("{PROJECT_FOLDER}ui/knob.png", SD::Images), expansion,
         PoolReference::ExpansionRelative, "{EXP::Strings}ui/knob.png", strings.getChildFile("Images/ui/knob.png")},
        {"the project's handler keeps it",
         parse("{PROJECT_FOLDER}ui/knob.png", SD::Images),
         project,
         PoolReference::Embedded,
         "{PROJECT_FOLDER}ui/knob.png",
         {}},
        {"expansion texts stay", parse("{EXP::Strings}a.png", SD::Images), expansion, PoolReference::ExpansionRelative,
         "{EXP::Strings}a.png", strings.getChildFile("Images/a.png")},
        {"a climbing remainder names nothing", climbing, expansion, PoolReference::Invalid, "", {}},
    };

    for (const auto& c : cases)
    {
        const auto mapped = c.ref.withFileHandler(c.target);
        EXPECT_EQ(mapped.getMode(), c.mode) << c.name;
        EXPECT_EQ(mapped.getReferenceString(), c.reference) << c.name;
        EXPECT_EQ(mapped.getFile(), c.file) << c.name;
    }

    handler().setEnabled(false);
    // The text and target are of the kind that mapped above. With expansions off the reference
    // comes back unchanged instead of turning Invalid, so the project's entry is still reachable.
    const auto copy = parse("{PROJECT_FOLDER}knob.png", SD::Images).withFileHandler(expansion);
    EXPECT_EQ(copy.getMode(), PoolReference::Embedded) << "disabled expansions map nothing";
    EXPECT_EQ(copy.getReferenceString(), "{PROJECT_FOLDER}knob.png");
}

} // namespace
} // namespace runa
