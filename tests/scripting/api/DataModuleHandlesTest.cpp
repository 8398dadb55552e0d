// The audio-sample, table, slider-pack and display-buffer handles as
// scripts use them, on modulators with tables or slider packs and on a
// hardcoded effect whose node holds a table, a slider pack and an audio file.

#include "scripting/api/ScriptDisplayBufferSource.h"
#include "scripting/api/ScriptRingBuffer.h"
#include "scripting/api/ScriptingAudioSampleProcessor.h"
#include "scripting/api/ScriptingTableProcessor.h"

#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/scripting/api/HandleScriptFixture.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/Table.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

namespace runa
{
namespace
{

// Builds the same modules for each test through a script, whose constants are the handles under
// test. The C++ side then looks at the modules themselves, to tell a handle's answer from what
// really changed.
class DataModuleHandlesTest : public test::HandleScriptTest
{
protected:
    /** Counts the attribute changes of one module that reach a control
        listening synchronously. */
    struct AttributeCounter : public Processor::AttributeListener
    {
        AttributeCounter(Processor* p, std::uint16_t index) : Processor::AttributeListener(p)
        {
            p->addAttributeListener(this, &index, 1, dispatch::DispatchType::sendNotificationSync);
        }

        void onAttributeUpdate(Processor*, std::uint16_t) override { ++numCalls; }

        int numCalls = 0;
    };

    // The test node factory is registered before the script runs, because the script selects the
    // effect test_gain by name. The script also makes handles that cannot work: noFile names a
    // modulator without audio files, noModule an ID that does not exist, and noDisplay an effect
    // without display buffers. later() fetches its handle when it is called, after onInit.
    void SetUp() override
    {
        registerHardcodedModuleTypes(test::createHardcodedTestFactory);

        compileOk("Synth.addEffect('Hardcoded Master FX', 'Slot', -1);"
                  "Synth.getSlotFX('Slot').setEffect('test_gain');"
                  "const var fx = Synth.getEffect('Slot');"
                  "const var vel = Synth.addModulator(1, 'Velocity', 'Vel');"
                  "const var arr = Synth.addModulator(1, 'ArrayModulator', 'Arr');"
                  "const var samples = Synth.getAudioSampleProcessor('Slot');"
                  "const var noFile = Synth.getAudioSampleProcessor('Vel');"
                  "const var noModule = Synth.getAudioSampleProcessor('nothing');"
                  "const var tables = Synth.getTableProcessor('Vel');"
                  "const var slotTables = Synth.getTableProcessor('Slot');"
                  "const var packs = Synth.getSliderPackProcessor('Arr');"
                  "const var noDisplay = Synth.getDisplayBufferSource('Slot');"
                  "function later() { return Synth.getAudioSampleProcessor('Slot'); }");

        slot = dynamic_cast<HardcodedMasterFX*>(ProcessorHelpers::findProcessorById(&mc.getChain(), "Slot"));
        ASSERT_NE(slot, nullptr);
        // With this provider a file's name is also its length: '4000' loads 4000 samples and '300'
        // loads 300.
        slot->getAudioFile(0)->setProvider(new data_test::CountingProvider());
    }

    // Registers without the test factory again, so that the test nodes do not carry over into
    // later tests.
    void TearDown() override { registerHardcodedModuleTypes(); }

    // Looks the module up on every call instead of keeping a pointer, and gives null when Vel is
    // gone or holds no external data.
    Table* velocityTable()
    {
        auto* holder =
            dynamic_cast<ProcessorWithExternalData*>(ProcessorHelpers::findProcessorById(&mc.getChain(), "Vel"));
        return holder != nullptr ? holder->getTable(0) : nullptr;
    }

    // Not owned: the effect belongs to the module tree. Set in SetUp, which stops the test if the
    // effect is not found.
    HardcodedMasterFX* slot = nullptr;
};

TEST_F(DataModuleHandlesTest, AudioFileZeroThroughTheSampleHandle)
{
    // The rows build on each other, so their order matters. A range whose end lies before its
    // start, 1000 to 500, keeps the start and gets length 0. An end past the file is cut to it:
    // 100 to 9000 becomes 100 to 4000, which is 3900 samples. Handles without a module or an audio
    // file accept the setters and answer with an empty name, 0 or -1.
    runCases({
        {"samples.setFile('4000')", "samples.getFilename()", "4000"},
        {"", "samples.getSampleLength()", "4000"},
        {"samples.setSampleRange(1000, 500)", "samples.getSampleStart()", "1000"},
        {"", "samples.getSampleLength()", "0"},
        {"", "typeof samples.getSampleStart()", "number"},
        {"samples.setSampleRange(100, 9000)", "samples.getSampleLength()", "3900"},
        {"", "later().getFilename()", "4000"},
        {"", "samples.getNumAttributes() + ' ' + samples.Gain + ' ' + samples.Offset", "2 0 1"},
        {"", "typeof samples.ScriptParameters", "undefined"},
        {"samples.setBypassed(true)", "samples.isBypassed()", "1"},
        {"", "samples.getAudioFile(0).getCurrentlyLoadedFile()", "4000"},
        {"", "typeof noFile.getAudioFile(0)", "undefined"},
        {"noFile.setFile('100')", "noFile.getFilename()", ""},
        {"noFile.setSampleRange(10, 20)", "noFile.getSampleLength()", "0"},
        {"noModule.setFile('100')", "noModule.getFilename()", ""},
        {"", "noModule.getSampleStart() + noModule.getNumAttributes()", "0"},
        {"", "noModule.getAttributeIndex('Gain')", "-1"},
    });

    EXPECT_EQ(slot->getAudioFile(0)->getCurrentRange(), juce::Range<int>(100, 4000));
    // Setting a file through noFile must not have given the modulator an audio file either.
    EXPECT_EQ(dynamic_cast<ProcessorWithExternalData*>(ProcessorHelpers::findProcessorById(&mc.getChain(), "Vel"))
                  ->getNumDataObjects(kolt::ExternalData::DataType::AudioFile),
              0);
}

TEST_F(DataModuleHandlesTest, TheSampleHandleTellsBoundControlsAtOnce)
{
    // Listens to attribute 0 only and is called synchronously, so the count can be read right
    // after a call.
    AttributeCounter counter(slot, 0);

    EXPECT_EQ(run("samples.setAttribute(0, 0.5);"), "");
    EXPECT_FLOAT_EQ(slot->getAttribute(0), 0.5f);
    EXPECT_EQ(counter.numCalls, 1);

    // the effect handle's change is not told during the call
    EXPECT_EQ(run("fx.setAttribute(0, 0.25);"), "");
    // The value has already changed here although the listener has not been told, which is the
    // difference from the sample handle.
    EXPECT_FLOAT_EQ(slot->getAttribute(0), 0.25f);
    EXPECT_EQ(counter.numCalls, 1);
}

TEST_F(DataModuleHandlesTest, TableEditsExportAndRestore)
{
    // An untouched table exports as empty text. Restoring an empty or unreadable text changes
    // nothing: on the untouched table the export stays empty, on the edited one it stays equal to
    // saved. An index without a table, such as 5 here or 1 and 3 on the effect, is ignored and
    // exports as empty text.
    runCases({
        {"", "tables.exportAsBase64(0)", ""},
        {"tables.restoreFromBase64(0, '')", "tables.exportAsBase64(0)", ""},
        {"tables.addTablePoint(0, 0.5, 0.25)", "tables.exportAsBase64(0) != ''", "1"},
        {"var saved = tables.exportAsBase64(0); tables.reset(0)", "tables.exportAsBase64(0)", ""},
        {"tables.restoreFromBase64(0, saved)", "tables.exportAsBase64(0) == saved", "1"},
        {"tables.restoreFromBase64(0, '')", "tables.exportAsBase64(0) == saved", "1"},
        {"tables.restoreFromBase64(0, 'not a table')", "tables.exportAsBase64(0) == saved", "1"},
        {"tables.addTablePoint(5, 0.5, 0.5)", "tables.exportAsBase64(5)", ""},
        {"tables.setTablePoint(0, 1, 0.75, 2.0, 0.3)", "typeof tables.getTable(0)", "object"},
        {"slotTables.addTablePoint(1, 0.5, 0.5); slotTables.reset(3)", "slotTables.exportAsBase64(1)", ""},
    });

    auto* t = velocityTable();
    ASSERT_NE(t, nullptr);
    // The two end points and the one added at x 0.5, which therefore has index 1. The last edit
    // moved it to x 0.75 and asked for y 2.0, which is limited to 1.0.
    ASSERT_EQ(t->getNumPoints(), 3);
    EXPECT_FLOAT_EQ(t->getPoint(1).x, 0.75f);
    EXPECT_FLOAT_EQ(t->getPoint(1).y, 1.0f);
    EXPECT_FLOAT_EQ(t->getPoint(1).curve, 0.3f);
    // The edits at index 1 and 3 created no further tables in the effect.
    EXPECT_EQ(slot->getNumDataObjects(kolt::ExternalData::DataType::Table), 1);

    auto handle = objectOf<ScriptingObjects::ScriptingTableProcessor>("tables");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->instanceId().toString(), "Vel");
    EXPECT_GE(handle->findConstant("UseTable"), 0);
}

// Handles made in onInit stay usable afterwards, as the first row shows. A getter that finds
// nothing later still returns an object, so a call on it gives an empty or undefined result
// instead of a script error. The routing matrix of a module without routing answers -1.
TEST_F(DataModuleHandlesTest, GettersOutsideOnInit)
{
    // only the audio-sample and routing-matrix getters find modules later
    runCases({
        {"tables.addTablePoint(0, 0.5, 0.5); samples.setFile('300')", "tables.exportAsBase64(0) != ''", "1"},
        {"", "Synth.getTableProcessor('Vel').exportAsBase64(0)", ""},
        {"", "typeof Synth.getSliderPackProcessor('Arr').getSliderPack(0)", "undefined"},
        {"", "Synth.getSlotFX('Slot').getCurrentEffectId()", ""},
        {"", "Synth.getAudioSampleProcessor('Slot').getSampleLength()", "300"},
        {"", "Synth.getRoutingMatrix('Slot').NumInputs", "2"},
        {"", "Synth.getRoutingMatrix('Vel').NumInputs", "-1"},
    });

    // a module of the ID without display buffers is passed over
    auto source = objectOf<ScriptingObjects::ScriptDisplayBufferSource>("noDisplay");
    // The handle object exists even though it refers to no module.
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->wrappedObjectExists());
    // nor is one without audio files
    auto noFile = objectOf<ScriptingObjects::ScriptingAudioSampleProcessor>("noFile");
    ASSERT_NE(noFile, nullptr);
    EXPECT_FALSE(noFile->wrappedObjectExists());
    EXPECT_TRUE(objectOf<ScriptingObjects::ScriptingAudioSampleProcessor>("samples")->wrappedObjectExists());
}

// The pattern is a regular expression that may match part of a name: 'r' is enough to find
// something, while the anchored pattern gives exactly the two modulators. A malformed pattern
// gives an empty list. In the deep case, open and close double 15 times from one character, which
// makes 32768 nested groups.
TEST_F(DataModuleHandlesTest, ModuleListsOutsideOnInit)
{
    // the modulator list searches the whole tree at any time; the id list is
    // for onInit only
    runCases({
        {"", "Synth.getAllModulators('^(Vel|Arr)$').length", "2"},
        {"", "Synth.getAllModulators('r').length > 0", "1"},
        {"", "Synth.getAllModulators('(').length", "0"},
        // too deep to compile: nothing, and the host lives
        {"var open = '('; var close = ')'; for (var i = 0; i < 15; i++) { open += open; close += close; }",
         "Synth.getAllModulators(open + 'Vel' + close).length", "0"},
        {"", "typeof Synth.getIdList('Velocity')", "undefined"},
        {"", "typeof Synth.getAllEffects('.*')", "undefined"},
    });
}

TEST_F(DataModuleHandlesTest, GoneModulesAndMissingDataGiveNeutralResults)
{
    runCases({
        {"", "packs.getSliderPack(0).getNumSliders() > 0", "1"},
        {"", "typeof noDisplay.getDisplayBuffer(0)", "undefined"},
        {"", "typeof noDisplay.getDisplayBuffer(-1)", "undefined"},
        {"", "typeof Synth.getTableProcessor('nothing').getTable(0)", "undefined"},
    });

    // The script keeps its handles while both modulators are removed from the gain chain. Running
    // the message loop leaves time for pending work before the handles are used again.
    auto* gain = mc.getChain().getGainChain()->getHandler();
    gain->remove(ProcessorHelpers::findProcessorById(&mc.getChain(), "Vel"), true);
    gain->remove(ProcessorHelpers::findProcessorById(&mc.getChain(), "Arr"), true);
    runMessageLoop(50);

    // The handles outlive their modules, so these calls have to notice that the module is gone and
    // give the same neutral answers as for one that never existed.
    runCases({
        {"tables.addTablePoint(0, 0.5, 0.5)", "tables.exportAsBase64(0)", ""},
        {"tables.reset(0); tables.restoreFromBase64(0, 'x')", "typeof tables.getTable(0)", "undefined"},
        {"", "typeof packs.getSliderPack(0)", "undefined"},
    });

    // display buffers by index, of a module that has two
    data_test::StaticModule module(&mc, "Display", 0, 0, 0, 2);
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptDisplayBufferSource> source(
        new ScriptingObjects::ScriptDisplayBufferSource(processor, &module));

    // One below the first index, one past the last, and one far outside.
    for (const int index : {-1, 2, 99})
        EXPECT_TRUE(source->getDisplayBuffer(index).isUndefined()) << index;

    // an index it has gives a ring-buffer reference to that buffer
    for (const int index : {0, 1})
    {
        // This var keeps the returned object alive while the raw pointer below is in use.
        const auto ref = source->getDisplayBuffer(index);
        auto* ring = dynamic_cast<ScriptingObjects::ScriptRingBuffer*>(ref.getObject());
        ASSERT_NE(ring, nullptr) << index;
        // Compares addresses: the reference leads to the module's own buffer and not to a copy.
        EXPECT_EQ(ring->getDataObject(), module.getDisplayBuffer(index));
    }
}

} // namespace
} // namespace runa
