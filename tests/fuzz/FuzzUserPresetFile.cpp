// Untrusted user preset files loaded end to end: the bytes are a ".preset"
// file that the controller's preset handler loads into an interface with a
// control of each kind, and whose tree a script turns into a preset object
// and back. Whatever the file holds, the interface keeps its controls and
// exports its values.

#include "frontend/UserPresetHandler.h"
#include "modules/midi/MidiProcessorChain.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/api/ScriptUserPresetHandler.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace
{

struct PresetFuzzSetup
{
    PresetFuzzSetup()
    {
        fuzzfolder::useProcessHome();
        folder = fuzzfolder::makeProcessFolder("runa-fuzz-user-preset-");

        interface = new runa::JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(interface, nullptr);
        interface->getSnippet(0)->replaceText(
            "Content.makeFrontInterface(600, 400);"
            "const var K = Content.addKnob('K', 0, 0); const var B = Content.addButton('B', 0, 0);"
            "const var L = Content.addLabel('L', 0, 0); L.set('saveInPreset', true);"
            "const var C = Content.addComboBox('C', 0, 0); const var P = Content.addPanel('P', 0, 0);"
            "const var S = Content.addSliderPack('S', 0, 0);"
            "const var T = Content.addTable('T', 0, 0); T.set('saveInPreset', true);");
        interface->compileScript();
    }

    runa::test::MasterChainController mc{4};
    runa::JavascriptMidiProcessor* interface = nullptr;
    juce::File folder;
};

PresetFuzzSetup& getSetup()
{
    static auto* setup = new PresetFuzzSetup();
    return *setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;

    auto& setup = getSetup();
    auto* content = setup.interface->getScriptingContent();
    const int numComponents = content->getNumComponents();

    const auto file = setup.folder.getChildFile("Fuzz.preset");
    file.replaceWithData(data, size);

    setup.mc.getUserPresetHandler().loadUserPreset(file, false);

    juce::String error;

    if (const auto xml = runa::XmlFileReader::read(file, error))
    {
        const auto tree = juce::ValueTree::fromXml(*xml);

        for (const bool unpack : {false, true})
        {
            const auto object = runa::ScriptUserPresetHandler::createPresetObject(tree, unpack);
            FUZZ_CHECK(runa::ScriptUserPresetHandler::applyPresetObject(tree, object, unpack).isValid());
        }
    }

    FUZZ_CHECK(content->getNumComponents() == numComponents);
    FUZZ_CHECK(content->exportAsValueTree().getNumChildren() > 0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    return 0;
}
