/*
 * Checks how an effect chain sorts, renders, fades, moves, saves and creates its effects, using
 * small test effects and modulators that count their calls. The chain keeps voice, monophonic and
 * master effects in separate lists: child indices run through them in that order, while
 * getAllEffects follows the order of adding until an effect is moved. Rendering has three ways in:
 * renderVoice for a single voice, renderNextBlock for the block and renderMasterEffects for the
 * whole buffer. Effects report their block renders to the fixture's order list through
 * onRenderBlock. The last tests use the chain of a sound generator, which passes its channels and
 * event buffer on to master effects.
 */
#include "modules/core/Builder.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/MidiMetronome.h"
#include "modules/effects/PolyFilterEffect.h"
#include "tests/modules/effects/EffectTestHelpers.h"
#include "tests/modules/synth/TestSynths.h"

#include <vector>

namespace runa
{
namespace test
{

namespace
{
/** Records the handler's events. */
struct RecordingListener : public Chain::Handler::Listener
{
    void handlerChanged(Chain::Handler::EventType t, Processor* p) override { events.push_back({t, p}); }

    std::vector<std::pair<Chain::Handler::EventType, Processor*>> events;
};

/** Refuses one type. */
struct RefusingConstrainer : public FactoryType::Constrainer
{
    bool allowType(const juce::Identifier& t) override { return t != juce::Identifier("TestRamp"); }
    juce::String getDescription() const override { return "no ramps"; }
};
} // namespace

// Adds render logging and id lists to the effect fixture. The order list is not cleared between
// renders, so a test that renders several times sees all of them in a row.
class EffectChainTest : public EffectTest
{
protected:
    /** Logs the effect's block renders into order. */
    template <typename T>
    T* logged(T* fx)
    {
        // The callback keeps plain pointers to the fixture and the effect, so it may only run
        // while both exist. The id is read at render time.
        fx->onRenderBlock = [this, fx] { order.push_back(fx->getId()); };
        return fx;
    }

    // Plain pointers for the checks; the effects belong to the chain.
    struct LoggedEffects
    {
        TestVoiceEffect* v;
        TestMasterGainEffect* m;
        TestMonoEffect* n;
    };

    /** Adds a voice, a master and a monophonic effect "V", "M" and "N" with
        logged renders, and prepares the chain at 44.1 kHz / 256. */
    LoggedEffects addLoggedEffects(EffectProcessorChain& c)
    {
        // Braces evaluate their entries from left to right, so the effects are added as V, M, N.
        // Plain function arguments would not promise that, and the order tests depend on it. It
        // differs on purpose from the order by kind, which is V, N, M.
        LoggedEffects fx{logged(addEffect<TestVoiceEffect>(c, "V", NumVoices)),
                         logged(addEffect<TestMasterGainEffect>(c, "M")), logged(addEffect<TestMonoEffect>(c, "N"))};
        c.prepareToPlay(44100.0, 256);
        return fx;
    }

    // The ids in child index order: voice effects, then monophonic, then master effects.
    static juce::StringArray childIds(const Processor& p)
    {
        juce::StringArray ids;

        for (int i = 0; i < p.getNumChildren(); ++i)
            ids.add(p.getChild(i)->getId());

        return ids;
    }

    // The ids from the common list of all kinds, in which neighbours may be of different kinds.
    static juce::StringArray allEffectIds(const EffectProcessorChain& c)
    {
        juce::StringArray ids;

        for (auto* fx : c.getAllEffects())
            ids.add(fx->getId());

        return ids;
    }

    std::vector<juce::String> order;
};

//==============================================================================
// Sorting and rendering

TEST_F(EffectChainTest, EffectsAreNumberedByKindAndRenderedInAddedOrder)
{
    auto& c = makeChain();
    auto [v, m, n] = addLoggedEffects(c);

    // M was added before N but comes after it here, as child indices go by kind.
    EXPECT_EQ(childIds(c), juce::StringArray({"V", "N", "M"}));
    EXPECT_EQ(c.getNumChildren(), 3);
    EXPECT_EQ(c.getChild(3), nullptr);
    EXPECT_EQ(c.getChild(-1), nullptr);
    EXPECT_EQ(v->getParentProcessor(false), &c);

    auto b = makeBuffer(1.0f, 256);
    c.renderNextBlock(b, 0, 256);
    EXPECT_EQ(order, (std::vector<juce::String>{"V", "M", "N"}));
    EXPECT_EQ(m->numApplied, 0) << "the block render does not run the whole-buffer pass";
    // Monophonic effects are run in pieces of 64 samples: 256 / 64 = 4.
    EXPECT_EQ(n->numPieces, 4);

    // The second pass. It runs the master effects over the whole buffer and does not call the
    // block callback, so the log keeps its three entries.
    c.renderMasterEffects(b);
    EXPECT_EQ(m->numApplied, 1);
    EXPECT_EQ(order.size(), 3u) << "the whole-buffer pass renders only master effects";
}

TEST_F(EffectChainTest, EffectsGoBeforeTheirSiblingWithinTheirOwnList)
{
    auto& c = makeChain();
    auto* v = addEffect<TestVoiceEffect>(c, "V", NumVoices);
    auto* m = addEffect<TestMasterGainEffect>(c, "M");

    // a sibling of another kind is not in the master list: appended
    c.getHandler()->add(new TestMasterGainEffect(mc.get(), "M2"), v);
    // a master sibling: inserted before it
    c.getHandler()->add(new TestMasterGainEffect(mc.get(), "M3"), m);
    c.getHandler()->add(new TestVoiceEffect(mc.get(), "V2", NumVoices), v);

    // The voice list holds V2, V and the master list M3, M, M2: M2 went to the end because its
    // sibling V is not a master effect, and M3 and V2 went before their siblings.
    EXPECT_EQ(childIds(c), juce::StringArray({"V2", "V", "M3", "M", "M2"}));
    // The common list ignores siblings and shows the order of the five calls.
    EXPECT_EQ(allEffectIds(c), juce::StringArray({"V", "M", "M2", "M3", "V2"}));
    // One index past the end gives null.
    EXPECT_EQ(c.getHandler()->getProcessor(c.getHandler()->getNumProcessors()), nullptr);
}

TEST_F(EffectChainTest, BypassedChainsAndEffectsAreSkipped)
{
    auto& c = makeChain();
    auto [v, m, n] = addLoggedEffects(c);

    auto e = makeNoteOn(60, 100);
    auto b = makeBuffer(1.0f, 256);

    // With the chain bypassed, rendering, events and voice rendering must all leave the effects
    // and the buffer alone.
    c.setBypassed(true, dispatch::DispatchType::dontSendNotification);
    renderChainBlock(c, b);
    c.handleEvent(e);
    c.renderVoice(0, b, 0, 256);

    EXPECT_TRUE(order.empty());
    EXPECT_EQ(m->numApplied, 0);
    EXPECT_EQ(v->numApplied, 0);
    // The counts cannot be negative, so a sum of 0 means that none of the three got the event.
    EXPECT_EQ(v->numEvents + m->numEvents + n->numEvents, 0);
    EXPECT_FLOAT_EQ(b.getSample(0, 0), 1.0f);

    c.setBypassed(false, dispatch::DispatchType::dontSendNotification);
    // Now only N is bypassed. The log is still empty from the first half, so it can be compared
    // without clearing it.
    n->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    renderChainBlock(c, b);
    c.handleEvent(e);

    EXPECT_EQ(order, (std::vector<juce::String>{"V", "M"}));
    EXPECT_EQ(n->numEvents, 0);
    EXPECT_EQ(v->numEvents, 1);
    EXPECT_EQ(m->numEvents, 1);
}

TEST_F(EffectChainTest, VoiceEffectsRenderPerVoice)
{
    auto& c = makeChain();
    auto* v = addEffect<TestVoiceEffect>(c, "V", NumVoices);
    auto* v2 = addEffect<TestVoiceEffect>(c, "V2", NumVoices);
    v->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    v2->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    c.prepareToPlay(44100.0, 256);

    // 100 samples are no multiple of 64, which leaves a short last piece of 36.
    auto b = makeBuffer(1.0f, 100);
    c.renderVoice(5, b, 0, 100);

    // The last sample of the second channel lies in the short piece, and 0.5 * 0.5 = 0.25 shows
    // that both effects ran there.
    EXPECT_FLOAT_EQ(b.getSample(1, 99), 0.25f);
    EXPECT_EQ(v->lastVoice, 5);
    EXPECT_EQ(v->numApplied, 2) << "64 + 36";
}

TEST_F(EffectChainTest, VoiceEffectsRunAsOneSharedVoiceWhenTheChainIsMonophonic)
{
    for (bool mono : {false, true})
    {
        auto& c = makeChain();
        // Set before the effect is added, as the new effect has to take the setting over.
        c.setMonophonicVoiceEffects(mono);
        auto* v = addEffect<TestVoiceEffect>(c, "V", NumVoices);
        auto* ramp = new TestRampModulator(mc.get(), "Ramp", Modulation::GainMode, 0.5f);
        v->getModulationChain(0)->getHandler()->add(ramp, nullptr);
        c.prepareToPlay(44100.0, 256);

        EXPECT_EQ(v->isMonophonic(), mono);

        auto b = makeBuffer(1.0f, 256);
        c.renderNextBlock(b, 0, 256);
        // A polyphonic voice effect has no voice to compute modulation for in the block render, so
        // its ramp stays at 0. As one shared voice it is rendered with the block and the ramp runs
        // once.
        EXPECT_EQ(ramp->numBlocks, mono ? 1 : 0) << "mono " << mono;

        // a generator's sub-block preparation runs either way
        c.preRenderCallback(0, 256);
        EXPECT_EQ(ramp->numBlocks, mono ? 2 : 1) << "mono " << mono;

        // Drops this chain before the next round builds its own; the effect and ramp pointers must
        // not be used after this.
        chain = nullptr;
    }
}

TEST_F(EffectChainTest, VoiceHooksReachEachKind)
{
    auto& c = makeChain();
    auto* v = addEffect<TestVoiceEffect>(c, "V", NumVoices);
    auto* n = addEffect<TestMonoEffect>(c, "N");
    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    auto* m2 = addEffect<TestMasterGainEffect>(c, "M2");

    // The hooks are observed through an envelope in the effect's first modulation chain. It gets
    // as many voices as its effect, so that the voice index fits both polyphonic and monophonic
    // effects.
    auto addEnvelope = [this](EffectProcessor* fx)
    {
        auto* env = new TestEnvelope(mc.get(), fx->getId() + "Env", fx->getVoiceCount(), Modulation::GainMode);
        fx->getModulationChain(0)->getHandler()->add(env, nullptr);
        return env;
    };

    auto* ev = addEnvelope(v);
    auto* en = addEnvelope(n);
    auto* em = addEnvelope(m);
    auto* em2 = addEnvelope(m2);
    c.prepareToPlay(44100.0, 256);

    // a master effect at the end of its bypass fade gets no hooks
    m2->setRampedBypass(true, false);

    const auto e = makeNoteOn(64, 90);
    // Voice 3 goes through start, stop and reset once, so each of the three counters must read
    // exactly 1 for all three kinds.
    c.startVoice(3, e);
    c.stopVoice(3);
    c.resetVoice(3);

    for (auto* env : {ev, en, em})
    {
        EXPECT_EQ(env->numStarts, 1) << env->getId();
        EXPECT_EQ(env->numStops, 1) << env->getId();
        EXPECT_EQ(env->numResets, 1) << env->getId();
    }

    EXPECT_EQ(em2->numStarts + em2->numStops + em2->numResets, 0);

    c.setBypassed(true, dispatch::DispatchType::dontSendNotification);
    c.startVoice(4, e);
    // Still the one start from voice 3; the start of voice 4 did not get through.
    EXPECT_EQ(ev->numStarts, 1) << "a bypassed chain starts no voices";
}

TEST_F(EffectChainTest, TailingVoiceEffects)
{
    auto& c = makeChain();
    auto* v = addEffect<TestVoiceEffect>(c, "V", NumVoices);
    c.prepareToPlay(44100.0, 256);

    auto loud = makeBuffer(0.5f, 64);
    c.renderVoice(0, loud, 0, 64);
    // Sound alone is not enough: the effect must also declare a tail.
    EXPECT_FALSE(c.hasTailingVoiceEffects()) << "no tail";

    v->tail = true;
    c.renderVoice(0, loud, 0, 64);
    EXPECT_TRUE(c.hasTailingVoiceEffects());

    v->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    // A bypassed effect does not count, even though its last render was loud.
    EXPECT_FALSE(c.hasTailingVoiceEffects());

    v->setBypassed(false, dispatch::DispatchType::dontSendNotification);
    // The tail flag is still set here. What ends the tail is the silent output of the last
    // rendered voice.
    auto silent = makeBuffer(0.0f, 64);
    c.renderVoice(0, silent, 0, 64);
    EXPECT_FALSE(c.hasTailingVoiceEffects());
}

//==============================================================================
// Kill fade of master effects

TEST_F(EffectChainTest, KilledTailsFadeOutAndAreRestoredAfterTheTailLength)
{
    struct Case
    {
        double sampleRate;
        // The tail lasts 120 ms: 44100 * 0.12 = 5292 samples. Ten blocks cover only 5120 of them,
        // so the restore comes in the 11th.
        int expectedTailLength;
        int blocksUntilRestore;
    };

    // 25.6 kHz: the tail of 3072 samples ends exactly after six blocks
    for (const auto& k : {Case{44100.0, 5292, 11}, Case{25600.0, 3072, 6}})
    {
        auto& c = makeChain();
        auto* reverb = addEffect<TestMasterGainEffect>(c, "Reverb");
        reverb->tail = true;
        auto* dry = addEffect<TestMasterGainEffect>(c, "NoTail");
        c.prepareToPlay(k.sampleRate, 512);
        ASSERT_EQ(c.getTailLength(), k.expectedTailLength);
        // -1 stands for no countdown.
        EXPECT_EQ(c.getKillCountdown(), -1);

        c.killMasterEffects();
        EXPECT_TRUE(c.isKillTailActive());
        EXPECT_TRUE(reverb->isFadingOut());
        EXPECT_TRUE(dry->isFadingOut()) << "every master effect fades once one has a tail";

        // Stops one block before the restore, so the kill tail has to be active throughout. Each
        // block gets a fresh buffer, as rendering changes it.
        for (int block = 1; block < k.blocksUntilRestore; ++block)
        {
            auto b = makeBuffer(1.0f, 512);
            renderChainBlock(c, b);
            EXPECT_TRUE(c.isKillTailActive()) << k.sampleRate << " block " << block;

            if (block == 2)
            {
                // Were the countdown restarted, repeated kills could put off the restore without
                // end.
                const auto before = c.getKillCountdown();
                c.killMasterEffects();
                EXPECT_EQ(c.getKillCountdown(), before) << "a running fade is not restarted";
            }
        }

        // the fade ended before the tail did, clearing each effect once
        EXPECT_TRUE(reverb->isSoftBypassed());
        EXPECT_EQ(reverb->numVoicesKilled, 1);

        // This block uses up the rest of the countdown, 172 samples at 44.1 kHz, and brings the
        // restore.
        auto b = makeBuffer(1.0f, 512);
        renderChainBlock(c, b);

        EXPECT_FALSE(c.isKillTailActive()) << k.sampleRate;
        EXPECT_EQ(c.getKillCountdown(), -1);
        // One clearing came at the end of the fade and the second one with the restore, so that
        // nothing left in the tail sounds when the effect fades back in.
        EXPECT_EQ(reverb->numVoicesKilled, 2) << "the tail's state is cleared";
        EXPECT_EQ(dry->numVoicesKilled, 1) << "only tails are cleared on restore";
        EXPECT_EQ(reverb->getSoftBypassState(), MasterEffectProcessor::Fading) << "fading in again";
        EXPECT_FALSE(reverb->isFadingOut());

        chain = nullptr;
    }
}

TEST_F(EffectChainTest, KillWithoutTailsOrOnABypassedChainStartsNoFade)
{
    auto& c = makeChain();
    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    c.prepareToPlay(44100.0, 512);

    c.killMasterEffects();
    EXPECT_EQ(c.getKillCountdown(), -1);
    // Without a tail in the chain the effects keep playing; they are not faded out at all.
    EXPECT_EQ(m->getSoftBypassState(), MasterEffectProcessor::Active);

    m->tail = true;
    m->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    c.killMasterEffects();
    EXPECT_EQ(c.getKillCountdown(), -1) << "a bypassed tail does not count";

    m->setBypassed(false, dispatch::DispatchType::dontSendNotification);
    // The effect is active again and has a tail, so only the chain's own bypass can hold the fade
    // back.
    c.setBypassed(true, dispatch::DispatchType::dontSendNotification);
    c.killMasterEffects();
    EXPECT_EQ(c.getKillCountdown(), -1);
}

TEST_F(EffectChainTest, ResetMasterEffectsStopsTheCountdown)
{
    auto& c = makeChain();
    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    m->tail = true;
    c.prepareToPlay(44100.0, 512);

    c.killMasterEffects();
    ASSERT_TRUE(c.isKillTailActive());

    // A reset ends the countdown and the fade at once but clears no voices, which is how it
    // differs from a restore.
    c.resetMasterEffects();
    EXPECT_FALSE(c.isKillTailActive());
    EXPECT_FALSE(m->isFadingOut());
    EXPECT_EQ(m->numVoicesKilled, 0);

    c.killMasterEffects();
    // No block was rendered since the kill, so the fade has not ended and the single clearing
    // comes from the restore alone.
    c.restoreAfterKill();
    EXPECT_EQ(m->numVoicesKilled, 1);
    EXPECT_EQ(c.getKillCountdown(), -1);
}

//==============================================================================
// Moving, removing, clearing

TEST_F(EffectChainTest, OnlyMasterEffectsMove)
{
    auto& c = makeChain();
    auto* a = addEffect<TestMasterGainEffect>(c, "A");
    auto* v = addEffect<TestVoiceEffect>(c, "V", NumVoices);
    addEffect<TestMasterGainEffect>(c, "B");
    auto* cc = addEffect<TestMasterGainEffect>(c, "C");
    auto* h = c.getHandler();

    // The children were V, A, B, C; C moves one place up among the master effects and passes B.
    h->moveProcessor(cc, -1);
    EXPECT_EQ(childIds(c), juce::StringArray({"V", "A", "C", "B"}));
    // The common list follows the move, and V keeps its second place in it.
    EXPECT_EQ(allEffectIds(c), juce::StringArray({"A", "V", "C", "B"}));

    // Offsets beyond either end are limited: -5 leaves the first effect where it is, and 10 below
    // takes it to the last place.
    h->moveProcessor(a, -5);
    EXPECT_EQ(childIds(c), juce::StringArray({"V", "A", "C", "B"})) << "already first";

    h->moveProcessor(a, 10);
    EXPECT_EQ(childIds(c), juce::StringArray({"V", "C", "B", "A"}));
    EXPECT_EQ(allEffectIds(c), juce::StringArray({"V", "C", "B", "A"}));

    // Voice effects do not move, so both the call and its offset have no effect.
    h->moveProcessor(v, 2);
    EXPECT_EQ(allEffectIds(c), juce::StringArray({"V", "C", "B", "A"}));
}

TEST_F(EffectChainTest, RemoveAndClearTellTheListeners)
{
    auto& c = makeChain();
    // Set before adding: an effect becomes live on entering a live chain, together with the
    // modulation chains inside it.
    c.setLive(true);
    RecordingListener l;
    // Registered before the first effect, so the three additions are events 0 to 2 and the
    // removals start at 3.
    c.getHandler()->addListener(&l);

    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    auto* n = addEffect<TestMonoEffect>(c, "N");
    addEffect<TestVoiceEffect>(c, "V", NumVoices);
    EXPECT_TRUE(m->isLive());
    EXPECT_TRUE(m->getChild(0)->isLive());

    // The weak reference turns null when the effect is deleted, which tells the two kinds of
    // removal apart.
    juce::WeakReference<Processor> weakM(m);
    c.getHandler()->remove(m, true);
    EXPECT_EQ(weakM.get(), nullptr);
    EXPECT_EQ(c.getMasterEffects().size(), 0);

    // With false the effect is only taken out and the caller becomes its owner, hence the delete
    // further down. It must be no longer live, yet listeners get the same ProcessorDeleted event.
    c.getHandler()->remove(n, false);
    EXPECT_FALSE(n->isLive());
    EXPECT_EQ(c.getMonophonicEffects().size(), 0);
    EXPECT_EQ(allEffectIds(c), juce::StringArray({"V"}));
    delete n;

    c.getHandler()->clear();
    EXPECT_EQ(c.getNumChildren(), 0);
    EXPECT_TRUE(c.getAllEffects().isEmpty());

    using E = Chain::Handler::Listener;
    // Three additions, two removals and one clear. Clearing sends a single event without a
    // processor, not one for V.
    ASSERT_EQ(l.events.size(), 6u);
    EXPECT_EQ(l.events[3].first, E::ProcessorDeleted);
    EXPECT_EQ(l.events[3].second, m);
    EXPECT_EQ(l.events[4].first, E::ProcessorDeleted);
    EXPECT_EQ(l.events[5].first, E::Cleared);
    EXPECT_EQ(l.events[5].second, nullptr);

    // The listener is a local and goes away before the fixture's chain, so it has to be taken off
    // first.
    c.getHandler()->removeListener(&l);
}

//==============================================================================
// Preparing and adding

TEST_F(EffectChainTest, PrepareGrowsTheSharedDryBuffer)
{
    auto& c = makeChain();
    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    // The value before any prepareToPlay; preparing replaces it with 120 ms at the real rate,
    // 48000 * 0.12 = 5760.
    EXPECT_EQ(c.getTailLength(), 22050);
    EXPECT_EQ(c.getDryBuffer().getNumSamples(), 0);

    // The buffer only grows: 512, then 256 keeps the 512, then 1024 enlarges it.
    for (auto [blockSize, expected] : {std::pair<int, int>{512, 512}, {256, 512}, {1024, 1024}})
    {
        c.prepareToPlay(48000.0, blockSize);
        EXPECT_EQ(c.getDryBuffer().getNumSamples(), expected) << blockSize;
        EXPECT_EQ(c.getDryBuffer().getNumChannels(), 2);
    }

    EXPECT_EQ(c.getTailLength(), 5760);
    // The effect points at the chain's buffer itself and holds no copy, so it also sees the later
    // sizes.
    EXPECT_EQ(m->getDryBuffer(), &c.getDryBuffer());
    EXPECT_DOUBLE_EQ(m->getSampleRate(), 48000.0);

    // an effect added to a prepared chain is prepared at once
    auto* late = addEffect<TestMonoEffect>(c, "Late");
    EXPECT_DOUBLE_EQ(late->getSampleRate(), 48000.0);
    // The size of the last prepareToPlay, not the first.
    EXPECT_EQ(late->getBlockSize(), 1024);
}

TEST_F(EffectChainTest, AddedEffectsTakeColourAndConstrainer)
{
    auto& c = makeChain();
    auto* refusing = new RefusingConstrainer();
    // Set before the effect is added, because the effect's modulation chains receive the
    // constrainer on being added.
    c.getFactoryType()->setConstrainer(refusing, true);

    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    auto* gainChain = m->getModulationChain(0);

    EXPECT_EQ(gainChain->getColour(), m->getColour());
    // Checked with an assert, as the next line would follow a null pointer.
    ASSERT_NE(gainChain->getFactoryType(), nullptr);
    EXPECT_EQ(gainChain->getFactoryType()->getConstrainer(), refusing);
}

//==============================================================================
// Factory

TEST_F(EffectChainTest, FactoryListsEveryEffectTypeAndCreatesNoneThatIsMissing)
{
    auto& c = makeChain();
    auto* f = dynamic_cast<EffectProcessorChainFactoryType*>(c.getFactoryType());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getNumVoices(), NumVoices);
    // The factory's owner is the processor that owns the chain, not the chain.
    EXPECT_EQ(f->getOwnerProcessor(), owner);

    // The position is the index that createProcessor takes and getTypeIndex returns, so the order
    // is checked along with the ids.
    const char* expectedIds[] = {"PolyphonicFilter",
                                 "HarmonicFilter",
                                 "HarmonicFilterMono",
                                 "CurveEq",
                                 "StereoFX",
                                 "SimpleReverb",
                                 "SimpleGain",
                                 "Convolution",
                                 "Delay",
                                 "Chorus",
                                 "PhaseFX",
                                 "RouteFX",
                                 "SendFX",
                                 "Saturator",
                                 "ScriptFX",
                                 "PolyScriptFX",
                                 "SlotFX",
                                 "EmptyFX",
                                 "Dynamics",
                                 "Analyser",
                                 "ShapeFX",
                                 "PolyshapeFX",
                                 "Hardcoded Master FX",
                                 "HardcodedPolyphonicFX",
                                 "MidiMetronome"};

    const auto& list = f->getTypeList();
    ASSERT_EQ(list.size(), 25);

    for (int i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].type.toString(), expectedIds[i]) << i;
        EXPECT_EQ(f->getTypeIndex(juce::Identifier(expectedIds[i])), i);
        // The created processor is in no chain, so the pointer here has to delete it.
        std::unique_ptr<Processor> created(f->createProcessor(i, "X"));

        // the harmonic filters and shape effects have no class yet; the
        // script and hardcoded rows need their registered creators
        const juce::StringArray missing{
            "HarmonicFilter",      "HarmonicFilterMono",   "ShapeFX", "PolyshapeFX", "ScriptFX", "PolyScriptFX",
            "Hardcoded Master FX", "HardcodedPolyphonicFX"};

        if (missing.contains(expectedIds[i]))
            EXPECT_EQ(created, nullptr) << expectedIds[i] << " has no class in this build";
        else
            EXPECT_EQ(created != nullptr ? created->getType().toString() : juce::String(), expectedIds[i]);
    }

    struct Name
    {
        int index;
        const char* displayName;
    };

    // Rows whose display name differs from the type id, such as "PolyphonicFilter" shown as
    // "Filter".
    for (const auto& n :
         {Name{0, "Filter"}, Name{3, "Parametriq EQ"}, Name{11, "Routing Matrix"}, Name{16, "Effect Slot"},
          Name{17, "Empty"}, Name{22, "HardcodedMasterFX"}, Name{23, "Hardcoded Polyphonic FX"}})
        EXPECT_EQ(list[n.index].name, n.displayName) << n.index;

    // Row 22 has spaces in its id and none in its display name; only the id is looked up.
    EXPECT_EQ(f->getTypeIndex("HardcodedMasterFX"), -1) << "the display name is not the type id";
    EXPECT_EQ(f->createProcessor(-1, "X"), nullptr);
    // The list has 25 rows, so 24 is the last valid index.
    EXPECT_EQ(f->createProcessor(25, "X"), nullptr);
}

TEST_F(EffectChainTest, EffectsAreCreatedByTypeIdThroughTheChainsFactory)
{
    auto& c = makeChain();
    // The replacement factory knows the test effects and has to be in place before the builder
    // asks for them by type id.
    c.setFactoryType(new TestEffectFactoryType(&c, NumVoices));

    raw::Builder builder(mc.get());
    auto* created = builder.create(&c, TestVoiceEffect::getClassType());
    ASSERT_NE(created, nullptr);
    // Without a given id, the type name becomes the id.
    EXPECT_EQ(created->getId(), "TestVoiceEffect");
    EXPECT_EQ(c.getVoiceEffects().size(), 1);
    EXPECT_EQ(created->getVoiceCount(), NumVoices);

    EXPECT_NE(builder.create(&c, TestMasterGainEffect::getClassType()), nullptr);
    // The type is unknown to the replacement factory. The result is null and nothing is added, so
    // two children remain.
    EXPECT_EQ(builder.create(&c, "StereoFX"), nullptr);
    EXPECT_EQ(c.getNumChildren(), 2);
}

//==============================================================================
// State

TEST_F(EffectChainTest, StateRoundTripKeepsKindsOrderAndSettings)
{
    auto& c = makeChain();
    c.setFactoryType(new TestEffectFactoryType(&c, NumVoices));
    // Added as master, voice, mono, so that the restored child order by kind cannot come from the
    // order of adding by chance.
    addEffect<TestMasterGainEffect>(c, "Master")->setAttribute(0, 0.7f, dispatch::DispatchType::dontSendNotification);
    addEffect<TestVoiceEffect>(c, "Voice", NumVoices)
        ->setAttribute(0, 0.3f, dispatch::DispatchType::dontSendNotification);
    auto* mono = addEffect<TestMonoEffect>(c, "Mono");
    mono->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    const auto saved = c.saveToValueTree();
    EXPECT_EQ(saved.getProperty("Type").toString(), "EffectChain");

    auto* otherOwner = make<TestOwner>("Other", NumVoices);
    EffectProcessorChain restored(otherOwner, "FX", NumVoices);
    // Must come before loading, since the children are created through the chain's factory.
    restored.setFactoryType(new TestEffectFactoryType(&restored, NumVoices));
    restored.loadFromValueTree(saved);

    ASSERT_EQ(restored.getNumChildren(), 3);
    EXPECT_EQ(childIds(restored), juce::StringArray({"Voice", "Mono", "Master"}));
    EXPECT_EQ(restored.getChild(0)->getType(), TestVoiceEffect::getClassType());
    EXPECT_FLOAT_EQ(restored.getChild(0)->getAttribute(0), 0.3f);
    EXPECT_FLOAT_EQ(restored.getChild(2)->getAttribute(0), 0.7f);
    EXPECT_TRUE(restored.getChild(1)->isBypassed());
    // Saving the restored chain gives an equal tree, so loading neither lost nor added anything.
    EXPECT_TRUE(restored.saveToValueTree().isEquivalentTo(saved));
}

TEST_F(EffectChainTest, UnknownTypeStopsTheRebuild)
{
    auto& c = makeChain();
    c.setFactoryType(new TestEffectFactoryType(&c, NumVoices));
    addEffect<TestMasterGainEffect>(c, "First")->setAttribute(0, 0.2f, dispatch::DispatchType::dontSendNotification);
    addEffect<TestMasterGainEffect>(c, "Second");
    addEffect<TestMasterGainEffect>(c, "Third");

    auto saved = c.saveToValueTree();
    // Trees share their data, so this changes the second child inside saved itself.
    saved.getChildWithName("ChildProcessors").getChild(1).setProperty("Type", "NoSuchEffect", nullptr);

    auto* otherOwner = make<TestOwner>("Other", NumVoices);
    EffectProcessorChain restored(otherOwner, "FX", NumVoices);
    restored.setFactoryType(new TestEffectFactoryType(&restored, NumVoices));
    restored.loadFromValueTree(saved);

    // The rebuild ends at the unknown type: "Third" is not created either, although its type is
    // known.
    EXPECT_EQ(childIds(restored), juce::StringArray({"First"}));
    // Values are restored only once all children exist. The rebuild broke off before that, so the
    // saved 0.2 is not applied.
    EXPECT_FLOAT_EQ(restored.getChild(0)->getAttribute(0), 1.0f) << "children keep their defaults";
}

//==============================================================================
// Inside sound generators

class EffectChainInSynthTest : public EffectChainTest
{
protected:
    /** A generator that reports itself as a send container. */
    class TestSendContainer : public TestSynth
    {
    public:
        TestSendContainer(MainController* c, const juce::String& id) : TestSynth(c, id, 1, false) {}
        // The type is what marks the generator as a send container; a plain TestSynth does not
        // count as one.
        juce::Identifier getType() const override { return "SendContainer"; }
    };
};

TEST_F(EffectChainInSynthTest, MasterEffectsGetTheGeneratorsEventBufferAndChannelCount)
{
    auto* s = make<TestSynth>("Synth", NumVoices, false);
    // Set before the effect is added, which takes over the four channels for both its sources and
    // its destinations.
    s->getMatrix().setNumSourceChannels(4);
    auto& c = *s->getEffectChain();

    auto* m = addEffect<TestMasterGainEffect>(c, "M");

    // The same buffer object, so the effect sees the generator's events without copying.
    EXPECT_EQ(m->getEventBuffer(), &s->getEventBuffer());
    EXPECT_EQ(m->getMatrix().getNumSourceChannels(), 4);
    EXPECT_EQ(m->getMatrix().getNumDestinationChannels(), 4);
    EXPECT_EQ(m->getMatrix().getDestinationName(), "Synth");

    s->prepareToPlay(44100.0, 512);
    EXPECT_FALSE(m->isInSendContainer());
}

TEST_F(EffectChainInSynthTest, InsideASendContainerTheBypassFadeHasNoDryPart)
{
    auto* s = make<TestSendContainer>("Send");
    auto& c = *s->getEffectChain();
    auto* m = addEffect<TestMasterGainEffect>(c, "M");
    m->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    s->prepareToPlay(44100.0, 512);
    ASSERT_TRUE(m->isInSendContainer());

    // The chain is prepared and playing, so the bypass starts a fade over 8 blocks of 512 samples
    // instead of switching at once.
    m->setBypassed(true, dispatch::DispatchType::dontSendNotification);

    for (int k = 1; k <= 8; ++k)
    {
        // A fresh buffer of ones per block, so the output shows the effect's gain directly.
        auto b = makeBuffer(1.0f, 512);
        c.renderMasterEffects(b);
        // The fade's gain at the start of block k: 1 for the first, 0.5 for the fifth. Times the
        // effect's own 0.5 this gives 0.5 and 0.25. A dry part would add to these values and pull
        // the end towards 1.
        const float g0 = 1.0f - static_cast<float>(k - 1) / 8.0f;
        EXPECT_NEAR(b.getSample(0, 0), 0.5f * g0, 1e-5f) << "block " << k;

        if (k == 8)
        {
            // One step before the end about 0.5 / 4096 = 0.0001 is left, well within the
            // tolerance.
            EXPECT_NEAR(b.getSample(0, 511), 0.0f, 0.001f) << "fades out to silence";
        }
    }

    EXPECT_EQ(m->getSoftBypassState(), MasterEffectProcessor::Bypassed);
}

} // namespace test
} // namespace runa
