// Script broadcasters through the real interpreter: construction, the send
// path, delivery threads, target order, named arguments and the targets.

#include "scripting/api/ScriptBroadcaster.h"
#include "frontend/LockHelpers.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/AllocationCounting.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include <thread>

namespace runa
{
namespace
{

using Broadcaster = ScriptingObjects::ScriptBroadcaster;

class ScriptBroadcasterTest : public test::ScriptCodeTest
{
protected:
    ScriptBroadcasterTest() { compileOk("var got = []; var b;"); }

    void fresh() { run("got = []; b = undefined;"); }

    /** Runs the code with an empty got; no message may arrive. */
    void expectNoMessages(const juce::String& code)
    {
        run("got = [];" + code);
        runMessageLoop(50);
        EXPECT_EQ(eval("got.length"), "0") << code;
    }

    Broadcaster* broadcaster(const juce::String& name = "b")
    {
        return dynamic_cast<Broadcaster*>(rootValue(name).getObject());
    }

    /** Runs the code on a thread the pool knows nothing of, where
        asynchronous jobs are queued for the script thread. */
    void runOnOtherThread(const juce::String& code)
    {
        juce::String error;
        std::thread t([&]() { error = run(code); });
        t.join();
        EXPECT_TRUE(error.isEmpty()) << error;
    }
};

TEST_F(ScriptBroadcasterTest, SendPathCases)
{
    const CodeCase cases[] = {
        // one unnamed argument: a single value fills it, an array gives its first element
        {"b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });"
         "b.sendMessage(5, true); b.sendMessage([1, 2], true);",
         "got.join(',')", "0,5,1"},
        // two arguments: a shorter array changes nothing, a single value fills both
        {"b = Engine.createBroadcaster({a: 1, c: 2});"
         "b.addListener('', 't', function(x, y) { got.push(x + ':' + y); });"
         "b.sendMessage([1], true); b.sendMessage(7, true);",
         "got.join(',')", "1:2,7:7"},
        // named arguments without defaults: an undefined value calls nobody
        {"b = Engine.createBroadcaster({id: 'x', args: ['a', 'c']});"
         "b.addListener('', 't', function(x, y) { got.push(x + ':' + y); });"
         "b.sendMessage([1, undefined], true); got.push(b.a); b.sendMessage([1, 2], true);",
         "got.join(',')", "1,1:2"},
        // args given as an object keep their defaults
        {"b = Engine.createBroadcaster({id: 'x', args: {a: 3, c: 4}});", "b.a + '/' + b.c", "3/4"},
        // the same values again do nothing unless resent or queued
        {"b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });"
         "b.sendMessage(3, true); b.sendMessage(3, true); b.resendLastMessage(true);"
         "b.setEnableQueue(true); b.sendMessage(3, true);",
         "got.join(',')", "0,3,3,3"},
        // bypassed sends store the values; enabling resends them at once
        {"b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });"
         "b.setBypassed(true, false, false); b.sendMessage(4, true); got.push('b' + b.isBypassed());"
         "b.setBypassed(false, true, true);",
         "got.join(',')", "0,b1,4"},
        // a bypass scope holds deliveries back and resends at its end
        {"b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });"
         "{ .bypass(b); b.sendMessage(9, true); got.push('in'); }",
         "got.join(',') + ',' + b.isBypassed()", "0,in,9,0"},
        // priorities: higher first, equal ones after the first equal one
        {"b = Engine.createBroadcaster(1);"
         "b.addListener('', {id: 'p0', priority: 0}, function(x) { got.push('p0'); });"
         "b.addListener('', {id: 'p5', priority: 5}, function(x) { got.push('p5'); });"
         "b.addListener('', {id: 'q0', priority: 0}, function(x) { got.push('q0'); });"
         "got = []; b.sendMessage(2, true);",
         "got.join(',')", "p5,p0,q0"},
        {"b = Engine.createBroadcaster(1);"
         "b.addListener('', 'A', function(x) { got.push('A'); });"
         "b.addListener('', 'B', function(x) { got.push('B'); });"
         "b.addListener('', 'C', function(x) { got.push('C'); });"
         "got = []; b.sendMessage(2, true);",
         "got.join(',')", "A,C,B"},
        // removal by id, once
        {"b = Engine.createBroadcaster(1); b.addListener('', 't1', function(x) {});"
         "got.push(b.removeListener('t1')); got.push(b.removeListener('t1'));",
         "got.join(',')", "1,0"},
        // named-argument assignment delivers at once; an unknown name stores nothing
        {"b = Engine.createBroadcaster({a: 1}); b.addListener('', 't', function(x) { got.push(x); });"
         "b.a = 6; b.a = 6; b.zz = 8;",
         "got.join(',') + '/' + b.zz", "1,6/undefined"},
        // a target added while undefined values are last waits for the first message
        {"b = Engine.createBroadcaster(['a']); b.addListener('', 't', function(x) { got.push(x); });"
         "b.setSendMessageForUndefinedArgs(true); b.addListener('', 'u', function(x) { got.push('u' + x); });",
         "got.join(',')", "uundefined"},
        // a reset delivers the defaults without changing the last values
        {"b = Engine.createBroadcaster({a: 1}); b.addListener('', 't', function(x) { got.push(x); });"
         "b.sendMessage(5, true); b.reset();",
         "got.join(',') + '/' + b.a", "1,5,1/5"},
    };

    runCases([this]() { fresh(); }, cases);
}

TEST_F(ScriptBroadcasterTest, MetadataIsParsedVerbatim)
{
    struct Case
    {
        juce::var value;
        bool strict;
        const char* error;
        juce::uint32 colour;
    };

    auto object = [](std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        auto* o = new juce::DynamicObject();

        for (const auto& [k, v] : props)
            o->setProperty(k, v);

        return juce::var(o);
    };

    const Case cases[] = {
        {"name", true, "", 0xFF808080},
        {"", true, "metadata string must not be empty", 0xFF808080},
        {42, true, "metadata must be a JSON object with `id`, [`commment` and `colour`]", 0xFFD3D3D3},
        {42, false, "", 0xFFD3D3D3},
        {object({{"comment", "c"}}), true, "metadata must have at least a id property", 0xFFD3D3D3},
        {object({{"id", "a"}, {"colour", "0xFF112233"}}), true, "", 0xFF112233},
        {object({{"id", "a"}, {"colour", 255}}), true, "", 255},
    };

    for (const auto& c : cases)
    {
        const Broadcaster::Metadata m(c.value, c.strict);
        EXPECT_EQ(m.r.getErrorMessage(), juce::String(c.error)) << c.value.toString();
        EXPECT_EQ(m.colour, c.colour) << c.value.toString();
    }

    // h = h * 101 + code point
    EXPECT_EQ(Broadcaster::Metadata::hashOf("ab"), 97 * 101 + 98);
    EXPECT_EQ(Broadcaster::Metadata("ab", true), Broadcaster::Metadata(object({{"id", "ab"}}), true));

    const Broadcaster::Metadata tagged(object({{"id", "a"},
                                               {"tags", juce::Array<juce::var>{"x", "y"}},
                                               {"priority", 3},
                                               {"visible", false},
                                               {"colour", -1}}),
                                       true);
    EXPECT_EQ(tagged.tags.size(), 2);
    EXPECT_EQ(tagged.priority, 3);
    EXPECT_FALSE(tagged.visible);
    EXPECT_NE(tagged.colour, 0xFFD3D3D3u);
}

TEST_F(ScriptBroadcasterTest, AFailingTargetStopsTheDelivery)
{
    EXPECT_EQ(run("b = Engine.createBroadcaster({id: 'bc', args: {a: 1}});"
                  "b.addListener('', 'first', function(x) { got.push('first'); });"
                  "b.addListener('', 'second', function(x) { if (x == 2) got.noSuchMethod(); got.push('second'); });"
                  "b.addListener('', 'third', function(x) { got.push('third'); });"
                  "got = [];"),
              juce::String());

    struct ErrorLog
    {
        juce::String last;
        JUCE_DECLARE_WEAK_REFERENCEABLE(ErrorLog)
    } log;

    auto* bc = broadcaster();
    ASSERT_NE(bc, nullptr);
    bc->itemErrors.addListener(
        log, [](ErrorLog& l, Broadcaster::ItemBase*, const juce::String& e) { l.last = e; }, false);

    EXPECT_EQ(run("b.sendMessage(2, true);"), "");
    // priority order: first, third, second
    EXPECT_EQ(eval("got.join(',')"), "first,third");
    EXPECT_TRUE(bc->getLastResult().failed());
    EXPECT_TRUE(loopUntil([&]() { return log.last.isNotEmpty(); }));
    EXPECT_TRUE(log.last.startsWith("bc: ")) << log.last;
    bc->itemErrors.removeListener(&log);
}

TEST_F(ScriptBroadcasterTest, AsyncSendsCoalesceUnlessQueued)
{
    struct Case
    {
        bool queue;
        bool otherThread;
        const char* expected;
    };

    // Without a running engine the message thread runs the job at once;
    // another thread queues it for the script thread, after the lock is free.
    const Case cases[] = {
        {false, false, "0,1,2,3"},
        {true, false, "0,1,2,3"},
        {false, true, "0,3"},
        {true, true, "0,1,2,3"},
    };

    for (const auto& c : cases)
    {
        fresh();
        run("b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });"
            "b.setEnableQueue(" +
            juce::String(c.queue ? "true" : "false") + ");");

        const juce::String sends = "b.sendAsyncMessage(1); b.sendAsyncMessage(2); b.sendAsyncMessage(3);";

        if (c.otherThread)
            runOnOtherThread(sends);
        else
            run(sends);

        EXPECT_TRUE(
            loopUntil([&]() { return !broadcaster()->isAsyncPending() && eval("got[got.length - 1]") == "3"; }));
        juce::Thread::sleep(30);
        EXPECT_EQ(eval("got.join(',')"), c.expected) << c.queue << " " << c.otherThread;
    }
}

TEST_F(ScriptBroadcasterTest, AnAsyncSendFromTheAudioThreadLeavesNoPendingFlag)
{
    run("b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });");
    auto* bc = broadcaster();

    std::thread audio(
        [&]()
        {
            mc.getKillStateHandler().registerAudioThread();
            bc->sendMessageInternal(4, false);
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();

    EXPECT_FALSE(bc->isAsyncPending());
    run("b.sendAsyncMessage(5);");
    EXPECT_EQ(eval("got.join(',')"), "0,5");
}

TEST_F(ScriptBroadcasterTest, UsedAsACallbackChecksTheArgumentCount)
{
    run("b = Engine.createBroadcaster({id: 'cb', args: ['a', 'c']});"
        "b.addListener('', 't', function(x, y) { got.push(x + y); });");
    auto* bc = broadcaster();

    juce::var one[] = {1};
    const auto mismatch = bc->call(nullptr, juce::var::NativeFunctionArgs({}, one, 1), nullptr);
    EXPECT_EQ(mismatch.getErrorMessage(), "cb - argument amount mismatch for connected callback. Expected: 2");

    juce::var two[] = {1, 2};
    EXPECT_TRUE(bc->call(nullptr, juce::var::NativeFunctionArgs({}, two, 2), nullptr).wasOk());
    EXPECT_EQ(eval("got.join(',')"), "3");
    EXPECT_FALSE(bc->allowsStrongReference());
}

TEST_F(ScriptBroadcasterTest, RealtimeSendsWriteInPlace)
{
    run("b = Engine.createBroadcaster({a: 0, c: 0}); b.setRealtimeMode(true);"
        "b.addListener('', 't', function(x, y) { got.push(x + y); });");
    auto* bc = broadcaster();
    const juce::Array<juce::var> values{1, 2};

    bc->sendMessageInternal(juce::var(values), true);
    // the same values again are still delivered: no change test
    bc->sendMessageInternal(juce::var(values), true);
    EXPECT_EQ(eval("got.join(',')"), "0,3,3");
    EXPECT_TRUE(bc->isAudioThreadSafe());
}

TEST_F(ScriptBroadcasterTest, DelayedDeliveries)
{
    run("b = Engine.createBroadcaster(0);"
        "b.addDelayedListener(60, '', 'd', function(x) { got.push(x); });"
        "b.sendMessage(1, true); b.sendMessage(2, true); b.sendMessage(3, true);");
    EXPECT_EQ(eval("got.length"), "0");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    runMessageLoop(100);
    EXPECT_EQ(eval("got.join(',')"), "3");

    struct Case
    {
        const char* second;
        const char* expected;
    };

    const Case cases[] = {
        {"b.callWithDelay(40, [2], function(x) { got.push(x); });", "2"},
        {"b.callWithDelay(40, 2, function(x) { got.push(x); });", ""},
    };

    for (const auto& c : cases)
    {
        run("got = []; b.callWithDelay(40, [1], function(x) { got.push(x); });");
        run(c.second);
        runMessageLoop(200);
        EXPECT_EQ(eval("got.join(',')"), c.expected) << c.second;
    }

    run("got = []; b.sendMessageWithDelay(7, 30); b.sendMessageWithDelay(8, 30);"
        "b.addListener('', 't', function(x) { got.push(x); }); got = [];");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    EXPECT_EQ(eval("got.join(',')"), "8");
}

TEST_F(ScriptBroadcasterTest, ForwardingToAnotherBroadcaster)
{
    run("var src = Engine.createBroadcaster({a: 1}); b = Engine.createBroadcaster({a: 0});"
        "b.addListener('', 't', function(x) { got.push(x); });"
        "b.attachToOtherBroadcaster(src, function(x) { return [x * 10]; }, false, 'fwd');"
        "src.sendMessage(2, true);");
    // the source's initial values arrive as they are, later ones transformed
    EXPECT_EQ(eval("got.join(',')"), juce::String("0,1,20"));

    run("b = undefined; got = [];");
    processor->callableObjects.clear();
    run("src.sendMessage(3, true);");
    auto* src = broadcaster("src");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->getLastResult().getErrorMessage(), "no broadcaster");
}

//==============================================================================
class BroadcasterComponentTest : public ScriptBroadcasterTest
{
};

TEST_F(BroadcasterComponentTest, ComponentTargets)
{
    compileOk("var got = []; var b;"
              "const k1 = Content.addKnob('k1', 0, 0); const k2 = Content.addKnob('k2', 0, 50);"
              "const k3 = Content.addKnob('k3', 0, 100);");

    const CodeCase cases[] = {
        // a value target without function takes the last value
        {"b = Engine.createBroadcaster({c: 0, v: 0}); b.addComponentValueListener(['k1', k2], 'v', '');"
         "b.sendMessage([k3, 0.5], true);",
         "k1.getValue() + '/' + k2.getValue()", "0.5/0.5"},
        // with a function: the index and the message
        {"b = Engine.createBroadcaster({v: 0}); b.addComponentValueListener(['k1', 'k2'], 'v',"
         "function(i, v) { return v + i; }); b.sendMessage(3, true);",
         "k1.getValue() + '/' + k2.getValue()", "3/4"},
        // more message values than the index and five
        {"b = Engine.createBroadcaster([1, 2, 3, 4, 5, 6]); b.addComponentValueListener('k1', 'v',"
         "function(i, a, c, d, e, f, g) { return g; }); b.sendMessage([1, 2, 3, 4, 5, 9], true);",
         "k1.getValue()", "9"},
        // a property target skips the source component
        {"b = Engine.createBroadcaster({c: 0, p: 0, v: 0});"
         "b.addComponentPropertyListener([k1, k2], 'text', 'p', '');"
         "b.sendMessage([k1, 'text', 'hello'], true);",
         "(k1.get('text') == 'hello') + '/' + k2.get('text')", "0/hello"},
        // a function that returns nothing
        {"b = Engine.createBroadcaster({v: 0});"
         "b.addComponentPropertyListener([k1, k2], 'text', 'p', function(i, v) { got.push(i); });"
         "b.sendMessage(1, true);",
         "got.join(',')", "0,0"},
    };

    runCases([this]() { run("got = []; b = undefined; k1.setValue(0); k2.setValue(0);"); }, cases);

    run("b = Engine.createBroadcaster({c: 0, p: 0, v: 0});"
        "b.addComponentPropertyListener([k1, k2], ['nonsense'], 'p', '');"
        "b.sendMessage([k3, 'x', 1], true);");
    EXPECT_EQ(broadcaster()->getLastResult().getErrorMessage(), "illegal property nonsense");

    run("b = Engine.createBroadcaster({v: 0});"
        "b.addComponentPropertyListener([k1, k2], 'text', 'p', function(i, v) { });"
        "b.sendMessage(1, true);");
    EXPECT_EQ(broadcaster()->getLastResult().getErrorMessage(), "You need to return a value");

    auto* content = processor->getScriptingContent();
    auto* k1 = content->getComponentWithName("k1");
    const int before = k1->getRepaintRequests();
    run("b = Engine.createBroadcaster({v: 0}); b.addComponentRefreshListener(['k1', 'nope'], 'repaint', 'r');"
        "b.sendMessage(1, true); b.sendMessage(2, true);");
    // the add call, then each message
    EXPECT_EQ(k1->getRepaintRequests() - before, 3);
}

TEST_F(BroadcasterComponentTest, ComponentValueSource)
{
    // value changes reach listeners once the interface is made
    compileOk("Content.makeFrontInterface(600, 400); var got = []; var b;"
              "const k1 = Content.addKnob('k1', 0, 0); const k2 = Content.addKnob('k2', 0, 50);");

    run("k1.setValue(0.2); k2.setValue(0.4);");
    runMessageLoop(100);
    run("b = Engine.createBroadcaster({c: 0, v: 0});"
        "b.attachToComponentValue(['k1', k2], 'src');"
        "b.addListener('', 't', function(c, v) { got.push(c.get('id') + '=' + v); });");
    // a target added later gets every component's current value; the
    // attachment left the last component's pair behind
    EXPECT_EQ(eval("got.join(',') + '/' + b.v"), "k1=0.2,k2=0.4/0.4");

    run("got = []; k1.setValue(0.7);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("got[0]"), "k1=0.7");

    EXPECT_EQ(eval("b.removeSource('src')"), "1");
    run("got = []; k1.setValue(0.9);");
    runMessageLoop(100);
    EXPECT_EQ(eval("got.length"), "0");
}

TEST_F(ScriptBroadcasterTest, ModuleParameterSyncer)
{
    auto* s = &mc.getChain();
    const juce::String target = s->getId();

    struct Case
    {
        juce::String module;
        const char* index;
        const char* expected;
    };

    const Case cases[] = {
        {target, "'noSuchParameter'", "0"},
        {"Nobody", "0", "0"},
        {target, "-1", "0"},
        {target, "0", "1"},
    };

    for (const auto& c : cases)
    {
        fresh();
        EXPECT_EQ(valueAfter("b = Engine.createBroadcaster(0);",
                             "b.addModuleParameterSyncer('" + c.module + "', " + c.index + ", 'm')"),
                  juce::String(c.expected))
            << c.module << " " << c.index;
    }

    run("b.sendMessage(0.25, true);");
    EXPECT_FLOAT_EQ(s->getAttribute(0), 0.25f);
    run("b.sendMessage(Math.sqrt(-1), true);");
    EXPECT_FLOAT_EQ(s->getAttribute(0), 0.0f);
}

TEST_F(ScriptBroadcasterTest, WatchRowsReadTheLastValues)
{
    struct Case
    {
        const char* code;
        const char* expected; // name=value per row
    };

    const Case cases[] = {
        {"b = Engine.createBroadcaster({id: 'x', args: ['a', 'c']}); b.sendMessage([1, 'two'], true);",
         "%PARENT%.a=1,%PARENT%.c=two"},
        {"b = Engine.createBroadcaster(5); b.sendMessage(7, true);", "%PARENT%.arg0=7"},
    };

    for (const auto& c : cases)
    {
        fresh();
        run(c.code);
        auto* bc = broadcaster();
        ASSERT_NE(bc, nullptr);
        juce::StringArray rows;

        for (int i = 0; i < bc->debugChildCount(); ++i)
        {
            auto row = bc->debugChildAt(i);
            rows.add(row->nameText() + "=" + row->valueText());
        }

        EXPECT_EQ(rows.joinIntoString(","), c.expected);
    }
}

TEST_F(ScriptBroadcasterTest, EqualPrioritiesLandBehindTheEntryTheSearchMeets)
{
    struct Case
    {
        std::vector<int> priorities;
        const char* expectedOrder;
    };

    // targets are named by the order they were added in
    const Case cases[] = {
        {{1, 5}, "1,0"},
        {{3, 3, 3, 3}, "0,3,2,1"},
        {{5, 1, 3, 3}, "0,2,3,1"},
        {{2, 2, 9, 2, 9}, "2,4,0,3,1"},
        {{0, 1, 2, 3, 4}, "4,3,2,1,0"},
    };

    for (const auto& c : cases)
    {
        fresh();
        juce::String code = "b = Engine.createBroadcaster(1);";

        for (size_t i = 0; i < c.priorities.size(); ++i)
            code << "b.addListener('', {id: 't" << (int)i << "', priority: " << c.priorities[i]
                 << "}, function(x) { got.push(" << (int)i << "); });";

        EXPECT_EQ(valueAfter(code + "got = []; b.sendMessage(2, true);", "got.join(',')"),
                  juce::String(c.expectedOrder));
    }
}

TEST_F(ScriptBroadcasterTest, APostDuringACoalescedDeliveryIsDelivered)
{
    const juce::String setup =
        "b = Engine.createBroadcaster(0);"
        "b.addListener('', 't', function(x) { got.push(x); if (x == 1) b.sendAsyncMessage(2); });";

    for (const bool otherThread : {false, true})
    {
        fresh();
        run(setup);

        if (otherThread)
            runOnOtherThread("b.sendAsyncMessage(1);");
        else
            run("b.sendAsyncMessage(1);");

        EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "0,1,2"; }))
            << otherThread << ": " << eval("got.join(',')");
        EXPECT_FALSE(broadcaster()->isAsyncPending());
    }
}

TEST_F(ScriptBroadcasterTest, EngineStateSources)
{
    auto& content = *processor->getScriptingContent();

    // the interface size: posted at attach and fed to the targets by the
    // attach itself, then once per resize
    run("b = Engine.createBroadcaster({w: 0, h: 0}); b.addListener('', 't', function(w, h) { got.push(w + 'x' + h); });"
        "Content.makeFrontInterface(1280, 760); got = []; b.attachToInterfaceSize('size');");
    EXPECT_EQ(eval("got.join(',')"), "1280x760,1280x760");
    run("got = []; Content.setWidth(800); Content.setHeight(600);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got[got.length - 1]") == "800x600"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("b.removeSource('size')"), "1");
    expectNoMessages("Content.setWidth(500);");
    EXPECT_EQ(content.getInterfaceSizeBroadcaster().getNumListeners(), 0);

    // offline rendering: synchronous, realtime mode, nothing once removed
    run("b = Engine.createBroadcaster(false); b.addListener('', 't', function(x) { got.push(x); });"
        "got = []; b.attachToNonRealtimeChange('nrt');");
    EXPECT_TRUE(broadcaster()->isAudioThreadSafe());
    run("got = [];");
    mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, true);
    EXPECT_EQ(eval("got.join(',')"), "1");
    run("b.removeSource('nrt'); got = [];");
    mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, false);
    EXPECT_EQ(eval("got.length"), "0");

    // on the audio thread the realtime send allocates nothing
    run("reg offline = 0; inline function onChange(x) { offline = x; }"
        "b = Engine.createBroadcaster(false); b.addListener('', 't', onChange); b.attachToNonRealtimeChange('nrt');");
    auto* rt = broadcaster();
    long allocations = -1;
    std::thread audio(
        [&]()
        {
            mc.getKillStateHandler().registerAudioThread();
            rt->sendMessageInternal(false, true);
            {
                test::ScopedAllocationCounter counter;
                rt->sendMessageInternal(true, true);
                allocations = counter.getNumAllocations();
            }
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(eval("offline"), "1");

    // the sample-rate and block-size source turns the queue off after its first message
    run("b = Engine.createBroadcaster({sr: 0, bs: 0}); b.setEnableQueue(true);"
        "b.addListener('', 't', function(sr, bs) { got.push(sr + '/' + bs); }); got = [];"
        "b.attachToProcessingSpecs('prepare');");
    mc.getSpecBroadcaster().sendMessage(juce::sendNotificationSync, 48000.0, 256);
    EXPECT_TRUE(loopUntil([&]() { return eval("got[got.length - 1]") == "48000.0/256"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("b.sr"), "48000.0");
    EXPECT_FALSE(eval("got.length") == "0");

    // a broadcaster of the wrong size is refused
    const char* refused[][2] = {
        {"b = Engine.createBroadcaster({a: 0, c: 0}); b.attachToNonRealtimeChange('');",
         "If you want to attach a broadcaster to non realtime change events, it needs a single parameter (bool "
         "isNonRealtime)"},
        {"b = Engine.createBroadcaster(0); b.attachToProcessingSpecs('');",
         "If you want to attach a broadcaster to processing specs, it needs two parameters (sampleRate, blockSize)"},
    };

    for (const auto& r : refused)
    {
        EXPECT_TRUE(run(r[0]).contains(r[1])) << run(r[0]);
        EXPECT_EQ(broadcaster()->getNumSources(), 0);
    }
}

TEST_F(BroadcasterComponentTest, PropertyAndVisibilitySources)
{
    compileOk("var got = []; var b;"
              "const p = Content.addPanel('p', 0, 0); const k1 = Content.addKnob('k1', 0, 0);"
              "const k2 = Content.addKnob('k2', 0, 50); const k3 = Content.addKnob('k3', 0, 100);"
              "const other = Content.addPanel('other', 0, 0);"
              "k1.set('parentComponent', 'p');");

    // one message per property and component at attach, component by component
    run("b = Engine.createBroadcaster({c: 0, id: 0, v: 0});"
        "b.addListener('', 't', function(c, id, v) { got.push(c.get('id') + '.' + id + '=' + v); });"
        "got = []; b.attachToComponentProperties(['k1', k2, 'k3'], ['text', 'visible'], 'props');");
    EXPECT_EQ(eval("got.length"), "6") << eval("got.join(',')");
    EXPECT_EQ(eval("got[0] + '|' + got[1] + '|' + got[5]"), "k1.text=k1|k1.visible=1|k3.visible=1");

    // a watched property set to undefined sends its stored or default value
    run("got = []; k2.set('text', 'hello');");
    processor->getScriptingContent()->getComponentWithName("k2")->getPropertyValueTree().setProperty(
        "text", juce::var::undefined(), nullptr);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "2"; })) << eval("got.join(',')");
    EXPECT_FALSE(eval("got[1]").endsWith("undefined")) << eval("got[1]");

    run("b.removeSource('props'); got = []; k2.set('text', 'gone');");
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");

    // visibility: the AND up the parents; other components change nothing
    run("b = Engine.createBroadcaster({id: '', v: true});"
        "b.addListener('', 't', function(id, v) { got.push(id + '=' + v); });"
        "b.attachToComponentVisibility('k1', 'vis'); got = [];");

    const CodeCase cases[] = {
        {"p.set('visible', false);", "got.join(',')", "k1=0"},
        {"other.set('visible', false); k2.set('visible', false);", "got.length", "0"},
        {"p.set('visible', true);", "got.join(',')", "k1=1"},
        // the own flag keeps it hidden when the panel shows again
        {"k1.set('visible', false); p.set('visible', false); p.set('visible', true);", "got.join(',')", "k1=0"},
    };

    runCases(
        [this]()
        {
            runMessageLoop(20);
            run("got = [];");
        },
        cases);

    EXPECT_EQ(eval("b.removeSource('vis')"), "1");
    expectNoMessages("k1.set('visible', true); p.set('visible', false);");
}

TEST_F(BroadcasterComponentTest, RadioGroupSource)
{
    compileOk("Content.makeFrontInterface(600, 400); var got = []; var b;"
              "const b0 = Content.addButton('b0', 0, 0); const b1 = Content.addButton('b1', 0, 50);"
              "const b2 = Content.addButton('b2', 0, 100); const k = Content.addKnob('k', 0, 150);"
              "b0.set('radioGroup', 5); b1.set('radioGroup', 5); b2.set('radioGroup', 5);");
    runMessageLoop(50);

    // all off: the default value is the selection; a group without buttons too
    const CodeCase cases[] = {
        {"b = Engine.createBroadcaster(2); b.addListener('', 't', function(i) { got.push(i); });"
         "b.attachToRadioGroup(5, 'r');",
         "got.join(',')", "2,2"},
        {"b = Engine.createBroadcaster({id: 'x', args: ['i']}); b.addListener('', 't', function(i) { got.push(i); });"
         "b.attachToRadioGroup(7, 'r');",
         "got.join(',')", "-1"},
    };

    // an earlier broadcaster lives on with the script: detach it
    const auto detach = [this]() { run("if (b) b.removeAllSources(); got = [];"); };
    runCases(detach, cases);
    detach();

    run("b = Engine.createBroadcaster(2); b.addListener('', 't', function(i) { got.push(i); });"
        "b.attachToRadioGroup(5, 'r'); got = []; b0.setValue(1);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "0"; })) << eval("got.join(',')");
    runMessageLoop(50);
    EXPECT_EQ(eval("b0.getValue() + '/' + b1.getValue() + '/' + b2.getValue()"), "1/0/0");

    // a message selects the buttons; the knob outside the group is left alone
    run("got = []; b.sendMessage(2, true);");
    runMessageLoop(50);
    EXPECT_EQ(eval("b0.getValue() + '/' + b1.getValue() + '/' + b2.getValue()"), "0/0/1");

    EXPECT_EQ(eval("b.removeSource('r')"), "1");
    expectNoMessages("b1.setValue(1);");
}

TEST_F(BroadcasterComponentTest, ContextMenuSource)
{
    compileOk("var got = []; var b; var flag = false;"
              "const p1 = Content.addPanel('p1', 0, 0); const p2 = Content.addPanel('p2', 0, 50);");

    run("b = Engine.createBroadcaster({c: 0, i: 0});"
        "b.addListener('', 't', function(c, i) { got.push(c.get('id') + ':' + i); });"
        "b.attachToContextMenu('p1', function(what, i) { if (what == 'text') return i == 0 ? 'first' : undefined;"
        "  return what == 'active' ? flag : i == 1; }, ['{DYNAMIC}', 'B'], 'm1', false);"
        "b.attachToContextMenu(['p1', 'p2'], function(what, i) { return 'other'; }, ['X', 'Y', 'Z'], 'm2', true);");
    auto* content = processor->getScriptingContent();
    auto* p1 = content->getComponentWithName("p1");
    auto* p2 = content->getComponentWithName("p2");

    // one entry per broadcaster and component; both answer from the first source
    ASSERT_EQ(p1->getMouseListeners().size(), 1);
    ASSERT_EQ(p2->getMouseListeners().size(), 1);
    EXPECT_EQ(p1->getMouseListeners()[0].popupModifiers, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(p1->getMouseListeners()[0].delay, 60);

    for (auto* c : {p1, p2})
    {
        const auto& e = c->getMouseListeners()[0];
        EXPECT_EQ(e.itemsFunction().joinIntoString(","), "{DYNAMIC},B");
        EXPECT_EQ(e.textFunction(0).toString() + "|" + e.textFunction(1).toString() + "|" +
                      e.textFunction(7).toString(),
                  "first||");
        const bool states[] = {e.enabledFunction(0), e.enabledFunction(1), e.tickedFunction(0)};
        EXPECT_EQ(juce::String(states[0] ? "1" : "0") + (states[1] ? "1" : "0") + (states[2] ? "1" : "0"), "010");
    }

    // states change on a refresh only
    run("flag = true;");
    EXPECT_FALSE(p1->getMouseListeners()[0].tickedFunction(0));
    run("b.refreshContextMenuState();");
    EXPECT_TRUE(p1->getMouseListeners()[0].tickedFunction(0));
    EXPECT_TRUE(broadcaster()->getNumSources() == 2);

    // once the sources are gone the menu has no items
    run("b.removeAllSources();");
    EXPECT_TRUE(p1->getMouseListeners()[0].itemsFunction().isEmpty());
    EXPECT_FALSE(p1->getMouseListeners()[0].tickedFunction(0));
}

TEST_F(BroadcasterComponentTest, ComponentListsAndPropertyIds)
{
    compileOk("var got = []; var b; const k1 = Content.addKnob('k1', 0, 0);");

    run("b = Engine.createBroadcaster({c: 0, v: 0}); b.attachToComponentValue(['k1', 42, 'nosuch'], 'src');");
    EXPECT_EQ(broadcaster()->getNumSources(), 1);

    struct Case
    {
        juce::var value;
        juce::StringArray expected;
    };

    juce::Array<juce::var> two{"text", "visible"};
    const Case cases[] = {
        {juce::var(two), {"text", "visible"}},
        {juce::var(juce::Array<juce::var>()), {}},
        {"x", {"x"}},
    };

    for (const auto& c : cases)
    {
        juce::StringArray got;

        for (const auto& id : Broadcaster::getPropertyIdsFromValue(c.value))
            got.add(id.toString());

        EXPECT_EQ(got, c.expected) << juce::JSON::toString(c.value);
    }
}

TEST_F(ScriptBroadcasterTest, ModuleParameterSource)
{
    auto* s = &mc.getChain();
    const juce::String id = s->getId();
    const juce::String name = s->getParameterId(0).toString();

    run("b = Engine.createBroadcaster({m: '', p: 0, v: 0});"
        "b.addListener('', 't', function(m, p, v) { got.push(p + '=' + parseInt(v * 10)); });");

    struct Case
    {
        juce::String parameters;
        juce::String expectedFirst;
    };

    const Case cases[] = {
        {"0", "0=" + juce::String((int)(s->getAttribute(0) * 10))},
        {"'" + name + "'", name + "=" + juce::String((int)(s->getAttribute(0) * 10))},
        {"['Enabled', 0]", "Enabled=10"},
    };

    for (const auto& c : cases)
    {
        run("b.removeAllSources(); got = []; b.attachToModuleParameter('" + id + "', " + c.parameters + ", 'mp');");
        EXPECT_EQ(eval("got[0]"), c.expectedFirst) << c.parameters;
    }

    // an unknown module or parameter attaches nothing
    for (const juce::String bad : {juce::String("b.attachToModuleParameter('Nobody', 0, 'x');"),
                                   "b.attachToModuleParameter('" + id + "', 'noSuchParameter', 'x');"})
    {
        EXPECT_TRUE(run(bad).isEmpty());
        EXPECT_EQ(broadcaster()->getNumSources(), 1) << bad;
    }

    const float now = s->getAttribute(0);
    run("got = [];");
    s->setAttribute(0, now, dispatch::DispatchType::sendNotificationSync);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");

    s->setAttribute(0, now + 0.5f, dispatch::DispatchType::sendNotificationSync);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("got[0]"), "0=" + juce::String((int)((now + 0.5f) * 10)));

    run("got = [];");
    s->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("got[0]"), "Enabled=0");
    s->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
    runMessageLoop(50);

    // removed while the module lives: its changes reach nothing
    run("b.removeSource('mp'); got = [];");
    s->setAttribute(0, now, dispatch::DispatchType::sendNotificationSync);
    s->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");
    s->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
}

//==============================================================================
using SampleMapSource = Broadcaster::SamplemapListener;

TEST(SampleMapSourceTypes, EventTypesAreReadByTheTable)
{
    struct Case
    {
        juce::var eventTypes;
        const char* expected; // type:property per entry
    };

    const Case cases[] = {
        {juce::var(juce::Array<juce::var>{juce::var("SampleMapChanged"), juce::var(2)}), "0:,2:Root"},
        {"SamplesAddedOrRemoved", "1:"},
        {24, "2:NumQuarters"},
        {"SampleChanged", ""},
        {25, ""},
        {2.5, ""},
        {juce::var(juce::Array<juce::var>{juce::var(0), juce::var("nonsense")}), ""},
    };

    for (const auto& c : cases)
    {
        juce::StringArray got;

        for (const auto& e : SampleMapSource::getEventTypes(c.eventTypes))
            got.add(juce::String((int)e.type) + ":" + e.property.toString());

        EXPECT_EQ(got.joinIntoString(","), c.expected) << juce::JSON::toString(c.eventTypes);
    }
}

/** Stands in for a sample map: tells the listener items it holds by weak
    reference of changes. */
struct SampleMapDouble
{
    void changeProperty(const juce::Identifier& id, const juce::var& v)
    {
        for (auto& l : listeners)
            if (auto* i = l.get())
                i->onSamplePropertyChanged("sound", id, v);
    }

    void clear()
    {
        for (auto& l : listeners)
            if (auto* i = l.get())
                i->onSampleMapCleared();
    }

    void setNumSamples(int n)
    {
        for (auto& l : listeners)
            if (auto* i = l.get())
                i->onSampleCountChanged(n);
    }

    juce::Array<juce::WeakReference<SampleMapSource::SamplemapListenerItem>> listeners;
};

TEST_F(ScriptBroadcasterTest, SampleMapSource)
{
    run("b = Engine.createBroadcaster({e: '', s: '', v: 0});"
        "b.addListener('', 't', function(e, s, v) {"
        "  got.push(e + '/' + s + '/' + (typeof v == 'object' ? v.id + '=' + v.value : v)); });"
        "got = [];");
    auto* bc = broadcaster();

    auto* source = new SampleMapSource("sm");
    source->items.add(new SampleMapSource::SamplemapListenerItem(
        bc, "Sampler1",
        SampleMapSource::getEventTypes(juce::Array<juce::var>{juce::var("SampleMapChanged"), juce::var(2)})));
    bc->addSource(source);

    SampleMapDouble map;
    map.listeners.add(source->items[0].get());

    map.changeProperty("Root", 60);
    map.changeProperty("Volume", -6);
    map.setNumSamples(3);
    map.clear();
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "2"; })) << eval("got.join(',')");
    runMessageLoop(30);
    EXPECT_EQ(eval("got.join(',')"), "SampleChanged/Sampler1/2=60,SampleMapChanged/Sampler1/");

    EXPECT_EQ(eval("b.removeSource('sm')"), "1");
    run("got = [];");
    map.changeProperty("Root", 62);
    runMessageLoop(30);
    EXPECT_EQ(eval("got.length"), "0");
}

TEST_F(ScriptBroadcasterTest, SourcesPostFromOtherThreadsWhileTheScriptThreadDelivers)
{
    auto* s = &mc.getChain();
    run("b = Engine.createBroadcaster({a: '', c: '', v: 0}); b.setEnableQueue(true);"
        "b.addListener('', 't', function(a, c, v) { got.push(a); });"
        "b.attachToModuleParameter('" +
        s->getId() + "', 0, 'mp'); got = [];");
    auto* bc = broadcaster();

    auto* source = new SampleMapSource("sm");
    source->items.add(new SampleMapSource::SamplemapListenerItem(bc, "Sampler1", SampleMapSource::getEventTypes(0)));
    bc->addSource(source);
    SampleMapDouble map;
    map.listeners.add(source->items[0].get());

    constexpr int numChanges = 50;
    std::thread loading(
        [&]()
        {
            for (int i = 0; i < numChanges; ++i)
                map.changeProperty("ID", i);
        });
    std::thread attributes(
        [&]()
        {
            for (int i = 0; i < numChanges; ++i)
                s->setAttribute(0, (float)(i % 2), dispatch::DispatchType::sendNotificationSync);
        });

    loading.join();
    attributes.join();

    // every sample change is queued; attribute changes arrive coalesced
    EXPECT_TRUE(
        loopUntil([&]() { return eval("got.filter(function(x) { return x == 'SampleChanged'; }).length") == "50"; }))
        << eval("got.length");
    run("b.removeAllSources();");
    s->setAttribute(0, 1.0f, dispatch::DispatchType::sendNotificationSync);
}

TEST_F(ScriptBroadcasterTest, EqSource)
{
    using Eq = Broadcaster::EqListener;
    EXPECT_EQ(Eq::getEventTypes(juce::var()).joinIntoString(","), "BandAdded,BandRemoved,BandSelected,FFTEnabled");
    EXPECT_EQ(Eq::getEventTypes("BandAdded").joinIntoString(","), "BandAdded");

    // stands in for an equaliser's (event type, value) broadcaster
    Eq::EventBroadcaster eqEvents;
    eqEvents.sendMessage(juce::sendNotificationSync, juce::String("BandAdded"), juce::var(9));

    run("b = Engine.createBroadcaster({t: '', v: 0});"
        "b.addListener('', 't', function(t, v) { got.push(t + '=' + v); }); got = [];");
    auto* bc = broadcaster();
    auto* source = new Eq("eq");
    source->listeners.add(new Eq::InternalListener(bc, eqEvents, Eq::getEventTypes("BandAdded")));
    bc->addSource(source);

    // nothing at attach; only the accepted type, compared exactly
    EXPECT_EQ(eval("got.length"), "0");
    eqEvents.sendMessage(juce::sendNotificationSync, juce::String("BandRemoved"), juce::var(1));
    eqEvents.sendMessage(juce::sendNotificationSync, juce::String("bandadded"), juce::var(2));
    eqEvents.sendMessage(juce::sendNotificationSync, juce::String("BandAdded"), juce::var(3));
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    EXPECT_EQ(eval("got[0]"), "BandAdded=3");

    EXPECT_EQ(eval("b.removeSource('eq')"), "1");
    EXPECT_EQ(eqEvents.getNumListeners(), 0);
}

TEST_F(ScriptBroadcasterTest, RoutingMatrixSource)
{
    auto& chain = mc.getChain();
    const juce::String id = chain.getId();

    run("b = Engine.createBroadcaster({m: '', matrix: 0});"
        "b.addListener('', 't', function(m, matrix) { got.push(m + ':' + typeof matrix); }); got = [];"
        "b.attachToRoutingMatrix('Nobody', 'x');");
    EXPECT_EQ(broadcaster()->getNumSources(), 0);

    run("b.attachToRoutingMatrix('" + id + "', 'rm');");
    EXPECT_EQ(eval("got.join(',')"), id + ":object");

    run("got = [];");
    chain.getMatrix().toggleConnection(0, 1);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));

    EXPECT_EQ(eval("b.removeSource('rm')"), "1");
    run("got = [];");
    chain.getMatrix().toggleConnection(0, 1);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");
}

} // namespace
} // namespace runa
