// The "Edit Parameter" popup of a knob and the modulation-target rows on a
// real canvas: property rows, the connection menu, drops and row actions.

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/MacroParameterSlider.h"
#include "editors/graph/ParameterSlider.h"
#include "editors/graph/PropertyEditor.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/node/MacroPropertyEditor.h"
#include "weavenet/node/Parameter.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

/** Answers the local cable's name prompt. */
class CablePresenter : public runa::test::ScriptedDialogPresenter
{
public:
    // Gives the same name whatever the prompt says, so the local button's action can finish
    // without a user.
    juce::String askForText(const juce::String&, const juce::String&, const juce::String&) override { return "lc"; }
};

/** net: a modulation source "src", "osc1" and a chain "inner" with its own
    macro around "g"; net's macro "Macro1" drives nothing yet. */
class EditParameterPopupTest : public NetworkTest
{
protected:
    // Builds a Parameters tree holding one parameter with the range 0 to 1 and an empty
    // Connections list. The outer tree is returned, so a caller can add it straight to a node's
    // tree.
    static juce::ValueTree macro(const juce::String& id)
    {
        juce::ValueTree m(PropertyIds::Parameter);
        m.setProperty(ID, id, nullptr);
        m.setProperty(MinValue, 0.0, nullptr);
        m.setProperty(MaxValue, 1.0, nullptr);
        m.addChild(juce::ValueTree(Connections), -1, nullptr);
        juce::ValueTree parameters(Parameters);
        parameters.addChild(m, -1, nullptr);
        return parameters;
    }

    void SetUp() override
    {
        // A skip leaves SetUp here, before the viewport exists; TearDown still runs, which is why
        // it checks the viewport for null.
        if (!runa::test::hasWindowDisplay())
            GTEST_SKIP() << runa::test::noDisplayMessage();

        auto inner = node("container.chain", "inner", {node("math.mul", "g")});
        inner.addChild(macro("InnerMacro"), -1, nullptr);
        inner.setProperty(ShowParameters, true, nullptr);
        auto root =
            node("container.chain", "net", {node("control.pma", "src"), node("core.oscillator", "osc1"), inner});
        // The macro and ShowParameters go into the tree before make(), so the network and its
        // canvas are built from the finished description.
        root.addChild(macro("Macro1"), -1, nullptr);
        root.setProperty(ShowParameters, true, nullptr);

        n = make(network("net", root));
        n->setEnableUndoManager(true);
        viewport = std::make_unique<runa::ZoomableViewport>(new DspNetworkGraph(n));
        viewport->setSize(1400, 900);
        window.setSize(1400, 900);
        window.addAndMakeVisible(*viewport);
        window.addToDesktop(0);
        window.setVisible(true);
        runMessages();
    }

    void TearDown() override
    {
        // The popup closes first, while its viewport is still whole; then the viewport is
        // destroyed, which also takes it out of its parent window.
        if (viewport != nullptr)
            viewport->setCurrentModalWindow(nullptr, {});

        viewport = nullptr;
        window.removeFromDesktop();
    }

    // Runs the message loop for a while so that posted work gets done. A triggerClick() is such
    // work: it has no effect until messages run.
    static void runMessages(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    DspNetworkGraph& graph() { return *dynamic_cast<DspNetworkGraph*>(viewport->getContentComponent()); }

    // Searches depth first and tests a component before its children, so the first match in child
    // order wins and an outer match beats one nested in it. Gives null when nothing matches.
    template <class T>
    T* find(juce::Component& c, std::function<bool(T&)> matches)
    {
        if (auto* t = dynamic_cast<T*>(&c); t != nullptr && matches(*t))
            return t;

        for (auto* child : c.getChildren())
            if (auto* t = find<T>(*child, matches))
                return t;

        return nullptr;
    }

    // Finds a knob through its parameter tree, whose grandparent is the node's tree (node,
    // Parameters, parameter). Both ids are compared because a parameter id alone need not be
    // unique on the canvas.
    ParameterSlider* knob(const juce::String& nodeId, const juce::String& parameterId)
    {
        return find<ParameterSlider>(graph(),
                                     [&](ParameterSlider& s)
                                     {
                                         return s.getParameterTree()[ID].toString() == parameterId &&
                                                s.getParameterTree().getParent().getParent()[ID].toString() == nodeId;
                                     });
    }

    // The node must exist, as its pointer is used unchecked.
    weavenet::Parameter* parameter(const juce::String& nodeId, const juce::String& id)
    {
        return n->getNodeWithId(nodeId)->getParameterFromName(id);
    }

    // Null both when no popup is open and when the open one holds some other component.
    MacroPropertyEditor* popup() const
    {
        auto* h = viewport->getCurrentModalWindow();
        return h != nullptr ? dynamic_cast<MacroPropertyEditor*>(h->getContent()) : nullptr;
    }

    // Calls mouseDown directly with a made-up right-button event at the component's centre. The
    // popup is read straight afterwards, without running messages, so it has to open within that
    // call.
    MacroPropertyEditor* rightClick(juce::Component& c)
    {
        const auto pos = c.getLocalBounds().getCentre().toFloat();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                 juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 1,
                                 false);
        c.mouseDown(e);
        return popup();
    }

    /** The viewport with its popup, for looking at. */
    void writePicture(const juce::String& name)
    {
        const auto image = viewport->createComponentSnapshot(viewport->getLocalBounds(), true, 1.0f);
        const auto png = runa::test::pictureFile(name + ".png");
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    juce::Component window;
    std::unique_ptr<runa::ZoomableViewport> viewport;
    DspNetwork* n = nullptr;
};

TEST_F(EditParameterPopupTest, AKnobsRightClickShowsItsPropertiesAndTheAddButton)
{
    auto* k = knob("osc1", "Frequency");
    ASSERT_NE(k, nullptr);
    auto* editor = rightClick(*k);
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(editor->getName(), "Edit Parameter");
    EXPECT_FALSE(editor->isListMode());
    EXPECT_EQ(editor->getParameter(), parameter("osc1", "Frequency"));
    EXPECT_EQ(editor->getNumConnections(), 0);

    auto* properties = dynamic_cast<PropertyEditor*>(editor->getPropertyEditor());
    ASSERT_NE(properties, nullptr);
    EXPECT_GT(properties->getHeight(), 0);
    // One row for each property of the parameter's tree, so a property added to the tree adds a
    // row.
    EXPECT_EQ(properties->getPanel().getNumChildComponents(), k->getParameterTree().getNumProperties());

    // list of 10, the button's 32 below the property rows; only the height can change
    auto& add = editor->getAddButton();
    EXPECT_TRUE(add.isVisible());
    EXPECT_EQ(add.getButtonText(), "Add connection");
    // With property rows 200 high, for example, the editor is 242 high and the button starts at y
    // 210.
    EXPECT_EQ(editor->getHeight(), properties->getHeight() + 10 + 32);
    EXPECT_EQ(add.getBounds(), juce::Rectangle<int>(0, editor->getHeight() - 32, editor->getWidth(), 32));
    // The extra width leaves room for a vertical scroll bar; a throwaway viewport supplies the
    // default thickness.
    EXPECT_EQ(editor->getWidth(), properties->getWidth() + juce::Viewport().getScrollBarThickness());

    EXPECT_NE(find<juce::PropertyComponent>(*properties, [](auto& p) { return p.getName() == "MaxValue"; }), nullptr);

    writePicture("edit-parameter");
}

TEST_F(EditParameterPopupTest, TheConnectionMenuOffersTheContainersAroundTheKnob)
{
    // Has to exist before the click, as it takes the menu's place, records the entries and answers
    // for the user.
    runa::test::ScriptedDialogPresenter presenter;
    auto* editor = rightClick(*knob("g", "Value"));
    ASSERT_NE(editor, nullptr);

    editor->getAddButton().triggerClick();
    runMessages();
    ASSERT_EQ(presenter.menus.size(), 1u);
    // The walk goes outwards from "g", so inner's InnerMacro comes before net's Macro1. An entry's
    // text here is the container's id directly followed by the source's name.
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Connect to Macro Parameter", "innerInnerMacro", "netMacro1",
                                                     "Connect to Modulation", "netsrc"}));
    EXPECT_EQ(presenter.menuTargets[0], &editor->getAddButton());

    const auto [macros, modulation] = MacroPropertyEditor::findSources(parameter("g", "Value"));
    juce::Array<int> ids;
    const auto menu = MacroPropertyEditor::createConnectionMenu(macros, modulation);

    // Section headers and separators carry the id 0 and are skipped. What remains is numbered per
    // group: the two macros get 9000 and 9001, the one modulation source 12000.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().itemID != 0)
            ids.add(it.getItem().itemID);

    EXPECT_EQ(ids, juce::Array<int>({9000, 9001, 12000}));

    // the root's parameters are the last containers walked; a root node has no menu
    EXPECT_TRUE(MacroPropertyEditor::findSources(n->getRootNode()->getParameterFromIndex(0)).first.isEmpty());
}

TEST_F(EditParameterPopupTest, AMenuChoiceConnectsTheKnobToThatSource)
{
    // osc1 sits directly in net, so here 9000 means Macro1, while for "g" it would mean
    // InnerMacro. With a single macro on offer, 9005 matches no entry and must change nothing.
    const struct
    {
        const char* name;
        // The item id the presenter returns for the menu; 0 stands for a menu closed without a
        // choice.
        int answer;
        const char* sourceTree; // node whose tree holds the new connection, or none
        const char* tooltip;
    } cases[] = {
        {"dismissed", 0, nullptr, "osc1.Frequency"},
        {"macro", 9000, "net", "osc1.Frequency - connected to: Macro1"},
        {"modulation", 12000, "src", "osc1.Frequency - connected to: src"},
        {"past the list", 9005, nullptr, "osc1.Frequency"},
    };

    runa::test::ScriptedDialogPresenter presenter;
    auto& um = *n->getUndoManager();
    // A deep copy, because the live tree changes with the connections made below.
    const auto before = n->getValueTree().createCopy();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        presenter.menuAnswer = c.answer;
        // Starts a transaction of its own, so that the undo at the end of the case takes back just
        // this choice.
        um.beginNewTransaction();
        auto* editor = rightClick(*knob("osc1", "Frequency"));
        ASSERT_NE(editor, nullptr);
        editor->getAddButton().triggerClick();
        runMessages();

        auto* p = parameter("osc1", "Frequency");
        EXPECT_EQ((bool)p->getTreeData()[Automated], c.sourceTree != nullptr);
        auto source = p->getConnectionSourceTree(true);
        EXPECT_EQ(source.isValid(), c.sourceTree != nullptr);

        if (c.sourceTree != nullptr)
        {
            auto owner = source;

            // The source may be a tree inside a node, so climb to the nearest node: from Macro1
            // that is net, for the modulation case src. The validity check ends the climb at the
            // top of the tree.
            while (owner.isValid() && !owner.hasType(Node))
                owner = owner.getParent();

            EXPECT_EQ(owner[ID].toString(), c.sourceTree);
        }

        EXPECT_EQ(knob("osc1", "Frequency")->getTooltip(), c.tooltip);

        // Closes the popup before the undo, so the next case starts with no popup and an
        // unconnected knob.
        viewport->setCurrentModalWindow(nullptr, {});
        um.beginNewTransaction();
        um.undo();
        runMessages();
        EXPECT_TRUE(n->getValueTree().isEquivalentTo(before));
    }
}

TEST_F(EditParameterPopupTest, ADroppedConnectionDrivesTheKnobAndItsPopupListsTheSource)
{
    // Accepts the first macro slider found; the drag description below confirms that it belongs to
    // Macro1 and not to InnerMacro.
    auto* macroSlider = find<MacroParameterSlider>(graph(), [](auto&) { return true; });
    ASSERT_NE(macroSlider, nullptr);
    auto* target = knob("osc1", "Frequency");
    ASSERT_NE(target, nullptr);

    const auto description = macroSlider->createDragDescription();
    EXPECT_EQ(description[ParameterId].toString(), "Macro1");
    // Hands over the drop directly, with the description and source component a real drag would
    // carry.
    target->itemDropped({description, &macroSlider->getSlider(), {}});
    runMessages();

    // Looked up afresh, since the canvas may have replaced the knob while the messages ran.
    target = knob("osc1", "Frequency");
    EXPECT_EQ(target->getTooltip(), "osc1.Frequency - connected to: Macro1");
    EXPECT_FALSE(target->isEnabled());

    // the connected (disabled) knob still opens its popup: it lists the source and offers no button
    auto* editor = rightClick(*target);
    ASSERT_NE(editor, nullptr);
    writePicture("edit-parameter-source");
    EXPECT_FALSE(editor->getAddButton().isVisible());
    ASSERT_EQ(editor->getRows().size(), 1);
    // The connection sits in a Connections list whose parent is the macro parameter, hence two
    // steps up.
    EXPECT_EQ(editor->getRows()[0]->getConnection().getParent().getParent()[ID].toString(), "Macro1");
    EXPECT_EQ(editor->getHeight(), editor->getPropertyEditor()->getHeight() + MacroPropertyEditor::getListHeight(1));

    // the search box has its magnifier at its left
    auto& content = editor->getContent();
    // The content is painted alone onto a transparent image, so solid pixels come from its own
    // drawing and not from a window behind it.
    juce::Image list(juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    {
        juce::Graphics g(list);
        content.paint(g);
    }
    int iconPixels = 0;

    // Counts the clearly opaque pixels in the 16 by 16 square at (4, 44). More than 20 of the 256
    // must be set, which shows that an icon is there without fixing its exact shape.
    for (int y = 44; y < 60; ++y)
        for (int x = 4; x < 20; ++x)
            iconPixels += list.getPixelAt(x, y).getAlpha() > 100 ? 1 : 0;

    EXPECT_GT(iconPixels, 20);

    // the rows name the source, and the search matches that name
    const struct
    {
        // "NET.mac" finds the source net.Macro1, so case is ignored and part of the name is
        // enough. "osc1" finds nothing, because the target's name is not searched.
        const char* term;
        int rows;
    } searches[] = {{"", 1}, {"NET.mac", 1}, {"osc1", 0}};

    for (const auto& s : searches)
    {
        // Passing true sends the text change on to the listeners, so the list filters as if the
        // term had been typed.
        editor->getContent().searchBox.setText(s.term, true);
        runMessages(20);
        EXPECT_EQ(editor->getRows().size(), s.rows) << s.term;
    }
}

TEST_F(EditParameterPopupTest, GotoShowsTheTargetAndLocalReplacesTheConnection)
{
    CablePresenter presenter;
    auto* osc = n->getNodeWithId("osc1");
    auto* src = n->getNodeWithId("src");
    parameter("osc1", "Frequency")->addConnectionFrom("src");
    // Folded beforehand so that the goto button has something to unfold.
    osc->getValueTree().setProperty(Folded, true, nullptr);
    runMessages();

    // Opens the list of src's modulation targets without going through a mouse click. The returned
    // pointer is good only while that popup stays open.
    auto open = [&]
    {
        auto* editor = new MacroPropertyEditor(src, src->getValueTree(), ModulationTargets);
        viewport->setCurrentModalWindow(editor, {10, 10, 50, 50});
        return editor;
    };

    // goto unfolds and selects the target and closes the popup
    auto* editor = open();
    ASSERT_EQ(editor->getRows().size(), 1);
    EXPECT_TRUE(editor->getRows()[0]->localButton.isVisible());
    editor->getRows()[0]->gotoButton.triggerClick();
    runMessages();
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE((bool)osc->getValueTree()[Folded]);
    ASSERT_EQ(n->getSelection().getNumSelected(), 1);
    EXPECT_EQ(n->getSelection().getSelectedItem(0).get(), osc);

    // local puts a cable pair between them; the open popup loses the old row
    editor = open();
    // Tells whether the popup outlives the click; it is checked before the plain pointer is used
    // again.
    juce::Component::SafePointer<juce::Component> alive(editor);
    editor->getRows()[0]->localButton.triggerClick();
    runMessages();
    ASSERT_NE(alive.getComponent(), nullptr);
    EXPECT_EQ(editor->getRows().size(), 0);
    auto targets = src->getValueTree().getChildWithName(ModulationTargets);
    // src still has one target, but it is now a cable node instead of osc1. The knob stays
    // automated because the other cable end drives it.
    ASSERT_EQ(targets.getNumChildren(), 1);
    auto* cable = n->getNodeWithId(targets.getChild(0)[NodeId].toString());
    ASSERT_NE(cable, nullptr);
    EXPECT_TRUE(cable->getValueTree()[FactoryPath].toString().contains("local_cable"));
    EXPECT_TRUE((bool)parameter("osc1", "Frequency")->getTreeData()[Automated]);

    // a row to a cable node offers no local button
    viewport->setCurrentModalWindow(nullptr, {});
    // Opened anew so that its rows are built from the connection to the cable.
    editor = open();
    ASSERT_EQ(editor->getRows().size(), 1);
    EXPECT_FALSE(editor->getRows()[0]->localButton.isVisible());
}

} // namespace
} // namespace test
} // namespace weavenet
