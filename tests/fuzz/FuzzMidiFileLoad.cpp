// Untrusted bytes as a MIDI file of the pool, loaded by a MIDI player in a
// master chain: the player plays and loops it over a few blocks, records over
// it, and its saved state restores in a second player with the same number of
// sequences.

#include "FuzzCheck.h"

#include "frontend/SampleManager.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace
{

runa::MidiPlayer* addPlayer(runa::test::MasterChainController& mc)
{
    auto* player = new runa::MidiPlayer(&mc, "Player");
    player->setOwnerSynth(&mc.getChain());
    mc.getChain().getMidiProcessorChain()->getHandler()->add(player, nullptr);
    mc.prepareToPlay(44100.0, 256);
    return player;
}

void render(runa::test::MasterChainController& mc, int numBlocks)
{
    juce::AudioBuffer<float> buffer(2, 256);

    for (int i = 0; i < numBlocks; ++i)
    {
        buffer.clear();
        mc.renderBlock(buffer);
        mc.getMasterEventBuffer().clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* messageManager = juce::MessageManager::getInstance();
    juce::ignoreUnused(messageManager);

    static const auto file =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("runa_fuzz_midi_file_load_" + juce::String(juce::Time::currentTimeMillis()) + ".mid");

    if (!file.replaceWithData(data, size))
        return 0;

    runa::test::MasterChainController mc(16);
    auto* player = addPlayer(mc);

    if (auto* pools = mc.getSampleManager().getProjectHandler().getPoolCollection())
        pools->getMidiFilePool().clearData();

    const runa::PoolReference reference(&mc, file.getFullPathName(), runa::FileHandlerBase::MidiFiles);

    if (player->loadMidiFile(reference))
    {
        FUZZ_CHECK(player->getNumSequences() == 1);
        player->setAttribute(runa::MidiPlayer::LoopEnabled, 1.0f, runa::dispatch::DispatchType::dontSendNotification);
        player->play(0);
        render(mc, 8);
        player->record(0);
        render(mc, 4);
        player->stop(0);
        render(mc, 1);

        // a player of its own, outside any chain, reads the state back
        runa::MidiPlayer restored(&mc, "Restored");
        restored.loadFromValueTree(player->saveToValueTree());
        FUZZ_CHECK(restored.getNumSequences() == player->getNumSequences());
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    return 0;
}
