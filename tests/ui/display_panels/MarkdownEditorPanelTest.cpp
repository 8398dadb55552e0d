/*
 * Checks that the editor panel's icon factory returns a path for each of its seven toolbar names,
 * and an empty path for an unknown or empty one. The list of ids must stay the same after every
 * lookup.
 */
#include "ui/display_panels/MarkdownEditorPanel.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(MarkdownEditorPanelFactory, ServesTheToolbarIconsBySlug)
{
    const juce::StringArray all{"live-preview", "new-file",     "open-file",   "save-file",
                                "create-link",  "create-image", "create-table"};

    const struct
    {
        const char* name;
        bool hasIcon;
    } cases[] = {
        {"unknown", false},     {"live-preview", true},
        {"new-file", true},     {"open-file", true},
        {"save-file", true},    {"create-link", true},
        {"create-image", true}, {"create-table", true},
        {"Create Table", true}, {"", false},
    };

    MarkdownEditorPanel::Factory f;
    EXPECT_EQ(f.getId(), "Markdown Editor");

    juce::Array<juce::Rectangle<float>> bounds;

    for (const auto& c : cases)
    {
        const auto p = f.createPath(c.name);
        EXPECT_EQ(!p.isEmpty(), c.hasIcon) << c.name;
        EXPECT_EQ(f.getIds(), all) << c.name;

        // Create Table and create-table share their bounds and count once, so seven distinct
        // entries are possible; the check below asks for at least five, which lets different icons
        // have equal bounds.
        if (c.hasIcon)
            bounds.addIfNotAlreadyThere(p.getBounds());
    }

    // Every icon is drawn, and the slug finds the same one as its name.
    EXPECT_GE(bounds.size(), 5);
    EXPECT_EQ(f.createPath("Create Table").getBounds(), f.createPath("create-table").getBounds());
}

} // namespace
} // namespace runa
