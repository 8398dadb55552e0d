/*
 * Tests the panels that show a module's data: table editors, slider packs and plotters. A tile
 * creates the panel by its type id, and the panel then finds its module by name from JSON or gets
 * it directly through connectWithUndo(). The tests check which modules a panel offers, which
 * object an index selects, and what happens at an index out of range. The plotter test follows one
 * envelope's plotter pointer while panels are replaced and deleted.
 */
#include "ui/display_panels/ComplexDataEditorPanel.h"

#include "modules/modulators/ArrayModulator.h"
#include "modules/modulators/KeyModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/synth/ModulatorSynth.h"
#include "ui/data/Plotter.h"
#include "ui/data/SliderPack.h"
#include "ui/data/TableEditor.h"
#include "ui/display_panels/PlotterPanel.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/modules/data/TestDataModules.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Text that is not valid JSON gives a void var, not an exception.
juce::var parse(const juce::String& text)
{
    return juce::JSON::parse(text);
}

/** A master chain whose gain chain holds a key modulator (a table), an
    array modulator (a slider pack) and an envelope. */
struct DataPanelFixture
{
    DataPanelFixture() : tile(&mc, nullptr, {})
    {
        tile.setSize(300, 200);
        auto* gain = mc.getChain().getGainChain();
        gain->getHandler()->add(new KeyModulator(&mc, "Keys", 1, 0), nullptr);
        gain->getHandler()->add(new ArrayModulator(&mc, "Steps", 1, 0), nullptr);
        // The assignment inside the call keeps a pointer to the envelope, which the plotter test
        // needs to ask for its attached plotter.
        gain->getHandler()->add(envelope = new SimpleEnvelope(&mc, "Env", 1, 0), nullptr);
    }

    // Replaces the tile's content, so a panel returned by an earlier call on the same fixture is
    // gone afterwards. With an empty string the panel stays as it was created. The result is null
    // if the id produced another type.
    template <class PanelType>
    PanelType* show(const juce::String& json)
    {
        tile.setNewContent(PanelType::getPanelId());
        auto* panel = dynamic_cast<PanelType*>(tile.getCurrentPanel());

        if (panel != nullptr && json.isNotEmpty())
            panel->fromDynamicObject(parse(json));

        return panel;
    }

    // Has to outlive the tile, so it is declared first and destroyed last.
    test::MasterChainController mc;
    FloatingTile tile;
    SimpleEnvelope* envelope = nullptr;
};

TEST(ComplexDataEditorPanel, ListsOnlyModulesWithDataOfItsKind)
{
    DataPanelFixture f;
    juce::StringArray tables, packs;
    // The panel pointer is used within this statement only, because the next show() replaces the
    // panel.
    f.show<TableEditorPanel>("")->fillModuleIds(tables);
    f.show<SliderPackPanel>("")->fillModuleIds(packs);

    EXPECT_EQ(tables, juce::StringArray({"Keys"}));
    EXPECT_EQ(packs, juce::StringArray({"Steps"}));
}

TEST(ComplexDataEditorPanel, ShowsTheEditorOfTheObjectAtTheIndex)
{
    test::MasterChainController mc;
    // Three tables and two slider packs, so the last valid indices are 2 and 1. It is declared
    // before the tile and so outlives the panels connected to it.
    data_test::StaticModule three(&mc, "Three", 3, 2, 0, 0);
    FloatingTile tile(&mc, nullptr, {});
    tile.setSize(300, 200);

    struct Case
    {
        juce::Identifier type;
        int index;
        bool editor;
    };

    // For both types the last valid index and the one after it are tried, and for tables also -1.
    // An index out of range must leave the panel without content.
    for (const auto& c : {Case{"TableEditor", 2, true}, Case{"TableEditor", 3, false}, Case{"TableEditor", -1, false},
                          Case{"SliderPackEditor", 1, true}, Case{"SliderPackEditor", 2, false}})
    {
        SCOPED_TRACE(c.type.toString() + " " + juce::String(c.index));
        tile.setNewContent(c.type);
        auto* panel = dynamic_cast<ComplexDataEditorPanel*>(tile.getCurrentPanel());
        ASSERT_NE(panel, nullptr);
        // Connects by pointer, so the module does not have to be found by its id.
        panel->connectWithUndo(&three, c.index);

        EXPECT_EQ(panel->getContent() != nullptr, c.editor);

        if (c.type == juce::Identifier("TableEditor"))
        {
            // The names depend on the module and not on the chosen index, so all three are
            // expected for 3 and -1 too.
            juce::StringArray names;
            panel->fillIndexNames(names);
            EXPECT_EQ(names, juce::StringArray({"Table1", "Table2", "Table3"}));

            if (c.editor)
            {
                auto* editor = dynamic_cast<TableEditor*>(panel->getContent());
                ASSERT_NE(editor, nullptr);
                // Comparing addresses shows that the editor works on the module's own table.
                EXPECT_EQ(editor->getAttachedTable(), three.getTable(c.index));
            }
        }
        else if (c.editor)
        {
            EXPECT_NE(dynamic_cast<SliderPack*>(panel->getContent()), nullptr);
        }
    }
}

TEST(PlotterPanel, AttachesToAModulationAndStaysEmptyOnOtherModules)
{
    DataPanelFixture f;
    juce::StringArray ids;
    auto* first = f.show<PlotterPanel>(R"({"ProcessorId": "Env"})");
    first->fillModuleIds(ids);
    EXPECT_TRUE(ids.contains("Env"));
    EXPECT_FALSE(ids.contains("Keys")) << "a voice-start modulator has no running curve";

    auto* plotter = dynamic_cast<Plotter*>(first->getContent());
    ASSERT_NE(plotter, nullptr);
    EXPECT_EQ(f.envelope->getPlotter(), plotter);
    EXPECT_EQ(plotter->findColour(Plotter::pathColour), juce::Colour(0x88ffffff));

    // a second plotter on the same envelope replaces the first; deleting the
    // first then leaves the second attached
    FloatingTile other(&f.mc, nullptr, {});
    other.setNewContent(PlotterPanel::getPanelId());
    auto* second = dynamic_cast<PlotterPanel*>(other.getCurrentPanel());
    second->fromDynamicObject(parse(R"({"ProcessorId": "Env"})"));
    // Kept as an address for the comparisons below.
    auto* secondPlotter = second->getContent();
    EXPECT_EQ(f.envelope->getPlotter(), secondPlotter);

    // Deletes the first panel with its plotter, so first and plotter must not be used from here
    // on. The envelope must keep the second plotter, which means the first may clear the pointer
    // only while it is still the attached one.
    f.tile.setNewContent("Spacer");
    EXPECT_EQ(f.envelope->getPlotter(), secondPlotter);

    other.setNewContent("Spacer");
    EXPECT_EQ(f.envelope->getPlotter(), nullptr) << "a deleted plotter detaches itself";

    auto* onSynth = f.show<PlotterPanel>(R"({"ProcessorId": "Master Chain"})");
    EXPECT_NE(onSynth->getCurrentModule(), nullptr) << "resolved against the whole tree";
    ASSERT_NE(dynamic_cast<Plotter*>(onSynth->getContent()), nullptr) << "an empty, unattached plotter";
    // True would mean that a colour had been set on this very component, so the panel must not
    // have passed its colours on.
    EXPECT_FALSE(onSynth->getContent()->isColourSpecified(16)) << "it keeps its own colours";
}

} // namespace
} // namespace runa
