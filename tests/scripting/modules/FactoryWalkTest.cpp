// With the script modules registered, as the plug-in starts, every row of the
// module factories creates its module by type id, and the module prepares
// and renders blocks in a sound generator of the master chain.

#include "frontend/ModuleChangeScheduler.h"
#include "modules/core/Builder.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "modules/midi/MidiProcessorFactoryType.h"
#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "modules/modulators/VoiceStartModulatorFactoryType.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "modules/synth/SineSynth.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>
#include <memory>

namespace runa
{
namespace test
{
namespace
{

constexpr double Rate = 44100.0;
constexpr int BlockSize = 512;

class FactoryWalkTest : public ::testing::Test
{
protected:
    FactoryWalkTest()
    {
        // The controller is a member with an initialiser, so it already exists here. The types are
        // registered before a test builds its factory and reads the list of rows.
        registerHardcodedModuleTypes();
        registerScriptModuleTypes();
    }

    void TearDown() override
    {
        // Removed modules are deleted later, through the message loop. The loop is run until no
        // deletion is pending, for at most ten seconds, and only then is the controller destroyed.
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (mc->getModuleChangeScheduler().getNumPendingDeletions() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

        mc = nullptr;
    }

    /** A sine generator of the master chain to hold the walked modules. */
    SineSynth* makeHost()
    {
        raw::Builder builder(mc.get());
        // Null if the type could not be created as a sine generator, which the caller checks.
        return dynamic_cast<SineSynth*>(builder.create(&mc->getChain(), "SineSynth"));
    }

    /** Creates every row of the factory's list in the host's chain, then
        prepares the tree and renders a played note through render(). */
    void walk(const FactoryType& factory, Processor* host, int chainIndex,
              const std::function<void(juce::AudioBuffer<float>&, const RunaEventBuffer&)>& render)
    {
        raw::Builder builder(mc.get());
        const auto& rows = factory.getTypeList();
        // An empty list would let the loop below pass without creating a module.
        ASSERT_GT(rows.size(), 0);

        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.type.toString());
            // All modules stay in the host, so the blocks below render them together. A chain
            // index of -1 is used where the host is the master chain itself.
            auto* p = builder.create(host, row.type, chainIndex);
            // Ends the walk, but not the calling test, which still goes on to its own clean-up.
            ASSERT_NE(p, nullptr) << "the type is listed but not created";
            EXPECT_EQ(p->getType(), row.type);
        }

        // Prepared once, after the last module was added, so all of them know the rate and block
        // size before they render.
        mc->prepareToPlay(Rate, BlockSize);
        juce::AudioBuffer<float> buffer(2, BlockSize);

        for (int b = 0; b < 8; ++b)
        {
            RunaEventBuffer events;

            // The note sounds for blocks 0 to 3, is released in block 4 and has three more blocks
            // to fade out.
            if (b == 0 || b == 4)
            {
                RunaEvent e(b == 0 ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, 64, 100, 1);
                // Both events get the same id, which ties the note-off to its note-on.
                e.setEventId(1);
                events.addEvent(e);
            }

            // Cleared for each block, so a bad sample is reported for the block that produced it.
            buffer.clear();
            render(buffer, events);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < BlockSize; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(c, i))) << "block " << b;
        }
    }

    std::unique_ptr<MasterChainController> mc = std::make_unique<MasterChainController>(64);
};

TEST_F(FactoryWalkTest, SoundGenerators)
{
    ModulatorSynthChainFactoryType factory(64, &mc->getChain());
    walk(factory, &mc->getChain(), -1,
         [this](juce::AudioBuffer<float>& b, const RunaEventBuffer& events)
         {
             // The blocks are rendered on the test's own thread, so it takes the audio lock
             // itself.
             const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);

             // The generators are rendered one after the other into the same buffer, without going
             // through the master chain's own rendering.
             for (int i = 0; i < mc->getChain().getNumChildSynths(); ++i)
                 mc->getChain().getChildSynth(i)->renderBlock(b, events);
         });
}

TEST_F(FactoryWalkTest, EffectsVoiceStartTimeVariantEnvelopeAndMidiModules)
{
    // The chain index is used twice: to find the chain that owns the factory, and to tell walk()
    // where to add the modules. Both must name the same chain.
    struct Case
    {
        const char* name;
        int chain;
        // A function rather than a finished factory, because the owner chain exists only once the
        // case has its host.
        std::function<std::unique_ptr<FactoryType>(Processor*)> makeFactory;
    };

    const Case cases[] = {
        {"effects", ModulatorSynth::FxChain,
         [](Processor* owner) { return std::make_unique<EffectProcessorChainFactoryType>(64, owner); }},
        {"voice start", ModulatorSynth::GainChain,
         [](Processor* owner)
         { return std::make_unique<VoiceStartModulatorFactoryType>(64, Modulation::GainMode, owner); }},
        {"time variant", ModulatorSynth::GainChain,
         [](Processor* owner)
         { return std::make_unique<TimeVariantModulatorFactoryType>(Modulation::GainMode, owner); }},
        {"envelopes", ModulatorSynth::GainChain,
         [](Processor* owner)
         { return std::make_unique<EnvelopeModulatorFactoryType>(64, Modulation::GainMode, owner); }},
        {"pitch envelopes", ModulatorSynth::PitchChain,
         [](Processor* owner)
         { return std::make_unique<EnvelopeModulatorFactoryType>(64, Modulation::PitchMode, owner); }},
        {"MIDI processors", ModulatorSynth::MidiChain,
         [](Processor* owner) { return std::make_unique<MidiProcessorFactoryType>(owner); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case gets a new host. Three of them fill the gain chain, and their modules would
        // otherwise pile up in it.
        auto* host = makeHost();
        ASSERT_NE(host, nullptr);
        auto factory = c.makeFactory(host->getChild(c.chain));

        walk(*factory, host, c.chain,
             [this, host](juce::AudioBuffer<float>& b, const RunaEventBuffer& events)
             {
                 const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
                 host->renderBlock(b, events);
             });

        // The factory was built with one of the host's chains as its owner, so it goes before the
        // host is removed.
        factory = nullptr;
        // Takes the host out of the master chain before the next case adds its own; TearDown()
        // waits for deletions that are still pending.
        mc->getChain().getHandler()->remove(host);
    }
}

} // namespace
} // namespace test
} // namespace runa
