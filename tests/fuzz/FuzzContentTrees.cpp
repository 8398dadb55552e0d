// Untrusted interface data: the first byte picks what the rest is, a
// "ContentProperties" tree restored with the module state, a "Content" tree
// of control values, or the text of a control-preset file that a store
// reads before it writes. The content must build, restore, export and store
// whatever it got.

#include "modules/midi/MidiProcessorChain.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzText.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

// Each input gets a fresh controller and one script processor whose fixed script declares a mix of
// controls. Mode 0 hands its data over before the script compiles, modes 1 and 2 after it, so both
// sides of the compile are reached. All modes then meet in the same export and component checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is read unconditionally below, so one byte is the least allowed; it leaves an
    // empty payload.
    if (size < 1 || size > 64 * 1024)
        return 0;

    static const auto folder = fuzzfolder::makeProcessFolder("runa_fuzz_content_");

    runa::test::MasterChainController mc(4);
    auto* p = new runa::JavascriptMidiProcessor(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);
    p->getSnippet(0)->replaceText(
        "const var K = Content.addKnob('K', 0, 0); const var L = Content.addLabel('L', 0, 0);"
        "const var C = Content.addComboBox('C', 0, 0); const var P = Content.addPanel('P', 0, 0);"
        "L.set('saveInPreset', true); const var S = Content.addSliderPack('S', 0, 0);"
        "const var T = Content.addTable('T', 0, 0); T.set('saveInPreset', true);"
        "Content.addViewport('V', 0, 0); Content.addFloatingTile('F', 0, 0);"
        "const var W = Content.addAudioWaveform('W', 0, 0); W.set('saveInPreset', true);"
        "const var I = Content.addImage('I', 0, 0); I.set('saveInPreset', true);");

    auto* content = p->getScriptingContent();
    // A first byte of 4 gives 4 % 3 = 1, the control values.
    const auto mode = data[0] % 3;
    const auto tree = fuzztree::readTree(data + 1, size - 1);

    if (mode == 0 && tree.isValid())
    {
        juce::ValueTree state("Processor");
        juce::ValueTree ui("UIData");
        auto props = tree.createCopy();
        // Set on the copy, this replaces any device type the input carried.
        props.setProperty("DeviceType", "Desktop", nullptr);
        ui.addChild(props, -1, nullptr);
        state.addChild(ui, -1, nullptr);
        p->restoreUIData(state);
    }

    p->compileScript();

    // The controls come from the running script, so this has to follow the compile.
    if (mode == 1 && tree.isValid())
        content->restoreAllControlsFromPreset(tree);

    if (mode == 2)
    {
        const auto file = folder.getChildFile("preset.xml");
        // Rewritten on every run, as the folder outlives it; with no payload, JUCE deletes the
        // file instead, so the store finds none.
        file.replaceWithData(data + 1, size - 1);
        const auto r = content->storeAllControlsAsPreset(file.getFullPathName());
        juce::ignoreUnused(r);
    }

    const auto exported = content->exportAsValueTree();
    FUZZ_CHECK(exported.hasType("Content"));

    for (int i = 0; i < content->getNumComponents(); ++i)
        FUZZ_CHECK(content->getComponent(i) != nullptr);

    // Messages still queued get a moment to run while the controller is alive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    return 0;
}
