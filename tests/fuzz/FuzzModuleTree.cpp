// Untrusted module trees (presets and saved states in the binary value-tree
// form) restored into a whole instrument: a master chain with the factories
// of every chain, script modules included. Whatever the tree holds, the
// restore must leave a tree that saves, renders a block and, once settled,
// restores again into an equal tree.

#include "core/events/RunaEvent.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzNoWindows.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzwindows::install();
    const auto tree = fuzztree::readTree(data, size);

    if (!tree.isValid())
        return 0;

    // script modules and the hardcoded MIDI processors are created by type too
    runa::registerScriptModuleTypes();

    runa::test::MasterChainController mc(16);
    auto& chain = mc.getChain();
    chain.loadFromValueTree(tree);

    mc.prepareToPlay(44100.0, 256);

    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    on.setEventId(1);
    mc.getMasterEventBuffer().addEvent(on);

    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    mc.renderBlock(buffer);
    mc.getMasterEventBuffer().clear();

    const auto saved = chain.saveToValueTree();
    FUZZ_CHECK(saved.isValid());

    // a restore may settle a saved tree once (an empty effect slot comes back
    // holding "EmptyFX" under that type's name); from then on it is exact
    runa::test::MasterChainController other(16);
    other.getChain().loadFromValueTree(saved);
    const auto settled = other.getChain().saveToValueTree();
    FUZZ_CHECK(settled.isValid());

    runa::test::MasterChainController third(16);
    third.getChain().loadFromValueTree(settled);
    FUZZ_CHECK(fuzztree::savesTheSame(third.getChain().saveToValueTree(), settled));

    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);

    return 0;
}
