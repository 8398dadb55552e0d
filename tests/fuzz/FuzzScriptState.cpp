// Untrusted states of the script MIDI processor: a saved tree (its "Script",
// "UIData" and "Content") or, for input that is no tree, a stored script
// text. Restoring compiles it with a 20 ms limit; the processor must save,
// take events and compile again whatever the state held.

#include "core/events/RunaEvent.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzNoWindows.h"
#include "tests/fuzz/FuzzText.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace
{

/** Compiles with a short limit, so endless scripts end quickly. */
class ShortLimitProcessor : public runa::JavascriptMidiProcessor
{
public:
    using JavascriptMidiProcessor::JavascriptMidiProcessor;

    void registerApiClasses() override
    {
        JavascriptMidiProcessor::registerApiClasses();
        getScriptEngine()->maximumExecutionTime = juce::RelativeTime::milliseconds(20);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzwindows::install();
    auto tree = fuzztree::readTree(data, size);

    if (!tree.isValid())
    {
        tree = juce::ValueTree("Processor");
        tree.setProperty("Type", "ScriptProcessor", nullptr);
        tree.setProperty("ID", "Interface", nullptr);
        tree.setProperty("Script", fuzztext::toText(data, size), nullptr);
    }

    runa::test::MasterChainController mc(4);
    auto* p = new ShortLimitProcessor(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);

    p->loadFromValueTree(tree);

    for (auto type : {runa::RunaEvent::Type::NoteOn, runa::RunaEvent::Type::Controller, runa::RunaEvent::Type::NoteOff})
    {
        runa::RunaEvent e(type, 64, 100, 1);
        p->processEvent(e);
    }

    for (int i = 0; i < p->getNumParameters(); ++i)
        p->setAttribute(i, 0.5f, runa::dispatch::DispatchType::sendNotificationSync);

    const auto saved = p->saveToValueTree();
    FUZZ_CHECK(saved.isValid());
    FUZZ_CHECK(saved.hasProperty("Script"));

    p->compileScript();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    return 0;
}
