/*
 * Checks that a window's shortcuts can be registered, looked up from a component inside it and
 * kept in an XML settings file. ShortcutWindow supplies the shortcuts and the file, and each test
 * calls loadKeyPressMap before it looks a key up in the window. The KeyMappingFiles tests work in
 * a temporary folder of their own, where they either save and reload changes or start from a file
 * written by hand. A broken file has to fail the load and still leave the defaults usable.
 */
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// JUCE makes commandModifier the same as ctrlModifier outside macOS, so this is command + S there
// and ctrl + S elsewhere. The text character 0 matches any other in JUCE's comparison of key
// presses.
const juce::KeyPress saveKey('s', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress gotoKey('g', juce::ModifierKeys::ctrlModifier, 0);

class ShortcutWindow : public juce::Component, public TopLevelWindowWithKeyMappings
{
public:
    // The editor has to be a child of the window: lookups start from it and can reach the window
    // only through its parent.
    explicit ShortcutWindow(juce::File f) : file(std::move(f)) { addAndMakeVisible(editor); }

    // Registration order matters to the tests, which address "save" as command 1.
    void initialiseAllKeyPresses() override
    {
        addShortcut(&editor, "Editing", "save", "Save", saveKey);
        addShortcut(&editor, "Editing", "goto", "Goto line", gotoKey);
    }

    juce::File getKeyPressSettingFile() const override { return file; }

    juce::File file;
    juce::Component editor;
};

// Gives each attribute its own name, since a repeated name would be malformed XML for another
// reason: a count of 2 yields a0="1" and a1="1", each with a leading space.
juce::String manyAttributes(int count)
{
    juce::String text;

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"1\"";

    return text;
}

class KeyMappingFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::uniqueTempFolder("runa_key_mappings");
        ASSERT_TRUE(folder.createDirectory());
        // The Settings folder is not created here, so a save has to create it, and a load has to
        // accept that it is missing.
        file = folder.getChildFile("Settings").getChildFile("KeyPresses.xml");
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
    juce::File file;
};

TEST(TopLevelWindowWithKeyMappings, ShortcutsAreRegisteredAndFoundFromInsideTheWindow)
{
    // An empty File names no settings file; the load must still succeed and leave the defaults
    // registered.
    ShortcutWindow window({});
    ASSERT_TRUE(window.loadKeyPressMap().wasOk());

    auto* c = &window.editor;
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(c, "save"), saveKey);
    EXPECT_TRUE(TopLevelWindowWithKeyMappings::matches(c, gotoKey, "goto"));
    EXPECT_FALSE(TopLevelWindowWithKeyMappings::matches(c, saveKey, "goto"));
    EXPECT_FALSE(TopLevelWindowWithKeyMappings::matches(c, saveKey, "unknown"));

    struct Case
    {
        const char* text;
        juce::KeyPress expected;
    };

    // "$" looks up a registered id, and a doubled "$$" finds the same one; an unknown or missing
    // id gives an invalid key. Other text is parsed as a key description: "ctrl + G" equals
    // gotoKey, made from 'g', because JUCE ignores case when comparing letter keys.
    const Case cases[] = {
        {"$save", saveKey}, {"$goto", gotoKey}, {"$$save", saveKey},   {"$unknown", {}},
        {"$", {}},          {"", {}},           {"ctrl + G", gotoKey}, {"F5", juce::KeyPress(juce::KeyPress::F5Key)},
    };

    for (const auto& k : cases)
        EXPECT_EQ(TopLevelWindowWithKeyMappings::getKeyPressFromString(c, k.text), k.expected) << k.text;

    const auto* info = window.getKeyMappings().getCommandManager().getCommandForID(1);
    ASSERT_NE(info, nullptr);
    // The short name carries the id in the "$save" form that getKeyPressFromString accepts.
    EXPECT_EQ(info->shortName, "Save ($save)");
    EXPECT_EQ(info->categoryName, "Editing");
}

TEST(TopLevelWindowWithKeyMappings, AnIdRegisteredTwiceKeepsItsFirstRegistration)
{
    ShortcutWindow window({});
    window.loadKeyPressMap();

    // Same id, but another category, name and key. Neither this nor the second load may add a
    // command, so the count stays at 2 for "save" and "goto".
    TopLevelWindowWithKeyMappings::addShortcut(&window, "Other", "save", "Another save", juce::KeyPress('x'));
    window.loadKeyPressMap();

    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&window.editor, "save"), saveKey);
    EXPECT_EQ(window.getKeyMappings().getCommandManager().getNumCommands(), 2);
    EXPECT_EQ(window.getKeyMappings().getCommandManager().getCommandForID(1)->shortName, "Save ($save)");
}

TEST(TopLevelWindowWithKeyMappings, ComponentsOutsideAKeyMappingWindowGetNothing)
{
    juce::Component outside;
    TopLevelWindowWithKeyMappings::addShortcut(&outside, "Editing", "save", "Save", saveKey);

    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&outside, "save"), juce::KeyPress());
    EXPECT_FALSE(TopLevelWindowWithKeyMappings::matches(&outside, saveKey, "save"));
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getKeyPressFromString(&outside, "$save"), juce::KeyPress());
    // "F5" needs no registered shortcut and resolves inside a window, yet without a component the
    // result is an invalid key.
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getKeyPressFromString(nullptr, "F5"), juce::KeyPress());
}

TEST_F(KeyMappingFiles, UserChangesSurviveASaveAndLoad)
{
    const juce::KeyPress userKey('k', juce::ModifierKeys::ctrlModifier, 0);

    {
        ShortcutWindow window(file);
        ASSERT_TRUE(window.loadKeyPressMap().wasOk());

        auto& m = window.getKeyMappings();
        // Removing the default and adding another key are separate changes, and both must reach
        // the file: without the first, saveKey would still match after the reload.
        m.removeKeyPress(saveKey);
        m.addKeyPress(1, userKey);
        ASSERT_TRUE(window.saveKeyPressMap().wasOk());
    }

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_FALSE(text.containsChar('\r'));

    // A second window has only the file to learn the changes from; "goto" was left alone and must
    // keep its default.
    ShortcutWindow window(file);
    ASSERT_TRUE(window.loadKeyPressMap().wasOk());
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&window.editor, "save"), userKey);
    EXPECT_FALSE(TopLevelWindowWithKeyMappings::matches(&window.editor, saveKey, "save"));
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&window.editor, "goto"), gotoKey);
}

TEST_F(KeyMappingFiles, OnlyDifferencesFromTheDefaultsAreWritten)
{
    ShortcutWindow window(file);
    window.loadKeyPressMap();
    ASSERT_TRUE(window.saveKeyPressMap().wasOk());

    auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("KEYMAPPINGS"));
    // With nothing changed, the root element stands alone. Defaults are therefore not frozen into
    // the user's file.
    EXPECT_EQ(xml->getNumChildElements(), 0);
}

TEST_F(KeyMappingFiles, AnUnreadableFileKeepsTheDefaultsAndIsMovedAsideBeforeItIsReplaced)
{
    // Each entry must be refused by the load. The last three are well-formed and fail on size
    // alone: 33 references in one value, 2049 generated attributes plus basedOnDefaults, and 4097
    // mappings.
    const juce::String broken[] = {
        "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING", "<SOMETHING_ELSE/>", "\x01\x02 not xml",
        // Each of these overflows the stack of JUCE's parser.
        "<KEYMAPPINGS>" + juce::String::repeatedString("<a>", 100000),
        "<!DOCTYPE x [<!ENTITY a \"&xa;\">]><KEYMAPPINGS basedOnDefaults=\"1\" x=\"&a;\"/>",
        // JUCE's parser never ends on this one.
        "<KEYMAPPINGS basedOnDefaults=\"1\"> <?x?>b</KEYMAPPINGS>",
        // JUCE's parser reads each of these in time growing with the square of
        // the references in a value, the attributes of an element
        "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"1\" description=\"" +
            juce::String::repeatedString("&amp;", 33) + "\" key=\"ctrl + K\"/></KEYMAPPINGS>",
        "<KEYMAPPINGS basedOnDefaults=\"1\"" + manyAttributes(2049) + "/>",
        // and the mappings in time growing with the square of their number
        "<KEYMAPPINGS basedOnDefaults=\"1\">" +
            juce::String::repeatedString("<MAPPING commandId=\"1\" description=\"d\" key=\"ctrl + K\"/>", 4097) +
            "</KEYMAPPINGS>"};

    for (const auto& content : broken)
    {
        // Clears the file and the copy kept by the previous round, so that a leftover copy cannot
        // satisfy the checks below.
        folder.deleteRecursively();
        ASSERT_TRUE(file.create().wasOk());
        ASSERT_TRUE(file.replaceWithText(content));

        ShortcutWindow window(file);
        const auto result = window.loadKeyPressMap();
        EXPECT_TRUE(result.failed()) << content.substring(0, 60);
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
        EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&window.editor, "save"), saveKey);

        // The save goes through the window whose load failed; it must put the old content aside
        // before writing the new file.
        ASSERT_TRUE(window.saveKeyPressMap().wasOk());

        const auto kept = file.getSiblingFile("KeyPresses.xml.unreadable");
        ASSERT_TRUE(kept.existsAsFile()) << content.substring(0, 60);
        // Compared inside EXPECT_TRUE so that a failure prints 60 characters and not the whole
        // content, which exceeds 300000 characters in one case.
        EXPECT_TRUE(kept.loadFileAsString() == content) << content.substring(0, 60);
        EXPECT_NE(juce::parseXML(file), nullptr);
    }
}

TEST_F(KeyMappingFiles, HandEditedFilesWithCommentsAndBracketsInValuesLoad)
{
    ASSERT_TRUE(file.create().wasOk());
    // Tags inside a comment, "/>" inside a value, single quotes and a CDATA opening inside a value
    // are all legal here, so a check that merely counts brackets would refuse this file wrongly.
    ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<!-- <a><b><c> -->\n"
                                     "<KEYMAPPINGS basedOnDefaults=\"1\">\n"
                                     "  <UNMAPPING commandId=\"1\" description=\"a/>b\" key=\"command + S\"/>\n"
                                     "  <MAPPING commandId='1' description='<![CDATA[ >' key='ctrl + K'/>\n"
                                     "</KEYMAPPINGS>\n"));

    ShortcutWindow window(file);
    ASSERT_TRUE(window.loadKeyPressMap().wasOk());
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&window.editor, "save"),
              juce::KeyPress('k', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_FALSE(TopLevelWindowWithKeyMappings::matches(&window.editor, saveKey, "save"));
}

TEST_F(KeyMappingFiles, MissingAndEmptyFilesKeepTheDefaults)
{
    ShortcutWindow window(file);
    EXPECT_TRUE(window.loadKeyPressMap().wasOk());

    // Creates a file of zero length, which counts as having no changes and not as a broken file.
    ASSERT_TRUE(file.create().wasOk());
    ShortcutWindow second(file);
    EXPECT_TRUE(second.loadKeyPressMap().wasOk());
    EXPECT_EQ(TopLevelWindowWithKeyMappings::getFirstKeyPress(&second.editor, "goto"), gotoKey);
}

} // namespace
} // namespace runa
