/*
 * Exercises the popup that searches, previews and creates nodes, both built directly on a root
 * node and opened by the graph inside a viewport. The fixture replaces the global url opener and
 * documentation address and puts the state back afterwards. Its network is a chain with the single
 * node g1, so a created node appears as the second child. Choosing a row changes the description
 * strip and the preview node at once, while the preview image is rendered later. Text typed into
 * the search field also takes effect through the message loop, whereas setSearchText filters and
 * selects immediately.
 */
#include "editors/graph/KeyboardPopup.h"
#include "editors/graph/DspNetworkGraph.h"
#include "markdown/DocUpdater.h"
#include "tests/ClipboardLock.h"
#include "tests/TemporaryFolder.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace weavenet
{
namespace test
{
namespace
{

/** Records the help addresses instead of opening them, with the
    documentation site set for the test; holds the clipboard, which every
    popup reads. */
class KeyboardPopupTest : public NetworkTest
{
protected:
    // The opener stores every address and reports success. It captures this fixture, so it must
    // not stay installed after the fixture is gone.
    KeyboardPopupTest()
    {
        previousSite = runa::DocUpdater::onlineDocumentationAddress();
        KeyboardPopup::setUrlOpener(
            [this](const juce::String& address)
            {
                opened.add(address);
                return true;
            });
    }

    // The opener is cleared first, as it refers to a member of this object, and then the site that
    // was set before the test is put back.
    ~KeyboardPopupTest() override
    {
        KeyboardPopup::setUrlOpener({});
        runa::DocUpdater::onlineDocumentationAddress() = previousSite;
    }

    DspNetwork* makeChain()
    {
        // Emptying the clipboard before any popup is built keeps text copied elsewhere out of the
        // test.
        juce::SystemClipboard::copyTextToClipboard({});
        return make(network("net", node("container.chain", "net", {node("test.gain", "g1")})));
    }

    /** Selects the row showing the text; false when the list has none. */
    static bool select(KeyboardPopup& popup, const juce::String& displayString)
    {
        for (auto* item : popup.getList().items)
            if (item->entry.displayString == displayString)
            {
                // Selecting the item directly leaves the search text and the filter as they are,
                // so the other rows stay in the list.
                popup.getList().setSelected(item);
                return true;
            }

        return false;
    }

    /** Runs the message loop until a new preview was rendered or a second passed. */
    static void waitForPreview(KeyboardPopup& popup)
    {
        // Images compare by their shared pixel data and not by content, so a new rendering counts
        // even if it looks the same. Holding the old image also keeps its data from being freed
        // and its address reused during the wait.
        const auto before = popup.getPreviewImage();

        // Running out of time is not reported here; callers check the image themselves.
        for (int i = 0; i < 100 && popup.getPreviewImage() == before; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    static juce::Image render(juce::Component& c, const juce::String& pngName)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g(image);
            // The opaque ground makes pixels comparable between two renderings even where the
            // component paints nothing or is translucent.
            g.fillAll(juce::Colour(0xff333333));
            c.paintEntireComponent(g, false);
        }

        const auto png = runa::test::pictureFile(pngName);
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }

    // Declared first and therefore destroyed last of these members, so the clipboard stays locked
    // during the whole test, including the destructor body.
    const runa::test::ClipboardLock clipboard;
    // Addresses pile up in call order, so a test clears the list before the call it wants to
    // examine.
    juce::StringArray opened;
    juce::String previousSite;
};

TEST_F(KeyboardPopupTest, TagsAreSizedAndLaidOutInOneRow)
{
    auto* n = makeChain();
    KeyboardPopup popup(n->getRootNode(), 0);
    auto& tags = popup.getTagList().tags;
    const auto ids = n->getFactoryList();
    ASSERT_EQ(tags.size(), ids.size());
    ASSERT_GT(tags.size(), 2);

    // Holds the right edge of the previous tag. With a text width of 30 the first tag is 55 wide
    // and starts at 3, the sum becomes 0 + 55 + 3 = 58, and the second tag starts at 61.
    int width = 0;

    for (int i = 0; i < tags.size(); ++i)
    {
        EXPECT_EQ(tags[i]->getName(), ids[i]);
        EXPECT_EQ(tags[i]->getWidth(), (int)NodeBase::getEditorTextWidth(ids[i], 14.0f) + 25) << ids[i];
        EXPECT_EQ(tags[i]->getHeight(), 28);
        EXPECT_EQ(tags[i]->getX(), width + 3) << ids[i];
        EXPECT_EQ(tags[i]->getY(), 2);
        // The hue depends on the tag's position and runs from 0.2 to just below 0.8. Tag 5 of 10,
        // for example, gets 0.5 * 0.6 + 0.2 = 0.5.
        EXPECT_EQ(tags[i]->getColour(),
                  juce::Colour::fromHSV((float)i / (float)tags.size() * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f));
        width += tags[i]->getWidth() + 3;
    }

    // The row ends with its last tag but is never narrower than the popup.
    EXPECT_EQ(popup.getTagList().getWidth(), juce::jmax(width, popup.getWidth()));
    // The height follows from the parts checked below: the tags end at 42 + 32 = 74, the list
    // starts 10 lower at 84, and its 240 pixels, ten rows of 24, end at 324.
    EXPECT_EQ(popup.getHeight(), 324);
    EXPECT_EQ(popup.getTagList().getBounds(), juce::Rectangle<int>(0, 42, popup.getWidth(), 32));
    EXPECT_EQ(popup.getHelpButton().getBounds(), juce::Rectangle<int>(popup.getWidth() - 27, 5, 22, 22));
    EXPECT_EQ(popup.getSearchField().getBounds(), juce::Rectangle<int>(37, 3, popup.getWidth() - 74, 26));
    EXPECT_EQ(popup.getListViewport().getBounds(), juce::Rectangle<int>(0, 84, popup.getWidth() / 2, 240));

    // the rows are 24 high, stacked from the top; the list is wide enough for its longest id
    auto& list = popup.getList();
    ASSERT_GT(list.items.size(), 1);
    EXPECT_EQ(list.getHeight(), 24 * list.items.size());
    int widest = 0;

    for (int i = 0; i < list.items.size(); ++i)
    {
        EXPECT_EQ(list.items[i]->getBounds(), juce::Rectangle<int>(0, 24 * i, list.getWidth(), 24)) << i;
        // The width is measured in the same way for each row, so the list's width follows the
        // longest text and not the number of characters.
        widest = juce::jmax(widest, juce::roundToInt(juce::Font("Consolas", 14.0f, juce::Font::plain)
                                                         .getStringWidthFloat(list.items[i]->entry.displayString)));
    }

    // Short ids leave the list as wide as the viewport without its scroll bar; a long one widens
    // it to the text plus 20 pixels, and the list then scrolls sideways.
    EXPECT_EQ(
        list.getWidth(),
        juce::jmax(popup.getListViewport().getWidth() - popup.getListViewport().getScrollBarThickness(), widest + 20));

    // lower than the top strip: the field and the button get no height, the rest is still laid out
    popup.setSize(popup.getWidth(), 20);
    // The field keeps 3 pixels free above and below: 20 - 6 = 14. At a height of 4 the result
    // would be negative and is held at 0, as is the button's height with its margin of 5.
    EXPECT_EQ(popup.getSearchField().getHeight(), 14);
    popup.setSize(popup.getWidth(), 4);
    EXPECT_EQ(popup.getSearchField().getHeight(), 0);
    EXPECT_EQ(popup.getHelpButton().getHeight(), 0);
    EXPECT_EQ(popup.getListViewport().getWidth(), popup.getWidth() / 2);
}

TEST_F(KeyboardPopupTest, ATagFiltersTheListAndASecondClickClearsIt)
{
    auto* n = makeChain();
    KeyboardPopup popup(n->getRootNode(), 0);
    // The unfiltered row count, used to see that the filter removes rows and that clearing it
    // brings all of them back.
    const auto all = popup.getList().items.size();
    auto* math = [&]() -> KeyboardPopup::TagList::Tag*
    {
        for (auto* t : popup.getTagList().tags)
            if (t->getName() == "math")
                return t;
        return nullptr;
    }();
    ASSERT_NE(math, nullptr);

    // Toggling a tag works through the search text: the tag's name lands in the search field and
    // filters the list. No message loop runs before the checks, so this has to happen within the
    // call.
    popup.getTagList().toggle(*math);
    EXPECT_TRUE(math->active);

    render(popup, "keyboard-popup-tag.png");
    EXPECT_EQ(popup.getSearchField().getText(), "math");
    ASSERT_GT(popup.getList().items.size(), 0);
    EXPECT_LT(popup.getList().items.size(), all);

    for (auto* item : popup.getList().items)
        EXPECT_TRUE(item->entry.displayString.containsIgnoreCase("math")) << item->entry.displayString;

    EXPECT_EQ(popup.getList().selectedIndex, 0) << "the first row is selected";

    // The active tag given again clears the current tag, the filter and the active mark of every
    // tag.
    popup.getTagList().toggle(*math);
    EXPECT_EQ(popup.getTagList().currentTag, "");
    EXPECT_EQ(popup.getList().items.size(), all);

    for (auto* t : popup.getTagList().tags)
        EXPECT_FALSE(t->active) << t->getName();

    // With the second argument true the field posts its change notification, so the list is
    // filtered only after the message loop has run.
    popup.getSearchField().setText("osc", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    ASSERT_GT(popup.getList().items.size(), 0);

    for (auto* item : popup.getList().items)
        EXPECT_TRUE(item->entry.displayString.containsIgnoreCase("osc")) << item->entry.displayString;
}

TEST_F(KeyboardPopupTest, HelpOpensOnlyAnHttpDocumentationSite)
{
    auto* n = makeChain();
    KeyboardPopup popup(n->getRootNode(), 0);

    // Each case holds the site, the selected text and the address to expect; an empty address
    // means that the site is refused. The text is split at its first dot and each part is escaped
    // separately. "a b/../x.y?z" gives "a b/" and "./x.y?z", so their slashes become %2F and
    // cannot add path segments. A missing slash after the site is filled in, and an empty text
    // gives two empty parts.
    const struct
    {
        const char* site;
        const char* selected;
        const char* expected;
    } cases[] = {
        {"", "math.mul", ""},
        {"file:///home/docs/", "math.mul", ""},
        {"javascript:alert(1)", "math.mul", ""},
        {"https://docs.example.org/", "", "https://docs.example.org/weavenet/list//.html"},
        {"https://docs.example.org", "math.mul", "https://docs.example.org/weavenet/list/math/mul.html"},
        {"http://docs.example.org/", "a b/../x.y?z", "http://docs.example.org/weavenet/list/a%20b%2F/.%2Fx.y%3Fz.html"},
    };

    for (const auto& c : cases)
    {
        opened.clear();
        runa::DocUpdater::onlineDocumentationAddress() = c.site;
        EXPECT_EQ(KeyboardPopup::getHelpAddress(c.selected), c.expected) << c.site << " " << c.selected;
    }

    runa::DocUpdater::onlineDocumentationAddress() = "https://docs.example.org/";
    popup.getList().setSelected(nullptr);
    opened.clear();
    // The key is passed with the search field as its origin, the way a key listener receives it.
    // F1 is handled even without a selected row.
    EXPECT_TRUE(popup.keyPressed(juce::KeyPress(juce::KeyPress::F1Key), &popup.getSearchField()));
    EXPECT_EQ(opened, juce::StringArray("https://docs.example.org/weavenet/list//.html")) << "nothing selected";

    // The row whose text equals the search text becomes selected, which gives the button its node.
    // The click itself is posted and needs the message loop.
    popup.setSearchText("math.mul");
    opened.clear();
    popup.getHelpButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(opened, juce::StringArray("https://docs.example.org/weavenet/list/math/mul.html"));

    // Without a site openHelp returns false, and the opener is not called at all.
    runa::DocUpdater::onlineDocumentationAddress() = {};
    opened.clear();
    EXPECT_FALSE(popup.openHelp());
    EXPECT_TRUE(opened.isEmpty()) << "no site, nothing opens";
}

TEST_F(KeyboardPopupTest, EscapeClosesWithoutAndReturnCreatesTheSelectedNode)
{
    auto* n = makeChain();
    // This refers to the live child list of the root, so nodes created later show up in it without
    // fetching it again.
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    // The 1 is the position for the new node, directly behind g1.
    KeyboardPopup popup(n->getRootNode(), 1);

    // This popup has no window to close, so Escape is judged by the unchanged node count, and the
    // same object can take Return afterwards.
    EXPECT_TRUE(popup.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &popup.getSearchField()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(nodes.getNumChildren(), 1);

    popup.setSearchText("test.gain");
    EXPECT_TRUE(popup.keyPressed(juce::KeyPress(juce::KeyPress::returnKey), &popup.getSearchField()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    ASSERT_EQ(nodes.getNumChildren(), 2);
    // The new node is found at index 1, the position given to the constructor.
    EXPECT_EQ(nodes.getChild(1)[PropertyIds::FactoryPath].toString(), "test.gain");
}

TEST_F(KeyboardPopupTest, ArrowKeysKeepTheSelectedRowInViewAndTypingCentresTheFirst)
{
    auto* n = makeChain();
    KeyboardPopup popup(n->getRootNode(), 0);
    auto& view = popup.getListViewport();
    auto& items = popup.getList().items;
    // The list must be clearly longer than the view or scrolling could not be observed. For a view
    // 240 pixels high, 440 have to be exceeded, which takes at least 19 rows of 24.
    ASSERT_GT(items.size() * KeyboardPopup::PopupList::RowHeight, view.getViewHeight() + 200) << "rows to scroll";

    const auto press = [&](int key) { popup.keyPressed(juce::KeyPress(key), &popup.getSearchField()); };
    // a 24 pixel margin on both sides, unless the list cannot scroll further
    const auto rowIsInView = [&]
    {
        auto* row = popup.getList().getSelectedItem();
        const int top = view.getViewPositionY(), h = view.getViewHeight();
        const int maxTop = popup.getList().getHeight() - h;
        // For a view 240 high that is scrolled to 100, the row must begin at 124 or lower and end
        // at 316 or higher up. At either end of the scroll range the margin is waived, since the
        // view cannot move on.
        return row != nullptr && (row->getY() - 24 >= top || top == 0) &&
               (row->getBottom() + 24 <= top + h || top >= maxTop);
    };

    // Going through half of the rows is enough to scroll, and it leaves rows below the selected
    // one.
    for (int i = 0; i < items.size() / 2; ++i)
    {
        press(juce::KeyPress::downKey);
        EXPECT_TRUE(rowIsInView()) << "down " << i;
    }

    // The selected row now sits near the lower edge, so the one above it still has its margin and
    // the view must not follow the key.
    const auto bottomReached = view.getViewPositionY();
    EXPECT_GT(bottomReached, 0);
    press(juce::KeyPress::upKey);
    EXPECT_EQ(view.getViewPositionY(), bottomReached) << "a row still in view scrolls nothing";

    // Together with the single press above there is one Up more than there were Downs, so the
    // selection also runs against the first row and has to stay valid there.
    for (int i = 0; i < items.size() / 2; ++i)
    {
        press(juce::KeyPress::upKey);
        EXPECT_TRUE(rowIsInView()) << "up " << i;
    }

    // An empty text shows all rows and selects the first, which scrolls the view back to the
    // start.
    popup.setSearchText("");
    EXPECT_EQ(popup.getList().getSelectedItem(), items.getFirst());
    EXPECT_EQ(view.getViewPositionY(), 0) << "the first row cannot go further than the top";
}

TEST_F(KeyboardPopupTest, TheRowEqualToTheSearchTextIsSelectedElseTheFirst)
{
    auto* n = makeChain();

    // unused nodes come before the node types; "gain2" contains "gain" too
    for (auto* id : {"gain2", "gain"})
        ASSERT_NE(dynamic_cast<NodeBase*>(n->create("core.gain", id).getObject()), nullptr);

    // The popup is built after both nodes exist, so they are in the list it collects.
    KeyboardPopup popup(n->getRootNode(), 0);
    auto& list = popup.getList();

    // Upper and lower case are treated alike, so GAIN finds gain. The text gai equals no row and
    // falls back to the first one, while core.gain picks the node type although other rows also
    // match.
    const struct
    {
        const char* text;
        const char* selected; // null: the first row
    } cases[] = {
        {"gain", "gain"}, {"GAIN", "gain"},           {"gain2", "gain2"},
        {"gai", nullptr}, {"core.gain", "core.gain"}, {"test.gain", "test.gain"},
    };

    // Both ways into the search have to select the same row. Typing goes through the field's
    // posted notification, setting the text does not.
    for (bool typed : {true, false})
    {
        for (const auto& c : cases)
        {
            if (typed)
            {
                popup.getSearchField().setText(c.text, true);
                juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
            }
            else
                popup.setSearchText(c.text);

            ASSERT_GT(list.items.size(), 0) << c.text;
            auto* row = list.getSelectedItem();
            ASSERT_NE(row, nullptr) << c.text;
            EXPECT_EQ(row->entry.displayString,
                      c.selected != nullptr ? juce::String(c.selected) : list.items.getFirst()->entry.displayString)
                << c.text << (typed ? " typed" : " set");

            // The mark on the rows has to agree with the list's own selection, so a row selected
            // for an earlier text must have lost it.
            for (auto* item : list.items)
                EXPECT_EQ(item->selected, item == row) << c.text << " " << item->entry.displayString;

            const auto& view = popup.getListViewport();
            // It is enough that part of the row is visible; the margins are checked by the test
            // for the arrow keys.
            EXPECT_TRUE(view.getViewArea().intersects(row->getBounds())) << c.text << " the row is in view";
        }
    }

    popup.setSearchText("gain");
    EXPECT_EQ(list.selectedIndex, 1) << "the second row, after \"gain2\"";
}

TEST_F(KeyboardPopupTest, EscapeClosesWhereverTheFocusIsAndAFocusedRowTakesTheListKeys)
{
    auto* n = makeChain();
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    // The graph is reached through the viewport again below, because the popup opens as the
    // viewport's modal window and not as a child of the graph.
    runa::ZoomableViewport vp(new DspNetworkGraph(n));
    vp.setSize(1200, 700);
    // Keyboard focus and key events need a native window, which the viewport only gets by being on
    // the desktop.
    vp.addToDesktop(0);
    vp.setVisible(true);
    auto& graph = *dynamic_cast<DspNetworkGraph*>(vp.getContentComponent());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(60);
    // Escape also has a meaning in the graph. A selected node makes it visible if the key travels
    // past the popup.
    n->addToSelection(n->getNodeWithId("g1"), 0);

    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); };
    // Gives the popup shown in the modal window, or null if none is shown. The loop runs first so
    // that the popup is in place and has taken the focus.
    const auto open = [&]() -> KeyboardPopup*
    {
        EXPECT_TRUE(DspNetworkGraph::Actions::showKeyboardPopup(graph));
        settle();
        auto* h = vp.getCurrentModalWindow();
        return h != nullptr ? dynamic_cast<KeyboardPopup*>(h->getContent()) : nullptr;
    };
    // The key enters at the native window and goes to whichever component has the focus, then up
    // through its parents. Calling keyPressed directly would skip that routing.
    const auto press = [&](int key)
    {
        auto* peer = vp.getPeer();
        return peer != nullptr && peer->handleKeyPress(juce::KeyPress(key));
    };
    const auto row = [](KeyboardPopup& p, const juce::String& text) -> juce::Component*
    {
        for (auto* item : p.getList().items)
            if (item->entry.displayString == text)
                return item;

        return nullptr;
    };
    ASSERT_NE(vp.getPeer(), nullptr);

    // typing goes to the search field as soon as the popup shows
    auto* popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->getSearchField().hasKeyboardFocus(false));
    // Inserting at the caret posts the same notification as typing, so the selection is read after
    // the loop has run.
    popup->getSearchField().insertTextAtCaret("math.mul");
    settle();
    ASSERT_NE(popup->getList().getSelectedItem(), nullptr);
    EXPECT_EQ(popup->getList().getSelectedItem()->entry.displayString, "math.mul");

    // The three places cover the text field, a row and the viewport around the rows. They are
    // functions because every round has a new popup with components of its own.
    const std::function<juce::Component*(KeyboardPopup&)> focused[] = {
        [](KeyboardPopup& p) { return &p.getSearchField(); },
        [](KeyboardPopup& p) { return p.getList().items[3]; },
        [](KeyboardPopup& p) { return &p.getListViewport(); },
    };

    for (size_t i = 0; i < std::size(focused); ++i)
    {
        // A new popup is needed each time, since Escape has removed the previous one and its
        // pointers are no longer valid.
        popup = open();
        ASSERT_NE(popup, nullptr) << i;
        auto* target = focused[i](*popup);
        ASSERT_NE(target, nullptr) << i;
        target->grabKeyboardFocus();
        // If the focus were not really on the target, the key would start elsewhere and the round
        // would test the wrong path.
        ASSERT_TRUE(target->hasKeyboardFocus(false)) << i;

        EXPECT_TRUE(press(juce::KeyPress::escapeKey)) << i;
        settle();
        EXPECT_EQ(vp.getCurrentModalWindow(), nullptr) << i << " closed";
        EXPECT_EQ(nodes.getNumChildren(), 1) << i << " nothing created";
        EXPECT_EQ(n->getSelection().getNumSelected(), 1) << i << " the graph's Escape did not run";
    }

    // Return without a selected row closes without a node
    popup = open();
    ASSERT_NE(popup, nullptr);
    popup->getList().setSelected(nullptr);
    // The key is still consumed, so Return does not reach the graph behind the popup.
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ(vp.getCurrentModalWindow(), nullptr);
    EXPECT_EQ(nodes.getNumChildren(), 1);

    // Up and Down on a focused row: bounded, no scrolling, the search text stays
    popup = open();
    ASSERT_NE(popup, nullptr);
    auto& list = popup->getList();
    const int last = list.items.size() - 1;
    // The value of selectedIndex when no row is selected.
    constexpr int none = -1;
    // The two ends differ: Up on the first row stays at 0, while Down on the last row leaves no
    // row selected.
    const struct
    {
        int from, key, to;
    } moves[] = {
        {0, juce::KeyPress::upKey, 0},           {0, juce::KeyPress::downKey, 1},       {5, juce::KeyPress::upKey, 4},
        {last, juce::KeyPress::upKey, last - 1}, {last, juce::KeyPress::downKey, none},
    };

    for (const auto& m : moves)
    {
        // This marker text is set without a notification, so it does not filter the list, and it
        // would be lost if a key handler wrote a row's name into the field.
        popup->getSearchField().setText("typed", false);
        list.setSelected(list.items[m.from]);
        // The selection sets the row that the key moves from, and the focus decides that the row
        // receives the key instead of the search field.
        list.items[m.from]->grabKeyboardFocus();
        // Read after selecting and focusing, so a difference can only come from the key press.
        const auto viewY = popup->getListViewport().getViewPositionY();

        EXPECT_TRUE(press(m.key)) << m.from;
        EXPECT_EQ(list.selectedIndex, m.to) << m.from;
        EXPECT_EQ(popup->getSearchField().getText(), "typed") << m.from;
        EXPECT_EQ(popup->getListViewport().getViewPositionY(), viewY) << m.from;
        // A preview node has to exist exactly when a row is selected.
        EXPECT_EQ(popup->getPreviewNode() == nullptr, m.to == none) << m.from;
    }

    auto* item = list.items[0];
    // Returning false hands the key to the parent components.
    EXPECT_FALSE(item->keyPressed(juce::KeyPress('a'))) << "other keys go on";

    // F1 opens the selected row's help, Return creates it and closes
    runa::DocUpdater::onlineDocumentationAddress() = "https://docs.example.org/";
    auto* mul = row(*popup, "math.mul");
    auto* gain = row(*popup, "test.gain");
    ASSERT_NE(mul, nullptr);
    ASSERT_NE(gain, nullptr);
    // The lookup returns a plain component, because that is enough for the focus, so the list
    // needs it cast back to its row type.
    list.setSelected(dynamic_cast<KeyboardPopup::PopupList::Item*>(mul));
    mul->grabKeyboardFocus();
    opened.clear();
    EXPECT_TRUE(press(juce::KeyPress::F1Key));
    EXPECT_EQ(opened, juce::StringArray("https://docs.example.org/weavenet/list/math/mul.html"));

    list.setSelected(dynamic_cast<KeyboardPopup::PopupList::Item*>(gain));
    gain->grabKeyboardFocus();
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    settle();
    // From here on the popup is gone, and with it the list and row pointers taken above.
    EXPECT_EQ(vp.getCurrentModalWindow(), nullptr);
    ASSERT_EQ(nodes.getNumChildren(), 2);
    EXPECT_EQ(nodes.getChild(1)[PropertyIds::FactoryPath].toString(), "test.gain");
}

// Previews need real nodes, but these must not show up in the network's tree, its node list or its
// undo history.
TEST_F(KeyboardPopupTest, TheStripShowsTheSelectedNodesDescriptionAndThePreviewStaysOutOfTheNetwork)
{
    auto* n = makeChain();
    n->setEnableUndoManager(true);
    // a node of the network that is not part of its graph
    ASSERT_NE(dynamic_cast<NodeBase*>(n->create("container.split", "spare").getObject()), nullptr);
    KeyboardPopup popup(n->getRootNode(), 0);

    // The text form is a true snapshot, whereas a second ValueTree would change along with the
    // first.
    const auto treeBefore = n->getValueTree().toXmlString();
    const auto numNodes = n->getNodeList(true).size();
    // Creating the spare node may have left a step, so the history is emptied to make any later
    // step the work of a preview.
    n->getUndoManager()->clearUndoHistory();
    EXPECT_EQ(popup.getOneLiner(), nullptr) << "nothing is selected at first";

    // A node type is described by its own text. The unused node spare was created as
    // container.split and shows the description of that type.
    const struct
    {
        const char* row;
        const char* description;
    } cases[] = {
        {"container.chain", "A container for serial processing of nodes"},
        {"container.clone", "An array of equal nodes with dynamic resizing"},
        {"core.oscillator", "A tone generator with multiple waveforms"},
        {"core.gain", "A gain module with decibel range and parameter smoothing"},
        {"spare", "Processes each node independently and sums up the output."},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(select(popup, c.row)) << c.row;
        auto* strip = popup.getOneLiner();
        ASSERT_NE(strip, nullptr) << c.row;
        EXPECT_EQ(strip->text, c.description) << c.row;
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->getParentComponent(), &popup);
        // The strip fills the bottom 32 pixels to the right of the list. With the popup's height
        // of 324 it starts at 292.
        EXPECT_EQ(strip->getBounds(), juce::Rectangle<int>(popup.getListViewport().getRight(), popup.getHeight() - 32,
                                                           popup.getWidth() - popup.getListViewport().getRight(), 32))
            << c.row;
    }

    // the unused node is previewed as it is; a node type by a node of its own
    // whose random values stay in their ranges
    EXPECT_EQ(popup.getPreviewNode(), n->getNodeWithId("spare"));
    ASSERT_TRUE(select(popup, "core.gain"));
    auto* preview = popup.getPreviewNode();
    ASSERT_NE(preview, nullptr);
    // The preview node carries an id of its own that the network cannot resolve.
    EXPECT_EQ(n->getNodeWithId(preview->getId()), nullptr);
    ASSERT_GT(preview->getNumParameters(), 0);

    // Values equal to either end of the range are accepted.
    for (int i = 0; i < preview->getNumParameters(); ++i)
    {
        auto t = preview->getParameterFromIndex(i)->getTreeData();
        const auto v = (double)t[PropertyIds::Value];
        EXPECT_GE(v, (double)t[PropertyIds::MinValue]) << t[PropertyIds::ID].toString();
        EXPECT_LE(v, (double)t[PropertyIds::MaxValue]) << t[PropertyIds::ID].toString();
    }

    EXPECT_EQ(n->getValueTree().toXmlString(), treeBefore);
    EXPECT_EQ(n->getNodeList(true).size(), numNodes);
    EXPECT_FALSE(n->getUndoManager()->canUndo()) << "the previews left no undo step";

    // no row, no strip; a filter matching nothing selects none
    popup.getList().setSelected(nullptr);
    EXPECT_EQ(popup.getOneLiner(), nullptr);
    EXPECT_EQ(popup.getPreviewNode(), nullptr);
    // A row is selected again first, so that the empty strip and preview below come from the
    // filter and not from the deselection above.
    select(popup, "core.gain");
    popup.setSearchText("no node is called this");
    EXPECT_EQ(popup.getList().items.size(), 0);
    EXPECT_EQ(popup.getOneLiner(), nullptr);
    EXPECT_EQ(popup.getPreviewNode(), nullptr);
}

// The picture is rendered with a delay, which lets quick changes of the selection replace each
// other before any work is done.
TEST_F(KeyboardPopupTest, ThePreviewImageFitsTheAreaInTheFactorysColourAndOnlyTheLastChoiceRenders)
{
    auto* n = makeChain();
    ASSERT_NE(dynamic_cast<NodeBase*>(n->create("container.split", "spare").getObject()), nullptr);
    KeyboardPopup popup(n->getRootNode(), 0);
    const auto area = popup.getPreviewArea();
    // The area keeps 10 pixels of margin on each side of the right half and leaves out the strip:
    // 240 - 20 - 32 = 188 pixels in height.
    EXPECT_EQ(area, juce::Rectangle<int>(popup.getWidth() / 2 + 10, popup.getListViewport().getY() + 10,
                                         popup.getListViewport().getWidth() - 20, 240 - 20 - 32));

    // Serves as the reference for the preview area without a node.
    const auto empty = render(popup, "keyboard-popup-nothing-selected.png");

    // a node chosen and replaced before it rendered is gone and never drawn
    ASSERT_TRUE(select(popup, "container.chain"));
    // The weak reference becomes null as soon as the node is deleted. No message loop runs between
    // the two selections, so the first node cannot have been rendered.
    juce::WeakReference<NodeBase> replaced = popup.getPreviewNode();
    ASSERT_NE(replaced.get(), nullptr);
    ASSERT_TRUE(select(popup, "core.oscillator"));
    EXPECT_EQ(replaced.get(), nullptr);
    EXPECT_FALSE(popup.getPreviewImage().isValid()) << "rendered after 60 ms, not at once";

    // the fraction of pixels in the middle row of the header that have the colour
    const auto headerPixels = [](const juce::Image& image, juce::Rectangle<int> node, juce::Colour expected)
    {
        // Maps 12 pixels below the node's top, the middle of its header, into the scaled image. A
        // node 200 high in an image 100 high gives row 6.
        const int y = juce::roundToInt(12.0 * image.getHeight() / node.getHeight());
        int matching = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // A pixel matches when its three channel differences add up to 6 at most, which allows
            // for rounding in blending and scaling.
            matching += std::abs(p.getRed() - expected.getRed()) + std::abs(p.getGreen() - expected.getGreen()) +
                                    std::abs(p.getBlue() - expected.getBlue()) <=
                                6
                            ? 1
                            : 0;
        }

        return (float)matching / (float)image.getWidth();
    };

    // Gives transparent black for a name without a tag.
    const auto tagColour = [&](const juce::String& name)
    {
        for (auto* t : popup.getTagList().tags)
            if (t->getName() == name)
                return t->getColour();

        return juce::Colour();
    };

    // The two node types take 60 percent of the brightness of their factory's tag, while the
    // unused node keeps a neutral grey.
    const struct
    {
        const char* row;
        juce::Colour header;
    } cases[] = {
        {"core.oscillator", tagColour("core").withMultipliedBrightness(0.6f)},
        {"math.mul", tagColour("math").withMultipliedBrightness(0.6f)},
        {"spare", juce::Colour(0xff555555)},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(select(popup, c.row)) << c.row;
        waitForPreview(popup);
        const auto image = popup.getPreviewImage();
        ASSERT_TRUE(image.isValid()) << c.row;

        // scaled to the area's tighter side, proportions kept
        const auto node = popup.getPreviewNode()->getPositionInCanvas({0, 0});
        EXPECT_LE(image.getWidth(), area.getWidth()) << c.row;
        EXPECT_LE(image.getHeight(), area.getHeight()) << c.row;
        // At least one side has to fill the area to within a pixel, or the image would have been
        // scaled down further than needed.
        EXPECT_TRUE(std::abs(image.getWidth() - area.getWidth()) <= 1 ||
                    std::abs(image.getHeight() - area.getHeight()) <= 1)
            << c.row << " " << image.getWidth() << " x " << image.getHeight();
        // The tolerance covers rounding both sides to whole pixels.
        EXPECT_NEAR((double)image.getWidth() / image.getHeight(), (double)node.getWidth() / node.getHeight(), 0.05)
            << c.row;

        // A black layer with alpha 0x2b, 43 of 255 or about 17 percent, lies over the header and
        // has to be mixed into the expected colour.
        const auto header = c.header.overlaidWith(juce::Colour(0x2b000000));
        // Less than a third of the row is asked for, because the title and other parts of the
        // header cover some of it.
        EXPECT_GT(headerPixels(image, node, header), 0.3f) << c.row;

        for (const auto& other : cases)
        {
            // Skips the case itself as well, so only different colours are compared.
            if (other.header == c.header)
                continue;

            EXPECT_LT(headerPixels(image, node, other.header.overlaidWith(juce::Colour(0x2b000000))), 0.05f)
                << c.row << " in the colour of " << other.row;
        }

        // drawn centred in the preview area instead of the empty box
        const auto shown = render(popup, juce::String("keyboard-popup-") + c.row + ".png");
        // The sample lies 3 pixels inside the top edge of the centred image. For an image 100 high
        // in the area of 188 this is (188 - 100) / 2 + 3 = 47 pixels below the area's top.
        const auto centre = area.getCentre();
        EXPECT_NE(shown.getPixelAt(centre.x, area.getY() + (area.getHeight() - image.getHeight()) / 2 + 3),
                  empty.getPixelAt(centre.x, area.getY() + (area.getHeight() - image.getHeight()) / 2 + 3))
            << c.row;
    }

    popup.getList().setSelected(nullptr);
    EXPECT_FALSE(popup.getPreviewImage().isValid());
    const auto cleared = render(popup, "keyboard-popup-cleared.png");
    // Without a selection the sampled spot looks as it did before any node was chosen.
    EXPECT_EQ(cleared.getPixelAt(area.getCentreX(), area.getY() + 5),
              empty.getPixelAt(area.getCentreX(), area.getY() + 5));
}

// Here the popup is part of a viewport, so its coordinates can differ from those on screen by the
// zoom.
TEST_F(KeyboardPopupTest, ThePopupTheGraphOpensRendersItsPreviewForTheViewport)
{
    auto* n = makeChain();
    runa::ZoomableViewport vp(new DspNetworkGraph(n));
    vp.setSize(1200, 700);
    auto& graph = *dynamic_cast<DspNetworkGraph*>(vp.getContentComponent());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(60);

    n->addToSelection(n->getNodeWithId("g1"), 0);
    ASSERT_TRUE(DspNetworkGraph::Actions::showKeyboardPopup(graph));
    auto* holder = vp.getCurrentModalWindow();
    ASSERT_NE(holder, nullptr);
    auto* popup = dynamic_cast<KeyboardPopup*>(holder->getContent());
    ASSERT_NE(popup, nullptr);

    // This equals a row's text and therefore selects it, which starts the preview without a key or
    // click.
    popup->setSearchText("core.oscillator");
    ASSERT_NE(popup->getOneLiner(), nullptr);
    EXPECT_EQ(popup->getOneLiner()->text, "A tone generator with multiple waveforms");
    waitForPreview(*popup);
    ASSERT_TRUE(popup->getPreviewImage().isValid());

    // The area is converted into the viewport's coordinates, so the image is measured against the
    // size at which it appears there.
    const auto area = vp.getLocalArea(popup, popup->getPreviewArea());
    EXPECT_LE(popup->getPreviewImage().getWidth(), area.getWidth());
    EXPECT_LE(popup->getPreviewImage().getHeight(), area.getHeight());
    EXPECT_EQ(n->getNodeWithId("oscillator"), nullptr) << "the preview node is not the network's";

    const auto image = vp.createComponentSnapshot(vp.getLocalBounds(), true, 1.0f);
    const auto png = runa::test::pictureFile("keyboard-popup-graph.png");
    juce::FileOutputStream out(png);
    juce::PNGImageFormat().writeImageToStream(image, out);

    // The popup is taken down while the graph and the network it refers to still exist.
    vp.setCurrentModalWindow(nullptr, {});
}

// every node type's component painted off screen, once each
TEST_F(KeyboardPopupTest, EveryRowIsPreviewedWithoutTouchingTheNetwork)
{
    auto* n = makeChain();
    // Undo has to be enabled, or a preview that edits through the undo manager would go unnoticed.
    n->setEnableUndoManager(true);
    KeyboardPopup popup(n->getRootNode(), 0);
    const auto treeBefore = n->getValueTree().toXmlString();
    auto* um = n->getUndoManager();
    um->clearUndoHistory();
    // Guards against a nearly empty list, for which the loop would pass while testing almost
    // nothing.
    ASSERT_GT(popup.getList().items.size(), 100);

    for (int i = 0; i < popup.getList().items.size(); ++i)
    {
        auto* item = popup.getList().items[i];
        // The text is copied, so the messages below do not depend on the item.
        const auto row = item->entry.displayString;
        popup.getList().setSelected(item);

        // Rows of this factory have neither a preview node nor an image, so waiting for one would
        // only use up the full second.
        if (row.startsWith("project."))
        {
            EXPECT_EQ(popup.getPreviewNode(), nullptr) << row;
            EXPECT_FALSE(popup.getPreviewImage().isValid()) << row;
            continue;
        }

        ASSERT_NE(popup.getPreviewNode(), nullptr) << row;
        waitForPreview(popup);
        EXPECT_TRUE(popup.getPreviewImage().isValid()) << row;
        EXPECT_FALSE(um->canUndo()) << row << " left the undo step " << um->getUndoDescription();
        // Clearing the history in every round ties a leftover step to the row that caused it and
        // keeps it from failing the rows after it.
        um->clearUndoHistory();
    }

    // Compared once after all rows, so a change made by any of the previews is caught here.
    EXPECT_EQ(n->getValueTree().toXmlString(), treeBefore);
}

} // namespace
} // namespace test
} // namespace weavenet
