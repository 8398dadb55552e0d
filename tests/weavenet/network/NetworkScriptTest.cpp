// Networks as scripts see them: Engine.createDspNetwork and the network's
// methods through the interpreter.
#include "scripting/api/Engine.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/data/VariantBuffer.h"

namespace weavenet
{
namespace test
{
namespace
{

class NetworkScriptTest : public NetworkTest
{
protected:
    NetworkScriptTest() : engineApi(new runa::ScriptingApi::Engine(holderForScripts.get()))
    {
        engine.addApiClass(engineApi.get());
    }

    juce::var eval(const juce::String& code)
    {
        juce::Result r = juce::Result::ok();
        auto v = engine.evaluateExpression(code, &r);
        EXPECT_TRUE(r.wasOk()) << code << ": " << r.getErrorMessage();
        return v;
    }

    void run(const juce::String& code)
    {
        const auto r = engine.runCode(code);
        ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    }

    DspNetwork* net() const { return holderForScripts->getActiveNetwork(); }

    std::unique_ptr<TestHolder> holderForScripts = std::make_unique<TestHolder>();
    juce::ReferenceCountedObjectPtr<runa::ScriptingApi::Engine> engineApi;
    runa::RunaJavascriptEngine engine;
};

TEST_F(NetworkScriptTest, CreateAndLookUp)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var first = n.create("test.gain", "gain");
        const var second = n.create("test.gain", "");
        const var added = n.createAndAdd("test.doubler", "", "net");
        const var again = n.createAndAdd("test.doubler", "", n.get("net"));
    )");

    ASSERT_NE(net(), nullptr);
    EXPECT_EQ(net()->getId(), "net");
    EXPECT_EQ(eval("n.create(\"test.gain\", \"gain\") == first"), juce::var(true));
    EXPECT_NE(net()->getNodeWithId("gain1"), nullptr);
    EXPECT_EQ(net()->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes).getNumChildren(), 2);
    EXPECT_NE(net()->getNodeWithId("doubler1"), nullptr);
    EXPECT_EQ(eval("n.get(\"net\")").getObject(), net()->getRootNode());
    EXPECT_TRUE(eval("n.get(\"missing\")").isUndefined());
    EXPECT_TRUE(eval("n.create(\"test.unknown\", \"u\")").isUndefined());
    EXPECT_EQ(eval("Engine.createDspNetwork(\"net\") == n"), juce::var(true));
}

TEST_F(NetworkScriptTest, CreateFromJsonAndParameterData)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var notAnObject = n.createFromJSON(5, "net");
        const var tree = n.createFromJSON({"FactoryPath": "container.chain", "ID": "c",
                                           "Nodes": [{"FactoryPath": "test.gain", "ID": "g"}]}, "net");
        const var broken = n.createFromJSON({"FactoryPath": "container.chain", "ID": "c2",
                                             "Nodes": [{"FactoryPath": "test.gain", "ID": "g2"},
                                                       {"FactoryPath": "test.nothing", "ID": "x"}]}, "net");
        const var dataResult = n.setParameterDataFromJSON({"g.Gain": 0.5, "nowhere.Gain": 1.0, "g.Missing": 2});
    )");

    EXPECT_EQ(eval("notAnObject"), juce::var(false));
    EXPECT_TRUE(eval("broken").isUndefined());
    EXPECT_NE(net()->getNodeWithId("g2"), nullptr);
    EXPECT_EQ(eval("dataResult"), juce::var(true));

    auto* gain = net()->getNodeWithId("g")->getParameterFromName("Gain");
    EXPECT_DOUBLE_EQ(gain->getValue(), 0.5);
    EXPECT_EQ(net()->getListOfProbedParameters(), juce::Array<Parameter*>({gain}));
}

TEST_F(NetworkScriptTest, ClearUndoAndAssignment)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        n.createAndAdd("test.gain", "g", "net");
        const var undone = n.undo();
        n["g"] = 5;
        n.clear(true, false);
    )");

    EXPECT_EQ(eval("undone"), juce::var(false));
    EXPECT_NE(net()->getNodeWithId("g"), nullptr) << "cleared from the chain, the node object stays";
    EXPECT_EQ(net()->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes).getNumChildren(), 0);

    run("n.clear(false, true);");
    EXPECT_EQ(net()->getNodeWithId("g"), nullptr);
}

TEST_F(NetworkScriptTest, ProcessBlockUsesTheSamplesEveryBufferHolds)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        n.createAndAdd("test.doubler", "d", "net");
    )");

    net()->setNumChannels(2);
    run("n.prepareToPlay(44100.0, 512);");

    auto* a = new juce::VariantBuffer(512);
    auto* b = new juce::VariantBuffer(256);
    juce::var va(a), vb(b);
    a->setSample(0, 1.0f);
    a->setSample(300, 1.0f);
    b->setSample(0, 1.0f);

    run("function go(a, b) { n.processBlock([a, b, 4]); }");
    juce::var args[] = {va, vb};
    juce::Result r = juce::Result::ok();
    engine.callFunctionByName("go", juce::var::NativeFunctionArgs({}, args, 2), &r);
    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();

    EXPECT_FLOAT_EQ(a->sampleRef(0), 2.0f);
    EXPECT_FLOAT_EQ(b->sampleRef(0), 2.0f);
    EXPECT_FLOAT_EQ(a->sampleRef(300), 1.0f) << "beyond the shorter buffer nothing is processed";
}

TEST_F(NetworkScriptTest, WithoutAHolderThereIsNoNetwork)
{
    juce::ReferenceCountedObjectPtr<runa::ScriptingApi::Engine> plain(new runa::ScriptingApi::Engine(nullptr));
    EXPECT_TRUE(plain->createDspNetwork("net").isUndefined());
}

} // namespace
} // namespace test
} // namespace weavenet
