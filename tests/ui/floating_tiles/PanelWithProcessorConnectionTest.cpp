/*
 * Tests the binding between a panel and a module, using a probe panel that records the contents it
 * builds. A binding is a module plus an index, and it can be set from a layout, from code or
 * through the two selector boxes. Content exists only while a module is bound and, for a panel
 * that needs an index, the index is not negative. The fixture puts the panel into its tile first
 * and then adds two transposers, so a test that reads the module list has to rebuild it.
 */
#include "tests/ui/floating_tiles/ProbeBoundPanel.h"

#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

#include <map>

namespace runa
{
namespace
{

using test::ProbeBoundPanel;

juce::var parse(const juce::String& text)
{
    return juce::JSON::parse(text);
}

struct BoundFixture
{
    // needsIndex decides whether a module alone is enough for the probe panel to build content.
    explicit BoundFixture(bool needsIndex = false) : tile(&mc, nullptr, {})
    {
        tile.setSize(300, 200);
        panel = new ProbeBoundPanel(&tile, needsIndex);
        tile.setNewContent(panel);
        first = test::addTransposer(mc, "First");
        second = test::addTransposer(mc, "Second");
    }

    test::MasterChainController mc;
    FloatingTile tile;
    ProbeBoundPanel* panel = nullptr;
    // Plain pointers to modules of the controller's chain; first is no longer valid once a test
    // has removed that module.
    Processor *first = nullptr, *second = nullptr;
};

TEST(PanelWithProcessorConnection, TheFactoryServesTheWorkspaceIconAndListsItOnce)
{
    PanelWithProcessorConnection::Factory f;
    EXPECT_EQ(f.getId(), "");

    struct Case
    {
        const char* name;
        bool hasPath;
    };

    // The lookup is case-sensitive. The id list is read again after each call to show that asking
    // for a path, known or not, adds no entry.
    for (const auto& c : {Case{"workspace", true}, Case{"Workspace", false}, Case{"", false}, Case{"next", false}})
    {
        EXPECT_EQ(!f.createPath(c.name).isEmpty(), c.hasPath) << c.name;
        EXPECT_EQ(f.getIds(), juce::StringArray({"workspace"})) << c.name;
    }
}

TEST(PanelWithProcessorConnection, ReadsItsBindingFromTheLayout)
{
    struct Case
    {
        const char* json;
        bool needsIndex;
        const char* boundId;
        int index;
        bool hasContent;
        const char* title;
    };

    // An empty or unknown module id drops the index as well: {"", 3} ends as no module and -1. A
    // missing Index reads as -1, which still gives content if no index is needed. The title is the
    // panel's name plus the module id, unless the layout brings its own.
    for (const auto& c : {
             Case{R"({"ProcessorId": "", "Index": 3})", false, "", -1, false, "ProbeBound"},
             Case{R"({"ProcessorId": "Missing", "Index": 1})", false, "", -1, false, "ProbeBound"},
             Case{R"({"ProcessorId": "Second"})", false, "Second", -1, true, "ProbeBound: Second"},
             Case{R"({"ProcessorId": "Second", "Index": -1})", true, "Second", -1, false, "ProbeBound: Second"},
             Case{R"({"ProcessorId": "First", "Index": 2})", true, "First", 2, true, "ProbeBound: First"},
             Case{R"({"ProcessorId": "First", "Title": "Mine"})", false, "First", -1, true, "Mine"},
         })
    {
        SCOPED_TRACE(c.json);
        BoundFixture f(c.needsIndex);
        f.panel->fromDynamicObject(parse(c.json));

        auto* module = f.panel->getCurrentModule();
        // Without a module the empty string stands in, so one comparison covers bound and unbound
        // rows.
        EXPECT_EQ(module != nullptr ? module->getId() : juce::String(), c.boundId);
        EXPECT_EQ(f.panel->getCurrentIndex(), c.index);
        EXPECT_EQ(f.panel->getContent() != nullptr, c.hasContent);
        EXPECT_EQ(f.panel->getBestTitle(), c.title);

        if (c.hasContent)
        {
            EXPECT_EQ(f.panel->getContent()->getBounds(), f.panel->getLocalBounds());
        }

        // What is written is the binding in force, not the text that was read: the row with
        // "Missing" saves an empty id and -1.
        const auto written = f.panel->toDynamicObject();
        EXPECT_EQ(written["ProcessorId"].toString(), c.boundId);
        EXPECT_EQ((int)written["Index"], c.index);
        EXPECT_TRUE(written.hasProperty("FollowWorkspace"));
    }
}

TEST(PanelWithProcessorConnection, EveryReadIsAnUndoStep)
{
    BoundFixture f(true);
    auto* um = f.mc.getSecondaryUndoManager();
    // Drops whatever the set-up may have recorded, so the list of descriptions below holds only
    // the two reads.
    um->clearUndoHistory();

    um->beginNewTransaction("first read");
    f.panel->fromDynamicObject(parse(R"({"ProcessorId": "First", "Index": 1})"));
    um->beginNewTransaction("second read");
    f.panel->fromDynamicObject(parse(R"({"ProcessorId": "Second", "Index": 2})"));
    // The newest transaction comes first.
    EXPECT_EQ(um->getUndoDescriptions(), juce::StringArray({"second read", "first read"}));
    EXPECT_EQ(f.panel->getCurrentModule(), f.second);

    ASSERT_TRUE(um->undo());
    EXPECT_EQ(f.panel->getCurrentModule(), f.first);
    EXPECT_EQ(f.panel->getCurrentIndex(), 1);
    // Undo has to build the content again for the restored index, not just set the number back.
    EXPECT_EQ(f.panel->lastContentIndex, 1);

    ASSERT_TRUE(um->redo());
    EXPECT_EQ(f.panel->getCurrentModule(), f.second);
    EXPECT_EQ(f.panel->getCurrentIndex(), 2);
}

TEST(PanelWithProcessorConnection, DeletingTheModuleDropsTheContentAndKeepsTheIndex)
{
    BoundFixture f(true);
    f.panel->fromDynamicObject(parse(R"({"ProcessorId": "First", "Index": 2})"));
    ASSERT_NE(f.panel->getContent(), nullptr);

    // The listeners are told while the module still exists, and only then is it removed from the
    // chain. In the other order the panel would hear of the deletion too late.
    f.first->notifyDeleteListeners();
    f.mc.getChain().getMidiProcessorChain()->getHandler()->remove(f.first);

    EXPECT_EQ(f.panel->getCurrentModule(), nullptr);
    EXPECT_EQ(f.panel->getContent(), nullptr);
    EXPECT_EQ(f.panel->getCurrentIndex(), 2);
    EXPECT_EQ(f.panel->getBestTitle(), "ProbeBound");
    EXPECT_EQ(f.panel->toDynamicObject()["ProcessorId"].toString(), "");
    EXPECT_EQ(f.panel->getModuleSelector().getSelectedId(), 1) << "shows Disconnect";

    // Passes in two ways: undo reports failure, or it succeeds but leaves the panel without a
    // module.
    EXPECT_FALSE(f.mc.getSecondaryUndoManager()->undo() && f.panel->getCurrentModule() != nullptr)
        << "the old module is gone: undo brings nothing back";
}

TEST(PanelWithProcessorConnection, AConnectFromInsideAConnectIsIgnored)
{
    BoundFixture f;
    // The hook runs while the connect to First is still building its content, so this call arrives
    // nested in the outer one. The nested call has to leave no trace: First stays bound and one
    // content is built.
    f.panel->onCreateContent = [&f] { f.panel->connectWithUndo(f.second, -1); };
    f.panel->connectWithUndo(f.first, -1);

    EXPECT_EQ(f.panel->getCurrentModule(), f.first);
    EXPECT_EQ(f.panel->numContentsBuilt, 1);
}

TEST(PanelWithProcessorConnection, SelectorsListModulesInTreeOrderAndBindThem)
{
    BoundFixture f(true);
    f.panel->rebuildModuleList();

    auto& modules = f.panel->getModuleSelector();
    // the MIDI chain is a MIDI processor too, listed before its children
    ASSERT_EQ(modules.getNumItems(), 4);
    EXPECT_EQ(modules.getItemText(0), "Disconnect");
    EXPECT_EQ(modules.getItemText(1), "Midi Processor");
    EXPECT_EQ(modules.getItemText(2), "First");
    EXPECT_EQ(modules.getItemText(3), "Second");

    // Item ids are the position plus one, so id 4 is the fourth entry, Second. The synchronous
    // notification makes the binding change before the next line reads it.
    modules.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(f.panel->getCurrentModule(), f.second);
    EXPECT_EQ(f.panel->getCurrentIndex(), 0) << "a panel that needs an index starts at the first";

    auto& indexes = f.panel->getIndexSelector();
    ASSERT_EQ(indexes.getNumItems(), 4);
    // Id 1 is Disconnect and the names start at 2, so the index is the id minus 2: id 4 selects
    // index 2.
    indexes.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(f.panel->getCurrentIndex(), 2);

    indexes.setSelectedId(1, juce::sendNotificationSync);
    // Disconnect in the index box clears the index, and as this panel needs one, its content goes
    // too.
    EXPECT_EQ(f.panel->getCurrentIndex(), -1);
    EXPECT_EQ(f.panel->getContent(), nullptr);

    modules.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(f.panel->getCurrentModule(), nullptr);
    EXPECT_FALSE(modules.isVisible()) << "the layout hides the connection bar";
}

TEST(PanelWithProcessorConnection, SelectorsTakeThePopupColoursUnderTheirOwnOverridesAndLook)
{
    BoundFixture f;

    // The cast gives both entries the same pointer type, without which the braced list could not
    // be looped over.
    for (juce::ComboBox* box :
         {&f.panel->getModuleSelector(), static_cast<juce::ComboBox*>(&f.panel->getIndexSelector())})
    {
        const std::pair<int, juce::uint32> colours[] = {{0xff123532, 0x00000000},
                                                        {0xff123533, 0x00000000},
                                                        {0xff123534, 0x00000000},
                                                        {0xff123535, 0x00000000},
                                                        {0xff123536, 0xffffffff}};

        for (const auto& [id, argb] : colours)
        {
            // True only if the colour is set on the box itself; findColour alone could also return
            // one from the look and feel.
            EXPECT_TRUE(box->isColourSpecified(id)) << juce::String::toHexString(id);
            EXPECT_EQ(box->findColour(id).getARGB(), argb) << juce::String::toHexString(id);
        }

        EXPECT_NE(&box->getLookAndFeel(), &f.mc.getGlobalLookAndFeel()) << "the panel's own selector look is last";
        // The look differs from the global one but is still derived from the same base class.
        EXPECT_NE(dynamic_cast<GlobalRunaLookAndFeel*>(&box->getLookAndFeel()), nullptr);
    }
}

TEST(PanelWithProcessorConnection, LongIndexListsKeepTheirIdsInsideSubMenus)
{
    BoundFixture f(true);
    f.panel->numIndexes = 0;

    // Supplies eight names, two of them with a slash, to see how such names are sorted into
    // sub-menus.
    struct Names : ProbeBoundPanel
    {
        using ProbeBoundPanel::ProbeBoundPanel;
        void fillIndexNames(juce::StringArray& names) override
        {
            names.addArray({"onInit", "Zeta", "group/b", "alpha", "group/a", "onNote", "Mid", "last"});
        }
    };

    // Takes the place of the fixture's panel in the tile, so the test works with named alone from
    // here on.
    auto* named = new Names(&f.tile, true);
    f.tile.setNewContent(named);
    named->connectWithUndo(f.first, 4);

    std::map<juce::String, int> ids;

    // Walks into sub-menus as well, and skips the entries that open one, so that only selectable
    // items are collected.
    for (juce::PopupMenu::MenuItemIterator it(*named->getIndexSelector().getRootMenu(), true); it.next();)
        if (it.getItem().subMenu == nullptr)
            ids[it.getItem().text] = it.getItem().itemID;

    // A missing text would be inserted with 0 and fail the comparison. Each id follows the name's
    // place in the original list, plus 2: group/a is at index 4, so it keeps id 6 although it sits
    // in a sub-menu under the short text "a".
    EXPECT_EQ(ids["Disconnect"], 1);
    EXPECT_EQ(ids["onInit"], 2);
    EXPECT_EQ(ids["b"], 4);
    EXPECT_EQ(ids["a"], 6);
    EXPECT_EQ(ids["last"], 9);
    // Index 4 was connected above, and the box shows it as id 6 even though that item lies inside
    // a sub-menu.
    EXPECT_EQ(named->getIndexSelector().getSelectedId(), 6);
}

} // namespace
} // namespace runa
