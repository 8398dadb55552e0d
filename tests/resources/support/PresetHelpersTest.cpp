/*
 * Checks the helpers that turn a preset file into a tree entry, walk the plugin parameters saved
 * in presets, append a value to a tree and create the default sample folder. The file tests write
 * into a temporary folder that is made and deleted around each of them. The walk is a template, so
 * it runs here over small fakes that offer just the calls it makes.
 */
#include "resources/support/PresetHelpers.h"

#include "core/platform/Platform.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

class PresetFileTreeTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes into a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write(const juce::String& name, const juce::String& text)
    {
        auto f = folder.getChildFile(name);
        EXPECT_TRUE(f.replaceWithText(text));
        return f;
    }

    juce::File folder = test::uniqueTempFolder("PresetFileTree");
};

TEST_F(PresetFileTreeTest, ReadablePresetBecomesAnEntryWithItsContent)
{
    auto tree = createPresetFileTree(write("Lead.preset", "<Preset Version=\"1.2.0\"><Content/></Preset>"));

    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getType().toString(), "PresetFile");
    EXPECT_EQ(tree.getProperty("FileName").toString(), "Lead");
    // A missing property would also read as false, so its presence is checked before its value.
    ASSERT_TRUE(tree.hasProperty("isDirectory"));
    EXPECT_FALSE(static_cast<bool>(tree.getProperty("isDirectory")));
    ASSERT_EQ(tree.getNumChildren(), 1);
    EXPECT_EQ(tree.getChild(0).getType().toString(), "Preset");
    EXPECT_EQ(tree.getChild(0).getProperty("Version").toString(), "1.2.0");
    EXPECT_EQ(tree.getChild(0).getNumChildren(), 1);
}

TEST_F(PresetFileTreeTest, OtherFilesGiveAnInvalidTree)
{
    struct Case
    {
        const char* name;
        const char* text;
    };

    // The first three are turned down for their names (another extension, none, a leading dot)
    // although their text is well formed. The last three have a proper name but no readable XML.
    const Case cases[] = {
        {"Lead.xml", "<Preset/>"},    {"Lead", "<Preset/>"}, {".Hidden.preset", "<Preset/>"},
        {"Broken.preset", "<Preset"}, {"Empty.preset", ""},  {"Text.preset", "just words"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(createPresetFileTree(write(c.name, c.text)).isValid());
    }

    EXPECT_FALSE(createPresetFileTree(folder.getChildFile("Missing.preset")).isValid());
}

//==============================================================================
struct FakeComponent
{
    const char* id;
    bool saveInPreset;
    bool isPluginParameter;

    juce::var getScriptObjectProperty(const juce::Identifier& property) const
    {
        if (property == juce::Identifier("saveInPreset"))
            return saveInPreset;
        if (property == juce::Identifier("isPluginParameter"))
            return isPluginParameter;
        return {};
    }
};

struct FakeContent
{
    std::vector<FakeComponent*> components;

    int getNumComponents() const { return static_cast<int>(components.size()); }
    FakeComponent* getComponent(int i) const { return components[static_cast<size_t>(i)]; }
};

TEST(PluginParameterWalkTest, VisitsOnlyPresetSavedParametersAndStopsOnFalse)
{
    // Two of the fakes fail exactly one condition: unsaved lacks the preset flag and plain lacks
    // the parameter flag. The other three pass both, so leaving skipped out can only be due to the
    // argument that names it.
    FakeComponent knob{"Knob", true, true}, unsaved{"Unsaved", false, true}, plain{"Plain", true, false},
        skipped{"Skipped", true, true}, button{"Button", true, true};
    // The null entry must be stepped over, as the components behind it are still expected.
    FakeContent content{{&knob, &unsaved, nullptr, &plain, &skipped, &button}};

    juce::StringArray visited;
    auto collect = [](FakeComponent* c, juce::StringArray& ids)
    {
        ids.add(c->id);
        return true;
    };

    EXPECT_TRUE(forEachPluginParameterComponent(content, visited, collect, &skipped));
    EXPECT_EQ(visited.joinIntoString(","), "Knob,Button");

    visited.clear();
    // Without a component to leave out, skipped is visited too. The cast gives the template a
    // pointer type to deduce, which a bare nullptr would not.
    EXPECT_TRUE(forEachPluginParameterComponent(content, visited, collect, static_cast<FakeComponent*>(nullptr)));
    EXPECT_EQ(visited.joinIntoString(","), "Knob,Skipped,Button");

    int calls = 0;
    EXPECT_FALSE(forEachPluginParameterComponent(
        content, calls,
        [](FakeComponent*, int& n)
        {
            ++n;
            return false;
        },
        static_cast<FakeComponent*>(nullptr)));
    // The callback refuses the first component, so the walk ends after one call and passes the
    // false on.
    EXPECT_EQ(calls, 1);
}

//==============================================================================
TEST(PresetHelpersTest, AddChildWithValueAppendsATreeWithOneProperty)
{
    juce::ValueTree parent("Parent");
    parent.addChild(juce::ValueTree("First"), -1, nullptr);

    // The new child goes behind the existing one, and its number is stored under "value".
    addChildWithValue(parent, "Tempo", 120.5);

    ASSERT_EQ(parent.getNumChildren(), 2);
    auto child = parent.getChild(1);
    EXPECT_EQ(child.getType().toString(), "Tempo");
    EXPECT_EQ(child.getNumProperties(), 1);
    EXPECT_EQ(static_cast<double>(child.getProperty("value")), 120.5);
}

TEST(PresetHelpersTest, DefaultSampleFolderIsCreatedBelowMakerAndProduct)
{
    const auto expected = Platform::getSpecialFolder(Platform::SpecialFolder::ProgramFiles)
                              .getChildFile("Quarn Weald/QuarnOrvel/Samples");
    const auto maker = expected.getParentDirectory().getParentDirectory();
    // The helper creates real folders outside the temporary one. Noting whether the maker's
    // folder, two levels above Samples, was there before lets the test delete just what it caused
    // to be made.
    const bool makerExisted = maker.isDirectory();

    const auto folder = getDefaultSampleFolder();

    EXPECT_EQ(folder, expected);
    EXPECT_TRUE(folder.isDirectory());

    if (!makerExisted)
        maker.deleteRecursively();
}

} // namespace
} // namespace runa
