#include "editors/graph/KeyboardPopup.h"
#include "markdown/DocUpdater.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

/** Records the help addresses instead of opening them, with the
    documentation site set for the test. */
class KeyboardPopupTest : public NetworkTest
{
protected:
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

    ~KeyboardPopupTest() override
    {
        KeyboardPopup::setUrlOpener({});
        runa::DocUpdater::onlineDocumentationAddress() = previousSite;
    }

    DspNetwork* makeChain()
    {
        juce::SystemClipboard::copyTextToClipboard({});
        return make(network("net", node("container.chain", "net", {node("test.gain", "g1")})));
    }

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

    int width = 0;

    for (int i = 0; i < tags.size(); ++i)
    {
        EXPECT_EQ(tags[i]->getName(), ids[i]);
        EXPECT_EQ(tags[i]->getWidth(), (int)NodeBase::getEditorTextWidth(ids[i], 14.0f) + 25) << ids[i];
        EXPECT_EQ(tags[i]->getHeight(), 28);
        EXPECT_EQ(tags[i]->getX(), width + 3) << ids[i];
        EXPECT_EQ(tags[i]->getY(), 2);
        EXPECT_EQ(tags[i]->getColour(),
                  juce::Colour::fromHSV((float)i / (float)tags.size() * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f));
        width += tags[i]->getWidth() + 3;
    }

    EXPECT_EQ(popup.getTagList().getWidth(), juce::jmax(width, popup.getWidth()));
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
        widest = juce::jmax(widest, juce::roundToInt(juce::Font("Consolas", 14.0f, juce::Font::plain)
                                                         .getStringWidthFloat(list.items[i]->entry.displayString)));
    }

    EXPECT_EQ(
        list.getWidth(),
        juce::jmax(popup.getListViewport().getWidth() - popup.getListViewport().getScrollBarThickness(), widest + 20));

    // lower than the top strip: the field and the button get no height, the rest is still laid out
    popup.setSize(popup.getWidth(), 20);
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
    const auto all = popup.getList().items.size();
    auto* math = [&]() -> KeyboardPopup::TagList::Tag*
    {
        for (auto* t : popup.getTagList().tags)
            if (t->getName() == "math")
                return t;
        return nullptr;
    }();
    ASSERT_NE(math, nullptr);

    popup.getTagList().toggle(*math);
    EXPECT_TRUE(math->active);

    const auto png = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("keyboard-popup-tag.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    juce::Image image(juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff333333));
        popup.paintEntireComponent(g, false);
    }
    juce::PNGImageFormat().writeImageToStream(image, out);
    EXPECT_EQ(popup.getSearchField().getText(), "math");
    ASSERT_GT(popup.getList().items.size(), 0);
    EXPECT_LT(popup.getList().items.size(), all);

    for (auto* item : popup.getList().items)
        EXPECT_TRUE(item->entry.displayString.containsIgnoreCase("math")) << item->entry.displayString;

    EXPECT_EQ(popup.getList().selectedIndex, 0) << "the first row is selected";

    popup.getTagList().toggle(*math);
    EXPECT_EQ(popup.getTagList().currentTag, "");
    EXPECT_EQ(popup.getList().items.size(), all);

    for (auto* t : popup.getTagList().tags)
        EXPECT_FALSE(t->active) << t->getName();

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
    EXPECT_TRUE(popup.keyPressed(juce::KeyPress(juce::KeyPress::F1Key), &popup.getSearchField()));
    EXPECT_EQ(opened, juce::StringArray("https://docs.example.org/weavenet/list//.html")) << "nothing selected";

    popup.setSearchText("math.mul");
    opened.clear();
    popup.getHelpButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(opened, juce::StringArray("https://docs.example.org/weavenet/list/math/mul.html"));

    runa::DocUpdater::onlineDocumentationAddress() = {};
    opened.clear();
    EXPECT_FALSE(popup.openHelp());
    EXPECT_TRUE(opened.isEmpty()) << "no site, nothing opens";
}

TEST_F(KeyboardPopupTest, EscapeClosesWithoutAndReturnCreatesTheSelectedNode)
{
    auto* n = makeChain();
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    KeyboardPopup popup(n->getRootNode(), 1);

    EXPECT_TRUE(popup.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &popup.getSearchField()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(nodes.getNumChildren(), 1);

    popup.setSearchText("test.gain");
    EXPECT_TRUE(popup.keyPressed(juce::KeyPress(juce::KeyPress::returnKey), &popup.getSearchField()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    ASSERT_EQ(nodes.getNumChildren(), 2);
    EXPECT_EQ(nodes.getChild(1)[PropertyIds::FactoryPath].toString(), "test.gain");
}

TEST_F(KeyboardPopupTest, ArrowKeysKeepTheSelectedRowInViewAndTypingCentresTheFirst)
{
    auto* n = makeChain();
    KeyboardPopup popup(n->getRootNode(), 0);
    auto& view = popup.getListViewport();
    auto& items = popup.getList().items;
    ASSERT_GT(items.size() * KeyboardPopup::PopupList::RowHeight, view.getViewHeight() + 200) << "rows to scroll";

    const auto press = [&](int key) { popup.keyPressed(juce::KeyPress(key), &popup.getSearchField()); };
    // a 24 pixel margin on both sides, unless the list cannot scroll further
    const auto rowIsInView = [&]
    {
        auto* row = popup.getList().getSelectedItem();
        const int top = view.getViewPositionY(), h = view.getViewHeight();
        const int maxTop = popup.getList().getHeight() - h;
        return row != nullptr && (row->getY() - 24 >= top || top == 0) &&
               (row->getBottom() + 24 <= top + h || top >= maxTop);
    };

    for (int i = 0; i < items.size() / 2; ++i)
    {
        press(juce::KeyPress::downKey);
        EXPECT_TRUE(rowIsInView()) << "down " << i;
    }

    const auto bottomReached = view.getViewPositionY();
    EXPECT_GT(bottomReached, 0);
    press(juce::KeyPress::upKey);
    EXPECT_EQ(view.getViewPositionY(), bottomReached) << "a row still in view scrolls nothing";

    for (int i = 0; i < items.size() / 2; ++i)
    {
        press(juce::KeyPress::upKey);
        EXPECT_TRUE(rowIsInView()) << "up " << i;
    }

    popup.setSearchText("");
    EXPECT_EQ(popup.getList().getSelectedItem(), items.getFirst());
    EXPECT_EQ(view.getViewPositionY(), 0) << "the first row cannot go further than the top";
}

} // namespace
} // namespace test
} // namespace weavenet
