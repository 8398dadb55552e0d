/*
 * Checks the factory through which a MIDI processor chain lists, creates and offers its processor
 * types. The factory joins two lists under one index range: four types of its own at 0 to 3, then
 * eight from a nested factory for hardcoded scripts at 4 to 11. That combined index is shared by
 * the type list, the creation by index and the menu ids, so the order of the types has to stay
 * consistent across all three.
 */
#include "modules/midi/ChokeGroupProcessor.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/Transposer.h"
#include "tests/modules/core/TestModules.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace test
{

class MidiProcessorFactoryTypeTest : public ModuleTest
{
protected:
    MidiProcessorChain* chain = make<MidiProcessorChain>("Midi Processor", nullptr);

    // The result of the cast is used without a check, so the chain's factory has to be a
    // MidiProcessorFactoryType.
    MidiProcessorFactoryType& factory() { return *dynamic_cast<MidiProcessorFactoryType*>(chain->getFactoryType()); }
};

TEST_F(MidiProcessorFactoryTypeTest, ListsOwnTypesThenTheHardcodedOnes)
{
    // The position in this array is the expected combined index, so inserting a type in the middle
    // shifts the index of all that follow.
    const std::pair<const char*, const char*> expected[] = {
        {"ScriptProcessor", "Script Processor"},
        {"Transposer", "Transposer"},
        {"MidiPlayer", "MIDI Player"},
        {"ChokeGroupProcessor", "Choke Group Processor"},
        {"LegatoWithRetrigger", "Legato with Retrigger"},
        {"CCSwapper", "CC Swapper"},
        {"ReleaseTrigger", "Release Trigger"},
        {"CC2Note", "MIDI CC to Note Generator"},
        {"ChannelFilter", "MIDI Channel Filter"},
        {"ChannelSetter", "MIDI Channel Setter"},
        {"MidiMuter", "MidiMuter"},
        {"Arpeggiator", "Arpeggiator"},
    };

    const auto& list = factory().getTypeList();
    // Stops the test on a wrong size, as the loop would otherwise read past the end of the
    // expected array.
    ASSERT_EQ(list.size(), 12);

    for (int i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].type.toString(), expected[i].first);
        EXPECT_EQ(list[i].name, expected[i].second);
        // Looking up a type has to give back its list position, which also rules out a type listed
        // twice.
        EXPECT_EQ(factory().getTypeIndex(list[i].type), i);
    }

    EXPECT_EQ(factory().getHardcodedScriptFactory().getTypeList().size(), 8);
}

TEST_F(MidiProcessorFactoryTypeTest, CreatesTheTransposer)
{
    // The factory returns a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<Processor> p(factory().createProcessor("Transposer", "T1"));

    ASSERT_NE(dynamic_cast<Transposer*>(p.get()), nullptr);
    EXPECT_EQ(p->getId(), "T1");
    EXPECT_FLOAT_EQ(p->getAttribute(0), 0.0f);
    EXPECT_EQ(p->getMainController(), mc.get());

    // Valid indices are 0 to 11. One below, one above and an unknown name give null and not a
    // fallback processor.
    EXPECT_EQ(factory().createProcessor(-1, "X"), nullptr);
    EXPECT_EQ(factory().createProcessor(12, "X"), nullptr);
    EXPECT_EQ(factory().createProcessor("NoSuchType", "X"), nullptr);
}

TEST_F(MidiProcessorFactoryTypeTest, CreatesTheChokeGroupProcessor)
{
    std::unique_ptr<Processor> p(factory().createProcessor("ChokeGroupProcessor", "Choke"));

    auto* choke = dynamic_cast<ChokeGroupProcessor*>(p.get());
    ASSERT_NE(choke, nullptr);
    // The values checked are those of a freshly created processor, before any state is loaded.
    EXPECT_FLOAT_EQ(choke->getAttribute(ChokeGroupProcessor::HiKey), 127.0f);
    EXPECT_FLOAT_EQ(choke->getAttribute(ChokeGroupProcessor::KillVoice), 1.0f);
}

TEST_F(MidiProcessorFactoryTypeTest, CreatesTheMidiPlayer)
{
    std::unique_ptr<Processor> p(factory().createProcessor("MidiPlayer", "Player"));

    auto* player = dynamic_cast<MidiPlayer*>(p.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getNumAttributes(), MidiPlayer::numAttributes);
    EXPECT_EQ(player->getParameterId(MidiPlayer::PlaybackSpeed), juce::Identifier("PlaybackSpeed"));
    EXPECT_EQ(player->getDescription(), "A player for MIDI sequences.");
    // This answer decides the player's place in a chain, where whole-buffer processors go to the
    // front.
    EXPECT_TRUE(player->wantsWholeBuffer());
}

TEST_F(MidiProcessorFactoryTypeTest, HardcodedFactoryTakesTheCombinedIndices)
{
    auto& hardcoded = factory().getHardcodedScriptFactory();

    // its own list positions are not its creation indices
    EXPECT_EQ(hardcoded.getTypeIndex("LegatoWithRetrigger"), 0);
    // The nested factory lists LegatoWithRetrigger at 0 but creates by combined index, where that
    // type is 4. Here 0 and 3 belong to the outer factory's own types and 12 is past the end, so
    // all three give null.
    EXPECT_EQ(hardcoded.createProcessor(0, "X"), nullptr);
    EXPECT_EQ(hardcoded.createProcessor(3, "X"), nullptr);
    EXPECT_EQ(hardcoded.createProcessor(12, "X"), nullptr);
    EXPECT_EQ(factory().getTypeIndex("LegatoWithRetrigger"), 4);
}

TEST_F(MidiProcessorFactoryTypeTest, PopupMenuPutsHardcodedTypesInASubMenu)
{
    juce::PopupMenu m;
    // Item ids start at the given 10 and the return value is the next free id, 10 + 12 = 22, so a
    // caller can go on adding items without clashes.
    const int next = factory().addToPopupMenu(m, 10);
    EXPECT_EQ(next, 10 + 12);

    std::vector<std::pair<int, juce::String>> items;
    juce::PopupMenu* subMenu = nullptr;
    juce::String subMenuName;

    // The iterator does not descend into sub menus by default, so the hardcoded types appear here
    // as one item that carries a menu.
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
    {
        auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            // This pointer is borrowed from the item, so it is valid only as long as the menu m
            // exists.
            subMenu = item.subMenu.get();
            subMenuName = item.text;
        }
        else
        {
            items.emplace_back(item.itemID, item.text);
        }
    }

    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], std::make_pair(10, juce::String("Script Processor")));
    EXPECT_EQ(items[3], std::make_pair(13, juce::String("Choke Group Processor")));

    ASSERT_NE(subMenu, nullptr);
    EXPECT_EQ(subMenuName, "Hardcoded Scripts");

    std::vector<int> ids;

    for (juce::PopupMenu::MenuItemIterator it(*subMenu); it.next();)
        ids.push_back(it.getItem().itemID);

    // Sorted so that the test does not depend on the order inside the sub menu. The ids are 10
    // plus the combined indices 4 to 11.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{14, 15, 16, 17, 18, 19, 20, 21}));
}

} // namespace test
} // namespace runa
