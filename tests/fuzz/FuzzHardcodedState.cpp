// Untrusted states of a hardcoded master effect (presets and saved states in
// the binary value-tree form), restored with the test nodes' factory:
// whatever the tree names or holds, the effect processes a block, saves, and
// a second effect restored from that save saves the same tree.

#include "frontend/MainController.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzNoWindows.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzwindows::install();
    const auto tree = fuzztree::readTree(data, size);

    if (!tree.isValid())
        return 0;

    runa::registerHardcodedModuleTypes(runa::test::createHardcodedTestFactory);
    runa::MainController mc;

    runa::HardcodedMasterFX fx(&mc, "fx");
    fx.loadFromValueTree(tree);
    fx.prepareToPlay(44100.0, 256);

    juce::AudioBuffer<float> buffer(4, 256);
    buffer.clear();
    fx.processWholeBuffer(buffer);

    const auto saved = fx.saveToValueTree();
    FUZZ_CHECK(saved.isValid());

    runa::HardcodedMasterFX other(&mc, "fx");
    other.loadFromValueTree(saved);
    FUZZ_CHECK(fuzztree::savesTheSame(other.saveToValueTree(), saved));

    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    return 0;
}
