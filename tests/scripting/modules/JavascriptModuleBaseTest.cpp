// Which namespaces each script module type gets at compile, the data its
// script registers, and the modulators' own "Modulator" object.

#include "modules/modulators/EnvelopeModulatorFactoryType.h"
#include "modules/modulators/Modulation.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "modules/modulators/VoiceStartModulatorFactoryType.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "weavenet/network/DspNetworkHolder.h"

namespace runa
{
namespace test
{
namespace
{

// The fixture keeps one TestSynth in the main chain as the parent of the modules under test:
// modulators go into its gain chain and effects into its effect chain. A ScriptSynth does not use
// it and sits beside it in the main chain.
class ScriptModuleNamespacesTest : public ScriptEffectTest
{
protected:
    ScriptModuleNamespacesTest()
    {
        synth = new TestSynth(mc.get(), "Synth", 4);
        mc->getChain().getHandler()->add(synth, nullptr);
    }

    // Picks the factory by type name and returns the module only after inserting it into the tree,
    // so callers get one that already has its place there. Null comes back when createEffect
    // yields nothing, which is why the tests assert on the result first.
    Processor* createModule(const juce::String& type)
    {
        const juce::Identifier id(type);
        Processor* p = nullptr;

        if (type == "ScriptVoiceStartModulator")
            p = VoiceStartModulatorFactoryType(4, Modulation::GainMode, synth).createProcessor(id, type);
        else if (type == "ScriptTimeVariantModulator")
            p = TimeVariantModulatorFactoryType(Modulation::GainMode, synth).createProcessor(id, type);
        else if (type == "ScriptEnvelopeModulator")
            p = EnvelopeModulatorFactoryType(4, Modulation::GainMode, synth).createProcessor(id, type);

        if (p != nullptr)
        {
            // The gain chain is the right home because the three modulator factories above were
            // asked for modulators in GainMode.
            synth->getGainChain()->getHandler()->add(p, nullptr);
            return p;
        }

        if (type == "ScriptSynth")
        {
            ModulatorSynthChainFactoryType f(8, &mc->getChain());
            // This factory is called with an index rather than an identifier, so the name is
            // looked up first.
            p = f.createProcessor(f.getTypeIndex(id), type);
            mc->getChain().getHandler()->add(p, nullptr);
            return p;
        }

        // Names that no branch above took end here, in this file ScriptFX and PolyScriptFX.
        p = createEffect<Processor>(type, type, synth);

        if (p != nullptr)
            synth->getEffectChain()->getHandler()->add(p, nullptr);

        return p;
    }

    TestSynth* synth = nullptr;
};

} // namespace

TEST_F(ScriptModuleNamespacesTest, EachTypeGetsItsNamespaces)
{
    struct Row
    {
        const char* type;
        const char* objects; // Console Threads Modulator Settings FileSystem Message Synth
    };

    // One digit per name, in the order given above. "1 0 1 0 0 1 1" reads as Console, Modulator,
    // Message and Synth present, and Threads, Settings and FileSystem absent. The envelope is the
    // only row with all seven.
    const Row rows[] = {
        {"ScriptVoiceStartModulator", "1 0 1 0 0 1 1"},
        {"ScriptTimeVariantModulator", "1 0 1 0 0 1 1"},
        {"ScriptEnvelopeModulator", "1 1 1 1 1 1 1"},
        {"ScriptFX", "1 1 0 1 1 0 0"},
        {"PolyScriptFX", "1 1 0 1 1 0 0"},
        {"ScriptSynth", "1 1 0 1 1 0 0"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        auto* p = createModule(row.type);
        ASSERT_NE(p, nullptr);
        auto* jp = dynamic_cast<JavascriptProcessor*>(p);
        ASSERT_NE(jp, nullptr);
        ASSERT_TRUE(compile(*jp, {{0, "var x = 1;"}}).wasOk());

        const auto& data = jp->getScriptEngine()->getRoot()->getSpecialData();
        // findApiClassIndex gives a negative index for a name that is not registered, so index 0
        // counts as present.
        auto has = [&data](const char* name) { return data.findApiClassIndex(juce::Identifier(name)) >= 0; };
        juce::StringArray present;

        // The order of this list has to match the digits in the rows. A name moved or added here
        // needs the same change in each row string.
        for (const auto* name : {"Console", "Threads", "Modulator", "Settings", "FileSystem", "Message", "Synth"})
            present.add(has(name) ? "1" : "0");

        EXPECT_EQ(present.joinIntoString(" "), row.objects);
        EXPECT_TRUE(has("Engine"));
        EXPECT_FALSE(has("ModuleIds"));
        EXPECT_TRUE(eval(*jp, "Content").isObject());
    }
}

TEST_F(ScriptModuleNamespacesTest, EachTypeHoldsTheDataItsScriptRegistersForItsNetworks)
{
    using DataType = kolt::ExternalData::DataType;

    for (const auto* type : {"ScriptVoiceStartModulator", "ScriptTimeVariantModulator", "ScriptEnvelopeModulator",
                             "ScriptFX", "PolyScriptFX", "ScriptSynth"})
    {
        SCOPED_TRACE(type);
        auto* p = createModule(type);
        ASSERT_NE(p, nullptr);
        auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(p);
        ASSERT_NE(holder, nullptr);
        auto* jp = dynamic_cast<JavascriptProcessor*>(p);
        // Registering table index 1 is expected to fill the slots up to it, so the module ends up
        // with tables 0 and 1, while slider pack index 0 gives just one pack.
        ASSERT_TRUE(compile(*jp, {{0, "const var t = Engine.createAndRegisterTableData(1);\n"
                                      "const var s = Engine.createAndRegisterSliderPackData(0);\n"
                                      "const var n = Engine.createDspNetwork(\"net\");"}})
                        .wasOk());

        EXPECT_EQ(holder->getNumDataObjects(DataType::Table), 2);
        EXPECT_EQ(holder->getNumDataObjects(DataType::SliderPack), 1);
        EXPECT_NE(holder->getTable(1), nullptr);
        EXPECT_NEAR(static_cast<double>(eval(*jp, "t.getTableValueNormalised(1.0)")), 1.0, 0.01)
            << "the script's reference is bound";

        auto* network = dynamic_cast<weavenet::DspNetwork::Holder*>(p)->getActiveNetwork();
        ASSERT_NE(network, nullptr);
        // The network must use the module itself as its data holder, so that nodes and script
        // refer to the same tables and slider packs.
        EXPECT_EQ(network->getExternalDataHolder(), holder);

        const auto state = p->saveToValueTree();
        EXPECT_EQ(static_cast<int>(state["NumTables"]), 2);
        EXPECT_EQ(static_cast<int>(state["NumSliderPacks"]), 1);
    }
}

TEST_F(ScriptModuleNamespacesTest, ModulatorObjectSetsIntensityAndBypassOfItsModulator)
{
    for (const auto* type : {"ScriptVoiceStartModulator", "ScriptTimeVariantModulator", "ScriptEnvelopeModulator"})
    {
        SCOPED_TRACE(type);
        auto* p = createModule(type);
        ASSERT_NE(p, nullptr);
        auto* mod = dynamic_cast<Modulation*>(p);
        ASSERT_NE(mod, nullptr);

        // Both calls run in onInit, so their effect is visible as soon as the compile has
        // returned.
        ASSERT_TRUE(compile(*dynamic_cast<JavascriptProcessor*>(p),
                            {{0, "Modulator.setIntensity(0.25); Modulator.setBypassed(true);"}})
                        .wasOk());
        EXPECT_FLOAT_EQ(mod->getIntensity(), 0.25f);
        EXPECT_TRUE(p->isBypassed());

        // The new onInit replaces the old one and contains only the bypass call, which shows that
        // the script can switch the modulator on again as well as off.
        ASSERT_TRUE(compile(*dynamic_cast<JavascriptProcessor*>(p), {{0, "Modulator.setBypassed(false);"}}).wasOk());
        EXPECT_FALSE(p->isBypassed());
    }
}

} // namespace test
} // namespace runa
