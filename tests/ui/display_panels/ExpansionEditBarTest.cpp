/*
 * Exercises the expansion edit bar and its two popups against a real controller and expansion
 * folders written to disk. BarFixture builds the controller, a root tile and the bar;
 * addExpansion() then writes a folder, rescans and pumps messages. A test that changes the current
 * expansion calls runMessages() before it reads the result, because the bar and the popups may
 * react through the message loop. The folders land in the controller's own expansion folder and
 * are removed when the fixture goes.
 */
#include "ui/display_panels/ExpansionEditBar.h"

#include "frontend/MainController.h"
#include "resources/expansions/Expansion.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/resources/expansions/ExpansionTestSupport.h"
#include "ui/display_panels/ExpansionPopupBase.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Blocks for about 50 ms while queued messages are delivered. An assertion placed before this call
// could run ahead of the callbacks it depends on.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

/** An expansion that reports itself as encrypted, as one with an "info.rxp" would. */
struct EncryptedExpansion : public Expansion
{
    using Expansion::Expansion;
    ExpansionType getExpansionType() const override { return Encrypted; }
};

/** An edit bar in a root tile of a controller whose expansion folder holds
    the expansions the test writes; the expansion mode is switched on by
    giving the handler a create function. */
struct BarFixture
{
    BarFixture() : tile(&mc, nullptr, {})
    {
        // The create function is set before the panel is created and before a scan, so the
        // expansion mode is already on when the bar is built.
        auto& handler = mc.getExpansionHandler();
        auto* controller = &mc;
        handler.setCreateFunction(
            [this, controller](const juce::File& f) -> Expansion*
            {
                // The presence of info.rxp alone picks the type: a folder with it becomes an
                // EncryptedExpansion, one without it a plain Expansion.
                if (f.getChildFile("info.rxp").existsAsFile())
                    return new EncryptedExpansion(controller, f);

                return new Expansion(controller, f);
            });

        folder = handler.getExpansionFolder();
        tile.setSize(400, 400);
        tile.setNewContent(ExpansionEditBar::getPanelId());
        // Null when the tile holds some other panel under this id, which the first test asserts
        // against.
        bar = dynamic_cast<ExpansionEditBar*>(tile.getCurrentPanel());
    }

    // The body runs before the members are destroyed, so the folders are deleted while the
    // controller still exists.
    ~BarFixture()
    {
        for (auto& f : made)
            f.deleteRecursively();
    }

    void addExpansion(const juce::String& name, bool encrypted = false)
    {
        const auto f = test::makeExpansionFolder(folder, "EditBarTest_" + name, name);

        // The file has to exist before the scan below, because the create function looks for it to
        // choose the type.
        if (encrypted)
            f.getChildFile("info.rxp").replaceWithText("encoded");

        made.add(f);
        mc.getExpansionHandler().scanExpansionFolder();
        runMessages();
    }

    // Declared before the tile, which is given its address, so that it is built first and
    // destroyed last.
    MainController mc;
    FloatingTile tile;
    ExpansionEditBar* bar = nullptr;
    juce::File folder;
    juce::Array<juce::File> made;
};

TEST(ExpansionEditBar, ButtonsAndSelectorAreLaidOutAlongTheStrip)
{
    BarFixture f;
    ASSERT_NE(f.bar, nullptr) << "registered in place of the placeholder";
    EXPECT_EQ(f.bar->getFixedHeight(), 28);
    EXPECT_TRUE(f.bar->wantsTitleBar());

    f.bar->setBounds(0, 0, 400, 28);

    // On a 400 px strip the right-hand buttons are packed from a 3 px margin: Encode ends at 369 +
    // 28 = 397, and Edit and Rebuild each start 28 px further left. The selector keeps 14 px from
    // New (31 to 45) and from Rebuild (299 to 313).
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        {"New", {3, 3, 28, 22}},
        {"Rebuild", {313, 3, 28, 22}},
        {"Edit", {341, 3, 28, 22}},
        {"Encode", {369, 3, 28, 22}},
    };

    for (const auto& [name, bounds] : expected)
    {
        ASSERT_NE(f.bar->getButton(name), nullptr) << name;
        EXPECT_EQ(f.bar->getButton(name)->getBounds(), bounds) << name;
    }

    EXPECT_EQ(f.bar->getSelector().getBounds(), juce::Rectangle<int>(45, 2, 254, 24));
    EXPECT_EQ(f.bar->getButton("Encode")->getTooltip(), "Encode this expansion pack");
}

TEST(ExpansionEditBar, TheSelectorListsTheExpansionsAndSetsTheCurrentOne)
{
    BarFixture f;
    auto& selector = f.bar->getSelector();
    ASSERT_EQ(selector.getNumItems(), 1);
    EXPECT_EQ(selector.getItemText(0), "No expansion");
    EXPECT_EQ(selector.getItemId(0), ExpansionEditBar::noExpansionId);
    // The entry for no expansion is listed but not selected at first, so the box falls back to its
    // placeholder text.
    EXPECT_EQ(selector.getText(), "");
    EXPECT_EQ(selector.getTextWhenNothingSelected(), "Select Expansion");

    f.addExpansion("Strings");
    ASSERT_EQ(selector.getNumItems(), 2);
    EXPECT_EQ(selector.getItemText(1), "Strings");
    // The first expansion has id 1 and also sits at index 1, because the entry for no expansion
    // takes index 0.
    EXPECT_EQ(selector.getItemId(1), 1);

    auto& handler = f.mc.getExpansionHandler();
    selector.setSelectedId(1, juce::sendNotificationSync);
    runMessages();
    ASSERT_NE(handler.getCurrentExpansion(), nullptr);
    EXPECT_EQ(handler.getCurrentExpansion()->getName(), "Strings");
    EXPECT_EQ(selector.getText(), "Strings");

    selector.setSelectedId(ExpansionEditBar::noExpansionId, juce::sendNotificationSync);
    runMessages();
    EXPECT_EQ(handler.getCurrentExpansion(), nullptr);
    EXPECT_EQ(selector.getText(), "No expansion");
}

TEST(ExpansionEditBar, TheEditPopupListsTheInfoPropertiesAndClosesOnAChange)
{
    BarFixture f;
    f.addExpansion("Strings");
    f.addExpansion("Winds");
    auto& handler = f.mc.getExpansionHandler();
    handler.setCurrentExpansion("Strings");
    runMessages();

    ExpansionEditPopup popup(&f.mc);
    popup.rebuildContent();
    const auto numProperties = handler.getCurrentExpansion()->getInfoTree().getNumProperties();
    EXPECT_EQ(popup.getName(), "Edit Strings");
    EXPECT_EQ(popup.getWidth(), 350);
    // One 25 px row per property, computed from the info tree so that a property added there does
    // not break the test.
    EXPECT_EQ(popup.getHeaderHeight(), 25 * numProperties);
    EXPECT_TRUE(popup.getProperties().isVisible());
    EXPECT_FALSE(popup.getUnlockButton().isVisible());
    EXPECT_TRUE(popup.getMarkdownText().contains("| **AudioFiles** | 0 | `0.0 MB` |"));
    EXPECT_TRUE(popup.getMarkdownText().startsWith("### Expansion Content\n| Type | Items | Size |\n"));

    // the Edit button shows one in the tile; a new current expansion closes it
    f.bar->setBounds(0, 0, 400, 28);
    f.bar->getButton("Edit")->triggerClick();
    runMessages();
    EXPECT_TRUE(f.tile.isPopupShown());

    handler.setCurrentExpansion("Winds");
    // Two rounds give the change and the closing of the popup that follows from it about 100 ms of
    // dispatching.
    runMessages();
    runMessages();
    EXPECT_FALSE(f.tile.isPopupShown());
}

TEST(ExpansionEditBar, TheHandlerPopupDescribesTheExpansions)
{
    BarFixture f;
    f.addExpansion("Strings");
    f.mc.getExpansionHandler().setCurrentExpansion("Strings");
    runMessages();

    ExpansionHandlerPopup popup(&f.mc);
    popup.rebuildContent();
    const auto& text = popup.getMarkdownText();
    EXPECT_EQ(popup.getWidth(), 500);
    EXPECT_TRUE(text.contains("There are 1 expansions that have been initialised successfully.  \n"));
    EXPECT_TRUE(text.contains("The current expansion is: Strings\n"));
    EXPECT_TRUE(text.contains("| **Strings** | File-Based |\n"));
    popup.setBounds(0, 0, 500, 200);
    EXPECT_EQ(popup.getRefreshButton().getBounds(), juce::Rectangle<int>(10, 10, 160, 30));
}

TEST(ExpansionEditBar, UnlockDeletesOnlyTheEncodedInfoFile)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    struct Case
    {
        int answer;
        bool deleted;
    };

    // A new fixture for each answer, since the second case deletes the file that makes the
    // expansion an encrypted one.
    for (const auto& c : {Case{0, false}, Case{1, true}})
    {
        BarFixture f;
        f.addExpansion("Locked", true);
        f.mc.getExpansionHandler().setCurrentExpansion("Locked");
        runMessages();

        const auto root = f.made[0];
        ExpansionEditPopup popup(&f.mc);
        popup.rebuildContent();
        EXPECT_TRUE(popup.getUnlockButton().isVisible());
        EXPECT_EQ(popup.getHeaderHeight(), 80);

        // Has to be in place before unlock() asks its question, so that the scripted answer is
        // used: 0 declines and 1 confirms.
        test::ScriptedDialogPresenter answers;
        answers.answer = c.answer;
        popup.unlock();
        ASSERT_EQ(answers.numWindows, 1);
        EXPECT_EQ(answers.windows[0].title, "Unlock this expansion");
        EXPECT_EQ(root.getChildFile("info.rxp").existsAsFile(), !c.deleted) << c.answer;
        EXPECT_TRUE(root.getChildFile("expansion_info.xml").existsAsFile()) << "never deleted";
    }
}

} // namespace
} // namespace runa
