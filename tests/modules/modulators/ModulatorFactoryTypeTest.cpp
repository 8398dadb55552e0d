/*
 * Checks how the modulator factories list, create and restrict types, and how numbers turn into
 * display text. The chain factory joins the voice-start, time-variant and envelope lists into one,
 * and an index or type name picked from it becomes a processor. Some tests add that processor to a
 * chain or a buffered slot, send a note-on and read the voice value. Others install a constrainer
 * and follow its effect on counts, the popup menu and chains nested in new members.
 */
#include "modules/modulators/ConstantModulator.h"
#include "modules/modulators/ModulatorChainFactoryType.h"
#include "modules/modulators/ModulatorTableTexts.h"
#include "tests/modules/modulators/TestModulators.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

using ModulatorFactoryTypeTest = ModulationTest;

/** Refuses every envelope type. */
struct NoEnvelopesConstrainer : public FactoryType::Constrainer
{
    bool allowType(const juce::Identifier& t) override
    {
        // An index of -1 means the type is not in the envelope list, so it is allowed. The null
        // owner is enough here because only the type list is searched and nothing is created.
        return EnvelopeModulatorFactoryType(1, 0, nullptr).getTypeIndex(t) == -1;
    }

    juce::String getDescription() const override { return "no envelopes"; }
};

// The 24 entries are 9 voice-start types at 0 to 8, 7 time-variant types at 9 to 15 and 8
// envelopes at 16 to 23. The rows include the first and last entry of each block, so a shifted
// boundary shows up.
TEST_F(ModulatorFactoryTypeTest, ChainFactoryListsTheKindsInOrder)
{
    struct Row
    {
        int index;
        const char* type;
        const char* name;
    };

    ModulatorChainFactoryType f(NumVoices, Modulation::GainMode, parent);
    const auto& list = f.getTypeList();

    ASSERT_EQ(list.size(), 24);
    EXPECT_EQ(f.getNumTypes(), 24);

    for (const auto& r :
         {Row{0, "Constant", "Constant"}, Row{2, "KeyNumber", "Notenumber Modulator"},
          Row{8, "EventDataModulator", "Event Data Modulator"}, Row{9, "LFO", "LFO Modulator"},
          Row{15, "Hardcoded Timevariant Modulator", "HardcodedTimeVariantModulator"},
          Row{16, "SimpleEnvelope", "Simple Envelope"}, Row{23, "EventDataEnvelope", "EventData Envelope"}})
    {
        EXPECT_EQ(list[r.index].type, juce::Identifier(r.type)) << r.index;
        EXPECT_EQ(list[r.index].name, r.name) << r.index;
    }

    // Lookup goes by type identifier. Entry 15 suits the check because its type and display name
    // differ only in spacing and case.
    EXPECT_EQ(f.getTypeIndex("Hardcoded Timevariant Modulator"), 15);
    EXPECT_EQ(f.getTypeIndex("HardcodedTimeVariantModulator"), -1) << "the display name is no type";

    EXPECT_EQ(VoiceStartModulatorFactoryType(NumVoices, 0, parent).getTypeList().size(), 9);
    EXPECT_EQ(TimeVariantModulatorFactoryType(0, parent).getTypeList().size(), 7);
    EXPECT_EQ(EnvelopeModulatorFactoryType(NumVoices, 0, parent).getTypeList().size(), 8);
}

TEST_F(ModulatorFactoryTypeTest, CreationNeedsAKnownBuiltTypeAndAnOwner)
{
    ModulatorChainFactoryType f(NumVoices, Modulation::PitchMode, parent);

    std::unique_ptr<Processor> constant(f.createProcessor(0, "C"));
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->getId(), "C");
    EXPECT_EQ(constant->getType(), juce::Identifier("Constant"));
    EXPECT_EQ(constant->getMainController(), mc.get());
    EXPECT_EQ(constant->getVoiceCount(), NumVoices);
    EXPECT_EQ(dynamic_cast<Modulation*>(constant.get())->getMode(), Modulation::PitchMode);

    // Valid indices run from 0 to 23, so -1 and 24 are the nearest misses on either side.
    EXPECT_EQ(f.createProcessor(-1, "X"), nullptr);
    EXPECT_EQ(f.createProcessor(24, "X"), nullptr);
    EXPECT_EQ(f.createProcessor(juce::Identifier("NoSuchModulator"), "X"), nullptr);

    // an owner that is gone creates nothing
    auto owner = std::make_unique<TestOwner>(mc.get(), "Gone", 4);
    // The factory has to be built while its owner is alive and used after the owner is destroyed.
    // Index 0 is valid, so the null result comes from the owner alone.
    VoiceStartModulatorFactoryType orphan(4, Modulation::GainMode, owner.get());
    owner = nullptr;
    EXPECT_EQ(orphan.createProcessor(0, "X"), nullptr);
}

TEST_F(ModulatorFactoryTypeTest, ConstantModulatorInAChain)
{
    struct Case
    {
        const char* name;
        int mode;
        float intensity;
        float expected;
    };

    // Gain expects 1 - 0.25 = 0.75, so a higher intensity lowers the gain. Pitch expects the ratio
    // 2^1 = 2, and pan expects the intensity itself, 0.5.
    for (const auto& c : {Case{"gain chain at intensity 0.25", Modulation::GainMode, 0.25f, 0.75f},
                          Case{"pitch chain, bipolar, intensity 1: one octave up", Modulation::PitchMode, 1.0f, 2.0f},
                          Case{"pan chain, bipolar: full right", Modulation::PanMode, 0.5f, 0.5f}})
    {
        auto chain = makeChain(c.mode);
        auto* m = chain->getFactoryType()->createProcessor(juce::Identifier("Constant"), "C");
        ASSERT_NE(m, nullptr) << c.name;
        chain->getHandler()->add(m, nullptr);
        dynamic_cast<Modulation*>(m)->setIntensity(c.intensity);

        // The note-on comes before startVoice because voice-start values are taken from the last
        // note-on. Its very low velocity has no influence on the expected values.
        chain->handleEvent(noteOn(30, 1));
        chain->startVoice(0);
        EXPECT_NEAR(chain->getConstantVoiceValue(0), c.expected, 1e-6f) << c.name;
    }

    ConstantModulator m(mc.get(), "C", 1, Modulation::GainMode);
    EXPECT_EQ(m.getName(), "Constant");
    EXPECT_EQ(m.getDescription(), "creates a constant modulation signal (1.0).");
}

TEST_F(ModulatorFactoryTypeTest, ConstrainerLeavesEnvelopesOutOfListAndMenu)
{
    ModulatorChainFactoryType f(NumVoices, Modulation::GainMode, parent);
    f.setConstrainer(new NoEnvelopesConstrainer(), true);

    EXPECT_EQ(f.getNumTypes(), 16);
    EXPECT_FALSE(f.isTypeAllowed("SimpleEnvelope"));
    EXPECT_TRUE(f.isTypeAllowed("LFO"));

    juce::PopupMenu menu;
    // The return value is the next free item id: starting at 1, the 16 allowed types take ids 1 to
    // 16, which leaves 17.
    EXPECT_EQ(f.addToPopupMenu(menu, 1), 17);

    juce::StringArray subMenus;
    juce::Array<int> itemCounts;
    juce::Array<int> itemIds;

    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        subMenus.add(item.text);
        int n = 0;

        if (item.subMenu != nullptr)
        {
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
            {
                ++n;
                itemIds.add(sub.getItem().itemID);
            }
        }

        itemCounts.add(n);
    }

    EXPECT_EQ(subMenus, juce::StringArray({"VoiceStart", "TimeVariant", "Envelopes"}));
    // The envelope sub-menu stays in the menu with no items instead of disappearing.
    EXPECT_EQ(itemCounts, juce::Array<int>({9, 7, 0}));

    // After sorting, any gap or duplicate among the ids breaks the match with 1, 2, 3 and so on.
    itemIds.sort();

    for (int i = 0; i < itemIds.size(); ++i)
        EXPECT_EQ(itemIds[i], i + 1) << "ids run on from one sub-menu to the next";

    // the list of a constrained chain factory keeps its full type list for restoring
    EXPECT_EQ(f.getTypeList().size(), 24);
    EXPECT_NE(f.getConstrainer(), nullptr);
}

TEST_F(ModulatorFactoryTypeTest, ChainsPassTheirRestrictionToNewMembers)
{
    auto chain = makeChain(Modulation::GainMode);
    chain->getFactoryType()->setConstrainer(new NoEnvelopesConstrainer(), true);

    // a member with its own fixed modulator chain inherits the restriction
    struct WithFixedChain : public TestRampModulator
    {
        // Modulation is a virtual base, so this most derived class constructs it, and the
        // initialiser for it inside TestRampModulator is skipped. The mode therefore has to be
        // given here as well.
        WithFixedChain(MainController* mc, Processor* owner)
            : Modulation(Modulation::GainMode), TestRampModulator(mc, "Outer", Modulation::GainMode),
              inner(mc, "Inner", 4, Modulation::GainMode, owner)
        {
        }

        int getNumFixedChains() const override { return 1; }
        int getNumChildren() const override { return 1; }
        Processor* getChild(int i) override { return i == 0 ? &inner : nullptr; }
        const Processor* getChild(int i) const override { return i == 0 ? &inner : nullptr; }

        ModulatorChain inner;
    };

    auto* outer = new WithFixedChain(mc.get(), parent);
    // The constrainer is already installed on the outer chain at this point, and nothing sets one
    // on the inner chain directly. Its refusal of AHDSR must come from this add.
    chain->getHandler()->add(outer, nullptr);

    EXPECT_FALSE(outer->inner.getFactoryType()->isTypeAllowed("AHDSR"));
    EXPECT_TRUE(outer->inner.getFactoryType()->isTypeAllowed("Random"));
}

TEST_F(ModulatorFactoryTypeTest, PitchChainWithConstantRaisesOneOctaveThroughTheSlot)
{
    ModulatorChain::BufferedChain::Setup s;
    s.parent = parent;
    s.chainId = "PitchModulation";
    s.mode = Modulation::PitchMode;

    ModulatorChain::BufferedChain slot(s);
    slot.prepareToPlay(44100.0, 16);
    auto* m = slot.getChain()->getFactoryType()->createProcessor(juce::Identifier("Constant"), "C");
    slot.getChain()->getHandler()->add(m, nullptr);
    dynamic_cast<Modulation*>(m)->setIntensity(1.0f);

    // The event and the voice start go through the slot rather than its chain, and startVoice
    // hands back the finished pitch ratio, 2^1 = 2.
    slot.handleEvent(noteOn(40));
    EXPECT_FLOAT_EQ(slot.startVoice(0), 2.0f);
}

TEST(ModulatorTableTexts, ValuesAsText)
{
    struct Case
    {
        juce::String (*f)(float);
        float value;
        const char* expected;
    };

    // Inputs are normalised. MIDI 0.5 gives 63.5, shown rounded as 64, and note 60 is named C3. A
    // gain of 0.5 is about -6.02 dB, while 1.0e-7 would be -140 dB and is held at the -100 dB
    // floor, as is 0. Semitones are the value times 12, so 0.5 gives 6.
    for (const auto& c :
         {Case{&ModulatorTableTexts::midiValue, 0.5f, "64"}, Case{&ModulatorTableTexts::midiValue, 1.0f, "127"},
          Case{&ModulatorTableTexts::pitchWheelValue, 0.0f, "-8192"},
          Case{&ModulatorTableTexts::pitchWheelValue, 0.5f, "0"},
          Case{&ModulatorTableTexts::noteName, 60.0f / 127.0f, "C3"},
          Case{&ModulatorTableTexts::noteName, 61.0f / 127.0f, "C#3"},
          Case{&ModulatorTableTexts::decibels, 1.0f, "0.0 dB"}, Case{&ModulatorTableTexts::decibels, 0.5f, "-6.0 dB"},
          Case{&ModulatorTableTexts::decibels, 0.0f, "-100.0 dB"},
          Case{&ModulatorTableTexts::decibels, 1.0e-7f, "-100.0 dB"},
          Case{&ModulatorTableTexts::semitones, 0.5f, "6.00 st"},
          Case{&ModulatorTableTexts::semitones, -1.0f, "-12.00 st"}})
        EXPECT_EQ(c.f(c.value), c.expected) << c.value;
}

} // namespace
} // namespace test
} // namespace runa
