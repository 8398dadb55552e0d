// Untrusted modulation-matrix state: the first byte picks what the rest is,
// a "ModulationMatrix" tree from a user preset or the text that fromBase64
// reads. The matrix must restore, export and write its text whatever it got,
// and the state it exports must restore to itself.

#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "scripting/api/ScriptModulationMatrix.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <cstddef>
#include <cstdint>

// Builds a small synth with a global modulator container and a script that creates the matrix,
// then feeds the matrix the input. Setup order matters: the container and its modulators join the
// chain before the script that names 'Globals' is compiled. Input that is skipped as unreadable
// still reaches the final round trip, which then runs on the matrix as the script left it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The selector byte must exist because data[0] is read below; a one-byte input passes with an
    // empty payload.
    if (size < 1 || size > 64 * 1024)
        return 0;

    using namespace runa;

    test::MasterChainController mc(4);
    auto* container = new GlobalModulatorContainer(&mc, "Globals", 4);
    mc.getChain().getHandler()->add(container, nullptr);
    container->getGlobalModulatorChain()->getHandler()->add(
        new test::TestRampModulator(&mc, "LFO", Modulation::GlobalMode), nullptr);
    container->getGlobalModulatorChain()->getHandler()->add(
        new test::TestVoiceStartModulator(&mc, "Velocity", 4, Modulation::GlobalMode), nullptr);

    auto* p = new JavascriptMidiProcessor(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);
    p->getSnippet(0)->replaceText(
        "const var K = Content.addKnob('K', 0, 0); var mm = Engine.createModulationMatrix('Globals');"
        "mm.addParameterTarget({ID: 'P', Target: 'Globals', Parameter: 'Gain', Component: 'K', Mode: 'Bipolar'});"
        "mm.addParameterTarget({ID: 'Q', Target: 'Globals', Parameter: 'Balance', Component: 'K', Mode: 'Scale'});");
    p->compileScript();

    // Declared outside the lock's scope so that this counted reference keeps the matrix alive
    // after the lock is released.
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptModulationMatrix> matrix;
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        matrix = dynamic_cast<ScriptingObjects::ScriptModulationMatrix*>(
            p->getScriptEngine()->getRoot()->getProperty("mm").getObject());
    }
    // The cast gives null if the script failed to define mm, so a broken setup traps here instead
    // of being dereferenced below.
    FUZZ_CHECK(matrix != nullptr);

    // An even first byte selects the tree and an odd one the text: 0x02 goes to readTree, 0x03 to
    // fromBase64.
    if (data[0] % 2 == 0)
    {
        const auto tree = fuzztree::readTree(data + 1, size - 1);

        if (tree.isValid())
            matrix->restoreFromValueTree(tree);
    }
    else if (fuzztext::isWellFormedUtf8(data + 1, size - 1))
    {
        matrix->fromBase64(fuzztext::toText(data + 1, size - 1));
    }

    // Exported before the matrix reads its own text back, so the comparison is between the states
    // before and after that restore.
    const auto saved = matrix->exportAsValueTree();
    const auto text = matrix->toBase64();
    matrix->fromBase64(text);
    FUZZ_CHECK(matrix->exportAsValueTree().isEquivalentTo(saved));
    return 0;
}
