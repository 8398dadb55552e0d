// The product's node as the module tree runs it: a "Hardcoded Master FX"
// restored with the network "quarn_orvel" inside a master chain.
#include "modules/effects/EffectProcessorChain.h"
#include "tests/product/node/MasterChainNodeTest.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"
#include "weavenet/hardcoded/HardcodedPolyphonicFX.h"

#include <cmath>
#include <memory>
#include <thread>

namespace project
{
namespace test
{

namespace
{
/** Reaches the protected node of a hardcoded module (never built). */
struct QuarnOrvelNodeAccess : public runa::HardcodedSwappableEffect
{
    // Naming the protected member through the derived class passes the access check, while the
    // resulting member pointer still has the type of the base class that declares it. It can
    // therefore be applied to any hardcoded effect without a cast. The returned pointer is not
    // owned by the caller and is null if the effect holds no node.
    static weavenet::OpaqueNode* get(runa::HardcodedSwappableEffect& e)
    {
        return (e.*(&QuarnOrvelNodeAccess::opaqueNode)).get();
    }
};

// Builds the effect from a value tree instead of calling setEffect, so the tests cover the restore
// path. The type name in that tree can be created because the base fixture has registered the
// hardcoded modules before.
class HardcodedQuarnOrvel : public MasterChainNodeTest
{
protected:
    /** Restores the master chain with one hardcoded master effect "QO Engine"
        of this state, as the embedded module tree does, and returns it. */
    runa::HardcodedMasterFX* restoreEffect(const juce::ValueTree& fxState)
    {
        auto tree = mc->getChain().saveToValueTree();
        juce::ValueTree effectChainTree;

        // A ValueTree is a handle to shared data, so the child added to effectChainTree further
        // down also appears in tree.
        for (auto c : tree.getChildWithName("ChildProcessors"))
            if (c.getProperty("Type").toString() == "EffectChain")
                effectChainTree = c;

        if (!effectChainTree.isValid())
            return nullptr;

        // fxState must not belong to another tree yet, since a ValueTree node has one parent.
        // makeState builds a new one for each call.
        effectChainTree.getOrCreateChildWithName("ChildProcessors", nullptr).addChild(fxState, -1, nullptr);
        mc->getChain().loadFromValueTree(tree);

        // The effect is looked up after the load, as loading creates it. The chain owns it, so the
        // pointer dies with mc.
        auto* handler = mc->getChain().getEffectChain()->getHandler();
        return handler->getNumProcessors() == 1 ? dynamic_cast<runa::HardcodedMasterFX*>(handler->getProcessor(0))
                                                : nullptr;
    }

    static juce::ValueTree makeState(int numSliders)
    {
        juce::ValueTree v("Processor");
        v.setProperty("Type", "Hardcoded Master FX", nullptr);
        v.setProperty("ID", "QO Engine", nullptr);
        v.setProperty("Bypassed", false, nullptr);
        v.setProperty("Network", "quarn_orvel", nullptr);
        // 294913 = 18 * 16384 + 1, which is raw value 1 for row 18, vn_bend. That row is an
        // integer one, so it decodes to 1.0.
        v.setProperty("Data", 294913, nullptr);

        runa::SliderPackData d;
        d.setNumSliders(numSliders);

        juce::ValueTree packs("SliderPacks");
        juce::ValueTree pack("SliderPack");
        pack.setProperty("EmbeddedData", d.toBase64String(), nullptr);
        packs.addChild(pack, -1, nullptr);
        v.addChild(packs, -1, nullptr);
        return v;
    }
};
} // namespace

TEST_F(HardcodedQuarnOrvel, MasterEffectRunsTheNodeOnStereoBlocksAndFillsTheSliderPack)
{
    // The bank has to exist before the node chooses its folder: the user folder counts only if it
    // holds violin.qob, otherwise the empty common one is taken.
    ASSERT_TRUE(writeBank(user, "violin"));

    auto* fx = restoreEffect(makeState(14));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getCurrentEffectId(), "quarn_orvel");
    EXPECT_TRUE(fx->getHardcodedError().wasOk()) << fx->getHardcodedError().getErrorMessage();

    ASSERT_EQ(fx->getNumParameters(), 1);
    EXPECT_EQ(fx->getParameterId(0), juce::Identifier("Data"));
    EXPECT_FLOAT_EQ(fx->getAttribute(0), 294913.0f);

    auto* opaque = QuarnOrvelNodeAccess::get(*fx);
    ASSERT_NE(opaque, nullptr);
    auto& node = *static_cast<Node*>(opaque->getObjectPtr());
    auto& engine = node.getEngine();
    EXPECT_DOUBLE_EQ(engine.getParameter(quarnorvel::ViolinBend), 1.0) << "the restored value was decoded";

    // an attribute change reaches the decoder
    fx->setAttribute(0, static_cast<float>(packed(quarnorvel::BowAttack, 16383)),
                     runa::dispatch::DispatchType::dontSendNotification);
    EXPECT_DOUBLE_EQ(engine.getParameter(quarnorvel::BowAttack), 1500.0);

    auto* pack = fx->getSliderPack(0);
    ASSERT_EQ(pack->getNumSliders(), 14);
    EXPECT_EQ(node.getDisplayData().obj, pack);

    mc->prepareToPlay(SampleRate, BlockSize);
    EXPECT_DOUBLE_EQ(node.getLastSampleRate(), SampleRate);
    ASSERT_TRUE(node.hasStarted());

    auto& loader = engine.getPlayer().getLoader();
    EXPECT_EQ(loader.getFolder(), modelFolderIn(user).getFullPathName().toStdString());
    // The bank is loaded in the background. Rendering before it is ready would leave the sampled
    // voice nothing to play and make the voice count below depend on timing.
    ASSERT_TRUE(quarnorvel::test::waitFor(
        [&] { return loader.getState() == quarnorvel::BankLoader::Ready && loader.getLoadedIndex() == 0; }));

    // a plucked G3 through the host's stereo blocks
    const auto input = quarnorvel::test::pluckedTone(SampleRate, 1.0, 196.0);
    double inputEnergy = 0.0, outputEnergy = 0.0, difference = 0.0;
    float maxVoices = 0.0f;

    for (std::size_t start = 0; start + BlockSize <= input.size(); start += BlockSize)
    {
        juce::AudioSampleBuffer b(2, BlockSize);

        for (int i = 0; i < BlockSize; ++i)
        {
            const auto x = static_cast<float>(input[start + static_cast<std::size_t>(i)]);
            b.setSample(0, i, x);
            b.setSample(1, i, x);
            inputEnergy += static_cast<double>(x) * x;
        }

        mc->renderBlock(b);

        for (int i = 0; i < BlockSize; ++i)
        {
            const double l = b.getSample(0, i), r = b.getSample(1, i);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
            outputEnergy += l * l + r * r;
            difference += std::abs(l - input[start + static_cast<std::size_t>(i)]);
        }

        // the slider pack holds the 14 display values of the block
        for (int slot = 0; slot < quarnorvel::Engine::numDisplayValues; ++slot)
            ASSERT_EQ(pack->getValue(slot), engine.getDisplayValue(slot)) << "slot " << slot;

        // The peak over all blocks is kept, because the plucked note may have ended by the last
        // one.
        maxVoices = std::max(maxVoices, pack->getValue(quarnorvel::Engine::Voices));
    }

    EXPECT_GT(outputEnergy, 0.0);
    EXPECT_GT(difference, 1.0) << "the engine's output replaced the input";
    EXPECT_GE(maxVoices, 1.0f) << "the sampled voice played";
    EXPECT_EQ(pack->getValue(quarnorvel::Engine::BankState), 2.0f) << "READY";
    // The plucked tone of 196 Hz is MIDI note 55, 14 semitones below 440 Hz at note 69, so it is
    // the lowest note this bank covers.
    EXPECT_EQ(pack->getValue(quarnorvel::Engine::LowestNote), 55.0f);
    EXPECT_EQ(pack->getValue(quarnorvel::Engine::HighestNote), 99.0f);
    EXPECT_EQ(pack->getValue(quarnorvel::Engine::Instrument), 0.0f);

    // the interface reads the slots by number
    EXPECT_EQ(pack->getValue(6), 2.0f) << "bank";
    // With plain numbers, a renumbering of the engine's display slots fails here, although the
    // checks by name above would still pass.
    EXPECT_EQ(pack->getValue(11), 55.0f) << "lo";
    EXPECT_EQ(pack->getValue(12), 99.0f) << "hi";
    EXPECT_EQ(pack->getValue(13), 0.0f) << "inst";
    EXPECT_EQ(pack->getValue(9), static_cast<float>(engine.getPlayer().getVoiceCount())) << "voices";
    EXPECT_EQ(pack->getValue(5), static_cast<float>(engine.getBow().getSwellDisplay())) << "swell";
    EXPECT_EQ(pack->getValue(3), static_cast<float>(engine.getPlayer().getConfidenceDisplay())) << "conf";
    EXPECT_EQ(pack->getValue(2), static_cast<float>(engine.getPlayer().getDisplayedNote())) << "note";

    // the state keeps the network, the packed value and the slider pack
    const auto saved = fx->saveToValueTree();
    EXPECT_EQ(saved.getProperty("Network").toString(), "quarn_orvel");
    // The attribute set later wins: the saved value is 65535, not the restored 294913.
    EXPECT_FLOAT_EQ(static_cast<float>(saved.getProperty("Data")),
                    static_cast<float>(packed(quarnorvel::BowAttack, 16383)));
    EXPECT_TRUE(saved.getChildWithName("SliderPacks").isValid());
}

// The module tree's voice reset (after a host state restore, the controller
// resets the voices while the engine is suspended) starts the engine afresh:
// no note held from before, as a new prepare does. A reset on the thread that
// processes keeps the sound (it must not allocate).
TEST_F(HardcodedQuarnOrvel, AVoiceResetOffTheAudioThreadDropsTheNoteHeldBeforeIt)
{
    enum class Reset
    {
        OnAnotherThread,
        OnTheProcessingThread,
        WithAPrepare
    };

    struct Row
    {
        const char* name;
        Reset reset;
        bool noteKept;
    };

    const Row rows[] = {
        {"reset on another thread", Reset::OnAnotherThread, false},
        {"reset on the processing thread", Reset::OnTheProcessingThread, true},
        {"a prepare with its reset", Reset::WithAPrepare, false},
    };

    ASSERT_TRUE(writeBank(user, "violin"));

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        // Each row starts with a new controller, so no note, voice or loaded bank carries over.
        // Pointers into the previous one are dead from here on.
        mc = std::make_unique<runa::test::MasterChainController>(8);
        auto* fx = restoreEffect(makeState(14));
        ASSERT_NE(fx, nullptr);
        auto& engine = static_cast<Node*>(QuarnOrvelNodeAccess::get(*fx)->getObjectPtr())->getEngine();
        mc->prepareToPlay(SampleRate, BlockSize);

        auto& loader = engine.getPlayer().getLoader();
        ASSERT_TRUE(quarnorvel::test::waitFor(
            [&] { return loader.getState() == quarnorvel::BankLoader::Ready && loader.getLoadedIndex() == 0; }));

        // a held G3 on the audio thread of this test
        std::thread audio(
            [&]
            {
                const auto input = quarnorvel::test::pluckedTone(SampleRate, 0.6, 196.0);

                for (std::size_t start = 0; start + BlockSize <= input.size(); start += BlockSize)
                {
                    juce::AudioSampleBuffer b(2, BlockSize);

                    for (int i = 0; i < BlockSize; ++i)
                        for (int c = 0; c < 2; ++c)
                            b.setSample(c, i, static_cast<float>(input[start + static_cast<std::size_t>(i)]));

                    mc->renderBlock(b);
                }

                // Called from the thread that has just rendered, so the node sees a reset on its
                // processing thread.
                if (row.reset == Reset::OnTheProcessingThread)
                    mc->getChain().resetAllVoices();
            });

        // Joining first means that nothing renders while the test reads the engine, and that the
        // resets below come from a thread that has not processed audio in this row.
        audio.join();
        // A negative current note stands for no note.
        ASSERT_GE(engine.getPlayer().getCurrentNote(), 0.0) << "a note plays";

        if (row.reset == Reset::OnAnotherThread)
            mc->getChain().resetAllVoices();
        else if (row.reset == Reset::WithAPrepare)
            mc->prepareToPlay(SampleRate, BlockSize);

        // Both the tracked note and the voices are checked, since a dropped note could leave a
        // voice ringing.
        bool sounding = false;

        for (int v = 0; v < quarnorvel::ModelPlayer::numVoices; ++v)
            sounding = sounding || engine.getPlayer().getVoice(v).active;

        EXPECT_EQ(engine.getPlayer().getCurrentNote() >= 0.0, row.noteKept);
        EXPECT_EQ(sounding, row.noteKept);
    }
}

// The engine has 14 display values but this pack has 10 sliders: slots 0 to 9 are filled and
// values 10 to 13 have no place to go.
TEST_F(HardcodedQuarnOrvel, ShortSliderPackGetsTheFirstValues)
{
    auto* fx = restoreEffect(makeState(10));
    ASSERT_NE(fx, nullptr);
    auto* pack = fx->getSliderPack(0);
    ASSERT_EQ(pack->getNumSliders(), 10);

    mc->prepareToPlay(SampleRate, BlockSize);
    auto& node = *static_cast<Node*>(QuarnOrvelNodeAccess::get(*fx)->getObjectPtr());

    // A new audio buffer holds undefined samples, so it is cleared. Silence is enough, because the
    // display values are written for each block.
    juce::AudioSampleBuffer b(2, BlockSize);
    b.clear();
    mc->renderBlock(b);

    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(pack->getValue(slot), node.getEngine().getDisplayValue(slot)) << slot;
}

TEST_F(HardcodedQuarnOrvel, PolyphonicEffectReportsTheRefusal)
{
    runa::HardcodedPolyphonicFX poly(mc.get(), "poly", 8);
    // setEffect accepts the node even here. The refusal comes in prepareToPlay, where the node's
    // exception becomes the message that the error broadcaster holds.
    ASSERT_TRUE(poly.setEffect("quarn_orvel", false));
    poly.prepareToPlay(SampleRate, BlockSize);

    const auto message = std::get<0>(poly.getErrorBroadcaster().getLastValue());
    EXPECT_TRUE(message.contains("Can't use this node in a polyphonic network")) << message;
}

} // namespace test
} // namespace project
