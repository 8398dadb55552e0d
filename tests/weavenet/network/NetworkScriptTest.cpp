// Networks as scripts see them: Engine.createDspNetwork and the network's
// methods through the interpreter.
#include "modules/dsp/VariantBuffer.h"
#include "scripting/api/Engine.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

namespace weavenet
{
namespace test
{
namespace
{

// Every test works on one network from two sides: scripts go in through run() and eval(), while
// net() gives C++ access to the same nodes and trees, so an edit made in script can be checked in
// the tree and the other way round.
class NetworkScriptTest : public NetworkTest
{
protected:
    NetworkScriptTest() { restart(); }

    /** A new script engine on a new holder: no network, no script variables. */
    void restart()
    {
        // The script engine goes first, then the API object, and the holder is replaced last: the
        // API object was built on a raw pointer to the holder, so neither it nor the script
        // variables should outlive the old one.
        engine = nullptr;
        engineApi = nullptr;
        holderForScripts = std::make_unique<TestHolder>();
        engineApi = new runa::ScriptingApi::Engine(holderForScripts.get());
        engine = std::make_unique<runa::RunaJavascriptEngine>();
        engine->addApiClass(engineApi.get());
    }

    // The failure check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value. A failing expression is therefore reported with its code and message, and the caller
    // still gets a var to compare. Lookups that give undefined must also pass this check, so they
    // are not script errors.
    juce::var eval(const juce::String& code)
    {
        juce::Result r = juce::Result::ok();
        auto v = engine->evaluateExpression(code, &r);
        EXPECT_TRUE(r.wasOk()) << code << ": " << r.getErrorMessage();
        return v;
    }

    // Constants declared in one run() stay known to later run() and eval() calls until restart().
    // The ASSERT leaves only this function: after a script error the calling test goes on with its
    // next line.
    void run(const juce::String& code)
    {
        const auto r = engine->runCode(code);
        ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    }

    // Asks the holder on each call, so the result follows a restart(). Node, parameter and network
    // pointers taken before a restart must not be used after it.
    DspNetwork* net() const { return holderForScripts->getActiveNetwork(); }

    // Members are destroyed in reverse order, which gives the same sequence as restart(): script
    // engine, API object, holder. Keep the holder declared first.
    std::unique_ptr<TestHolder> holderForScripts;
    juce::ReferenceCountedObjectPtr<runa::ScriptingApi::Engine> engineApi;
    std::unique_ptr<runa::RunaJavascriptEngine> engine;
};

TEST_F(NetworkScriptTest, CreateAndLookUp)
{
    // An empty ID leaves the naming to the network: the checks below expect "gain1" beside "gain",
    // and "doubler1". The parent of createAndAdd may be given as an ID or as the node object.
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var first = n.create("test.gain", "gain");
        const var second = n.create("test.gain", "");
        const var added = n.createAndAdd("test.doubler", "", "net");
        const var again = n.createAndAdd("test.doubler", "", n.get("net"));
    )");

    ASSERT_NE(net(), nullptr);
    EXPECT_EQ(net()->getId(), "net");
    // Creating with an ID that is already taken hands back the existing node, not a second one.
    EXPECT_EQ(eval("n.create(\"test.gain\", \"gain\") == first"), juce::var(true));
    EXPECT_NE(net()->getNodeWithId("gain1"), nullptr);
    // Four nodes were made, but create() only registers a node with the network. Just the two from
    // createAndAdd sit in the root's tree.
    EXPECT_EQ(net()->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes).getNumChildren(), 2);
    EXPECT_NE(net()->getNodeWithId("doubler1"), nullptr);
    // The root node carries the network's own ID, which is why "net" works as a parent in these
    // scripts.
    EXPECT_EQ(eval("n.get(\"net\")").getObject(), net()->getRootNode());
    EXPECT_TRUE(eval("n.get(\"missing\")").isUndefined());
    EXPECT_TRUE(eval("n.create(\"test.unknown\", \"u\")").isUndefined());
    // The same rule holds for networks: a second call with the same ID returns the one that
    // exists.
    EXPECT_EQ(eval("Engine.createDspNetwork(\"net\") == n"), juce::var(true));
}

TEST_F(NetworkScriptTest, CreateFromJsonAndParameterData)
{
    // Only the second description is sound. The first is no object, and the third fails at its
    // second child, after "g2" has been reached. Of the three data entries one fits; the others
    // name an unknown node and an unknown parameter.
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
    // A failed build returns undefined but is not rolled back: the child created before the
    // unknown path stays registered with the network.
    EXPECT_TRUE(eval("broken").isUndefined());
    EXPECT_NE(net()->getNodeWithId("g2"), nullptr);
    // Entries that match nothing are skipped, so the result is true although two of the three had
    // no target.
    EXPECT_EQ(eval("dataResult"), juce::var(true));

    auto* gain = net()->getNodeWithId("g")->getParameterFromName("Gain");
    EXPECT_DOUBLE_EQ(gain->getValue(), 0.5);
    // The list must hold the one parameter that was set and nothing for the skipped entries.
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

    // IDs are looked up across the whole network whatever the depth: "sel" sits two containers
    // below "os".
    for (auto* id : {"os", "ms", "fix", "sel"})
        EXPECT_NE(net()->getNodeWithId(id), nullptr) << id;

    // The call returns the outermost node of the description, not the last one built.
    EXPECT_EQ(eval("os").getObject(), net()->getNodeWithId("os"));
    // The JSON lists no parameters, so these come from the nodes themselves when they are built.
    EXPECT_NE(net()->getNodeWithId("os")->getParameterFromName("Oversampling"), nullptr);
    EXPECT_EQ(net()->getNodeWithId("sel")->getNumParameters(), 4);
}

TEST_F(NetworkScriptTest, ClearUndoAndAssignment)
{
    // The undo manager is not enabled here, so undo() has nothing to take back and returns false.
    // Assigning to n["g"] must neither stop the script nor replace the node.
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

    // The first flag emptied the root's tree and left the node object registered. The second flag
    // is what drops "g", which by now has no parent.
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

    // The lengths differ so that sample 300 exists only in the first buffer: the common length is
    // 256, and index 300 lies beyond it.
    auto* a = new juce::VariantBuffer(512);
    auto* b = new juce::VariantBuffer(256);
    // The vars hold the references that keep the buffers alive; a and b only borrow them and stay
    // valid as long as va and vb do.
    juce::var va(a), vb(b);
    a->setSample(0, 1.0f);
    a->setSample(300, 1.0f);
    b->setSample(0, 1.0f);

    // The 4 in the list is no buffer. It must neither fail the call nor count as a channel. The
    // wrapper function exists because buffers made in C++ can reach the script as call arguments.
    run("function go(a, b) { n.processBlock([a, b, 4]); }");
    juce::var args[] = {va, vb};
    juce::Result r = juce::Result::ok();
    engine->callFunctionByName("go", juce::var::NativeFunctionArgs({}, args, 2), &r);
    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();

    EXPECT_FLOAT_EQ(a->sampleRef(0), 2.0f);
    EXPECT_FLOAT_EQ(b->sampleRef(0), 2.0f);
    EXPECT_FLOAT_EQ(a->sampleRef(300), 1.0f) << "beyond the shorter buffer nothing is processed";
}

TEST_F(NetworkScriptTest, NodePropertiesAndBypassFromScripts)
{
    // Three kinds of key: "SmoothingTime" is a property of the node, "Comment" lives in its tree,
    // and "Nothing" is neither. Setting the last one is ignored without a script error.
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
    // The script reads the live bypass state, which setBypassed() changed. The tree property
    // checked next is a separate value and still says false.
    EXPECT_EQ(eval("sb.isBypassed()"), juce::var(true));
    EXPECT_EQ(sb->getValueTree()[PropertyIds::Bypassed], juce::var(false)) << "the tree keeps its state";
    EXPECT_EQ(eval("sb.getNumParameters()"), juce::var(0));
}

TEST_F(NetworkScriptTest, SetParentMovesANodeWithItsConnections)
{
    // "first" is put into "b" so that the insert index matters: in an empty container the moved
    // node would be child 0 whatever index was used.
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var a = n.createAndAdd("container.chain", "a", "net");
        const var b = n.createAndAdd("container.chain", "b", "net");
        n.createAndAdd("test.doubler", "first", "b");
        const var g = n.createAndAdd("test.gain", "g", "a");
        const var p = n.get("net").getParameter("P");
    )");

    // The parameter "P" exists because the script asked the root container for it. The cast is
    // needed to reach addTarget() and the connections tree.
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
    // Both flags mark a move in progress, so they must be down again once setParent() has
    // returned.
    EXPECT_FALSE(g->isBeingMoved());
    EXPECT_FALSE(g->isBeingReparented());

    run("g.setParent(n, 5);");
    EXPECT_EQ(g->getValueTree().getParent(), net()->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes))
        << "the network object stands for its root; out-of-range indices append";

    // An unknown parent ID does not leave the node where it was: it is taken out of its container
    // and has no parent afterwards. The script call itself still succeeds.
    run("g.setParent(\"nowhere\", 0);");
    EXPECT_FALSE(g->getValueTree().getParent().isValid());
}

TEST_F(NetworkScriptTest, ParametersDataIndicesAndChildrenFromScripts)
{
    // The layout is outer [inner [g, d], last]. Asking a container for a missing parameter creates
    // it, while asking a plain node such as "g" does not, so "added" is an object and "none" is
    // undefined.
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
    // The failed lookups above, by index and by name, must not have added anything to the node's
    // tree.
    EXPECT_EQ(net()->getNodeWithId("g")->getParameterTree().getNumChildren(), 1);

    // A parameter made on demand gets the range 0 to 1 and starts at 1; step and skew take the
    // general property defaults.
    auto pt = net()->getNodeWithId("outer")->getParameterTree().getChildWithProperty(PropertyIds::ID, "Missing");
    ASSERT_TRUE(pt.isValid());
    EXPECT_EQ(static_cast<double>(pt[PropertyIds::MinValue]), 0.0);
    EXPECT_EQ(static_cast<double>(pt[PropertyIds::MaxValue]), 1.0);
    EXPECT_EQ(static_cast<double>(pt[PropertyIds::Value]), 1.0);
    EXPECT_EQ(pt[PropertyIds::StepSize], getDefaultPropertyValue(PropertyIds::StepSize));
    EXPECT_EQ(pt[PropertyIds::SkewFactor], getDefaultPropertyValue(PropertyIds::SkewFactor));
    EXPECT_TRUE(eval("added").isObject());

    // Two "Table" children give slots 0 and 1, so slot 2 below is the first one out of range.
    juce::ValueTree tables("Tables");
    tables.addChild(juce::ValueTree("Table"), -1, nullptr);
    tables.addChild(juce::ValueTree("Table"), -1, nullptr);
    // A ValueTree is a handle to shared data: after being added here, "tables" still refers to the
    // same nodes, and the index written by the script shows up through it.
    net()
        ->getNodeWithId("g")
        ->getValueTree()
        .getOrCreateChildWithName(PropertyIds::ComplexData, nullptr)
        .addChild(tables, -1, nullptr);

    // The arguments are the data type, the slot and the index to store. The result is false when
    // the slot does not exist, and also when the node has no list of that type.
    EXPECT_EQ(eval("g.setComplexDataIndex(\"Table\", 1, 3)"), juce::var(true));
    EXPECT_EQ(tables.getChild(1)[PropertyIds::Index], juce::var(3));
    EXPECT_EQ(eval("g.setComplexDataIndex(\"Table\", 2, 3)"), juce::var(false));
    EXPECT_EQ(eval("g.setComplexDataIndex(\"SliderPack\", 0, 3)"), juce::var(false));

    // The recursive list is depth first with each container before its own children: inner, g, d,
    // last. The direct one holds only inner and last.
    run("const var all = outer.getChildNodes(true); const var direct = outer.getChildNodes(false);");
    EXPECT_EQ(eval("all.length"), juce::var(4));
    EXPECT_EQ(eval("all[0] == inner && all[1] == g && all[2] == n.get(\"d\") && all[3] == n.get(\"last\")"),
              juce::var(true));
    EXPECT_EQ(eval("direct.length"), juce::var(2));
    // A node that is no container gives an empty array, not undefined, so scripts can loop over
    // it.
    EXPECT_EQ(eval("g.getChildNodes(true).length"), juce::var(0));
}

TEST_F(NetworkScriptTest, ConnectToBypassReadsTextAndObjectDescriptions)
{
    struct Case
    {
        const char* name;
        const char* setup;       // builds "lfo1" and the soft bypass "sb"
        const char* description; // the script value handed to connectToBypass
        const char* source;      // the bypass source the node then reports
    };

    // An empty source means that no connection may be made. In the "object" case the index 2 needs
    // "NumParameters" set to 3, which gives targets 0 to 2, and the source is then written with
    // brackets, "lfo1[2]". The last case names a parameter that does exist, but its node is no
    // container, so it is refused too.
    const Case cases[] = {
        {"text", R"(n.createAndAdd("container.chain", "lfo1", "net").getParameter("Value");)", "\"lfo1.Value\"",
         "lfo1.Value"},
        {"object", R"(n.createAndAdd("control.xfader", "lfo1", "net").set("NumParameters", 3);)",
         R"({"ID": "lfo1", "ParameterId": 2, "SwitchTarget": true})", "lfo1[2]"},
        {"object of a container", R"(n.createAndAdd("container.chain", "lfo1", "net").getParameter("Value");)",
         R"({"ID": "lfo1", "ParameterId": "Value"})", "lfo1.Value"},
        {"unknown node", R"(n.createAndAdd("container.chain", "lfo1", "net").getParameter("Value");)",
         "\"nowhere.Value\"", ""},
        {"unknown parameter", R"(n.createAndAdd("container.chain", "lfo1", "net").getParameter("Value");)",
         "\"lfo1.Other\"", ""},
        {"a node that is no container", R"(n.createAndAdd("test.gain", "lfo1", "net");)", "\"lfo1.Gain\"", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case builds "net", "sb" and "lfo1" again, and existing IDs would return the nodes
        // and connections of the case before.
        restart();

        run("const var n = Engine.createDspNetwork(\"net\");"
            "const var sb = n.createAndAdd(\"container.soft_bypass\", \"sb\", \"net\");" +
            juce::String(c.setup));

        // Wrapped in a String so that the text is compared and not the pointers. The three targets
        // must exist before the connection to index 2 is tried.
        if (juce::String(c.name) == "object")
        {
            ASSERT_EQ(net()
                          ->getNodeWithId("lfo1")
                          ->getValueTree()
                          .getChildWithName(PropertyIds::SwitchTargets)
                          .getNumChildren(),
                      3);
        }

        run("sb.connectToBypass(" + juce::String(c.description) + ");");
        auto* sb = net()->getNodeWithId("sb");
        EXPECT_EQ(sb->getDynamicBypassSource(true), c.source);

        // connecting twice keeps one connection; no description removes it
        run("sb.connectToBypass(" + juce::String(c.description) + ");");
        // Walks the whole network tree, so a connection is counted wherever it is stored, under a
        // parameter or under a switch target. The lambda calls itself, which is why it is held in
        // a std::function and captured by reference.
        int numConnections = 0;
        std::function<void(const juce::ValueTree&)> count = [&](const juce::ValueTree& t)
        {
            if (t.hasType(PropertyIds::Connection) && t[PropertyIds::NodeId].toString() == "sb")
                ++numConnections;

            for (auto child : t)
                count(child);
        };
        count(net()->getValueTree());
        EXPECT_EQ(numConnections, juce::String(c.source).isEmpty() ? 0 : 1);

        // Passing undefined disconnects. For the cases that never connected it must simply leave
        // the source empty.
        run("sb.connectToBypass(undefined);");
        EXPECT_EQ(sb->getDynamicBypassSource(true), "");
    }
}

TEST_F(NetworkScriptTest, GetParameterOutOfRangeIsUndefined)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var g = n.createAndAdd("test.gain", "g", "net");
    )");

    // With one parameter, 0 is the only valid index and 1 is the first beyond the end.
    EXPECT_EQ(eval("g.getNumParameters()"), juce::var(1));
    EXPECT_TRUE(eval("g.getParameter(0)").isObject());

    for (auto* index : {"-1", "1", "1000"})
        EXPECT_TRUE(eval("g.getParameter(" + juce::String(index) + ")").isUndefined()) << index;

    // a container makes a parameter for a missing name, never for an index
    run(R"(const var c = n.createAndAdd("container.chain", "c", "net");)");

    // The container has no parameters yet, so even index 0 finds nothing. An empty name is treated
    // like an index here: it creates no parameter.
    for (auto* index : {"0", "-1", "3", "\"\""})
        EXPECT_TRUE(eval("c.getParameter(" + juce::String(index) + ")").isUndefined()) << index;

    // Must run before "Made" is requested: it proves that none of the four lookups left a
    // parameter behind.
    EXPECT_EQ(net()->getNodeWithId("c")->getParameterTree().getNumChildren(), 0);
    EXPECT_TRUE(eval("c.getParameter(\"Made\")").isObject());
    EXPECT_EQ(eval("c.getParameter(0) == c.getParameter(\"Made\")"), juce::var(true));
}

TEST_F(NetworkScriptTest, ProcessBlockRunsEveryChannelOrOnlyTheSamplesAllBuffersHold)
{
    // "processed" is the shorter of the two lengths and "mismatch" says whether they differ: 16
    // and 64 give 16 and true.
    struct Case
    {
        int lengthA, lengthB;
        int processed;
        bool mismatch;
    };

    // The shorter buffer comes second in one case and first in another, so the limit cannot be
    // taken from one fixed channel.
    const Case cases[] = {{64, 64, 64, false}, {64, 32, 32, true}, {16, 64, 16, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.lengthA) + " and " + juce::String(c.lengthB));
        restart();
        run(R"(
            const var n = Engine.createDspNetwork("net");
            n.createAndAdd("test.doubler", "d", "net");
            function go(a, b) { n.processBlock([a, b]); }
        )");
        net()->setNumChannels(2);
        run("n.prepareToPlay(44100.0, 64);");
        // The last error is kept outside the network and survives restart(), so a message from an
        // earlier case or test would otherwise be read as this one's.
        runa::clearLastObjectError();

        auto* a = new juce::VariantBuffer(c.lengthA);
        auto* b = new juce::VariantBuffer(c.lengthB);
        juce::var va(a), vb(b);

        // The channels get opposite signs, so a mix-up between them would show in the result.
        for (int i = 0; i < c.lengthA; ++i)
            a->setSample(i, 1.0f);
        for (int i = 0; i < c.lengthB; ++i)
            b->setSample(i, -1.0f);

        juce::var args[] = {va, vb};
        juce::Result r = juce::Result::ok();
        engine->callFunctionByName("go", juce::var::NativeFunctionArgs({}, args, 2), &r);
        ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();

        // Below the limit each sample is doubled exactly once, 1 to 2; from the limit on it keeps
        // its input. With 64 and 32, samples 32 to 63 of the first buffer stay at 1.
        for (int i = 0; i < c.lengthA; ++i)
            ASSERT_FLOAT_EQ(a->sampleRef(i), i < c.processed ? 2.0f : 1.0f) << i;
        for (int i = 0; i < c.lengthB; ++i)
            ASSERT_FLOAT_EQ(b->sampleRef(i), i < c.processed ? -2.0f : -1.0f) << i;

        // The mismatch is reported in addition to processing the common part, and the script call
        // still counts as successful. Equal lengths must report nothing.
        EXPECT_EQ(runa::getLastObjectError() == "Buffer mismatch", c.mismatch);
    }

    // no buffers: an empty block, nothing to report
    runa::clearLastObjectError();
    // This still runs on the network of the last case, prepared for two channels, so an empty list
    // is accepted there as well.
    run("n.processBlock([]);");
    EXPECT_EQ(runa::getLastObjectError(), "");
}

TEST_F(NetworkScriptTest, ClearAndUndoThroughTheUndoManager)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        n.createAndAdd("test.gain", "g", "net");
        n.get("net").getParameter("P");
    )");

    // Enabling undo also starts the network's timer. The tick is called by hand, so the test does
    // not wait for it.
    net()->setEnableUndoManager(true);
    EXPECT_EQ(net()->getTimerInterval(), 1500);
    net()->timerCallback();

    // The handle keeps pointing at the root's data, so it shows the state after the clear and
    // again after each undo.
    auto rootTree = net()->getRootNode()->getValueTree();
    run("n.clear(true, false);");
    EXPECT_EQ(rootTree.getChildWithName(PropertyIds::Nodes).getNumChildren(), 0);
    EXPECT_EQ(rootTree.getChildWithName(PropertyIds::Parameters).getNumChildren(), 0);

    // Nodes and parameters were removed in the same step, so a single undo brings both back.
    EXPECT_EQ(eval("n.undo()"), juce::var(true));
    EXPECT_EQ(rootTree.getChildWithName(PropertyIds::Nodes).getNumChildren(), 1);
    EXPECT_EQ(rootTree.getChildWithName(PropertyIds::Parameters).getNumChildren(), 1);
    EXPECT_EQ(eval("n.undo()"), juce::var(false)) << "the edits before undo was enabled stay";

    // With undo switched off again, the clear is carried out but not recorded.
    net()->setEnableUndoManager(false);
    run("n.clear(true, false);");
    EXPECT_EQ(eval("n.undo()"), juce::var(false));
}

// The network starts a new undo step on each tick of its 1500 ms clock; the
// test is the clock.
TEST_F(NetworkScriptTest, EditsWithinOneTickUndoTogether)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var g = n.createAndAdd("test.gain", "g", "net");
    )");

    // The node was created before this point, so its creation belongs to no undo step. The tick
    // makes the first edits below start a step of their own.
    net()->setEnableUndoManager(true);
    net()->timerCallback();

    auto* g = net()->getNodeWithId("g");
    // Both helpers read the tree, since that is where the undone edits are put back.
    auto value = [g] { return static_cast<double>(g->getParameterFromIndex(0)->getTreeData()[PropertyIds::Value]); };
    auto comment = [g] { return g->getValueTree()[PropertyIds::Comment].toString(); };

    // Step one sets 0.25 and "first"; after the tick, step two sets 0.5 and "second" and adds "d".
    // The first undo returns to 0.25 and "first" and removes "d" again; the second clears the
    // comment and leaves 0.25 behind.
    run(R"(g.getParameter(0).setValueSync(0.25); g.set("Comment", "first");)");
    net()->timerCallback();
    run(R"(g.getParameter(0).setValueSync(0.5); g.set("Comment", "second"); n.createAndAdd("test.doubler", "d", "net");)");

    EXPECT_EQ(eval("n.undo()"), juce::var(true));
    EXPECT_DOUBLE_EQ(value(), 0.25);
    EXPECT_EQ(comment(), "first");
    EXPECT_FALSE(net()
                     ->getRootNode()
                     ->getValueTree()
                     .getChildWithName(PropertyIds::Nodes)
                     .getChildWithProperty(PropertyIds::ID, "d")
                     .isValid());

    EXPECT_EQ(eval("n.undo()"), juce::var(true));
    EXPECT_EQ(comment(), "");
    EXPECT_NE(value(), 0.25);
}

TEST_F(NetworkScriptTest, ParameterConstantsSettersAndRange)
{
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var g = n.createAndAdd("test.gain", "g", "net");
        const var p = g.getParameter("Gain");
    )");

    // Each constant evaluates to its own name, so a script can pass it as the key to
    // setRangeProperty().
    for (auto* key : {"MinValue", "MaxValue", "MidPoint", "StepSize"})
        EXPECT_EQ(eval("p." + juce::String(key)), juce::var(key)) << key;

    auto* p = net()->getNodeWithId("g")->getParameterFromName("Gain");
    auto tree = p->getTreeData();
    EXPECT_EQ(eval("p.getId()"), juce::var("Gain"));

    run("p.setValueSync(0.25);");
    EXPECT_DOUBLE_EQ(static_cast<double>(tree[PropertyIds::Value]), 0.25);
    EXPECT_DOUBLE_EQ(static_cast<double>(eval("p.getValue()")), 0.25);

    // The two setters differ in where the value goes: the sync one writes the tree as well, the
    // async one changes only the live value that getValue() returns.
    run("p.setValueAsync(0.75);");
    EXPECT_DOUBLE_EQ(static_cast<double>(tree[PropertyIds::Value]), 0.25) << "the tree is left alone";
    EXPECT_DOUBLE_EQ(static_cast<double>(eval("p.getValue()")), 0.75);

    struct Key
    {
        const char* key;
        bool written;
    };

    for (const auto& k : {Key{"MinValue", true}, Key{"MaxValue", true}, Key{"StepSize", true}, Key{"SkewFactor", true},
                          Key{"Value", false}, Key{"ID", false}, Key{"Bogus", false}})
    {
        // 0.125 is chosen to differ from what the unwritten keys hold: "Value" is still 0.25 in
        // the tree after the async call. Only range keys are accepted; the others are ignored
        // without a script error.
        run("p.setRangeProperty(\"" + juce::String(k.key) + "\", 0.125);");
        EXPECT_EQ(tree[juce::Identifier(k.key)] == juce::var(0.125), k.written) << k.key;
    }

    run(R"(
        p.setRangeFromObject({"MinValue": -12.0, "MaxValue": 6.0, "SkewFactor": 0.5, "StepSize": 0.5,
                              "Inverted": true});
        const var r = p.getRangeObject();
    )");

    EXPECT_EQ(eval("r.MinValue"), juce::var(-12.0));
    EXPECT_EQ(eval("r.MaxValue"), juce::var(6.0));
    EXPECT_EQ(eval("r.SkewFactor"), juce::var(0.5));
    EXPECT_EQ(eval("r.StepSize"), juce::var(0.5));
    EXPECT_EQ(eval("r.Inverted"), juce::var(true));

    // what the range object says is what setting it writes
    run("p.setRangeFromObject({\"MinValue\": 0.0, \"MaxValue\": 1.0}); p.setRangeFromObject(r);");
    // The range was set to 0 to 1 before "r" was applied again, so these values can only come from
    // "r". That also shows "r" is a snapshot which does not follow later changes of the parameter.
    const auto range = runa::ParameterRange::fromValueTree(tree);
    EXPECT_EQ(range.start, -12.0);
    EXPECT_EQ(range.end, 6.0);
    EXPECT_EQ(range.skew, 0.5);
    EXPECT_EQ(range.interval, 0.5);
    EXPECT_TRUE(range.inverted);

    // A parameter's debug name is a fixed word and not its ID, "Gain"; the network's is its ID.
    EXPECT_EQ(p->debugNameText(), "Parameter");
    EXPECT_EQ(net()->debugNameText(), "net");
    EXPECT_EQ(net()->debugDataTypeText(), "DspNetwork");
    EXPECT_EQ(net()->objectTypeId().toString(), "DspNetwork");
}

TEST_F(NetworkScriptTest, ConnectionMethods)
{
    // "P" is requested first so that the root has a parameter to connect from. A target that is no
    // parameter gives undefined and lets the script run on.
    run(R"(
        const var n = Engine.createDspNetwork("net");
        const var g = n.createAndAdd("test.gain", "g", "net");
        const var top = n.get("net");
        top.getParameter("P");
        const var c = top.connectTo(g.getParameter("Gain"), "P");
        const var notAParameter = top.connectTo(5, "P");
    )");

    EXPECT_TRUE(eval("notAParameter").isUndefined());
    ASSERT_TRUE(eval("c").isObject());
    EXPECT_EQ(dynamic_cast<runa::DebugableObjectBase*>(eval("c").getObject())->debugNameText(), "Connection");

    // Taken while connected and read again after disconnecting; as a shared handle it shows the
    // flag in both states.
    auto gainTree = net()->getNodeWithId("g")->getParameterFromName("Gain")->getTreeData();
    EXPECT_TRUE(static_cast<bool>(gainTree[PropertyIds::Automated]));

    EXPECT_EQ(eval("c.getTarget() == g.getParameter(\"Gain\")"), juce::var(true));
    EXPECT_EQ(eval("c.getSourceNode(false) == top"), juce::var(true));
    EXPECT_EQ(eval("c.isConnected()"), juce::var(true));
    EXPECT_TRUE(eval("c.getConnectionType()").isInt());
    EXPECT_EQ(eval("c.getUpdateRate()"), juce::var(0)) << "nothing was processed";

    // The script still holds the connection object after this, so its methods must keep working:
    // it reports itself as not connected and has no source node for either argument.
    run("c.disconnect();");
    EXPECT_EQ(eval("c.isConnected()"), juce::var(false));
    EXPECT_TRUE(eval("c.getSourceNode(false)").isUndefined());
    EXPECT_TRUE(eval("c.getSourceNode(true)").isUndefined());
    EXPECT_FALSE(static_cast<bool>(gainTree[PropertyIds::Automated])) << "its watcher went with it";
    // The entry must also be gone from the source parameter's tree, not just from the script
    // object.
    EXPECT_EQ(net()
                  ->getRootNode()
                  ->getParameterFromName("P")
                  ->getTreeData()
                  .getChildWithName(PropertyIds::Connections)
                  .getNumChildren(),
              0);

    // a parameter asks for its source by description
    run("const var again = g.getParameter(\"Gain\").addConnectionFrom(\"net.P\");");
    // The reverse of connectTo(): the target asks for its source, written as node ID, dot,
    // parameter name. It works on the pair that was just disconnected.
    EXPECT_EQ(eval("again.isConnected() && again.getTarget() == g.getParameter(\"Gain\")"), juce::var(true));
}

TEST_F(NetworkScriptTest, WithoutAHolderThereIsNoNetwork)
{
    // An engine API object may be built without a holder. Creating a network then gives undefined,
    // so the null pointer must be checked before use.
    juce::ReferenceCountedObjectPtr<runa::ScriptingApi::Engine> plain(new runa::ScriptingApi::Engine(nullptr));
    EXPECT_TRUE(plain->createDspNetwork("net").isUndefined());
}

} // namespace
} // namespace test
} // namespace weavenet
