/*
 * Checks how an Expansion deals with its folder on disk: which kind the info files select, what
 * initialise() creates and writes, when an info file must stay untouched, and how references,
 * wildcards and the in-use count behave. The fixture gives each test a fresh temporary folder and
 * a MainController; the tests write small files there, run an Expansion over them and compare both
 * its answers and the files left behind. Expansions are local objects that hold a pointer to the
 * fixture's controller, so they end before TearDown() destroys it. Where the destructor's effect
 * on disk matters, an inner block ends the expansion before the file is read again.
 */
#include "resources/expansions/Expansion.h"

#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "resources/pools/PoolCollection.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/expansions/ExpansionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

class ExpansionFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = test::uniqueTempFolder("expansion");
        base.createDirectory();
        mc = std::make_unique<MainController>();
    }

    void TearDown() override
    {
        // The controller is destroyed while the folder still exists, so nothing it does on the way
        // out meets deleted files.
        mc.reset();
        base.deleteRecursively();
    }

    juce::File base;
    std::unique_ptr<MainController> mc;
};

// Lists the root element's attribute names in document order, so a test can check the order as
// well as the presence. A file that cannot be parsed gives an empty list, which then fails the
// comparison.
juce::StringArray attributeNames(const juce::File& xmlFile)
{
    juce::StringArray names;

    if (auto xml = juce::parseXML(xmlFile))
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            names.add(xml->getAttributeName(i));

    return names;
}

TEST_F(ExpansionFolderTest, KindIsTakenFromTheInfoFilesInPrecedenceOrder)
{
    struct Case
    {
        const char* files;
        Expansion::ExpansionType expected;
    };

    // The rows cover all eight combinations of the three file names. They fix the precedence as
    // Encrypted over Intermediate over FileBased; with no info file the answer is
    // numExpansionType, which serves as "no expansion here".
    const Case cases[] = {
        {"", Expansion::numExpansionType},
        {"expansion_info.xml", Expansion::FileBased},
        {"info.rxi", Expansion::Intermediate},
        {"info.rxp", Expansion::Encrypted},
        {"expansion_info.xml info.rxi", Expansion::Intermediate},
        {"expansion_info.xml info.rxp", Expansion::Encrypted},
        {"info.rxi info.rxp", Expansion::Encrypted},
        {"expansion_info.xml info.rxi info.rxp", Expansion::Encrypted},
    };

    int index = 0;

    for (const auto& c : cases)
    {
        // Every row gets its own folder (kind0, kind1, ...), since files left by an earlier row
        // would otherwise decide the result.
        const auto folder = base.getChildFile("kind" + juce::String(index++));
        folder.createDirectory();

        for (const auto& name : juce::StringArray::fromTokens(c.files, " ", ""))
            if (name.isNotEmpty())
                folder.getChildFile(name).create();

        EXPECT_EQ(Expansion::getExpansionTypeFromFolder(folder), c.expected) << c.files;
    }

    // a folder named like an info file does not count
    const auto withFolder = base.getChildFile("folderNotFile");
    // createDirectory() also makes the missing parent, so withFolder itself exists and holds only
    // a directory with the info file's name.
    withFolder.getChildFile("expansion_info.xml").createDirectory();
    EXPECT_EQ(Expansion::getExpansionTypeFromFolder(withFolder), Expansion::numExpansionType);
}

TEST_F(ExpansionFolderTest, KindNamesAndInfoFileNames)
{
    struct Case
    {
        // A plain int, so that values outside the enum can be passed as well.
        int type;
        const char* name;
        const char* infoFile;
    };

    // 3 and -1 are no valid kinds: their name is empty, but the info file falls back to the one
    // for FileBased.
    const Case cases[] = {
        {0, "FileBased", "expansion_info.xml"}, {1, "Intermediate", "info.rxi"}, {2, "Encrypted", "info.rxp"},
        {3, "", "expansion_info.xml"},          {-1, "", "expansion_info.xml"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(Expansion::getExpansionTypeName(c.type), juce::String(c.name)) << c.type;
        EXPECT_EQ(Expansion::getExpansionInfoFile(base, c.type).getFileName(), juce::String(c.infoFile)) << c.type;
    }
}

TEST_F(ExpansionFolderTest, InitialisingAFolderWithOnlyAnInfoFileCompletesIt)
{
    // The folder name differs from the Name attribute, so the getName() check below shows that the
    // attribute wins over the folder name.
    const auto folder = base.getChildFile("StringsFolder");
    const auto info = test::writeInfoFile(folder, "<ExpansionInfo Name=\"Strings\" Custom=\"kept\"/>");

    Expansion e(mc.get(), folder);
    EXPECT_TRUE(e.initialise().wasOk());

    // These seven folders are the ones initialise() must create; "Scripts" is not among them,
    // which the last check of this test relies on.
    for (const auto* sub :
         {"AdditionalSourceCode", "AudioFiles", "Images", "SampleMaps", "MidiFiles", "UserPresets", "Samples"})
        EXPECT_TRUE(folder.getChildFile(sub).isDirectory()) << sub;

    // the defaults follow the attributes the file had
    EXPECT_EQ(attributeNames(info),
              juce::StringArray({"Name", "Custom", "Version", "ProjectName", "ProjectVersion", "Tags"}));

    auto xml = juce::parseXML(info);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), juce::String("ExpansionInfo"));
    EXPECT_EQ(xml->getStringAttribute("Name"), juce::String("Strings"));
    EXPECT_EQ(xml->getStringAttribute("Custom"), juce::String("kept"));
    EXPECT_EQ(xml->getStringAttribute("Version"), juce::String("1.0.0"));
    EXPECT_EQ(xml->getStringAttribute("ProjectName"), getProductName());
    EXPECT_EQ(xml->getStringAttribute("ProjectVersion"), getProductVersion());
    // Only the presence of Tags is checked, not its value.
    EXPECT_TRUE(xml->hasAttribute("Tags"));

    // The raw text is read here because a parsed document no longer shows its declaration,
    // encoding or line endings.
    const auto text = info.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml")) << text;
    EXPECT_TRUE(text.contains("UTF-8"));
    EXPECT_FALSE(text.containsChar('\r'));

    EXPECT_EQ(e.getName(), juce::String("Strings"));
    EXPECT_EQ(e.getProperty("Custom"), juce::String("kept"));
    EXPECT_EQ(e.getPropertyObject().getProperty("Custom", {}).toString(), juce::String("kept"));

    // the file handler resolves the new folders
    EXPECT_EQ(e.getSubDirectory(FileHandlerBase::Images), folder.getChildFile("Images"));
    EXPECT_EQ(e.getSubDirectory(FileHandlerBase::Samples), folder.getChildFile("Samples"));
    // An expansion gets no "Scripts" folder, so the lookup gives an invalid File instead of a path
    // that does not exist.
    EXPECT_EQ(e.getSubDirectory(FileHandlerBase::Scripts), juce::File());
}

TEST_F(ExpansionFolderTest, MissingOrBrokenInfoFileGivesDefaultsNamedAfterTheFolder)
{
    struct Case
    {
        const char* label;
        bool hasFile;
        juce::String content;
        bool keptAsItWas; // text that cannot be read is the user's, never replaced
    };

    // Builds well-formed XML, so it can only be refused for its depth. A depth of 2 with "<a>"
    // gives a root holding <a><a></a></a>. The tag passed in must open an element named a, to
    // match the closing tags.
    const auto nested = [](int depth, const juce::String& openTag)
    {
        return "<ExpansionInfo Name=\"Deep\">" + juce::String::repeatedString(openTag, depth) +
               juce::String::repeatedString("</a>", depth) + "</ExpansionInfo>";
    };

    // Missing, empty and blank files hold nothing of the user's and are filled with defaults. The
    // others have content and must survive. In the last row "/>" stands inside an attribute value;
    // a depth count that took it for the end of the element would never see the nesting.
    const Case cases[] = {
        {"missing", false, {}, false},
        {"empty", true, "", false},
        {"blank", true, "  \n", false},
        {"cut short", true, "<ExpansionInfo Name=\"Half", true},
        {"not xml", true, "just text", true},
        // nesting that would exhaust the stack, also behind quoted tag ends
        {"deeply nested", true, nested(100000, "<a>"), true},
        {"nested behind quotes", true, nested(100000, "<a x=\"/>\">"), true},
    };

    for (const auto& c : cases)
    {
        const auto folder = base.getChildFile(juce::String("Pack ") + c.label);
        folder.createDirectory();

        if (c.hasFile)
            test::writeInfoFile(folder, c.content);

        {
            // The inner block runs the destructor before the file is examined, so a write made at
            // that point would be noticed too.
            Expansion e(mc.get(), folder);
            EXPECT_TRUE(e.initialise().wasOk()) << c.label;
            EXPECT_EQ(e.getName(), folder.getFileName()) << c.label;
            EXPECT_EQ(e.getProperty("Version"), juce::String("1.0.0")) << c.label;
            EXPECT_EQ(e.getInfoTree().getType(), juce::Identifier("ExpansionInfo")) << c.label;
        }

        const auto infoFile = folder.getChildFile("expansion_info.xml");
        // Reading the folder afresh must give the same default name even where the file was kept:
        // "Pack deeply nested" is expected although the file still says "Deep".
        EXPECT_EQ(Expansion::loadInfoTree(folder).getProperty("Name").toString(), folder.getFileName()) << c.label;

        if (c.keptAsItWas)
        {
            // neither initialise nor the destructor wrote the defaults over it
            EXPECT_EQ(infoFile.loadFileAsString(), c.content) << c.label;
            continue;
        }

        // Reached only by the rows whose file may be written; the defaults must now be on disk,
        // not just in memory.
        auto xml = juce::parseXML(infoFile);
        ASSERT_NE(xml, nullptr) << c.label;
        EXPECT_EQ(xml->getStringAttribute("Name"), folder.getFileName()) << c.label;
    }

    // child trees of a sensible depth are kept, comments and quotes do not count
    const auto folder = base.getChildFile("Pack nested children");
    // One <a> with an attribute plus 30 more make 31 open elements, hence the 31 closing tags. The
    // unclosed <a> tags in the comment and the CDATA section are text and must not add to the
    // depth.
    test::writeInfoFile(folder, "<ExpansionInfo Name=\"Kept\"><!-- <a><a><a> --><a x=\"<<\">" +
                                    juce::String::repeatedString("<a>", 30) + juce::String::repeatedString("</a>", 31) +
                                    "<![CDATA[<a><a>]]></ExpansionInfo>");

    const auto tree = Expansion::loadInfoTree(folder);
    EXPECT_EQ(tree.getProperty("Name").toString(), juce::String("Kept"));
    // The outermost <a> is the only child expected; the CDATA text does not count as a second one.
    EXPECT_EQ(tree.getNumChildren(), 1);
}

TEST_F(ExpansionFolderTest, PackagedFoldersNeverHaveTheirInfoFileRewritten)
{
    for (const auto* packaged : {"info.rxi", "info.rxp"})
    {
        const auto folder = base.getChildFile(juce::String("Packaged_") + packaged);
        // The file has only a Name, so adding the default attributes would change its text and be
        // caught by the comparison at the end.
        const auto info = test::writeInfoFile(folder, "<ExpansionInfo Name=\"Keep\"/>");
        folder.getChildFile(packaged).create();

        const auto before = info.loadFileAsString();

        {
            Expansion e(mc.get(), folder);
            EXPECT_TRUE(e.initialise().wasOk());
            // Asks for a save directly, so that initialise(), an explicit save and the destructor
            // are all covered by the one comparison below.
            e.saveExpansionInfoFile();
            EXPECT_EQ(e.getName(), juce::String("Keep"));
        }

        EXPECT_EQ(info.loadFileAsString(), before) << packaged;
    }
}

TEST_F(ExpansionFolderTest, DestroyingAnExpansionWhoseFolderWasDeletedWritesNothing)
{
    const auto folder = test::makeExpansionFolder(base, "Gone", "Gone");

    {
        Expansion e(mc.get(), folder);
        ASSERT_TRUE(e.initialise().wasOk());
        // The expansion is still alive here. Its destructor runs at the end of the block with the
        // folder gone, and a save that created missing parents would bring the folder back.
        ASSERT_TRUE(folder.deleteRecursively());
    }

    EXPECT_FALSE(folder.exists());

    // an expansion that never read its info writes nothing either
    const auto untouched = base.getChildFile("Untouched");
    untouched.createDirectory();
    untouched.getChildFile("expansion_info.xml").replaceWithText("<Mine/>");
    {
        // Built and destroyed without initialise(). The root tag "Mine" is not the one the
        // defaults use, so any rewrite would show.
        Expansion e(mc.get(), untouched);
    }
    EXPECT_EQ(untouched.getChildFile("expansion_info.xml").loadFileAsString(), juce::String("<Mine/>"));
}

TEST_F(ExpansionFolderTest, WildcardNamesAreTakenFromExpansionReferences)
{
    struct Case
    {
        const char* reference;
        const char* name;
    };

    // The name runs from after "{EXP::" to the last "}" on the same line, and the prefix must
    // start the string: a leading space already prevents a match. An empty name and no match both
    // give an empty string.
    const Case cases[] = {
        {"{EXP::Strings}", "Strings"},
        {"{EXP::Strings}knob.png", "Strings"},
        {"{EXP::Strings}sub/}x.png", "Strings}sub/"}, // greedy: up to the last brace
        {"{EXP::A}}", "A}"},
        {"{EXP::}", ""},
        {"{EXP::NoClose", ""},
        {"{PROJECT_FOLDER}knob.png", ""},
        {"EXP::Strings}", ""},
        {" {EXP::Strings}", ""},
        {"{EXP::A}b\n}c", "A"}, // no match across a line break
        {"{EXP::A\n}", ""},
        {"", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(Expansion::getExpansionNameFromWildcard(c.reference), juce::String(c.name)) << c.reference;

    // a very long reference is no problem
    const auto longName = juce::String::repeatedString("x", 200000);
    // A matcher that recursed once per character could run out of stack on a name of this length.
    EXPECT_EQ(Expansion::getExpansionNameFromWildcard("{EXP::" + longName + "}"), longName);

    // Folder "S" holds an expansion named "Strings", so the wildcard checked below must be built
    // from the name and not from the folder.
    const auto folder = test::makeExpansionFolder(base, "S", "Strings");
    Expansion e(mc.get(), folder);
    ASSERT_TRUE(e.initialise().wasOk());

    EXPECT_EQ(e.getWildcardReference(), juce::String("{EXP::Strings}"));
    EXPECT_EQ(Expansion::getExpansionNameFromWildcard(e.getWildcardReference() + "a.wav"), juce::String("Strings"));
}

TEST_F(ExpansionFolderTest, ReferencesForFilesStayInsideTheKindsFolder)
{
    const auto folder = test::makeExpansionFolder(base, "Refs", "Refs");
    const auto redirected = base.getChildFile("ElsewhereImages");
    redirected.createDirectory();

    Expansion e(mc.get(), folder);
    ASSERT_TRUE(e.initialise().wasOk());

    // The file is never created; a reference is made from the path alone.
    const auto plain = e.createReferenceForFile("knobs/knob.png", FileHandlerBase::Images);
    EXPECT_EQ(plain.getFile(), folder.getChildFile("Images/knobs/knob.png"));
    EXPECT_EQ(plain.getFileType(), FileHandlerBase::Images);

    // Covers a leading parent step, parent steps behind a sub-folder (one down and two up ends
    // outside "Images"), an absolute path and a drive path.
    for (const auto* escaping : {"../outside.png", "a/../../outside.png", "/etc/passwd", "C:\\x.png"})
        EXPECT_FALSE(e.createReferenceForFile(escaping, FileHandlerBase::Images).isValid(true)) << escaping;

    // a redirect file in the sub-folder moves the reference with it
    FileHandlerBase::getLinkFile(folder.getChildFile("Images"))
        .replaceWithText(redirected.getFullPathName(), false, false, "\n");
    // initialise() ran before the link file existed, so the folders have to be resolved again for
    // it to count.
    e.checkSubDirectories();

    EXPECT_EQ(e.createReferenceForFile("knob.png", FileHandlerBase::Images).getFile(),
              redirected.getChildFile("knob.png"));
}

TEST_F(ExpansionFolderTest, XmlFilesAreRecognisedByTheirFirstCharacter)
{
    struct Case
    {
        const char* label;
        juce::MemoryBlock content;
        bool expected;
    };

    // strlen() leaves out the terminator, so a block holds exactly the characters written in the
    // row.
    const auto text = [](const char* s) { return juce::MemoryBlock(s, strlen(s)); };
    // Three mark bytes come before the "<", so the check has to skip them to find the first
    // character.
    const unsigned char bom[] = {0xEF, 0xBB, 0xBF, '<', 'a', '/', '>'};

    const Case cases[] = {
        {"element", text("<a/>"), true},
        {"leading space", text(" <a/>"), false},
        {"empty", text(""), false},
        {"binary", text("\x01\x02"), false},
        {"byte order mark", juce::MemoryBlock(bom, sizeof(bom)), true},
    };

    for (const auto& c : cases)
    {
        const auto f = base.getChildFile(juce::String("x_") + c.label);
        // Written as raw data, so that the bytes reach the file without any text conversion.
        f.replaceWithData(c.content.getData(), c.content.getSize());
        EXPECT_EQ(Expansion::isXmlFile(f), c.expected) << c.label;
    }

    EXPECT_FALSE(Expansion::isXmlFile(base.getChildFile("missing")));
}

TEST_F(ExpansionFolderTest, InUseCountNeverGoesBelowZero)
{
    Expansion e(mc.get(), base);

    EXPECT_FALSE(e.isInUse());
    // Decrementing returns the new count and stops at zero, so a surplus call is harmless: after
    // two increments the three calls below give 1, 0 and 0.
    EXPECT_EQ(e.decrementInUseCount(), 0);

    e.incrementInUseCount();
    e.incrementInUseCount();
    EXPECT_TRUE(e.isInUse());
    EXPECT_EQ(e.decrementInUseCount(), 1);
    EXPECT_EQ(e.decrementInUseCount(), 0);
    EXPECT_EQ(e.decrementInUseCount(), 0);
    EXPECT_FALSE(e.isInUse());
}

TEST_F(ExpansionFolderTest, PlainExpansionsCannotBeEncrypted)
{
    Expansion e(mc.get(), base);
    // The refusal needs no initialise() and comes back as a failed Result; the exact message is
    // part of the check.
    const auto r = e.encodeExpansion();

    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.getErrorMessage(),
              juce::String("The current project does not allow encryption because it's FileBased only"));
}

TEST_F(ExpansionFolderTest, SampleMapsAreLoadedWhenInitialised)
{
    const auto folder = test::makeExpansionFolder(base, "Maps", "Maps");
    // The sample maps have to be in place before initialise(), which is the only call here that
    // can fill the pool.
    folder.getChildFile("SampleMaps").createDirectory();
    folder.getChildFile("SampleMaps/One.xml").replaceWithText("<samplemap ID=\"One\"/>");
    folder.getChildFile("SampleMaps/Two.xml").replaceWithText("<samplemap ID=\"Two\"/>");

    Expansion e(mc.get(), folder);
    ASSERT_TRUE(e.initialise().wasOk());

    // One entry per XML file, without the test asking for either map to be loaded.
    EXPECT_EQ(e.getPoolCollection()->getSampleMapPool().getNumEntries(), 2);
}

} // namespace
} // namespace runa
