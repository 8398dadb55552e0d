/*
 * Exercises an envelope that ends voices when a node network reports them finished. A synth goes
 * into the master chain, the envelope goes into one of its chains, and after a delay the message
 * loop registers the envelope as voice resetter of the synth's networks. A test must therefore
 * pump the message loop before it expects a resetter. From then on a reset reported through the
 * network's poly handler lowers the envelope's voice count, and a later render drops the voice
 * from the synth. The last test saves a master chain with such an envelope and a script effect,
 * and restores it into a second controller.
 */
#include "scripting/modules/WeavenetVoiceKiller.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/ModulatorChain.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

/** A sound generator that owns polyphonic networks. */
class HolderSynth : public TestSynth, public ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    HolderSynth(MainController* mc, int numVoices)
        : TestSynth(mc, "HolderSynth", numVoices, false), ProcessorWithScriptingContent(mc)
    {
    }

    bool isPolyphonic() const override { return true; }
};

class VoiceKillerTest : public ScriptEffectTest
{
protected:
    // Sizes both the synths and the factory that makes the killer, so the two agree on the voice
    // count.
    static constexpr int NumVoices = 4;

    /** A killer made by the envelope factory, added to the chain. */
    WeavenetVoiceKiller* addKiller(ModulatorChain* chain, Processor* owner)
    {
        // The factory lives for this call alone, while the processor it made goes on in the chain.
        EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, owner);
        auto* p = f.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "Killer");
        auto* k = dynamic_cast<WeavenetVoiceKiller*>(p);
        EXPECT_NE(k, nullptr);
        chain->getHandler()->add(k, nullptr);
        return k;
    }

    template <class SynthType>
    SynthType* addSynth(SynthType* s)
    {
        mc->getChain().getHandler()->add(s, nullptr);
        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        return s;
    }

    /** Waits past the registration delay. */
    static void waitForRegistration() { runMessageLoop(WeavenetVoiceKiller::RegistrationDelayMs + 150); }
};

} // namespace

TEST_F(VoiceKillerTest, IdentityAndAttributes)
{
    auto* synth = addSynth(new TestSynth(mc.get(), "Synth", NumVoices, false));
    auto* k = addKiller(synth->getGainChain(), synth);
    ASSERT_NE(k, nullptr);

    EXPECT_EQ(k->getType().toString(), "WeavenetVoiceKiller");
    EXPECT_EQ(k->getName(), "Weavenet Voice Killer");
    EXPECT_EQ(k->getDescription(), "kills the voices from a weavenet envelope's gate output");
    EXPECT_EQ(k->getNumChildren(), 0);
    EXPECT_TRUE(k->isVoiceResetActive());

    // A write of 1.0 to these indexes is ignored: the value and the default both still read 0.0.
    for (int i : {0, 1, 5})
    {
        k->setAttribute(i, 1.0f, dispatch::DispatchType::dontSendNotification);
        EXPECT_EQ(k->getAttribute(i), 0.0f) << i;
        EXPECT_EQ(k->getDefaultAttribute(i), 0.0f) << i;
    }

    // Round trip: a second killer of the same type and id loads the saved tree and must save an
    // equivalent one. It joins no chain, so the unique_ptr owns it.
    const auto saved = k->saveToValueTree();
    EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, synth);
    std::unique_ptr<Processor> copy(f.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "Killer"));
    ASSERT_NE(copy, nullptr);
    copy->loadFromValueTree(saved);
    EXPECT_TRUE(copy->saveToValueTree().isEquivalentTo(saved));
}

TEST_F(VoiceKillerTest, ReportedResetEndsTheVoice)
{
    auto* synth = addSynth(new HolderSynth(mc.get(), NumVoices));
    auto* k = addKiller(synth->getGainChain(), synth);
    mc->prepareToPlay(48000.0, BlockSize);

    // The message loop has not run since the killer was made, so registration is still pending.
    EXPECT_FALSE(k->isRegistered());
    waitForRegistration();
    ASSERT_TRUE(k->isRegistered());

    // The network is created after the registration and still has to carry the killer as its
    // resetter.
    auto* network = synth->getOrCreate("net");
    ASSERT_NE(network, nullptr);
    auto* resetter = network->getOutermostPolyHandler()->getVoiceResetter();
    // The cast makes both sides pointers to the VoiceResetter base, the type that the handler
    // hands out.
    ASSERT_EQ(resetter, static_cast<kolt::Types::VoiceResetter*>(k));

    render(*synth, {makeNote(true, 60, 1), makeNote(true, 64, 2)}, 2);
    // This is a copy, so active[0] and active[1] still name the two voices after the synth's own
    // list has shrunk.
    const auto active = synth->getActiveVoiceIndexes();
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(resetter->getNumActiveVoices(), 2);

    // a block later both still play: nothing reported them finished
    auto held = render(*synth, {}, 2);
    EXPECT_EQ(synth->getActiveVoiceIndexes().size(), 2);
    EXPECT_NE(held.getSample(0, 100), 0.0f) << "the killer's gain is 1";

    // what a node of the network does when its envelope ends
    resetter->onVoiceReset(false, active[0]);
    // The killer's count drops from 2 to 1 with the report itself. The synth's list is compared
    // after one more render.
    EXPECT_EQ(resetter->getNumActiveVoices(), 1);
    render(*synth, {}, 2);
    EXPECT_EQ(synth->getActiveVoiceIndexes(), juce::Array<int>({active[1]}));

    // With true the report covers all voices, and the index -1 names none of them.
    resetter->onVoiceReset(true, -1);
    EXPECT_EQ(resetter->getNumActiveVoices(), 0);
    render(*synth, {}, 2);
    EXPECT_TRUE(synth->getActiveVoiceIndexes().isEmpty());
}

TEST_F(VoiceKillerTest, OnlyTheGainChainOfANetworkHolderRegisters)
{
    // Each row breaks one condition for registering: the first has no network holder, the second
    // uses the wrong chain.
    struct Case
    {
        const char* name;
        bool holder;
        bool pitchChain;
    };

    for (const auto& c :
         {Case{"gain chain of a plain synth", false, false}, Case{"pitch chain of a holder", true, true}})
    {
        // A new controller per row keeps the synth and killer of the previous row out of this one.
        mc = std::make_unique<MasterChainController>(8);
        TestSynth* synth = c.holder ? addSynth(new HolderSynth(mc.get(), NumVoices))
                                    : addSynth(new TestSynth(mc.get(), "Synth", NumVoices, false));
        auto* k = addKiller(c.pitchChain ? synth->getPitchChain() : synth->getGainChain(), synth);
        mc->prepareToPlay(44100.0, BlockSize);
        waitForRegistration();

        // A plain synth is not a holder and has no network to ask, so the first row skips this
        // check.
        if (auto* h = dynamic_cast<weavenet::DspNetwork::Holder*>(synth))
        {
            EXPECT_EQ(h->getOrCreate("net")->getOutermostPolyHandler()->getVoiceResetter(), nullptr) << c.name;
        }

        // started voices keep playing until the base ends them
        render(*synth, {makeNote(true, 60, 1)}, 2);
        render(*synth, {}, 2);
        EXPECT_EQ(k->getNumActiveVoices(), 1) << c.name;
    }
}

// The registration runs on the message thread while the audio thread renders
// voices and reads the resetter as the network's nodes do.
TEST_F(VoiceKillerTest, RegistrationRacesNoAudioBlock)
{
    auto* synth = addSynth(new HolderSynth(mc.get(), NumVoices));
    // Unlike in the reset test, the network exists before the killer registers, so registration
    // has to reach a network already made.
    auto* network = synth->getOrCreate("net");
    auto* k = addKiller(synth->getGainChain(), synth);
    mc->prepareToPlay(44100.0, BlockSize);

    std::atomic<bool> stop{false};
    std::atomic<int> blocksWithResetter{0};

    std::thread audio(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                // Notes alternate on and off, and each pair shares a number: i = 0 and 1 give on
                // and off for 1, i = 2 and 3 for 2.
                render(*synth, {makeNote(i % 2 == 0, 60, i / 2 + 1)}, 2);

                // The audio thread only tries the lock and skips the check for this pass when it
                // is taken, so it doesn't wait for the message thread. The resetter pointer is
                // used while the lock is held.
                ReadWriteSpinLock::ScopedTryReadLock sl(synth->getNetworkLock());

                if (!sl.isLocked())
                    continue;

                if (auto* r = network->getOutermostPolyHandler()->getVoiceResetter())
                {
                    // Voice 0 is reported on each pass without asking whether it is playing, so
                    // repeated reports must do no harm. A negative count would add 0 and let the
                    // wait below time out.
                    r->onVoiceReset(false, 0);
                    blocksWithResetter.fetch_add(r->getNumActiveVoices() >= 0 ? 1 : 0);
                }
            }
        });

    // Registration needs the message loop, so this thread pumps it in steps of 10 ms, at most 500
    // times, and leaves at the first block that saw the resetter.
    for (int ms = 0; ms < 5000 && blocksWithResetter.load() == 0; ms += 10)
        runMessageLoop(10);

    // EXPECT rather than ASSERT: an early return would destroy a thread that is still joinable,
    // which terminates the program.
    EXPECT_GT(blocksWithResetter.load(), 0);
    stop.store(true);
    audio.join();

    EXPECT_TRUE(k->isRegistered());
}

TEST_F(VoiceKillerTest, DeletingTheKillerBeforeItRegistersIsSafe)
{
    auto* synth = addSynth(new HolderSynth(mc.get(), NumVoices));
    EnvelopeModulatorFactoryType f(NumVoices, Modulation::GainMode, synth);
    // The killer is deleted while its registration delay is still running, so the wait below runs
    // the message loop with the killer already gone.
    delete f.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "Gone");

    waitForRegistration();
    EXPECT_EQ(synth->getOrCreate("net")->getOutermostPolyHandler()->getVoiceResetter(), nullptr);
}

} // namespace test
} // namespace runa

namespace runa
{
namespace test
{

TEST_F(ScriptEffectTest, ScriptModulesRestoreWithTheMasterChain)
{
    auto& chain = mc->getChain();
    auto* fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", &chain);
    chain.getEffectChain()->getHandler()->add(fx, nullptr);
    // The script has to compile here, because it creates the network and the node "g" that the
    // restored copy is searched for.
    ASSERT_TRUE(compile(*fx, {{0, "const var n = Engine.createDspNetwork(\"net\");\n"
                                  "n.createAndAdd(\"test.gain\", \"g\", \"net\");"}})
                    .wasOk());

    EnvelopeModulatorFactoryType f(8, Modulation::GainMode, &chain);
    chain.getGainChain()->getHandler()->add(f.createProcessor(juce::Identifier("WeavenetVoiceKiller"), "Killer"),
                                            nullptr);

    const auto saved = chain.saveToValueTree();

    // A second controller starts without the effect and the killer, so whatever is found in it
    // came from the saved tree.
    MasterChainController other(8);
    other.getChain().loadFromValueTree(saved);
    EXPECT_TRUE(other.getChain().saveToValueTree().isEquivalentTo(saved));

    auto* copy =
        dynamic_cast<JavascriptMasterEffect*>(other.getChain().getEffectChain()->getHandler()->getProcessor(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isCompiledOk());
    ASSERT_NE(copy->getActiveNetwork(), nullptr);
    EXPECT_NE(copy->getActiveNetwork()->getNodeWithId("g"), nullptr);

    // compiling the whole tree meets the script effect too
    copy->getSnippet(0)->replaceText("var compiledAgain = 1;");
    // The new text is compiled by the call on the whole chain, so reading 1 back proves that the
    // call reached this effect.
    other.getChain().compileAllScripts();
    EXPECT_EQ(eval(*copy, "compiledAgain"), juce::var(1));
}

} // namespace test
} // namespace runa
