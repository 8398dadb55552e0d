/*
 * Checks how tags, notes, favourite keys and the favourites database behave against real files in
 * a temporary folder. The attribute reader is tested on bare strings first, since tag and note
 * lookups depend on finding the right attribute in the root element. The later tests share one
 * fixture that makes a new folder for each test and deletes it afterwards, so a file written by
 * one test is not seen by the next. Round trips go through the disk: a value is stored, then read
 * back by a separate call or a second object.
 */
#include "ui/frontend/PresetMetadata.h"

#include "resources/presets/PresetRootAttributeReader.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Gives each test its own folder. If the folder can't be created, the assertion in SetUp fails and
// the test body does not run.
struct PresetFolder : public ::testing::Test
{
    void SetUp() override
    {
        root = test::uniqueTempFolder("runa-preset-meta");
        ASSERT_TRUE(root.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File write(const juce::String& path, const juce::String& text)
    {
        auto f = root.getChildFile(path);
        // The parent folders have to exist before the text is written, because paths such as
        // "Pads/Warm/x.preset" name folders that a new root does not have.
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text);
        return f;
    }

    juce::File root;
};

TEST(PresetRootAttributeReaderTest, ReadsOnlyTheRootElementsOwnAttribute)
{
    struct Case
    {
        const char* text;
        bool found;
        const char* value;
    };

    // The found cases also fix the decoding: &#x263A; becomes the three UTF-8 bytes e2 98 ba,
    // &#65; becomes "A", and the unknown entity &bogus; stays as it was written. The cases that
    // must fail hold the attribute's name inside another value, in a child element, in an unclosed
    // value, in plain text without an element, or next to a raw "<".
    const Case cases[] = {
        {"<Preset Tags=\"Bass;Warm\"/>", true, "Bass;Warm"},
        {"<?xml version=\"1.0\"?>\n<!-- Tags=\"x\" -->\n<Preset Version=\"1\" Tags='A &amp; "
         "B;&lt;C&gt;;&quot;q&quot;'/>",
         true, "A & B;<C>;\"q\""},
        {"<Preset Notes=\"Tags=&quot;fake&quot;\"/>", false, ""},
        {"<Preset><Child Tags=\"inner\"/></Preset>", false, ""},
        {"<Preset MyTags=\"no\" Tags=\"yes\"/>", true, "yes"},
        {"<Preset Tags=\"&#x263A;&#65;&bogus;\"/>", true,
         "\xe2\x98\xba"
         "A&bogus;"},
        {"<Preset Tags=\"open", false, ""},
        {"no xml at all Tags=\"x\"", false, ""},
        {"<Preset Tags=\"a<b\"/>", false, ""},
        {"", false, ""},
    };

    for (const auto& c : cases)
    {
        // The value is compared only where the attribute is found, so what a failed read leaves in
        // it is left open.
        juce::String value;
        EXPECT_EQ(PresetRootAttributeReader::read(c.text, "Tags", value), c.found) << c.text;

        if (c.found)
        {
            EXPECT_EQ(value, juce::String::fromUTF8(c.value)) << c.text;
        }
    }
}

TEST_F(PresetFolder, TagsAndNotesRoundTripWithWhatTheWriterStores)
{
    const auto f = write("Pads/Warm/Glass Choir.preset", "<Preset Version=\"1.0.0\" Tags=\"Bass;Warm\"/>");

    EXPECT_EQ(PresetMetadata::readPresetTags(f), juce::StringArray({"Bass", "Warm"}));

    // These tags hold characters that XML escapes in an attribute, so they survive only if the
    // writer encodes exactly what the reader decodes.
    const juce::StringArray odd{"R&B", "<dark>", "say \"hi\"", "Pad"};
    ASSERT_TRUE(PresetMetadata::storePresetTags(f, odd));
    EXPECT_EQ(PresetMetadata::readPresetTags(f), odd);
    // Storing tags must leave the root's other attributes in place.
    EXPECT_TRUE(f.loadFileAsString().contains("Version=\"1.0.0\""));

    // The note contains a line break and text that looks like a Tags attribute. It must come back
    // unchanged, and the real tags must not be mistaken for it.
    ASSERT_TRUE(PresetMetadata::storePresetNotes(f, "line one\nTags=\"x\" & more"));
    EXPECT_EQ(PresetMetadata::readPresetNotes(f), "line one\nTags=\"x\" & more");
    EXPECT_EQ(PresetMetadata::readPresetTags(f), odd);

    // An element that never closes can't be edited, so storing reports false and the file keeps
    // its exact text.
    const auto broken = write("broken.preset", "<Preset Tags=\"a\"");
    EXPECT_FALSE(PresetMetadata::storePresetTags(broken, {"b"}));
    EXPECT_EQ(broken.loadFileAsString(), "<Preset Tags=\"a\"");
    EXPECT_FALSE(PresetMetadata::storePresetNotes(root.getChildFile("missing.preset"), "n"));
    EXPECT_TRUE(PresetMetadata::readPresetTags(root.getChildFile("missing.preset")).isEmpty());
}

TEST_F(PresetFolder, EmptyTagValuesAndSeparators)
{
    EXPECT_TRUE(PresetMetadata::readPresetTags(write("a.preset", "<P Tags=\"\"/>")).isEmpty());
    // The empty piece between two separators is kept as a tag, so "a;;b" gives three entries,
    // while a wholly empty value gives none.
    EXPECT_EQ(PresetMetadata::readPresetTags(write("b.preset", "<P Tags=\"a;;b\"/>")),
              juce::StringArray({"a", "", "b"}));

    const auto f = write("c.preset", "<P Tags=\"Bass;Warm\"/>");
    // An empty list of wanted tags matches. Otherwise each wanted tag must be present, with the
    // same upper and lower case.
    EXPECT_TRUE(PresetMetadata::matchesAllTags({}, f));
    EXPECT_TRUE(PresetMetadata::matchesAllTags({"Warm"}, f));
    EXPECT_FALSE(PresetMetadata::matchesAllTags({"warm"}, f));
    EXPECT_FALSE(PresetMetadata::matchesAllTags({"Warm", "Pad"}, f));
}

TEST_F(PresetFolder, FavoriteKeys)
{
    // A key joins the last two folder names and the file name without its extension. Folders
    // further up are ignored, so "a/Pads/Warm" still starts with "Pads_Warm". Spaces, "&", "!" and
    // "+" disappear and an apostrophe turns into an underscore. A name with parentheses, or
    // another extension, gives an empty key.
    const struct
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"Pads/Warm/Glass Choir.preset", "Pads_Warm_GlassChoir"},
        {"a/Pads/Warm/Rock & Roll!+.preset", "Pads_Warm_RockRoll"},
        {"Pads/Warm/It's.preset", "Pads_Warm_It_s"},
        {"Pads/Warm/Glass (2).preset", ""},
        {"Pads/Warm/Glass.txt", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(PresetMetadata::getFavoriteKey(root.getChildFile(c.path)), c.key) << c.path;
}

TEST_F(PresetFolder, ListingSkipsHiddenDotAndOtherFiles)
{
    const auto keep = write("Pads/Warm/Glass Choir.preset", "<P/>");
    write("Pads/Warm/.x.preset", "<P/>");
    write("Pads/Warm/readme.txt", "x");
    const auto paren = write("Pads/Warm/Str (1).preset", "<P/>");

    auto found = PresetMetadata::findPresetFiles(root);
    // Sorting makes the comparison independent of the order in which the search returns the files.
    found.sort();
    EXPECT_EQ(found, juce::Array<juce::File>({keep, paren}));

    // Folders pass the filter, unlike dot files and files with another extension, so "Pads" has to
    // remain in the list.
    juce::Array<juce::File> files{root.getChildFile("Pads"), keep, root.getChildFile("Pads/Warm/.x.preset"),
                                  root.getChildFile("Pads/Warm/readme.txt")};
    PresetMetadata::filterPresetFiles(nullptr, files);
    EXPECT_EQ(files, juce::Array<juce::File>({root.getChildFile("Pads"), keep}));
}

TEST_F(PresetFolder, ListingDropsHiddenCompanionsInOnePass)
{
    // every preset with a hidden companion: dropping them one at a time
    // moves the rest of the list down for each (over a minute here)
    constexpr int n = 300000;
    juce::Array<juce::File> files, visible;

    for (int i = 0; i < n; ++i)
    {
        visible.add(root.getChildFile("p" + juce::String(i) + ".preset"));
        files.add(visible.getLast());
        files.add(root.getChildFile(".p" + juce::String(i) + ".preset"));
    }

    // The list goes in with 600000 entries, visible and hidden in turn, and must come out with the
    // 300000 visible ones in their old order.
    PresetMetadata::filterPresetFiles(nullptr, files);
    EXPECT_TRUE(files == visible);
}

TEST_F(PresetFolder, FavoritesDatabase)
{
    const auto glass = write("Pads/Warm/Glass Choir.preset", "<P/>");
    const auto paren = write("Pads/Warm/Glass (2).preset", "<P/>");
    const auto folder = root;

    // The array is valid JSON but not an object; the others are cut off, empty or made of nested
    // brackets that are mostly left open.
    const struct
    {
        const char* name;
        const char* text;
    } unreadable[] = {{"array", "[1, 2]"},
                      {"broken", "{\"a\": "},
                      {"empty", ""},
                      {"deep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]"}};

    for (const auto& c : unreadable)
    {
        folder.getChildFile("db.json").replaceWithText(c.text);
        PresetFavorites db;
        db.read(folder);
        // Whatever the file held, reading must end with an object as the database, here one with
        // no favourites in it.
        EXPECT_NE(db.getDatabase().getDynamicObject(), nullptr) << c.name;
        EXPECT_FALSE(db.isFavorite(glass)) << c.name;
    }

    PresetFavorites db;
    db.read(folder);
    db.mark(glass, true);
    // The parentheses give this preset an empty key, so marking it has no effect that isFavorite
    // can see.
    db.mark(paren, true);
    EXPECT_TRUE(db.isFavorite(glass));
    EXPECT_FALSE(db.isFavorite(paren));
    ASSERT_TRUE(db.write(folder));

    const auto text = folder.getChildFile("db.json").loadFileAsString();
    EXPECT_TRUE(text.contains("\"Pads_Warm_GlassChoir\"")) << text;
    EXPECT_TRUE(text.contains("\n"));

    // A second object has nothing in memory from the first, so the favourite it reports can only
    // come from the file.
    PresetFavorites again;
    again.read(folder);
    EXPECT_TRUE(again.isFavorite(glass));
    again.mark(glass, false);
    EXPECT_FALSE(again.isFavorite(glass));
}

} // namespace
} // namespace runa
