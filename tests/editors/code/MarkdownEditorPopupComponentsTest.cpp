/*
 * Tests the popups that build Markdown and insert it into the code editor of a
 * MarkdownEditorPanel. The fixture shows a stub popup in a FloatingTile over a panel whose stub
 * editor records what it is given, so a click can be followed from the button to the inserted text
 * and the closing popup. The later tests construct the image, table and link popups directly, set
 * their values and compare getTextToInsert() with exact strings. Triggered clicks and some updates
 * arrive through the message loop, so a test has to run it before checking their effect.
 */
#include "editors/code/MarkdownEditorPopupComponents.h"
#include "core/gui/TextInsertTarget.h"
#include "editors/code/MarkdownEditorPanel.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/MarkdownPreview.h"
#include "tests/ClipboardLock.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

struct FakeCodeEditor : public juce::Component, public TextInsertTarget
{
    void insertTextAtCaret(const juce::String& text) override { inserted.add(text); }
    juce::StringArray inserted;
};

/** An editor component that holds its code editor as a child. */
struct FullEditorLike : public juce::Component
{
    FullEditorLike() { addAndMakeVisible(codeEditor); }
    FakeCodeEditor codeEditor;
};

struct LinkCreatorLike : public MarkdownEditorPopupComponents::Base
{
    explicit LinkCreatorLike(MarkdownEditorPanel* p, juce::String t = "Link creator") : Base(p), title(std::move(t))
    {
        setSize(500, 100);
    }

    juce::String getTextToInsert() override { return "[Runa](https://example.org)"; }
    juce::String getTitle() const override { return title; }

    juce::Button* findInsertButton()
    {
        for (auto* c : getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*>(c);
                b != nullptr && b->getButtonText() == "Insert at position")
                return b;
        return nullptr;
    }

    using Base::getPropertyPanel;

    juce::String title;
};

class MarkdownInsertPopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tile.setSize(800, 600);
        panel.setBounds(0, 0, 800, 600);
        tile.addAndMakeVisible(panel);

        auto e = std::make_unique<FullEditorLike>();
        // Taken before the move, because the panel owns the editor afterwards. A test that gives
        // the panel another editor must not use this pointer any more.
        codeEditor = &e->codeEditor;
        panel.setEditor(std::move(e));
    }

    // Opens a new creator and reads it back from the popup's content; null means that no popup
    // came up or that it holds something else. Use the result just while that popup is open.
    LinkCreatorLike* show(MarkdownEditorPanel* owner)
    {
        auto* popup = tile.showComponentAsPopup(new LinkCreatorLike(owner), &panel, {100, 15});
        return popup != nullptr ? dynamic_cast<LinkCreatorLike*>(popup->getContent()) : nullptr;
    }

    bool popupIsOpen() const { return tile.getCurrentFloatingPanel() != nullptr; }

    FloatingTile tile;
    MarkdownEditorPanel panel;
    FakeCodeEditor* codeEditor = nullptr;
};

TEST_F(MarkdownInsertPopups, InsertAtPositionPutsTheTextAtTheCaretAndClosesThePopup)
{
    auto* creator = show(&panel);
    ASSERT_NE(creator, nullptr);
    auto* button = creator->findInsertButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(creator->getWantsKeyboardFocus());

    button->triggerClick();
    EXPECT_TRUE(runMessageLoopUntil([this] { return !popupIsOpen(); }, 2000));
    EXPECT_EQ(codeEditor->inserted, juce::StringArray{"[Runa](https://example.org)"});

    // The posted focus call finds its editor (or nothing) and does no harm.
    runMessageLoopFor(20);
}

TEST_F(MarkdownInsertPopups, ReturnAndF5ActAsAClickOtherKeysAreLeftAlone)
{
    struct Case
    {
        juce::KeyPress key;
        bool consumed;
    };

    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::returnKey), true},
        {juce::KeyPress(juce::KeyPress::F5Key), true},
        {juce::KeyPress('a'), false},
        {juce::KeyPress(juce::KeyPress::escapeKey), false},
    };

    for (const auto& c : cases)
    {
        codeEditor->inserted.clear();
        auto* creator = show(&panel);
        ASSERT_NE(creator, nullptr);

        EXPECT_EQ(creator->keyPressed(c.key), c.consumed) << c.key.getTextDescription();

        // The click is posted, not made at once.
        EXPECT_TRUE(codeEditor->inserted.isEmpty());
        // A consumed key ends the wait as soon as the popup closes. For the others the full 100 is
        // meant to pass, which gives a wrongly posted click time to show, so the return value is
        // not checked here.
        runMessageLoopUntil([this] { return !popupIsOpen(); }, c.consumed ? 2000 : 100);

        EXPECT_EQ(codeEditor->inserted.size(), c.consumed ? 1 : 0) << c.key.getTextDescription();
        EXPECT_EQ(popupIsOpen(), !c.consumed) << c.key.getTextDescription();
    }
}

TEST_F(MarkdownInsertPopups, TheCodeEditorIsTheEditorComponentOrOneOfItsChildren)
{
    auto direct = std::make_unique<FakeCodeEditor>();
    auto* directEditor = direct.get();
    panel.setEditor(std::move(direct));

    auto* creator = show(&panel);
    // Called directly, the handler inserts and closes before it returns, so the checks need no
    // message loop. Each part then opens its own creator.
    creator->buttonClicked(creator->findInsertButton());
    EXPECT_EQ(directEditor->inserted.size(), 1);
    EXPECT_FALSE(popupIsOpen());

    // Without a code editor nothing is inserted, but the popup still closes.
    panel.setEditor(std::make_unique<juce::Component>());
    creator = show(&panel);
    creator->buttonClicked(creator->findInsertButton());
    EXPECT_FALSE(popupIsOpen());

    // So does a popup without a panel.
    creator = show(nullptr);
    creator->buttonClicked(creator->findInsertButton());
    EXPECT_FALSE(popupIsOpen());
    runMessageLoopFor(20);
}

TEST_F(MarkdownInsertPopups, APopupOutsideAFloatingTilePopupOnlyInserts)
{
    // A plain component as parent means there is no popup to close. The creator must then stay
    // where it is, owned by the test; it is declared after the host and so is destroyed first.
    juce::Component host;
    auto creator = std::make_unique<LinkCreatorLike>(&panel);
    host.addAndMakeVisible(*creator);

    creator->buttonClicked(creator->findInsertButton());
    EXPECT_EQ(codeEditor->inserted.size(), 1);
    EXPECT_EQ(creator->getParentComponent(), &host);
    runMessageLoopFor(20);
}

TEST(MarkdownEditorPopupComponents, TheButtonTakesTheBottomAndTheTitleTheTopOfWhatIsLeft)
{
    struct Case
    {
        int height;
        juce::Rectangle<int> button;
        juce::Rectangle<int> properties;
    };

    // The button takes up to 20 from the bottom, then the title up to 20 from the top. At height
    // 30 the button leaves 10, the title uses them up and the properties get height 0 at y 10; at
    // height 15 the button itself shrinks to 15 and nothing is left.
    const Case cases[] = {
        {200, {0, 180, 300, 20}, {0, 20, 300, 160}},
        {30, {0, 10, 300, 20}, {0, 10, 300, 0}},
        {15, {0, 0, 300, 15}, {0, 0, 300, 0}},
    };

    for (const auto& c : cases)
    {
        LinkCreatorLike creator(nullptr);
        creator.setSize(300, c.height);

        EXPECT_EQ(creator.findInsertButton()->getBounds(), c.button) << c.height;
        EXPECT_EQ(creator.getPropertyPanel().getBounds(), c.properties) << c.height;
    }
}

TEST(MarkdownEditorPopupComponents, PaintsItsTitleCentredInTheTopStrip)
{
    LinkCreatorLike creator(nullptr, "Link creator");
    creator.setSize(300, 100);

    juce::Image img(juce::Image::ARGB, 300, 100, true);
    {
        juce::Graphics g(img);
        creator.paint(g);
    }

    EXPECT_EQ(img.getPixelAt(2, 60), juce::Colour(0xff222222));

    int left = 300;
    // Stays negative if no bright pixel is found, and the assertion then stops the test before the
    // centre is computed.
    int right = -1;
    int lowest = -1;

    // Collects the extent of the bright pixels. The background 0x22 has a brightness of about
    // 0.13, well under the 0.5 limit, so what passes is the title's text. The button is not in the
    // image, because paint() draws no children.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            if (img.getPixelAt(x, y).getBrightness() > 0.5f)
            {
                left = juce::jmin(left, x);
                right = juce::jmax(right, x);
                lowest = juce::jmax(lowest, y);
            }

    ASSERT_GE(right, 0);
    EXPECT_LT(lowest, 20);
    EXPECT_NEAR((left + right) / 2.0, 150.0, 3.0);
}

struct SquareFactory : public PathFactory
{
    juce::Path createPath(const juce::String& name) override
    {
        juce::Path p;

        if (name == "square")
            p.addRectangle(0.0f, 0.0f, 10.0f, 10.0f);

        return p;
    }
};

TEST(IconSelectorBody, SizesStartAt32pxAndTheIconFitsBelowTheBoxes)
{
    MarkdownEditorPopupComponents::ImageCreator::IconSelector::Content body;
    EXPECT_EQ(body.getSizeBox().getText(), "32px");
    EXPECT_EQ(body.getSizeBox().getNumItems(), 4);
    EXPECT_EQ(body.getSizeBox().getItemId(3), 4);
    EXPECT_EQ(body.getIconBox().getTextWhenNothingSelected(), "Select a icon factory");

    body.setSize(100, 120);
    EXPECT_EQ(body.getIconBox().getBounds(), juce::Rectangle<int>(0, 0, 100, 24));
    EXPECT_EQ(body.getSizeBox().getBounds(), juce::Rectangle<int>(0, 24, 100, 24));
    // Two boxes of 24 leave 72 of the 120 in height; a margin of 5 on each side gives y 48 + 5 =
    // 53, width 90 and height 62.
    EXPECT_EQ(body.getPathArea(), juce::Rectangle<float>(5.0f, 53.0f, 90.0f, 62.0f));

    body.getIconBox().addItem("square", 1);
    body.getIconBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(body.getPath().isEmpty()) << "nothing without a factory";

    SquareFactory factory;
    body.setFactory(&factory);
    // The item is already selected, and choosing it again would send no change. Clearing it
    // silently first makes the next line notify, which builds the path from the new factory.
    body.getIconBox().setSelectedId(0, juce::dontSendNotification);
    body.getIconBox().setSelectedId(1, juce::sendNotificationSync);
    // The 10 by 10 square grows to the area's smaller side, 62, and is centred in the width: 5 +
    // (90 - 62) / 2 = 19.
    EXPECT_EQ(body.getPath().getBounds(), juce::Rectangle<float>(19.0f, 53.0f, 62.0f, 62.0f)) << "centred, square";

    juce::Image img(juce::Image::ARGB, 100, 120, true);
    {
        juce::Graphics g(img);
        body.paint(g);
    }
    EXPECT_EQ(img.getPixelAt(50, 80), juce::Colour(0xffffffff));
    EXPECT_EQ(img.getPixelAt(5, 80), juce::Colour(0xff333333));

    body.setSize(10, 30);
    // The boxes alone want 48 of the 30 available, so the remaining height has to be clamped.
    EXPECT_EQ(body.getPathArea().getHeight(), 0.0f) << "never below 0";
}

/** A documentation folder for the image popup's files. */
struct FolderHolder : public MarkdownDatabaseHolder
{
    explicit FolderHolder(const juce::File& r) : root(r) {}

    juce::URL getDocumentationBaseUrl() const override { return {}; }
    void registerDocumentationProviders(MarkdownContentProcessor&) override {}
    void registerDocumentationGenerators() override {}
    juce::File getDocumentationCacheFolder() const override { return {}; }
    juce::File getDocumentationRootFolder() const override { return root; }

    juce::File root;
};

// The order of the ids sets the order in the icon box: "mute" comes second and is chosen by id 2
// further down. SquareFactory has no shape for it, so the inserted text depends on the name alone.
struct NamedFactory : public SquareFactory
{
    NamedFactory()
    {
        addId("square");
        addId("mute");
    }

    juce::String getId() const override { return "Shapes"; }
};

TEST(ImageCreatorPopup, InsertsAnIconOrACopiedPicture)
{
    using ImageCreator = MarkdownEditorPopupComponents::ImageCreator;

    const auto root = test::uniqueTempFolder("image_creator");
    root.createDirectory();
    const auto source = test::uniqueTempFolder("image_source");
    source.createDirectory();
    const auto outside = source.getChildFile("pic.png");
    outside.replaceWithText("png bytes");
    root.getChildFile("images/custom").createDirectory();
    const auto inside = root.getChildFile("images/custom/Already There.png");
    inside.replaceWithText("png bytes");

    FolderHolder holder(root);
    MarkdownPreview preview(holder);
    MarkdownEditorPanel panel;

    {
        ImageCreator none(&panel, nullptr);
        EXPECT_EQ(none.getTitle(), "Create Image");
        EXPECT_EQ(none.getTextToInsert(), "") << "no rows and nothing without a preview";
        EXPECT_EQ(none.getHeight(), 40);
    }

    NamedFactory factory;
    ImageCreator creator(&panel, &preview, {&factory});
    EXPECT_EQ(creator.getWidth(), 300);
    EXPECT_EQ(creator.getHeight(), 32 + 25 + 25 + 120 + 40);
    EXPECT_EQ(creator.getTextToInsert(), "") << "neither an icon nor a file";

    struct Case
    {
        const juce::File& file;
        const char* customName;
        const char* expected;
        const char* copied; // relative to the root, or null
    };

    // A custom name becomes the link text and the copy's file name as typed, while the address is
    // in lower case with a hyphen for the space. "../../escape" would lead from images/custom to
    // the root itself, so it yields no text and no copy. A file already in the folder keeps its
    // own name, whatever the custom name says, and is not copied.
    const Case cases[] = {
        {outside, "", "![pic](/images/custom/pic.png) ", "images/custom/pic.png"},
        {outside, "Header Shot", "![Header Shot](/images/custom/header-shot.png) ", "images/custom/Header Shot.png"},
        {outside, "../../escape", "", nullptr},
        {inside, "ignored", "![Already There](/images/custom/already-there.png) ", nullptr},
    };

    for (const auto& c : cases)
    {
        creator.getFileDropper()->fileComponent.setCurrentFile(c.file, false, juce::dontSendNotification);
        creator.getCustomName() = juce::String(c.customName);
        // Building the text also copies the file, so it is called once per case and the result
        // kept.
        const auto text = creator.getTextToInsert();
        EXPECT_EQ(text.replace(juce::File::getSeparatorString(), "/"), juce::String(c.expected)) << c.customName;

        if (c.copied != nullptr)
        {
            EXPECT_TRUE(root.getChildFile(c.copied).existsAsFile()) << c.copied;
        }
    }

    EXPECT_FALSE(root.getChildFile("escape.png").existsAsFile());
    EXPECT_EQ(root.getChildFile("images/custom").getNumberOfChildFiles(juce::File::findFiles), 3);

    // an icon of the chosen factory wins over the file, with its size
    auto& content = creator.getIconSelector()->content;
    EXPECT_EQ(content.getIconBox().getNumItems(), 0);
    // Choosing a factory fills the icon box later, from the message loop; until then it is empty
    // and there is no icon to select.
    creator.getFactoryId() = "Shapes";
    runMessageLoopUntil([&] { return content.getIconBox().getNumItems() > 0; }, 2000);
    ASSERT_EQ(content.getIconBox().getNumItems(), 2);
    content.getIconBox().setSelectedId(2, juce::sendNotificationSync);

    // Size id 4 adds nothing to the address, id 2 adds ":48px". The file of the last case is still
    // set at this point.
    const std::pair<int, const char*> sizes[] = {{4, "![mute](/images/icon_mute)"},
                                                 {2, "![mute](/images/icon_mute:48px)"}};

    for (const auto& [sizeId, expected] : sizes)
    {
        content.getSizeBox().setSelectedId(sizeId, juce::dontSendNotification);
        EXPECT_EQ(creator.getTextToInsert(), expected);
    }

    const auto img = test::renderOnBlack(creator, "image_creator.png");
    EXPECT_EQ(img.getPixelAt(150, 5), juce::Colour(0xff222222)) << "the title strip";

    root.deleteRecursively();
    source.deleteRecursively();
}

TEST(TableAndLinkCreators, BuildTheirMarkdownFromTheRows)
{
    // The system clipboard is shared with other processes. This test writes it and relies on
    // reading the same text back, so the lock is held to its end.
    const runa::test::ClipboardLock clipboard;
    using namespace MarkdownEditorPopupComponents;

    const auto root = test::uniqueTempFolder("table_creator");
    root.createDirectory();
    FolderHolder holder(root);
    MarkdownPreview preview(holder);
    MarkdownEditorPanel panel;

    {
        TableCreator table(&panel);
        LinkCreator link(&panel);
        EXPECT_EQ(table.getTitle(), "Create table");
        EXPECT_EQ(link.getTitle(), "Link creator");
        EXPECT_EQ(table.getHeight(), 40) << "no rows without a preview";
        EXPECT_EQ(link.getTextToInsert(), "[]()");
        EXPECT_EQ(table.getTextToInsert(), "");
    }

    // The popups below are handed just the panel and take the preview from it as they are built,
    // so it is set before the first one that needs rows.
    panel.setPreview(&preview);

    // Columns are given one per line and trimmed, and the trailing line break adds no column. A
    // row count of 0 or none leaves the header and its separator. Naming a factory gives an empty
    // text here, where no factory is passed to the popup.
    const struct
    {
        const char* columns;
        const char* rows;
        const char* factory;
        const char* expected;
    } tables[] = {
        {"a\n b \n", "2", "", "| a | b |\n| --- | --- |\n| cell | cell |\n| cell | cell |\n"},
        {"only", "0", "", "| only |\n| --- |\n"},
        {"x", "", "", "| x |\n| --- |\n"},
        {"a\nb", "2", "Shapes", ""},
    };

    for (const auto& c : tables)
    {
        TableCreator table(&panel);
        EXPECT_EQ(table.getWidth(), 300);
        EXPECT_GT(table.getHeight(), 40);
        table.getColumns() = juce::String(c.columns);
        table.getNumRows() = juce::String(c.rows);
        table.getFactoryId() = juce::String(c.factory);
        EXPECT_EQ(table.getTextToInsert(), juce::String(c.expected)) << c.columns;
    }

    // The name starts as the selection, the address as the clipboard text.
    panel.loadText("see Runa here");
    // Columns 4 to 8 are "Runa", given from the end to the start. Selection and clipboard are set
    // before the popup is built, because it takes its first values from them then.
    panel.getTextDocument().setSelections({mcl::Selection(0, 8, 0, 4)}, false);
    juce::SystemClipboard::copyTextToClipboard("https://example.org/runa");

    LinkCreator link(&panel);
    EXPECT_EQ(link.getWidth(), 500);
    EXPECT_EQ(link.getLinkName().toString(), "Runa");
    EXPECT_EQ(link.getTextToInsert(), "[Runa](https://example.org/runa)");

    link.getLinkName() = "Docs";
    link.getLinkUrl() = "/docs";
    EXPECT_EQ(link.getTextToInsert(), "[Docs](/docs)");

    // Without a selection or a page keyword the name is "Link".
    panel.getTextDocument().setSelections({mcl::Selection(0, 0, 0, 0)}, false);
    EXPECT_EQ(LinkCreator(&panel).getLinkName().toString(), "Link");

    root.deleteRecursively();
}

} // namespace
} // namespace runa
