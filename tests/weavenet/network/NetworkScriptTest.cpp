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

TEST_F(NetworkScriptTest, CreateFromJsonBuildsContainersAndRoutingNodes)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var os = n.createFromJSON({"FactoryPath": "container.oversample4x", "ID": "os",
                                         "Nodes": [{"FactoryPath": "routing.ms_encode", "ID": "ms"},
                                                   {"FactoryPath": "container.fix32_block", "ID": "fix",
                                                    "Nodes": [{"FactoryPath": "routing.selector", "ID": "sel"}]}]},
                                        "net");
    )");

    for (auto* id : {"os", "ms", "fix", "sel"})
        EXPECT_NE(net()->getNodeWithId(id), nullptr) << id;

    EXPECT_EQ(eval("os").getObject(), net()->getNodeWithId("os"));
    EXPECT_NE(net()->getNodeWithId("os")->getParameterFromName("Oversampling"), nullptr);
    EXPECT_EQ(net()->getNodeWithId("sel")->getNumParameters(), 4);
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

TEST_F(NetworkScriptTest, NodePropertiesAndBypassFromScripts)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var sb = n.createAndAdd("container.soft_bypass", "sb", "net");
        sb.set("SmoothingTime", 50);
        sb.set("Comment", "hi");
        sb.set("Nothing", 1);
        sb.setBypassed(true);
    )");

    auto* sb = net()->getNodeWithId("sb");
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(eval("sb.get(\"SmoothingTime\")"), juce::var(50));
    EXPECT_EQ(sb->getValueTree()[PropertyIds::Comment], juce::var("hi"));
    EXPECT_FALSE(sb->getValueTree().hasProperty("Nothing"));
    EXPECT_TRUE(eval("sb.get(\"Name\")").isUndefined()) << "tree properties are not node properties";
    EXPECT_EQ(eval("sb.isBypassed()"), juce::var(true));
    EXPECT_EQ(sb->getValueTree()[PropertyIds::Bypassed], juce::var(false)) << "the tree keeps its state";
    EXPECT_EQ(eval("sb.getNumParameters()"), juce::var(0));
}

TEST_F(NetworkScriptTest, SetParentMovesANodeWithItsConnections)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var a = n.createAndAdd("container.chain", "a", "net");
        const var b = n.createAndAdd("container.chain", "b", "net");
        n.createAndAdd("test.doubler", "first", "b");
        const var g = n.createAndAdd("test.gain", "g", "a");
        const var p = n.get("net").getParameter("P");
    )");

    auto* root = dynamic_cast<NodeContainer::MacroParameter*>(net()->getRootNode()->getParameterFromName("P"));
    ASSERT_NE(root, nullptr);
    auto* g = net()->getNodeWithId("g");
    root->addTarget(g->getParameterFromName("Gain"));
    ASSERT_EQ(root->getConnectionsTree().getNumChildren(), 1);

    run("g.setParent(\"b\", 0);");

    auto bNodes = net()->getNodeWithId("b")->getValueTree().getChildWithName(PropertyIds::Nodes);
    EXPECT_EQ(bNodes.getChild(0), g->getValueTree());
    EXPECT_EQ(root->getConnectionsTree().getNumChildren(), 1) << "the connection survives the move";
    EXPECT_EQ(g->getParentNode(), net()->getNodeWithId("b"));
    EXPECT_FALSE(g->isBeingMoved());
    EXPECT_FALSE(g->isBeingReparented());

    run("g.setParent(n, 5);");
    EXPECT_EQ(g->getValueTree().getParent(), net()->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes))
        << "the network object stands for its root; out-of-range indices append";

    run("g.setParent(\"nowhere\", 0);");
    EXPECT_FALSE(g->getValueTree().getParent().isValid());
}

TEST_F(NetworkScriptTest, ParametersDataIndicesAndChildrenFromScripts)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var outer = n.createAndAdd("container.chain", "outer", "net");
        const var inner = n.createAndAdd("container.chain", "inner", "outer");
        const var g = n.createAndAdd("test.gain", "g", "inner");
        n.createAndAdd("test.doubler", "d", "inner");
        n.createAndAdd("test.doubler", "last", "outer");
        const var added = outer.getParameter("Missing");
        const var none = g.getParameter("Missing");
    )");

    EXPECT_EQ(eval("g.getParameter(\"Gain\") == g.getParameter(0)"), juce::var(true));
    EXPECT_TRUE(eval("g.getParameter(3)").isUndefined());
    EXPECT_TRUE(eval("none").isUndefined());
    EXPECT_EQ(net()->getNodeWithId("g")->getParameterTree().getNumChildren(), 1);

    auto pt = net()->getNodeWithId("outer")->getParameterTree().getChildWithProperty(PropertyIds::ID, "Missing");
    ASSERT_TRUE(pt.isValid());
    EXPECT_EQ(static_cast<double>(pt[PropertyIds::MinValue]), 0.0);
    EXPECT_EQ(static_cast<double>(pt[PropertyIds::MaxValue]), 1.0);
    EXPECT_EQ(static_cast<double>(pt[PropertyIds::Value]), 1.0);
    EXPECT_TRUE(eval("added").isObject());

    juce::ValueTree tables("Tables");
    tables.addChild(juce::ValueTree("Table"), -1, nullptr);
    tables.addChild(juce::ValueTree("Table"), -1, nullptr);
    net()
        ->getNodeWithId("g")
        ->getValueTree()
        .getOrCreateChildWithName(PropertyIds::ComplexData, nullptr)
        .addChild(tables, -1, nullptr);

    EXPECT_EQ(eval("g.setComplexDataIndex(\"Table\", 1, 3)"), juce::var(true));
    EXPECT_EQ(tables.getChild(1)[PropertyIds::Index], juce::var(3));
    EXPECT_EQ(eval("g.setComplexDataIndex(\"Table\", 2, 3)"), juce::var(false));
    EXPECT_EQ(eval("g.setComplexDataIndex(\"SliderPack\", 0, 3)"), juce::var(false));

    run("const var all = outer.getChildNodes(true); const var direct = outer.getChildNodes(false);");
    EXPECT_EQ(eval("all.length"), juce::var(4));
    EXPECT_EQ(eval("all[0] == inner && all[1] == g && all[2] == n.get(\"d\") && all[3] == n.get(\"last\")"),
              juce::var(true));
    EXPECT_EQ(eval("direct.length"), juce::var(2));
    EXPECT_EQ(eval("g.getChildNodes(true).length"), juce::var(0));
}

TEST_F(NetworkScriptTest, WithoutAHolderThereIsNoNetwork)
{
    juce::ReferenceCountedObjectPtr<runa::ScriptingApi::Engine> plain(new runa::ScriptingApi::Engine(nullptr));
    EXPECT_TRUE(plain->createDspNetwork("net").isUndefined());
}

} // namespace
} // namespace test
} // namespace weavenet
