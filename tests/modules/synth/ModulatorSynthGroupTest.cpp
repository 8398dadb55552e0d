// The synth group and its voices: attributes, FM configuration, children,
// state, and the unison and FM rendering of the group voices.

#include "modules/synth/ModulatorSynthGroup.h"
#include "core/util/Balance.h"
#include "modules/core/Builder.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/synth/ModulatorSynthGroupVoice.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/synth/TestSynths.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace runa
{
namespace test
{

namespace
{

/** Records the messages the group would show. */
class RecordingGroup : public ModulatorSynthGroup
{
public:
    using ModulatorSynthGroup::ModulatorSynthGroup;

    // Holds one "title: text" string per message, in the order they arrived, so a test can check
    // both the wording and how many messages there were.
    juce::StringArray messages;

protected:
    // Stores the message instead of displaying it, so a test run needs nobody to close a dialog.
    void showInfoMessage(const juce::String& title, const juce::String& text) override
    {
        messages.add(title + ": " + text);
    }
};

/** A voice that writes left 1 and right 0. */
class LeftVoice : public TestVoice
{
public:
    using TestVoice::TestVoice;

    void computeBlock(int s, int n) override
    {
        // The base class has to render first: it fills both channels, and clearing the right one
        // before it ran would have no effect.
        TestVoice::computeBlock(s, n);
        // Clears from sample s for n samples only, so what an earlier call wrote into the same
        // buffer stays as it is.
        juce::FloatVectorOperations::clear(voiceBuffer.getWritePointer(1, s), n);
    }
};

/** A voice that ends itself after its first block (like a sample that ran
    out). */
class EndingVoice : public TestVoice
{
public:
    using TestVoice::TestVoice;

    void computeBlock(int s, int n) override
    {
        TestVoice::computeBlock(s, n);

        // The base call above has already counted this block, so the count is 1 during the very
        // first call. The voice resets inside its own render call, after its samples are written,
        // so the first block is still heard and the caller must cope with a voice that ends while
        // it is being rendered.
        if (numBlocks == 1)
            resetVoice();
    }
};

/** A voice that checks from another thread whether the audio lock is held
    while it renders. */
class LockProbeVoice : public TestVoice
{
public:
    using TestVoice::TestVoice;

    void computeBlock(int s, int n) override
    {
        TestVoice::computeBlock(s, n);

        auto& lock = getOwnerSynth()->getMainController()->getLock();
        bool taken = true;

        // The attempt has to come from a second thread. A re-entrant lock lets the thread that
        // holds it enter again, so tryEnter on the rendering thread would succeed whether or not
        // the lock was held.
        std::thread probe(
            [&]
            {
                taken = lock.tryEnter();

                // A successful tryEnter has to be undone on this same thread before it ends, or
                // the lock would stay taken for the renderer.
                if (taken)
                    lock.exit();
            });

        // Joining before the result is read makes the plain bool captured by reference free of a
        // data race, and keeps the probe within the render call it examines.
        probe.join();
        // The flag is sticky: one block rendered without the lock leaves it true, whatever later
        // blocks find.
        lockWasFree = lockWasFree || taken;
    }

    bool lockWasFree = false;
};

/** A TestSynth with voices of type V. */
template <typename V>
class ChildOf : public TestSynth
{
public:
    // The base class is asked for 0 voices, so the voices added here are the synth's only ones and
    // index i is always of type V.
    ChildOf(MainController* mc, const juce::String& id, int numVoices) : TestSynth(mc, id, 0, false)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice(new V(this));
    }
};

/** Creates TestSynths ("TestSynth") for restoring a group's children. */
class TestSynthFactory : public FactoryType
{
public:
    explicit TestSynthFactory(Processor* owner) : FactoryType(owner)
    {
        // The single entry sits at index 0, the one index createProcessor accepts.
        types.add({TestSynth::getClassType(), "Test Synth"});
    }

    using FactoryType::createProcessor;

    // Yields nullptr for an index other than 0 and when the owner is gone. A created synth takes
    // its voice count from the owner, so a restored child has as many voices as its group.
    Processor* createProcessor(int typeIndex, const juce::String& id) override
    {
        auto* o = getOwnerProcessor();
        return typeIndex == 0 && o != nullptr ? new TestSynth(o->getMainController(), id, o->getVoiceCount(), false)
                                              : nullptr;
    }

    const juce::Array<TypeEntry>& getTypeList() const override { return types; }

private:
    juce::Array<TypeEntry> types;
};

// Fixture for the group tests. Its helpers build a group whose samples can be predicted by hand: a
// test voice contributes 1.0 unless a test changes its level, so a sample value tells how many
// voices were summed and with what gain.
class SynthGroupTest : public SynthRenderTest
{
protected:
    /** A prepared group with a gate in its gain chain and numChildren
        TestSynth children "Child0", "Child1" ... at unity gain. */
    RecordingGroup* makeGroup(int numChildren = 1, int numVoices = 8)
    {
        auto* g = make<RecordingGroup>("Group", numVoices);
        // The gate sits in the group's gain chain, not in the children. It holds the level at 1.0
        // and ends the group voice on a note-off, which in turn ends the child voices.
        g->getGainChain()->getHandler()->add(
            new TestEnvelope(mc.get(), "GroupGate", numVoices, Modulation::GainMode, 1.0f), nullptr);

        for (int i = 0; i < numChildren; ++i)
            addChild(*g, new TestSynth(mc.get(), "Child" + juce::String(i), numVoices, false));

        // Prepared last, so that the gate and the children added above are included. A test that
        // adds a child afterwards and then renders calls prepareToPlay again.
        g->prepareToPlay(SampleRate, BlockSize);
        return g;
    }

    // Returns the pointer in its own type, so a test can go on using a ChildOf without a cast. The
    // pointer comes back even if the group refuses the child, which it does once it has eight, so
    // callers must stay within that number.
    template <typename S>
    S* addChild(ModulatorSynthGroup& g, S* child)
    {
        // At unity gain a child passes its voice level on unchanged, and expected samples are
        // plain sums: two children playing give 2.0.
        child->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        g.getHandler()->add(child, nullptr);
        return child;
    }

    // Gives nullptr for a child that is not a TestSynth, for example one created by the group's
    // own factory.
    static TestSynth* child(ModulatorSynthGroup& g, int i) { return dynamic_cast<TestSynth*>(g.getChildSynth(i)); }

    static ModulatorSynthGroupVoice* groupVoice(ModulatorSynthGroup& g, int i)
    {
        return dynamic_cast<ModulatorSynthGroupVoice*>(g.getVoice(i));
    }

    static void set(ModulatorSynthGroup& g, int index, float value)
    {
        g.setAttribute(index, value, dispatch::DispatchType::dontSendNotification);
    }

    /** Sets the FM attributes and checks the configuration at once. */
    static void setFm(ModulatorSynthGroup& g, bool enabled, int carrier, int modulator)
    {
        set(g, ModulatorSynthGroup::EnableFM, enabled ? 1.0f : 0.0f);
        set(g, ModulatorSynthGroup::CarrierIndex, static_cast<float>(carrier));
        set(g, ModulatorSynthGroup::ModulatorIndex, static_cast<float>(modulator));
        // Setting an attribute leaves the check to run later, as the test with runUntil shows. The
        // direct call makes the result available to the very next line, without waiting for the
        // message loop.
        g.checkFmState();
    }
};

} // namespace

//==============================================================================
// Structure and attributes.

TEST_F(SynthGroupTest, ANewGroupHasItsFixedChainsAndStartsAtUnityGain)
{
    auto* g = makeGroup(2);

    EXPECT_EQ(g->getType().toString(), "SynthGroup");
    EXPECT_EQ(g->getNumFixedChains(), 6);
    // Six fixed chains plus two synths. The synths therefore start at child index 6, and index 8
    // is the first one without a processor.
    EXPECT_EQ(g->getNumChildren(), 8);
    EXPECT_EQ(g->getChild(4), g->getDetuneChain());
    EXPECT_EQ(g->getChild(5), g->getSpreadChain());
    EXPECT_EQ(g->getChild(6), child(*g, 0));
    EXPECT_EQ(g->getChild(7), child(*g, 1));
    EXPECT_EQ(g->getChild(8), nullptr);
    EXPECT_EQ(g->getDetuneChain()->getId(), "Detune Mod");
    EXPECT_EQ(g->getSpreadChain()->getId(), "Spread Mod");
    EXPECT_EQ(g->getDetuneChain()->getColour(), juce::Colour(0xff880022));
    EXPECT_EQ(g->getSpreadChain()->getColour(), juce::Colour(0xff22aa88));

    EXPECT_EQ(g->getAttribute(ModulatorSynth::Gain), 1.0f);
    EXPECT_EQ(g->getAttribute(ModulatorSynthGroup::KillSecondVoices), 1.0f);
    // The default differs from the value a new group starts with: the option is on (1) while its
    // default attribute says 0. Code that compares against defaults must not treat the two as
    // equal.
    EXPECT_EQ(g->getDefaultAttribute(ModulatorSynthGroup::KillSecondVoices), 0.0f);
    EXPECT_EQ(g->getAttribute(ModulatorSynthGroup::CarrierIndex), -1.0f);
    EXPECT_EQ(g->getAttribute(ModulatorSynthGroup::UnisonoSpread), 1.0f);
    // With 12 parameters the last index is 11, so 12 is the first unknown one and is answered with
    // -1.
    EXPECT_EQ(g->getAttribute(12), -1.0f);
    EXPECT_EQ(g->getParameterId(ModulatorSynthGroup::UnisonoVoiceAmount).toString(), "UnisonoVoiceAmount");
    EXPECT_EQ(g->getNumParameters(), 12);
}

// Changing the unison amount also rewrites the voice limit, because each group voice then needs
// several child voices. The limit is 256 divided by the amount, rounded down: 4 gives 64 and 3
// gives 85.
TEST_F(SynthGroupTest, UnisonAmountSetsTheVoiceLimitAndTheExtraChains)
{
    struct Case
    {
        float amount;
        int storedAmount, voiceLimit;
        bool chainsBypassed;
    };

    // Amounts below 1 are raised to 1, so 0 and -2 act like no unison and bypass both extra
    // chains. The rows share one group and alternate between high and low amounts, which proves
    // that the chains are switched back as well as on.
    const Case cases[] = {
        {4.0f, 4, 64, false}, {1.0f, 1, 256, true}, {0.0f, 1, 256, true}, {3.0f, 3, 85, false}, {-2.0f, 1, 256, true}};

    auto* g = makeGroup(0);

    for (const auto& c : cases)
    {
        set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, c.amount);

        EXPECT_EQ(g->getUnisonAmount(), c.storedAmount) << c.amount;
        EXPECT_EQ(static_cast<int>(g->getAttribute(ModulatorSynth::VoiceLimit)), c.voiceLimit) << c.amount;
        EXPECT_EQ(g->getDetuneChain()->isBypassed(), c.chainsBypassed) << c.amount;
        EXPECT_EQ(g->getSpreadChain()->isBypassed(), c.chainsBypassed) << c.amount;
    }
}

// Carrier and modulator indexes count from 1, so index 2 means the child at position 1, and 0 or
// -1 names no child.
TEST_F(SynthGroupTest, FmConfigurationAndStatusText)
{
    struct Case
    {
        bool enabled;
        int carrier, modulator;
        bool active;
        const char* status;
        int carrierChild; // position of getFmCarrier(), -1 for none
    };

    // With FM enabled, three things are refused: equal indexes, a carrier that names no child, and
    // a modulator that names no child. With FM off, a valid carrier means solo and an invalid one
    // means nothing is selected. The carrier getter answers whenever its index names a child, even
    // while FM is inactive; the modulator getter answers only while FM is active.
    const Case cases[] = {
        {true, 1, 1, false, "You can't use the same synthesiser as carrier and modulator.", 0},
        {true, 3, 1, false, "The carrier syntesizer is not valid.", -1},
        {true, 0, 1, false, "The carrier syntesizer is not valid.", -1},
        {true, 1, 0, false, "The modulation synthesizer is not valid.", 0},
        {true, 2, 1, true, "FM is working.", 1},
        {false, 2, 1, false, "Child1 is soloed (no FM)", 1},
        {false, -1, 1, false, "FM is deactivated", -1},
        {false, 5, 1, false, "FM is deactivated", -1},
    };

    auto* g = makeGroup(2);

    for (const auto& c : cases)
    {
        // One group runs through all rows, so each call must fully replace the state the row
        // before it left behind.
        setFm(*g, c.enabled, c.carrier, c.modulator);

        EXPECT_EQ(g->isFmActive(), c.active) << c.status;
        EXPECT_EQ(g->getFmStatusText(), juce::String(c.status));
        EXPECT_EQ(g->getFmModulator(), c.active ? child(*g, c.modulator - 1) : nullptr) << c.status;
        EXPECT_EQ(g->getFmCarrier(), c.carrierChild >= 0 ? child(*g, c.carrierChild) : nullptr) << c.status;
    }
}

TEST_F(SynthGroupTest, TheFmCheckRunsWhenAnIndexChanges)
{
    auto* g = makeGroup(2);

    set(*g, ModulatorSynthGroup::CarrierIndex, 2.0f);
    set(*g, ModulatorSynthGroup::ModulatorIndex, 1.0f);
    set(*g, ModulatorSynthGroup::EnableFM, 1.0f);

    // The check does not run inside setAttribute, so the test has to wait for it instead of
    // reading the state at once.
    EXPECT_TRUE(runUntil([g] { return g->isFmActive(); }));

    // removing the first child leaves the carrier index beyond the children
    g->getHandler()->remove(child(*g, 0), true);

    // One child is left, so carrier index 2 points at position 1, which no longer exists. No
    // attribute changed here: removing a child must trigger the check by itself.
    EXPECT_TRUE(runUntil([g] { return !g->isFmActive(); }));
    EXPECT_EQ(g->getFmStatusText(), "The carrier syntesizer is not valid.");
}

//==============================================================================
// Children.

TEST_F(SynthGroupTest, AChildPlaysInTheGroup)
{
    auto* g = makeGroup(1);
    auto* c = child(*g, 0);

    EXPECT_EQ(c->getGroup(), g);
    EXPECT_EQ(c->getPlayingSynth(), g);
    EXPECT_EQ(c->getParentProcessor(false), g);
    EXPECT_TRUE(c->isChainDisabled(ModulatorSynth::MidiChain));
    EXPECT_EQ(c->getIndexInGroup(), 0);
    EXPECT_TRUE(g->isChildEnabled(0));
    // Only the group was prepared, so this sample rate can have reached the child only through it.
    EXPECT_EQ(c->getSampleRate(), SampleRate);
    EXPECT_FALSE(g->isStandaloneGenerator());
    EXPECT_FALSE(c->isStandaloneGenerator());
}

TEST_F(SynthGroupTest, ANinthChildIsRefused)
{
    auto* g = makeGroup(8);
    // Kept in a unique_ptr because a refused processor stays with the caller. Had the group taken
    // it, it would be deleted twice.
    auto ninth = std::make_unique<TestSynth>(mc.get(), "Ninth", 8, false);

    g->getHandler()->add(ninth.get(), nullptr);

    EXPECT_EQ(g->getNumChildSynths(), 8);
    EXPECT_FALSE(ninth->isInGroup());
}

// A processor created for a full group would be refused by the handler and left without an owner.
// The factory therefore returns nullptr itself, both through the builder and when called directly.
TEST_F(SynthGroupTest, AFullGroupsFactoryCreatesNoChildThatNobodyWouldOwn)
{
    auto* g = makeGroup(7);
    raw::Builder builder(mc.get());

    auto* eighth = builder.create(g, "SendContainer");
    ASSERT_NE(eighth, nullptr);
    EXPECT_EQ(g->getChildSynth(7), eighth);

    EXPECT_EQ(builder.create(g, "SendContainer"), nullptr);
    EXPECT_EQ(g->getFactoryType()->createProcessor("SendContainer", "Ninth"), nullptr);
    EXPECT_EQ(g->getNumChildSynths(), 8);

    // with a free place the factory creates again
    g->getHandler()->remove(g->getChildSynth(0), true);
    // Calling the factory only creates the processor and adds it nowhere, so the test owns the
    // result and has to delete it.
    std::unique_ptr<Processor> created(g->getFactoryType()->createProcessor("SendContainer", "Again"));
    EXPECT_NE(created, nullptr);
}

TEST_F(SynthGroupTest, NonPolyphonicEffectsOfANewChildAreRemoved)
{
    auto* g = makeGroup(0);

    // The effects go in before the synth joins the group, since joining is the moment at which the
    // unsuitable ones are removed.
    auto* withMaster = new TestSynth(mc.get(), "WithMaster", 8, false);
    withMaster->getEffectChain()->getHandler()->add(new TestMasterGainEffect(mc.get(), "Master"), nullptr);
    withMaster->getEffectChain()->getHandler()->add(new TestVoiceEffect(mc.get(), "Poly", 8), nullptr);
    addChild(*g, withMaster);

    auto* fx = withMaster->getEffectChain()->getHandler();
    ASSERT_EQ(fx->getNumProcessors(), 1);
    EXPECT_EQ(fx->getProcessor(0)->getId(), "Poly");
    ASSERT_EQ(g->messages.size(), 1);
    EXPECT_EQ(g->messages[0], "Removed non-polyphonic FX: A child of a synth group can only render polyphonic effects");

    addChild(*g, new TestSynth(mc.get(), "Plain", 8, false));
    // Still one message: a child with nothing to remove must not cause another.
    EXPECT_EQ(g->messages.size(), 1);
    EXPECT_EQ(g->getNumChildSynths(), 2);
}

TEST_F(SynthGroupTest, RemovingAChildResetsEveryUnisonSlotOfEveryGroupVoice)
{
    // Two notes, two unison voices and two children make 2 x 2 x 2 = 8 child voices, four in each
    // child.
    auto* g = makeGroup(2);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 2.0f);

    render(*g, {makeNote(true, 60, 1)});
    render(*g, {makeNote(true, 62, 2)});

    auto* first = child(*g, 0);
    ASSERT_EQ(first->getNumActiveVoices(), 4);
    ASSERT_EQ(g->getNumActiveVoices(), 8);

    // With false the handler releases the child without deleting it, so the test takes ownership
    // on the next line and can still inspect its voices.
    g->getHandler()->remove(first, false);
    std::unique_ptr<TestSynth> owned(first);

    // the slots are emptied whichever child a voice belongs to, so the notes end
    EXPECT_EQ(first->getNumActiveVoices(), 0);
    // The remaining child falls silent too. These counts are read before another block is
    // rendered, so the reset has to happen during the removal itself.
    EXPECT_EQ(child(*g, 0)->getNumActiveVoices(), 0);
    EXPECT_EQ(g->getNumActiveVoices(), 0);
    EXPECT_EQ(groupVoice(*g, 0)->getNumChildSynths(), 1);
    EXPECT_FALSE(first->isLive());

    auto out = render(*g);
    EXPECT_EQ(out.getMagnitude(0, BlockSize), 0.0f);
    EXPECT_TRUE(groupVoice(*g, 0)->isInactive());
    EXPECT_TRUE(groupVoice(*g, 1)->isInactive());
}

TEST_F(SynthGroupTest, AChildVoiceThatEndsLeavesTheOtherChildsVoiceOfTheSameIndexPlaying)
{
    auto* g = makeGroup(0);
    auto* shortChild = addChild(*g, new ChildOf<EndingVoice>(mc.get(), "Short", 8));
    auto* longChild = addChild(*g, new TestSynth(mc.get(), "Long", 8, false));
    // makeGroup prepared an empty group; both children were added since then and have to be
    // prepared before rendering.
    g->prepareToPlay(SampleRate, BlockSize);

    auto first = render(*g, {makeNote(true, 60, 1)});
    // Both voices are heard in this block, 1.0 + 1.0, because the short one resets only after
    // writing its samples.
    EXPECT_FLOAT_EQ(first.getSample(0, 10), 2.0f);

    // the short voice ended in the first block; both child voices had index 0
    EXPECT_TRUE(shortChild->getVoice(0)->isVoiceActive() == false);

    auto second = render(*g);
    EXPECT_FLOAT_EQ(second.getSample(0, 10), 1.0f);
    EXPECT_TRUE(groupVoice(*g, 0)->isActive());
    // The bit stands for a voice index, not for one child's voice. Clearing it when the short
    // voice ended would also have cut off the long voice, which shares index 0.
    EXPECT_TRUE(groupVoice(*g, 0)->isChildVoiceBitSet(0));
    EXPECT_EQ(longChild->getNumActiveVoices(), 1);
}

//==============================================================================
// State.

TEST_F(SynthGroupTest, StateRoundTripKeepsEverythingButForceMono)
{
    // no gate: the test envelope cannot be recreated from a tree
    auto* g = make<ModulatorSynthGroup>("Group", 8);
    addChild(*g, new TestSynth(mc.get(), "Child0", 8, false));
    addChild(*g, new TestSynth(mc.get(), "Child1", 8, false));
    // Overrides the unity gain set by addChild, so that a child restored with a default or with
    // its neighbour's state is noticed.
    child(*g, 1)->setAttribute(ModulatorSynth::Gain, 0.5f, dispatch::DispatchType::dontSendNotification);

    set(*g, ModulatorSynthGroup::EnableFM, 1.0f);
    set(*g, ModulatorSynthGroup::CarrierIndex, 2.0f);
    set(*g, ModulatorSynthGroup::ModulatorIndex, 1.0f);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 3.0f);
    set(*g, ModulatorSynthGroup::UnisonoDetune, 0.25f);
    set(*g, ModulatorSynthGroup::UnisonoSpread, 0.75f);
    set(*g, ModulatorSynthGroup::ForceMono, 1.0f);
    set(*g, ModulatorSynthGroup::KillSecondVoices, 0.0f);

    const auto tree = g->saveToValueTree();
    // ForceMono was switched on above and still must not appear in the tree, so a restored group
    // starts with it off.
    EXPECT_FALSE(tree.hasProperty("ForceMono"));
    EXPECT_EQ(static_cast<float>(tree.getProperty("UnisonoDetune")), 0.25f);

    auto* restored = make<ModulatorSynthGroup>("Group", 8);
    // The factory has to be in place before loading, because the children are created from the
    // tree during that call.
    restored->setFactoryType(new TestSynthFactory(restored));
    restored->loadFromValueTree(tree);

    ASSERT_EQ(restored->getNumChildSynths(), 2);
    EXPECT_EQ(restored->getChildSynth(0)->getId(), "Child0");
    EXPECT_EQ(restored->getChildSynth(1)->getAttribute(ModulatorSynth::Gain), 0.5f);
    EXPECT_TRUE(restored->getChildSynth(1)->isInGroup());

    // Runs over the group's own attributes and relies on EnableFM being the first of them in the
    // enum.
    for (int i = ModulatorSynthGroup::EnableFM; i < ModulatorSynthGroup::numSynthGroupParameters; ++i)
    {
        const float expected = i == ModulatorSynthGroup::ForceMono ? 0.0f : g->getAttribute(i);
        EXPECT_EQ(restored->getAttribute(i), expected) << g->getParameterId(i).toString();
    }

    // FM becomes active only once the check has run, which is after loadFromValueTree has
    // returned.
    EXPECT_TRUE(runUntil([restored] { return restored->isFmActive(); }));

    // the saved tree of the restored group is the same apart from ForceMono
    EXPECT_TRUE(restored->saveToValueTree().isEquivalentTo(tree));
}

// Setting the unison amount overwrites the voice limit, so on restoring the stored limit has to
// win over the computed one. With amount 4 the computed limit is 64, but the stored 16 must come
// back.
TEST_F(SynthGroupTest, RestoringKeepsTheStoredVoiceLimitNextToAnyUnisonAmount)
{
    struct Case
    {
        float unison;
        float limit;
    };

    // The last case stores 200, above the 256 / 2 = 128 that amount 2 would give. A stored limit
    // is kept even then, not reduced to the computed one.
    for (const auto& c : {Case{1.0f, 16.0f}, Case{4.0f, 16.0f}, Case{2.0f, 200.0f}})
    {
        SCOPED_TRACE(juce::String(c.unison) + " " + juce::String(c.limit));
        auto* g = makeGroup(0);
        set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, c.unison);
        set(*g, ModulatorSynth::VoiceLimit, c.limit);

        auto* restored = makeGroup(0);
        restored->loadFromValueTree(g->saveToValueTree());

        EXPECT_EQ(restored->getAttribute(ModulatorSynth::VoiceLimit), c.limit);
        EXPECT_EQ(restored->getAttribute(ModulatorSynthGroup::UnisonoVoiceAmount), c.unison);
    }
}

TEST_F(SynthGroupTest, StoredNumbersOutsideTheAttributeRangesAreBoundedOrIgnored)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* property;
        float stored;
        int attribute;
        float expected;
    };

    // Converting NaN, infinity or 6.9e10 to an int is undefined behaviour in C++, so the values
    // have to be bounded while they are still floats. The amount ends within 1 to 256, while an
    // unusable index becomes -1, which names no child.
    const Case cases[] = {
        {"UnisonoVoiceAmount", 6.9e10f, ModulatorSynthGroup::UnisonoVoiceAmount, 256.0f},
        {"UnisonoVoiceAmount", -inf, ModulatorSynthGroup::UnisonoVoiceAmount, 1.0f},
        {"UnisonoVoiceAmount", nan, ModulatorSynthGroup::UnisonoVoiceAmount, 1.0f},
        {"CarrierIndex", nan, ModulatorSynthGroup::CarrierIndex, -1.0f},
        {"CarrierIndex", -inf, ModulatorSynthGroup::CarrierIndex, -1.0f},
        {"CarrierIndex", -6.9e10f, ModulatorSynthGroup::CarrierIndex, -1.0f},
        {"ModulatorIndex", inf, ModulatorSynthGroup::ModulatorIndex, -1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.property) + " " + juce::String(c.stored));
        auto* g = makeGroup(1);
        auto tree = g->saveToValueTree();
        // Without a stored limit, the tree leaves the unison amount to be restored on its own.
        tree.removeProperty("VoiceLimit", nullptr);
        tree.setProperty(c.property, c.stored, nullptr);

        g->loadFromValueTree(tree);
        EXPECT_EQ(g->getAttribute(c.attribute), c.expected);
    }

    // an index far beyond the children names none of them
    auto* g = makeGroup(2);
    set(*g, ModulatorSynthGroup::CarrierIndex, 6.9e10f);
    // The index was set as an attribute this time, not loaded, so the setter has to cope with a
    // number no int can hold.
    EXPECT_EQ(g->getFmCarrier(), nullptr);
    EXPECT_EQ(g->getFmStatusText(), "FM is deactivated");
}

TEST_F(SynthGroupTest, MissingGroupPropertiesRestoreAsZeroAndOneUnisonVoice)
{
    auto* g = makeGroup(0);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 4.0f);

    auto tree = g->saveToValueTree();

    // ForceMono is absent from the list because it is never written to the tree.
    for (auto id : {"EnableFM", "CarrierIndex", "ModulatorIndex", "UnisonoVoiceAmount", "UnisonoDetune",
                    "UnisonoSpread", "KillSecondVoices"})
        tree.removeProperty(id, nullptr);

    g->loadFromValueTree(tree);

    // The missing amount reads as 0 and is raised to 1. The group had 4 before, so loading must
    // reset it and not simply skip the missing property.
    EXPECT_EQ(g->getUnisonAmount(), 1);
    // 0, not the -1 of a new group. Both mean no carrier, since the indexes of children start at
    // 1.
    EXPECT_EQ(g->getAttribute(ModulatorSynthGroup::CarrierIndex), 0.0f);
    EXPECT_EQ(g->getAttribute(ModulatorSynthGroup::UnisonoSpread), 0.0f);
    EXPECT_EQ(g->getAttribute(ModulatorSynthGroup::KillSecondVoices), 0.0f);
}

//==============================================================================
// Notes and voices.

TEST_F(SynthGroupTest, KillSecondVoicesKeepsOnlyTheNewestTwoVoicesOfANote)
{
    // The three notes start group voices 0, 1 and 2 in turn. With the option on, the third note
    // kills voice 0 and leaves voice 1 playing beside voice 2. With it off, the second note has
    // killed voice 0 and the third kills voice 1.
    struct Case
    {
        bool killSecondVoices;
        bool voice0Fading, voice1Killed;
    };

    // without the option every retrigger kills the voice playing the note,
    // so the first voice has already faded out by the third note
    for (const auto c : {Case{true, true, false}, Case{false, false, true}})
    {
        auto* g = makeGroup(1);
        set(*g, ModulatorSynthGroup::KillSecondVoices, c.killSecondVoices ? 1.0f : 0.0f);

        for (int id = 1; id <= 3; ++id)
            render(*g, {makeNote(true, 60, id)});

        // One expected value serves for both checks: voice 0 is either still active and fading, or
        // it has finished its fade and is reset, with its kill flag cleared.
        EXPECT_EQ(groupVoice(*g, 0)->isActive(), c.voice0Fading) << c.killSecondVoices;
        EXPECT_EQ(groupVoice(*g, 0)->isBeingKilled(), c.voice0Fading) << c.killSecondVoices;
        EXPECT_EQ(groupVoice(*g, 1)->isBeingKilled(), c.voice1Killed) << c.killSecondVoices;
        EXPECT_TRUE(groupVoice(*g, 2)->isActive()) << c.killSecondVoices;
        EXPECT_FALSE(groupVoice(*g, 2)->isBeingKilled()) << c.killSecondVoices;
    }
}

TEST_F(SynthGroupTest, ANoteStartsOneGroupVoiceAndTheChildVoicesOfEveryUnisonVoice)
{
    auto* g = makeGroup(2);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 3.0f);

    render(*g, {makeNote(true, 60, 1)});

    auto* gv = groupVoice(*g, 0);
    EXPECT_TRUE(gv->isActive());
    EXPECT_TRUE(groupVoice(*g, 1)->isInactive());
    EXPECT_EQ(gv->getNumChildVoices(), 6);
    // The group counts child voices here, not group voices: one group voice is active, yet the
    // result is 3 unison voices x 2 children = 6.
    EXPECT_EQ(g->getNumActiveVoices(), 6);
    EXPECT_EQ(child(*g, 0)->getNumActiveVoices(), 3);
    EXPECT_EQ(child(*g, 1)->getNumActiveVoices(), 3);

    for (int i = 0; i < 3; ++i)
    {
        // For the first group voice, unison voice i uses voice i of a child, so bits 0 to 2 are
        // set and bit 3 stays clear.
        EXPECT_TRUE(gv->isChildVoiceBitSet(i));
        EXPECT_EQ(child(*g, 0)->getTestVoice(i)->getCurrentlyPlayingNote(), 60);
    }

    EXPECT_FALSE(gv->isChildVoiceBitSet(3));
}

TEST_F(SynthGroupTest, EveryChildVoiceRendersOncePerBlockWhenUnisonVoicesShareASlot)
{
    auto* g = makeGroup(0);
    // One note needs 17 voices from this child, more than the 8 a child gets from makeGroup.
    auto* c = addChild(*g, new TestSynth(mc.get(), "Wide", 32, false));
    g->prepareToPlay(SampleRate, BlockSize);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 17.0f);

    render(*g, {makeNote(true, 60, 1)});

    ASSERT_EQ(c->getNumActiveVoices(), 17);

    // A child voice reached through two unison voices of the same slot would render twice and show
    // 2 here, advancing its state too fast.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(c->getTestVoice(i)->numBlocks, 1) << i;
}

// A note sounds completely or not at all. If one child runs out of voices, the child voices
// already started for that note are taken back, so none is left playing without a group voice to
// end it.
TEST_F(SynthGroupTest, AChildWithoutAFreeVoiceStopsTheNoteAndLeavesNoChildVoiceBehind)
{
    auto* g = makeGroup(0);
    // Unison amount 2 asks each child for two voices, but each has just one, so the second unison
    // voice cannot start.
    auto* a = addChild(*g, new TestSynth(mc.get(), "A", 1, false));
    auto* b = addChild(*g, new TestSynth(mc.get(), "B", 1, false));
    g->prepareToPlay(SampleRate, BlockSize);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 2.0f);

    auto out = render(*g, {makeNote(true, 60, 1)});

    EXPECT_EQ(out.getMagnitude(0, BlockSize), 0.0f);
    EXPECT_EQ(a->getNumActiveVoices(), 0);
    EXPECT_EQ(b->getNumActiveVoices(), 0);
    EXPECT_TRUE(b->getTestVoice(0)->isInactive());
    EXPECT_TRUE(groupVoice(*g, 0)->isInactive());

    // one voice per child fits without unison
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 1.0f);
    out = render(*g, {makeNote(true, 62, 2)});

    // Both children play again, 1.0 + 1.0, which also shows that their single voices were really
    // freed by the failed note.
    EXPECT_FLOAT_EQ(out.getSample(0, 10), 2.0f);
    EXPECT_EQ(a->getNumActiveVoices(), 1);
    EXPECT_EQ(b->getNumActiveVoices(), 1);
}

TEST_F(SynthGroupTest, ANoteOffEndsTheGroupVoiceWithItsChildVoices)
{
    auto* g = makeGroup(1);

    render(*g, {makeNote(true, 60, 1)});
    ASSERT_EQ(g->getNumActiveVoices(), 1);

    // The note-off carries the same event id, 1, and lies at sample 100, so sample 99 is the last
    // one heard.
    auto out = render(*g, {makeNote(false, 60, 1, 100)});

    EXPECT_EQ(out.getSample(0, 99), 1.0f);
    EXPECT_EQ(out.getMagnitude(0, 100, BlockSize - 100), 0.0f);
    EXPECT_TRUE(groupVoice(*g, 0)->isInactive());
    EXPECT_TRUE(child(*g, 0)->getTestVoice(0)->isInactive());
    EXPECT_EQ(g->getNumActiveVoices(), 0);
    EXPECT_EQ(child(*g, 0)->getNumActiveVoices(), 0);
}

TEST_F(SynthGroupTest, UnisonIndexesOf256AndAboveStartNothing)
{
    // The large voice count is needed to reach group voices 85 and 100. With amount 3, group voice
    // v covers unison indexes 3v to 3v + 2, so voice 100 covers 300 to 302, all beyond 255.
    auto* g = makeGroup(1, 128);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 3.0f);

    const auto e = makeNote(true, 60, 1);
    // The voices are started by hand below, without a render call, so the step that collects the
    // children's sounds for this note has to be done here first.
    g->collectSoundsToStart(e);

    auto* gv = groupVoice(*g, 100);
    gv->setStartEvent(e);
    gv->startNote(60, 1.0f, nullptr, 0);

    EXPECT_EQ(gv->getNumChildVoices(), 0);
    EXPECT_FALSE(gv->hasChildVoices());
    EXPECT_EQ(child(*g, 0)->getNumActiveVoices(), 0);

    // voice 85 still fits: unison indexes 255, 256, 257 start one voice
    auto* last = groupVoice(*g, 85);
    last->setStartEvent(e);
    last->startNote(60, 1.0f, nullptr, 0);
    // Of its indexes 255, 256 and 257 only the first is below 256. The limit therefore applies to
    // each unison voice separately, not to the whole group voice.
    EXPECT_EQ(last->getNumChildVoices(), 1);
}

TEST_F(SynthGroupTest, KillAllVoicesFlagsGroupAndChildVoices)
{
    auto* g = makeGroup(1);
    render(*g, {makeNote(true, 60, 1)});

    // the kill goes to the group from a child as well
    child(*g, 0)->killAllVoices();

    // No block is rendered between the call and these checks: the voices are marked at once, while
    // their fade-out is left to later rendering.
    EXPECT_TRUE(groupVoice(*g, 0)->isBeingKilled());
    EXPECT_TRUE(child(*g, 0)->getTestVoice(0)->isBeingKilled());
}

//==============================================================================
// Unison values.

TEST_F(SynthGroupTest, UnisonDetuneGainAndPanPerUnisonVoice)
{
    struct Case
    {
        int amount;
        float detune, spread;
        int unisonIndex;
        float detuneFactor, normaliser, left, right;
    };

    // The normaliser is 1 / sqrt(amount), which keeps the summed level from growing in step with
    // the number of voices.
    const float rootHalf = 1.0f / std::sqrt(2.0f);
    const float rootThird = 1.0f / std::sqrt(3.0f);
    // Unison voices are spaced evenly from -1 to +1. With amount 3 and detune 0.5 they lie at
    // -0.5, 0 and +0.5 semitones, as factors 2^(x / 12). Index 5 gives 5 % 3 = 2, the highest.
    // Spread scales the same position to a balance: 0.5 puts the right voice of two at 50. A
    // single voice has no position, so detune and spread leave it at 1.
    const Case cases[] = {
        {1, 0.5f, 1.0f, 0, 1.0f, 1.0f, 1.0f, 1.0f},
        {3, 0.5f, 0.0f, 0, std::exp2(-0.5f / 12.0f), rootThird, 1.0f, 1.0f},
        {3, 0.5f, 0.0f, 1, 1.0f, rootThird, 1.0f, 1.0f},
        {3, 0.5f, 0.0f, 2, std::exp2(0.5f / 12.0f), rootThird, 1.0f, 1.0f},
        // unison indexes of later group voices count modulo the amount
        {3, 0.5f, 0.0f, 5, std::exp2(0.5f / 12.0f), rootThird, 1.0f, 1.0f},
        {2, 0.0f, 1.0f, 0, 1.0f, rootHalf, 1.4142135f, 0.0f},
        {2, 0.0f, 1.0f, 1, 1.0f, rootHalf, 0.0f, 1.4142135f},
        {2, 0.0f, 0.5f, 1, 1.0f, rootHalf, balanceGain(50.0f, true), balanceGain(50.0f, false)},
    };

    auto* g = makeGroup(0);
    auto* gv = groupVoice(*g, 0);

    for (const auto& c : cases)
    {
        set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, static_cast<float>(c.amount));
        set(*g, ModulatorSynthGroup::UnisonoDetune, c.detune);
        set(*g, ModulatorSynthGroup::UnisonoSpread, c.spread);

        // Called directly, without a note: the values depend only on the attributes and the index.
        gv->computeUnisonValues(c.unisonIndex);

        const auto where = juce::String(c.amount) + " voices, index " + juce::String(c.unisonIndex);
        EXPECT_NEAR(gv->getDetuneFactor(), c.detuneFactor, 1e-6f) << where;
        EXPECT_NEAR(gv->getGainNormaliser(), c.normaliser, 1e-6f) << where;
        EXPECT_NEAR(gv->getUnisonLeftGain(), c.left, 1e-6f) << where;
        EXPECT_NEAR(gv->getUnisonRightGain(), c.right, 1e-6f) << where;
    }
}

TEST_F(SynthGroupTest, UnisonVoicesRenderDetunedAndSummedWithTheGainNormaliser)
{
    // Each voice has level 1.0 and is scaled by 1 / sqrt 2 when there are two. Hard left and
    // right, the balance gain of sqrt 2 cancels that factor, so each side holds one voice at 1.0.
    struct Case
    {
        int amount;
        float spread;
        float left, right;
    };

    // two voices in the centre add to 2 / sqrt 2; spread 1 puts them hard left and right
    const Case cases[] = {{1, 1.0f, 1.0f, 1.0f}, {2, 0.0f, std::sqrt(2.0f), std::sqrt(2.0f)}, {2, 1.0f, 1.0f, 1.0f}};

    for (const auto& c : cases)
    {
        auto* g = makeGroup(1);
        set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, static_cast<float>(c.amount));
        set(*g, ModulatorSynthGroup::UnisonoSpread, c.spread);

        auto out = render(*g, {makeNote(true, 60, 1)});

        EXPECT_NEAR(out.getSample(0, 200), c.left, 1e-6f) << c.amount << " " << c.spread;
        EXPECT_NEAR(out.getSample(1, 200), c.right, 1e-6f) << c.amount << " " << c.spread;
    }

    auto* g = makeGroup(1);
    set(*g, ModulatorSynthGroup::UnisonoVoiceAmount, 3.0f);
    set(*g, ModulatorSynthGroup::UnisonoDetune, 0.5f);
    render(*g, {makeNote(true, 60, 1)});

    auto* c = child(*g, 0);
    // Unison voices 0, 1 and 2 use the child voices of the same index. Their pitch factors are
    // 2^(-0.5 / 12) = 0.97153, 1 and 2^(0.5 / 12) = 1.02930.
    EXPECT_NEAR(c->getTestVoice(0)->lastPitchDelta, 0.97153, 1e-5);
    EXPECT_NEAR(c->getTestVoice(1)->lastPitchDelta, 1.0, 1e-9);
    EXPECT_NEAR(c->getTestVoice(2)->lastPitchDelta, 1.02930, 1e-5);
}

TEST_F(SynthGroupTest, ForceMonoSumsEachChildVoiceBeforePanning)
{
    struct Case
    {
        bool mono;
        float left, right;
    };

    // The child voice has 1 on the left and 0 on the right. Forced to mono, both sides get the
    // average, (1 + 0) / 2 = 0.5; otherwise the channels pass unchanged.
    for (const auto c : {Case{true, 0.5f, 0.5f}, Case{false, 1.0f, 0.0f}})
    {
        auto* g = makeGroup(0);
        addChild(*g, new ChildOf<LeftVoice>(mc.get(), "Left", 8));
        g->prepareToPlay(SampleRate, BlockSize);
        set(*g, ModulatorSynthGroup::ForceMono, c.mono ? 1.0f : 0.0f);

        auto out = render(*g, {makeNote(true, 60, 1)});

        EXPECT_FLOAT_EQ(out.getSample(0, 50), c.left) << c.mono;
        EXPECT_FLOAT_EQ(out.getSample(1, 50), c.right) << c.mono;
    }
}

TEST_F(SynthGroupTest, TheGroupsGainModulationAndVoiceEffectsApplyToTheMix)
{
    auto* g = makeGroup(1);
    auto* fx = new TestVoiceEffect(mc.get(), "Half", 8);
    fx->gain.store(0.5f);
    g->getEffectChain()->getHandler()->add(fx, nullptr);
    // The effect was added after makeGroup had prepared the group, so the group is prepared once
    // more.
    g->prepareToPlay(SampleRate, BlockSize);

    // The gate is at position 0 because makeGroup puts it into the empty gain chain before
    // anything else.
    auto* gate = dynamic_cast<TestEnvelope*>(g->getGainChain()->getHandler()->getProcessor(0));
    ASSERT_NE(gate, nullptr);
    gate->valueForAllVoices = 0.5f;

    auto out = render(*g, {makeNote(true, 60, 1)});

    // Child level 1.0 x gate 0.5 x effect 0.5 = 0.25. Leaving out either factor would give 0.5.
    EXPECT_FLOAT_EQ(out.getSample(0, 300), 0.25f);
    EXPECT_GT(fx->numApplied, 0);
}

TEST_F(SynthGroupTest, ChildVoicesRenderUnderTheAudioLock)
{
    auto* g = makeGroup(0);
    auto* probe = addChild(*g, new ChildOf<LockProbeVoice>(mc.get(), "Probe", 8));
    g->prepareToPlay(SampleRate, BlockSize);

    render(*g, {makeNote(true, 60, 1)}, 64);

    auto* v = dynamic_cast<LockProbeVoice*>(probe->getVoice(0));
    ASSERT_NE(v, nullptr);
    // Has to be checked along with the flag below, which starts as false and would also pass if
    // the voice had never rendered.
    EXPECT_GT(v->numBlocks, 0);
    EXPECT_FALSE(v->lockWasFree);
}

//==============================================================================
// FM.

TEST_F(SynthGroupTest, FmScalesTheCarrierPitchByOnePlusTheModulatorOutput)
{
    // The factor is 1 + modulator output with a small positive floor: 0.5 gives 1.5, a silent
    // modulator gives 1, and -2 would give -1 but is held at 1e-8, so the pitch never reaches zero
    // or runs backwards.
    struct Case
    {
        float modulatorLevel;
        float pitchFactor;
    };

    for (const auto c : {Case{0.5f, 1.5f}, Case{-2.0f, 1e-8f}, Case{0.0f, 1.0f}})
    {
        auto* g = makeGroup(2);
        // The level is set on voice 0 before the note because the first note uses voice 0 of each
        // child.
        child(*g, 0)->getTestVoice(0)->level = c.modulatorLevel;
        setFm(*g, true, 2, 1);
        ASSERT_TRUE(g->isFmActive());

        auto out = render(*g, {makeNote(true, 60, 1)}, 64);

        auto* carrierVoice = child(*g, 1)->getTestVoice(0);
        auto* modulatorVoice = child(*g, 0)->getTestVoice(0);

        EXPECT_FLOAT_EQ(carrierVoice->lastPitchValue, c.pitchFactor) << c.modulatorLevel;
        EXPECT_GT(modulatorVoice->numBlocks, 0);

        // only the carrier is heard; the modulator shows its peak
        EXPECT_FLOAT_EQ(out.getSample(0, 10), 1.0f) << c.modulatorLevel;
        // The expected value keeps its sign: a level of -2 is displayed as -2, not as 2.
        EXPECT_FLOAT_EQ(child(*g, 0)->getDisplayValues().outL, c.modulatorLevel);
        // The modulator's voice belongs to the group voice like the carrier's, so two are counted
        // although one is heard.
        EXPECT_EQ(groupVoice(*g, 0)->getNumChildVoices(), 2);
    }
}

TEST_F(SynthGroupTest, ACarrierIndexWithoutFmSolosThatChild)
{
    auto* g = makeGroup(2);
    // FM is off, so the modulator index has no effect and carrier index 2 selects the child at
    // position 1.
    setFm(*g, false, 2, 1);

    auto out = render(*g, {makeNote(true, 60, 1)});

    EXPECT_FLOAT_EQ(out.getSample(0, 10), 1.0f);
    // The other child is not merely muted: its voice is never started, so it takes up no voice
    // while the carrier is soloed.
    EXPECT_EQ(child(*g, 0)->getNumActiveVoices(), 0);
    EXPECT_EQ(child(*g, 1)->getNumActiveVoices(), 1);
}

} // namespace test
} // namespace runa
