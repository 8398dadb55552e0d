// The property popup of one node: its icons, layout, keys and menus.

#include "editors/graph/NodePopupEditor.h"
#include "editors/graph/NodeComponent.h"
#include "editors/graph/NodeComponentFactory.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using S = NodeComponentFactory::Shape;

// Leading digits and spaces do not count, so "2wrap" and " export" find their icons, but the rest
// must match as a whole: "wrapper" finds nothing. "freeze" is the name of a shape and not of a
// button, so it gives an empty path too.
TEST(NodePopupIcons, NamesAreComparedAsLinkSlugs)
{
    NodePopupEditor::Factory f;
    EXPECT_EQ(f.getId(), "edit");

    const std::pair<const char*, std::optional<S>> cases[] = {
        {"export", S::Freeze},  {"wrap", S::Wrap},        {"surround", S::Surround}, {"2wrap", S::Wrap},
        {" export", S::Freeze}, {"freeze", std::nullopt}, {"", std::nullopt},        {"wrapper", std::nullopt},
    };

    for (const auto& [name, shape] : cases)
    {
        SCOPED_TRACE(name);
        const auto p = f.createPath(name);

        if (shape)
            EXPECT_EQ(p.toString(), NodeComponentFactory::createShape(*shape).toString());
        else
            EXPECT_TRUE(p.isEmpty());
    }

    EXPECT_EQ(f.getIds(), juce::StringArray({"export", "wrap", "surround"}));
}

// Keeps the chosen ids instead of acting on them, so the node stays unchanged and a test can read
// which results arrived and in what order.
class RecordingNodeComponent : public NodeComponent
{
public:
    using NodeComponent::NodeComponent;
    void handlePopupMenuResult(int menuId) override { results.add(menuId); }
    juce::Array<int> results;
};

class NodePopupEditorTest : public NetworkTest
{
protected:
    // The extra "Code" property gives the node editor a row to show. It has to be added before a
    // popup is built, as the tests look for that row in the finished popup.
    NodeBase* makeGain()
    {
        auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
        auto* g = n->getNodeWithId("g");
        g->getPropertyTree().addChild(property("Code", "x"), -1, nullptr);
        return g;
    }

    static juce::ValueTree property(const juce::String& id, const juce::var& value)
    {
        juce::ValueTree p(PropertyIds::Property);
        p.setProperty(PropertyIds::ID, id, nullptr);
        p.setProperty(PropertyIds::Value, value, nullptr);
        return p;
    }

    // Runs the message loop for 30 ms, so that posted work such as triggerClick() is carried out
    // before the next check.
    static void runMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }
};

TEST_F(NodePopupEditorTest, LaysOutButtonsNodeRowsCaptionAndNetworkRows)
{
    RecordingNodeComponent nc(makeGain());
    NodePopupEditor popup(&nc);

    EXPECT_EQ(popup.getName(), "Edit Node Properties");
    EXPECT_TRUE(popup.getWantsKeyboardFocus());
    auto& ne = popup.getNodeEditor();
    auto& we = popup.getNetworkEditor();
    EXPECT_EQ(popup.getWidth(), ne.getWidth());
    // The 50 at the top belong to the buttons, so what the node rows leave over is the network's
    // share, caption included. With node rows of 100 and a share of 90, the popup is 240 high, the
    // caption covers 150 to 178 and the network editor gets the remaining 62.
    const int networkRows = popup.getHeight() - 50 - ne.getHeight();
    // A separate editor on the same network tree, also hiding the id, supplies the expected
    // height, so the test need not know how many rows a network has.
    PropertyEditor networkAlone(nc.getNode(), false, nc.getNode()->getRootNetwork()->getValueTree(), {PropertyIds::ID},
                                false);
    EXPECT_EQ(networkRows, networkAlone.getHeight());
    EXPECT_GT(networkRows, 28);

    // the node rows hide the id, path and bypass state but show the node properties
    juce::StringArray rows;

    for (auto* c : ne.getPanel().getChildren())
        rows.add(c->getName());

    EXPECT_TRUE(rows.contains("Code"));

    for (auto* hidden : {"ID", "FactoryPath", "Bypassed"})
        EXPECT_FALSE(rows.contains(hidden)) << hidden;

    // A width of 300 gives each button a third of 100. A 32 pixel icon centred in it starts at 34,
    // and centred in the strip of 50 at 9, so the three start at x = 34, 134 and 234.
    popup.setSize(300, popup.getHeight());
    const std::pair<juce::Button*, int> buttons[] = {
        {&popup.wrapButton, 0}, {&popup.surroundButton, 1}, {&popup.exportButton, 2}};

    for (auto [b, third] : buttons)
    {
        SCOPED_TRACE(b->getName().toStdString());
        EXPECT_EQ(b->getBounds(), juce::Rectangle<int>(third * 100 + 34, 9, 32, 32));
        EXPECT_TRUE(b->isVisible());
    }

    EXPECT_EQ(ne.getBounds(), juce::Rectangle<int>(0, 50, 300, ne.getHeight()));
    EXPECT_EQ(popup.getCaptionArea(), juce::Rectangle<int>(0, ne.getBottom(), 300, 28));
    EXPECT_EQ(we.getBounds(), juce::Rectangle<int>(0, ne.getBottom() + 28, 300, networkRows - 28));

    juce::Image img(juce::Image::ARGB, 300, popup.getHeight(), true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colours::black);
        popup.paintEntireComponent(g, true);
    }

    const auto png = runa::test::pictureFile("node-popup.png");
    juce::FileOutputStream out(png);
    juce::PNGImageFormat().writeImageToStream(img, out);

    // Counts bright pixels on the black background instead of comparing a picture, so the check
    // does not depend on the exact look of the font.
    int lit = 0;
    const auto caption = popup.getCaptionArea();

    for (int x = caption.getX(); x < caption.getRight(); ++x)
        for (int y = caption.getY(); y < caption.getBottom(); ++y)
            lit += img.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;

    EXPECT_GT(lit, 20) << "the caption is drawn";
}

TEST_F(NodePopupEditorTest, KeysOpenTheButtonMenusAndResultsGoToTheNodeComponent)
{
    runa::test::ScriptedDialogPresenter presenter;
    auto nc = std::make_unique<RecordingNodeComponent>(makeGain());
    NodePopupEditor popup(nc.get());

    // numItems leaves out the header, and an answer of 0 stands for a menu dismissed without a
    // choice. The rows share one popup and one presenter, so the results add up from row to row.
    const struct
    {
        juce::KeyPress key;
        bool handled;
        const char* header;
        int numItems, answer;
    } cases[] = {
        {juce::KeyPress('w'), true, "Move into container", 10, 18},
        {juce::KeyPress('W', juce::ModifierKeys::shiftModifier, 'W'), true, "Move into container", 10, 0},
        {juce::KeyPress('s', {}, 's'), true, "Surround with Node pair", 2, 22},
        {juce::KeyPress('e'), true, "Export Node", 5, 3},
        {juce::KeyPress('x'), false, nullptr, 0, 0},
        {juce::KeyPress(juce::KeyPress::returnKey), false, nullptr, 0, 0},
    };

    juce::Array<int> expected;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.getTextDescription().toStdString());
        const auto numMenus = presenter.menus.size();
        presenter.menuAnswer = c.answer;
        EXPECT_EQ(popup.keyPressed(c.key), c.handled);
        // Needed for the refused keys as well: a menu that opened late would otherwise escape the
        // count below.
        runMessages();

        if (!c.handled)
        {
            EXPECT_EQ(presenter.menus.size(), numMenus);
            continue;
        }

        ASSERT_EQ(presenter.menus.size(), numMenus + 1);
        const auto& items = presenter.menus.back();
        // The presenter lists the header as the first entry, hence one more than the items that
        // can be chosen.
        EXPECT_EQ(items.size(), c.numItems + 1);
        EXPECT_EQ(items[0], c.header);

        if (c.answer != 0)
            expected.add(c.answer);

        // Compares the whole history: after the four handled keys it is 18, 22, 3. A dismissed
        // menu that reported 0, or an answer delivered twice, would show up here.
        EXPECT_EQ(nc->results, expected);
    }

    const auto wrap = NodePopupEditor::createMenu("wrap");
    juce::Array<int> ids;

    // Headers and separators have the id 0 and are passed over. The order is part of the check,
    // with 18 standing before 17.
    for (juce::PopupMenu::MenuItemIterator it(wrap); it.next();)
        if (it.getItem().itemID != 0)
            ids.add(it.getItem().itemID);

    EXPECT_EQ(ids, juce::Array<int>({11, 12, 13, 14, 15, 16, 18, 17, 19, 20}));

    // a node component deleted before the answer gets nothing, and nothing breaks
    presenter.menuAnswer = 11;
    // triggerClick() only posts the click, so the node component is already gone when the menu
    // opens and 11 is answered.
    popup.wrapButton.triggerClick();
    nc = nullptr;
    runMessages();
    // Four menus came from the handled keys and the fifth from this click, so the menu still opens
    // without its node component.
    EXPECT_EQ(presenter.menus.size(), 5u);
}

TEST_F(NodePopupEditorTest, AChosenItemClosesTheModalWindowAndAMissedOneKeepsIt)
{
    runa::test::ScriptedDialogPresenter presenter;
    auto* g = makeGain();
    RecordingNodeComponent nc(g);
    auto* canvas = new juce::Component();
    canvas->setSize(800, 600);
    runa::ZoomableViewport vp(canvas);
    vp.setSize(800, 600);

    // The weak reference becomes null when the popup is deleted, which lets the test see the
    // viewport close it without touching a dead object.
    juce::WeakReference<NodePopupEditor> popup(new NodePopupEditor(&nc));
    vp.setCurrentModalWindow(popup.get(), {10, 10, 100, 100});
    ASSERT_NE(vp.getCurrentModalWindow(), nullptr);

    // The dismissed menu has to come first, since the chosen item in the second half destroys the
    // popup.
    presenter.menuAnswer = 0;
    popup->surroundButton.triggerClick();
    runMessages();
    EXPECT_NE(popup.get(), nullptr);
    EXPECT_NE(vp.getCurrentModalWindow(), nullptr);

    presenter.menuAnswer = 21;
    popup->surroundButton.triggerClick();
    runMessages();
    // Holds 21 alone, so the dismissed menu before it reported nothing.
    EXPECT_EQ(nc.results, juce::Array<int>({21}));
    EXPECT_EQ(vp.getCurrentModalWindow(), nullptr);
    EXPECT_EQ(popup.get(), nullptr);
}

// A popup shown by the viewport has the keys, not the frame around it.
TEST_F(NodePopupEditorTest, ShownInTheViewportItTakesTheKeys)
{
    runa::test::ScriptedDialogPresenter presenter;
    RecordingNodeComponent nc(makeGain());
    auto* canvas = new juce::Component();
    canvas->setSize(800, 600);
    runa::ZoomableViewport vp(canvas);
    vp.setSize(800, 600);
    // Keyboard focus and getPeer() need a real window, so the viewport goes on the desktop and is
    // made visible before the popup is set.
    vp.addToDesktop(0);
    vp.setVisible(true);
    runMessages();

    juce::WeakReference<NodePopupEditor> popup(new NodePopupEditor(&nc));
    vp.setCurrentModalWindow(popup.get(), {10, 10, 100, 100});
    runMessages();
    ASSERT_NE(popup.get(), nullptr);
    EXPECT_TRUE(popup->hasKeyboardFocus(false));

    auto* peer = vp.getPeer();
    ASSERT_NE(peer, nullptr);
    presenter.menuAnswer = 0;
    // Sent through the window's peer and not to keyPressed(), so the key takes the way of a typed
    // one and reaches the popup only if the focus is right. Exactly one menu must follow.
    peer->handleKeyPress(juce::KeyPress('w', {}, 'w'));
    runMessages();
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus.back()[0], "Move into container");

    // a popup without controls of its own: the frame takes the keys
    auto* plain = new juce::Component("Plain");
    // A plain component does not ask for keyboard focus by default, so the focus has to stay with
    // the window around it.
    plain->setSize(100, 50);
    vp.setCurrentModalWindow(plain, {});
    EXPECT_TRUE(vp.getCurrentModalWindow()->hasKeyboardFocus(false));
}

} // namespace
} // namespace test
} // namespace weavenet
