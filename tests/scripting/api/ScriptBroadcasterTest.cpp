// Script broadcasters through the real interpreter: construction, the send
// path, delivery threads, target order, named arguments and the targets.

#include "scripting/api/ScriptBroadcaster.h"
#include "core/data/ComplexDataUIBase.h"
#include "frontend/LockHelpers.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/AllocationCounting.h"
#include "tests/core/threads/HangGuard.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include <thread>

namespace runa
{
namespace
{

using Broadcaster = ScriptingObjects::ScriptBroadcaster;

// Runs short scripts against broadcasters and reads back what their targets recorded. A target
// usually pushes what it receives into the script array got, and the test compares the joined text
// with an expected one, so the order and the number of calls are checked together. The fixture
// keeps two script variables, got and b, and broadcaster() turns b into the C++ object for tests
// that look inside it or send from their own threads. Adding a target can deliver the current
// values at once, so got is cleared after the setup wherever those calls are not part of the
// result. Deliveries through the message loop or another thread need loopUntil or runMessageLoop
// before got is read.
class ScriptBroadcasterTest : public test::ScriptCodeTest
{
protected:
    // The cases assign to got and b without declaring them, so both must exist at the script root
    // first. A test that compiles a script of its own has to declare them again.
    ScriptBroadcasterTest() { compileOk("var got = []; var b;"); }

    // Setting b to undefined drops the script's reference to the last broadcaster. Sources it
    // attached are not detached here, so tests that reuse a module or component call removeSource
    // or removeAllSources themselves.
    void fresh() { run("got = []; b = undefined;"); }

    /** Runs the code with an empty got; no message may arrive. */
    void expectNoMessages(const juce::String& code)
    {
        // Clearing got in the same run as the code makes a message sent synchronously by that code
        // count as well.
        run("got = [];" + code);
        // Gives messages that were posted rather than sent directly the time to arrive before the
        // length is read.
        runMessageLoop(50);
        EXPECT_EQ(eval("got.length"), "0") << code;
    }

    // Returns a plain pointer that owns nothing: it is valid while the script still holds the
    // object. The result is null when the variable holds no object or one of another class.
    Broadcaster* broadcaster(const juce::String& name = "b")
    {
        return dynamic_cast<Broadcaster*>(rootValue(name).getObject());
    }

    /** Runs the code on a thread the pool knows nothing of, where
        asynchronous jobs are queued for the script thread. */
    void runOnOtherThread(const juce::String& code)
    {
        // The thread writes this string and the test reads it after join(), so the two accesses
        // cannot overlap.
        juce::String error;
        std::thread t([&]() { error = run(code); });
        t.join();
        EXPECT_TRUE(error.isEmpty()) << error;
    }
};

TEST_F(ScriptBroadcasterTest, SendPathCases)
{
    // Each case is the code to run, an expression and its expected text. With a default of 0,
    // addListener calls the new target at once, so the first case records 0 before its sends add 5
    // and then 1, the first element of [1, 2]. The priority cases clear got after adding their
    // targets, which leaves the calls of one single send to compare.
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

    // The reset is handed over as a function because it has to run between cases: got and b would
    // otherwise carry over from one case to the next.
    runCases([this]() { fresh(); }, cases);
}

// Covers the three forms metadata can take, a plain string, an object and a value of another type,
// together with the colour that each one ends up with.
TEST_F(ScriptBroadcasterTest, MetadataIsParsedVerbatim)
{
    struct Case
    {
        juce::var value;
        // Decides whether unusable metadata is an error: the number 42 fails when this is true and
        // passes when it is false, with the same colour both times.
        bool strict;
        const char* error;
        juce::uint32 colour;
    };

    // Builds a script object from name and value pairs, so that a case can state its metadata in
    // one line.
    auto object = [](std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        // The raw pointer is not leaked: the var returned below takes a counted reference, and the
        // object goes with the last var that holds it.
        auto* o = new juce::DynamicObject();

        for (const auto& [k, v] : props)
            o->setProperty(k, v);

        return juce::var(o);
    };

    // A string gets 0xFF808080 even when it is empty and refused, while the number and the object
    // without an id get 0xFFD3D3D3. A given colour is taken as it is, from hex text or from a
    // number: 255 stays 255, with no alpha bits added.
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
        // The message is compared as a whole. An empty expected text stands for success, since a
        // result that is ok has no error message.
        EXPECT_EQ(m.r.getErrorMessage(), juce::String(c.error)) << c.value.toString();
        EXPECT_EQ(m.colour, c.colour) << c.value.toString();
    }

    // h = h * 101 + code point
    EXPECT_EQ(Broadcaster::Metadata::hashOf("ab"), 97 * 101 + 98);
    // A plain string and an object with the same text as its id name the same item, so the two
    // forms must compare equal.
    EXPECT_EQ(Broadcaster::Metadata("ab", true), Broadcaster::Metadata(object({{"id", "ab"}}), true));

    // Sets the optional properties away from what the checks would accept by accident: two tags, a
    // priority of 3, hidden, and a colour of -1.
    const Broadcaster::Metadata tagged(object({{"id", "a"},
                                               {"tags", juce::Array<juce::var>{"x", "y"}},
                                               {"priority", 3},
                                               {"visible", false},
                                               {"colour", -1}}),
                                       true);
    EXPECT_EQ(tagged.tags.size(), 2);
    EXPECT_EQ(tagged.priority, 3);
    EXPECT_FALSE(tagged.visible);
    // Fixes only that -1 does not end up as the grey 0xFFD3D3D3. Which colour it becomes is left
    // open.
    EXPECT_NE(tagged.colour, 0xFFD3D3D3u);
}

// Targets run one after the other, and the first that fails ends the round. The error is kept in
// the broadcaster's last result and told to the itemErrors listeners, while the script that sent
// the message carries on.
TEST_F(ScriptBroadcasterTest, AFailingTargetStopsTheDelivery)
{
    // The second target fails for the value 2 alone. Adding it delivers the default 1, which must
    // succeed, or the setup itself would already leave an error behind.
    EXPECT_EQ(run("b = Engine.createBroadcaster({id: 'bc', args: {a: 1}});"
                  "b.addListener('', 'first', function(x) { got.push('first'); });"
                  "b.addListener('', 'second', function(x) { if (x == 2) got.noSuchMethod(); got.push('second'); });"
                  "b.addListener('', 'third', function(x) { got.push('third'); });"
                  "got = [];"),
              juce::String());

    // The listener list refers to its objects weakly, so the receiver has to be weakly
    // referenceable. The callback captures nothing and gets this object as its first parameter.
    struct ErrorLog
    {
        juce::String last;
        JUCE_DECLARE_WEAK_REFERENCEABLE(ErrorLog)
    } log;

    auto* bc = broadcaster();
    // Stops the test here, because the pointer is used right below and a null one would crash the
    // whole run.
    ASSERT_NE(bc, nullptr);
    bc->itemErrors.addListener(
        log, [](ErrorLog& l, Broadcaster::ItemBase*, const juce::String& e) { l.last = e; }, false);

    // An empty result shows that the failure inside a target is not raised as an error of the
    // sendMessage call.
    EXPECT_EQ(run("b.sendMessage(2, true);"), "");
    // priority order: first, third, second
    EXPECT_EQ(eval("got.join(',')"), "first,third");
    // The delivery was synchronous, so the result can be read straight away without running the
    // message loop.
    EXPECT_TRUE(bc->getLastResult().failed());
    EXPECT_TRUE(loopUntil([&]() { return log.last.isNotEmpty(); }));
    // The text starts with the id given in the metadata, which tells a reader of the log which
    // broadcaster failed.
    EXPECT_TRUE(log.last.startsWith("bc: ")) << log.last;
    // The log lives on this function's stack, so it is taken off the list while both objects still
    // exist.
    bc->itemErrors.removeListener(&log);
}

// Compares three quick asynchronous sends from two threads, with and without the queue. Without it
// a later send overwrites the values of a job that is still waiting. With it each send is
// delivered.
TEST_F(ScriptBroadcasterTest, AsyncSendsCoalesceUnlessQueued)
{
    struct Case
    {
        // The value passed to setEnableQueue. It changes the outcome for the sends from the other
        // thread and leaves that of the message thread alone.
        bool queue;
        bool otherThread;
        // Starts with 0 in each case, the default that addListener hands to the new target.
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

        // All three sends belong to one script run, so on the other thread they are posted before
        // the script thread can deliver the first.
        const juce::String sends = "b.sendAsyncMessage(1); b.sendAsyncMessage(2); b.sendAsyncMessage(3);";

        if (c.otherThread)
            runOnOtherThread(sends);
        else
            run(sends);

        // Waits for both conditions: the pending flag alone may already be down, and the last
        // value alone would not show that the job has finished.
        EXPECT_TRUE(
            loopUntil([&]() { return !broadcaster()->isAsyncPending() && eval("got[got.length - 1]") == "3"; }));
        // Leaves time for a surplus delivery on the script thread, which would then show up in the
        // exact comparison below.
        juce::Thread::sleep(30);
        EXPECT_EQ(eval("got.join(',')"), c.expected) << c.queue << " " << c.otherThread;
    }
}

// A job posted from another thread can still be waiting when a recompile destroys its broadcaster.
// The job must notice that and do nothing.
TEST_F(ScriptBroadcasterTest, AJobThatOutlivesItsBroadcasterDeliversNothing)
{
    // The target writes to Globals, which keeps its value across a recompile, whereas got would be
    // replaced. The -1 comes after addListener because adding the target already stores the
    // default 0.
    const auto script = "var b = Engine.createBroadcaster(0);"
                        "b.addListener('', 't', function(x) { Globals.hit = x; }); Globals.hit = -1;";

    compileOk(script);
    auto* first = broadcaster();
    // A first send without interference proves that a message from a foreign thread does reach the
    // target. Without it, the silence checked at the end would prove nothing.
    std::thread([&]() { first->sendMessageInternal(7, false); }).join();
    EXPECT_TRUE(loopUntil([&]() { return eval("Globals.hit") == "7"; }));

    // The job waits for the script lock while a recompile frees the
    // broadcaster; it must then reach neither it nor its old target.
    compileOk(script);
    // A weak reference is needed because the recompile below destroys the object, and the test
    // then asks whether it is gone.
    juce::WeakReference<Broadcaster> old(broadcaster());
    ASSERT_NE(old.get(), nullptr);

    {
        // While this thread holds the script lock, the posted job cannot run the target. The block
        // ends before the final check, so that the job can go on.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        // The false asks for an asynchronous send. It has to come from another thread, since the
        // message thread would run the job at once.
        std::thread([&]() { old->sendMessageInternal(8, false); }).join();
        EXPECT_TRUE(old->isAsyncPending());
        // Gives the script thread time to pick up the job and block on the lock, so that the
        // broadcaster dies under a job that has already started waiting.
        juce::Thread::sleep(700);
        // The new script has no b, so compiling it releases the broadcaster. It stores -2 as the
        // value that must survive.
        compileOk("Globals.hit = -2;");
        EXPECT_EQ(old.get(), nullptr);
    }

    // The lock is free now and the job resumes. It gets time to do harm before the result is read.
    runMessageLoop(200);
    // A delivery that still reached the old target would have stored 8 here.
    EXPECT_EQ(eval("Globals.hit"), "-2");
}

// An asynchronous send on the audio thread posts nothing, and it must not mark a job as pending
// either. A flag left behind would make later sends wait for a job that does not exist.
TEST_F(ScriptBroadcasterTest, AnAsyncSendFromTheAudioThreadLeavesNoPendingFlag)
{
    run("b = Engine.createBroadcaster(0); b.addListener('', 't', function(x) { got.push(x); });");
    auto* bc = broadcaster();

    std::thread audio(
        [&]()
        {
            // Makes the engine treat this ordinary thread as its audio thread. The registration is
            // undone before the thread ends, so that its id does not stay behind.
            mc.getKillStateHandler().registerAudioThread();
            bc->sendMessageInternal(4, false);
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();

    EXPECT_FALSE(bc->isAsyncPending());
    // A send from the message thread has to work as usual afterwards. The expected 0,5 shows that
    // it was delivered and that the 4 from the audio thread was not.
    run("b.sendAsyncMessage(5);");
    EXPECT_EQ(eval("got.join(',')"), "0,5");
}

// A broadcaster can be handed over wherever a callback is expected. Its arguments then come from
// outside, so their number is checked against its own before anything is sent.
TEST_F(ScriptBroadcasterTest, UsedAsACallbackChecksTheArgumentCount)
{
    // The arguments are declared without defaults, so adding the target calls nobody and got is
    // still empty when the first call is made.
    run("b = Engine.createBroadcaster({id: 'cb', args: ['a', 'c']});"
        "b.addListener('', 't', function(x, y) { got.push(x + y); });");
    auto* bc = broadcaster();

    juce::var one[] = {1};
    // One value for two arguments is refused here, although sendMessage would let a single value
    // fill both. The message names the id cb and the expected number.
    const auto mismatch = bc->call(nullptr, juce::var::NativeFunctionArgs({}, one, 1), nullptr);
    EXPECT_EQ(mismatch.getErrorMessage(), "cb - argument amount mismatch for connected callback. Expected: 2");

    juce::var two[] = {1, 2};
    EXPECT_TRUE(bc->call(nullptr, juce::var::NativeFunctionArgs({}, two, 2), nullptr).wasOk());
    // Holds a single entry, 1 + 2 = 3, so the refused call before it reached no target.
    EXPECT_EQ(eval("got.join(',')"), "3");
    EXPECT_FALSE(bc->allowsStrongReference());
}

// In realtime mode a send skips the comparison with the last values, so equal messages are
// delivered again. The broadcaster then reports itself as fit for the audio thread.
TEST_F(ScriptBroadcasterTest, RealtimeSendsWriteInPlace)
{
    run("b = Engine.createBroadcaster({a: 0, c: 0}); b.setRealtimeMode(true);"
        "b.addListener('', 't', function(x, y) { got.push(x + y); });");
    auto* bc = broadcaster();
    const juce::Array<juce::var> values{1, 2};

    bc->sendMessageInternal(juce::var(values), true);
    // the same values again are still delivered: no change test
    bc->sendMessageInternal(juce::var(values), true);
    // The 0 is 0 + 0 from adding the target, and each 3 is 1 + 2 from one of the two sends.
    EXPECT_EQ(eval("got.join(',')"), "0,3,3");
    EXPECT_TRUE(bc->isAudioThreadSafe());
}

// Three kinds of delay are covered: a delayed target, a delayed call and a delayed send. In each,
// a newer request replaces the one that is still waiting.
TEST_F(ScriptBroadcasterTest, DelayedDeliveries)
{
    run("b = Engine.createBroadcaster(0);"
        "b.addDelayedListener(60, '', 'd', function(x) { got.push(x); });"
        "b.sendMessage(1, true); b.sendMessage(2, true); b.sendMessage(3, true);");
    // The message loop has not run since the sends, so nothing may have arrived. This also shows
    // that the target is not called directly when it is added.
    EXPECT_EQ(eval("got.length"), "0");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    // Runs on beyond the delay: a delivery per send would bring further entries, but the three
    // sends must end as the single value 3.
    runMessageLoop(100);
    EXPECT_EQ(eval("got.join(',')"), "3");

    struct Case
    {
        const char* second;
        const char* expected;
    };

    // The first call is still waiting when the second is made. An array replaces it, so only 2
    // arrives. A value that is no array cancels it and schedules nothing, so got stays empty.
    const Case cases[] = {
        {"b.callWithDelay(40, [2], function(x) { got.push(x); });", "2"},
        {"b.callWithDelay(40, 2, function(x) { got.push(x); });", ""},
    };

    for (const auto& c : cases)
    {
        run("got = []; b.callWithDelay(40, [1], function(x) { got.push(x); });");
        run(c.second);
        // Runs well past the delay of 40, so an empty result means that the call was cancelled and
        // not merely late.
        runMessageLoop(200);
        EXPECT_EQ(eval("got.join(',')"), c.expected) << c.second;
    }

    // The target is added while the second send still waits, and got is cleared after that, which
    // removes the call made on adding. What arrives then is the delayed message alone, with 8 in
    // place of 7.
    run("got = []; b.sendMessageWithDelay(7, 30); b.sendMessageWithDelay(8, 30);"
        "b.addListener('', 't', function(x) { got.push(x); }); got = [];");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    EXPECT_EQ(eval("got.join(',')"), "8");
}

// The processor keeps a list of the callable objects its script has made. The list must not keep a
// broadcaster alive, and it must not hold one that is gone.
TEST_F(ScriptBroadcasterTest, ItsProcessorListsABroadcasterWhileTheScriptHoldsIt)
{
    run("b = Engine.createBroadcaster({a: 0});");
    // Watching through a weak reference shows the moment of destruction without this test holding
    // the object itself.
    const juce::WeakReference<WeakCallbackHolder::CallableObject> first(broadcaster());
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(processor->getCallableObjects(), juce::Array<WeakCallbackHolder::CallableObject*>({first.get()}));

    // The variable was the last owner, so the object is destroyed inside this run and its entry
    // goes with it.
    run("b = undefined;");
    EXPECT_EQ(first.get(), nullptr) << "the list does not keep it";
    EXPECT_TRUE(processor->getCallableObjects().isEmpty());

    // a recompile starts the list afresh with the broadcasters it makes
    run("b = Engine.createBroadcaster({a: 0});");
    compileOk("var got = []; var b = Engine.createBroadcaster({a: 1});");
    EXPECT_EQ(processor->getCallableObjects(), juce::Array<WeakCallbackHolder::CallableObject*>({broadcaster()}));
}

// One broadcaster can feed another through a function that changes the values. The source must not
// depend on the other one staying alive.
TEST_F(ScriptBroadcasterTest, ForwardingToAnotherBroadcaster)
{
    // The 0 is b's own default, the 1 is the value src holds when b is attached, and 20 is the
    // sent 2 after the function has multiplied it by 10. The result is read without running the
    // message loop.
    run("var src = Engine.createBroadcaster({a: 1}); b = Engine.createBroadcaster({a: 0});"
        "b.addListener('', 't', function(x) { got.push(x); });"
        "b.attachToOtherBroadcaster(src, function(x) { return [x * 10]; }, false, 'fwd');"
        "src.sendMessage(2, true);");
    // the source's initial values arrive as they are, later ones transformed
    EXPECT_EQ(eval("got.join(',')"), juce::String("0,1,20"));

    // Frees b while src still has it as a target, which sets up the check below.
    run("b = undefined; got = [];");
    run("src.sendMessage(3, true);");
    auto* src = broadcaster("src");
    ASSERT_NE(src, nullptr);
    // The forwarding target finds its broadcaster gone and fails with this text, which src keeps
    // as its last result.
    EXPECT_EQ(src->getLastResult().getErrorMessage(), "no broadcaster");
}

//==============================================================================
class BroadcasterComponentTest : public ScriptBroadcasterTest
{
};

// Component targets write to components or repaint them instead of calling a plain function. The
// cases cover how the components are named, what an optional function receives, and how errors are
// reported.
TEST_F(BroadcasterComponentTest, ComponentTargets)
{
    // Compiling replaces the whole script, so got and b are declared again next to the knobs.
    compileOk("var got = []; var b;"
              "const k1 = Content.addKnob('k1', 0, 0); const k2 = Content.addKnob('k2', 0, 50);"
              "const k3 = Content.addKnob('k3', 0, 100);");

    // Components may be given by name or as objects. With a function the index comes first, so a
    // message of 3 gives 3 + 0 for k1 and 3 + 1 for k2. In the last case the missing return value
    // ends the round at the first knob: the call on adding and the message each record index 0,
    // and index 1 does not appear.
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

    // The knob values outlive a case, so the two that the cases read go back to 0. Otherwise an
    // earlier case could satisfy a later one.
    runCases([this]() { run("got = []; b = undefined; k1.setValue(0); k2.setValue(0);"); }, cases);

    // An unknown property name is not refused when the target is added. It shows up as a failed
    // delivery in the last result.
    run("b = Engine.createBroadcaster({c: 0, p: 0, v: 0});"
        "b.addComponentPropertyListener([k1, k2], ['nonsense'], 'p', '');"
        "b.sendMessage([k3, 'x', 1], true);");
    EXPECT_EQ(broadcaster()->getLastResult().getErrorMessage(), "illegal property nonsense");

    // A function without a return value leaves nothing to write to the property, so the delivery
    // fails and stores no undefined value.
    run("b = Engine.createBroadcaster({v: 0});"
        "b.addComponentPropertyListener([k1, k2], 'text', 'p', function(i, v) { });"
        "b.sendMessage(1, true);");
    EXPECT_EQ(broadcaster()->getLastResult().getErrorMessage(), "You need to return a value");

    auto* content = processor->getScriptingContent();
    auto* k1 = content->getComponentWithName("k1");
    // The knob may have asked for repaints before, so the test counts the difference and not the
    // total.
    const int before = k1->getRepaintRequests();
    // The name nope matches no component. It is skipped, and k1 is still refreshed.
    run("b = Engine.createBroadcaster({v: 0}); b.addComponentRefreshListener(['k1', 'nope'], 'repaint', 'r');"
        "b.sendMessage(1, true); b.sendMessage(2, true);");
    // the add call, then each message
    EXPECT_EQ(k1->getRepaintRequests() - before, 3);
}

// Attaches to the values of two knobs, so each message is a pair of the component and its value.
// The test follows the pair through attaching, a change and the removal.
TEST_F(BroadcasterComponentTest, ComponentValueSource)
{
    // value changes reach listeners once the interface is made
    compileOk("Content.makeFrontInterface(600, 400); var got = []; var b;"
              "const k1 = Content.addKnob('k1', 0, 0); const k2 = Content.addKnob('k2', 0, 50);");

    // The values are set and the message loop is run before attaching, so these changes cannot be
    // mistaken for later ones.
    run("k1.setValue(0.2); k2.setValue(0.4);");
    runMessageLoop(100);
    run("b = Engine.createBroadcaster({c: 0, v: 0});"
        "b.attachToComponentValue(['k1', k2], 'src');"
        "b.addListener('', 't', function(c, v) { got.push(c.get('id') + '=' + v); });");
    // a target added later gets every component's current value; the
    // attachment left the last component's pair behind
    EXPECT_EQ(eval("got.join(',') + '/' + b.v"), "k1=0.2,k2=0.4/0.4");

    // Changes one of the two knobs. A single entry must arrive, as k2 is also attached but stays
    // the same.
    run("got = []; k1.setValue(0.7);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("got[0]"), "k1=0.7");

    EXPECT_EQ(eval("b.removeSource('src')"), "1");
    // The knob still changes, but with the source gone nothing may travel from it to the target.
    run("got = []; k1.setValue(0.9);");
    runMessageLoop(100);
    EXPECT_EQ(eval("got.length"), "0");
}

// A syncer target writes the message value to one parameter of a module. The module and the
// parameter are looked up when it is added, and addModuleParameterSyncer returns whether that
// worked.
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

    // An unknown parameter name, an unknown module and a negative index are each refused with 0.
    // The accepted case is last on purpose: its broadcaster is the one used after the loop.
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
    // The root of -1 is not a number. The module must receive 0 in its place, since a NaN in a
    // parameter would spread through whatever is computed from it.
    run("b.sendMessage(Math.sqrt(-1), true);");
    EXPECT_FLOAT_EQ(s->getAttribute(0), 0.0f);
}

// A debugger can show one row for each argument of a broadcaster. The rows must show the values of
// the last message and not the defaults.
TEST_F(ScriptBroadcasterTest, WatchRowsReadTheLastValues)
{
    struct Case
    {
        const char* code;
        const char* expected; // name=value per row
    };

    // The prefix %PARENT% is part of the row name as it is returned here. An argument without a
    // name is listed as arg followed by its index, hence arg0.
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

        // Builds name=value for each row and joins them, so one comparison covers the number of
        // rows, their order and their contents.
        for (int i = 0; i < bc->debugChildCount(); ++i)
        {
            auto row = bc->debugChildAt(i);
            rows.add(row->nameText() + "=" + row->valueText());
        }

        EXPECT_EQ(rows.joinIntoString(","), c.expected);
    }
}

// Higher priorities come first, but targets of equal priority do not simply keep the order in
// which they were added. Scripts can come to depend on that order, so it is fixed here.
TEST_F(ScriptBroadcasterTest, EqualPrioritiesLandBehindTheEntryTheSearchMeets)
{
    struct Case
    {
        // One target is added per entry, in this order, with the entry as its priority.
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

        // Each target was also called when it was added. Clearing got just before the send leaves
        // one round of calls, which is the order of the list.
        EXPECT_EQ(valueAfter(code + "got = []; b.sendMessage(2, true);", "got.join(',')"),
                  juce::String(c.expectedOrder));
    }
}

// A target may post to its own broadcaster while it runs. If the running job still counted as
// pending, the new post would be merged into it and its value would be lost.
TEST_F(ScriptBroadcasterTest, APostDuringACoalescedDeliveryIsDelivered)
{
    // The test for 1 ends the chain: the post of 2 calls the same target again, which then posts
    // nothing.
    const juce::String setup =
        "b = Engine.createBroadcaster(0);"
        "b.addListener('', 't', function(x) { got.push(x); if (x == 1) b.sendAsyncMessage(2); });";

    // Both paths are needed, since the message thread runs the job directly and another thread
    // leaves it to the script thread.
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
        // After the nested post too, no flag may stay set, or the next asynchronous send would not
        // start a job.
        EXPECT_FALSE(broadcaster()->isAsyncPending());
    }
}

// A callback of the offline-rendering source may detach that source or attach
// another one while the controller delivers the change.
TEST_F(ScriptBroadcasterTest, OfflineChangeCallbacksMayChangeTheSources)
{
    struct Case
    {
        const char* name;
        const char* callback;
        // What got holds after one change to true and one back to false, where true is written as
        // 1 and false as 0.
        const char* expectedAfterTwoChanges;
        // The number of listeners left at the controller, which shows that a source was really
        // taken off or added and not just silenced.
        int listenersAfter;
    };

    // In the second case 1 is the first change, c0 the default given to the new target of c, and
    // c1 the true state reaching c. The second change then gives 0 from b and c0 from c. The test
    // on got.length keeps the callback from attaching again.
    const Case cases[] = {
        {"the callback removes its source", "b.removeSource('nrt');", "1", 0},
        {"the callback attaches another broadcaster",
         "if (got.length == 1) { c = Engine.createBroadcaster(false);"
         " c.addListener('', 't', function(x) { got.push('c' + x); }); c.attachToNonRealtimeChange('nrt'); }",
         "1,c0,c1,0,c0", 2},
    };

    // Set up before the loop, so that both cases run under it: a callback that waits for the
    // delivery it is part of would otherwise block the test run.
    const test::HangGuard guard("an offline-change callback that changes the sources");

    for (const auto& c : cases)
    {
        // The callback text is placed inside the target's function. Clearing got at the end
        // removes what adding the target and attaching have recorded.
        run(juce::String(
                "var c; b = Engine.createBroadcaster(false); b.addListener('', 't', function(x) { got.push(x); ") +
            c.callback + " }); b.attachToNonRealtimeChange('nrt'); got = [];");

        mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, true);
        mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, false);

        EXPECT_EQ(eval("got.join(',')"), c.expectedAfterTwoChanges) << c.name;
        EXPECT_EQ(mc.getNonRealtimeBroadcaster().getNumListeners(), c.listenersAfter) << c.name;
        // The second case leaves two broadcasters attached, the first perhaps just one, so both
        // variables are handled and c is tested before use.
        run("b.removeAllSources(); if (c) c.removeAllSources(); c = undefined; b = undefined;");
        // Puts the controller back to false without calling listeners, so that the next change to
        // true is a real change again.
        mc.getNonRealtimeBroadcaster().sendMessage(juce::dontSendNotification, false);
    }
}

// Goes through the sources that report engine state: interface size, offline rendering, and sample
// rate with block size. They differ in whether they deliver at once and in how they set the queue
// or the realtime mode.
TEST_F(ScriptBroadcasterTest, EngineStateSources)
{
    auto& content = *processor->getScriptingContent();

    // the interface size: posted at attach and fed to the targets by the
    // attach itself, then once per resize
    run("b = Engine.createBroadcaster({w: 0, h: 0}); b.addListener('', 't', function(w, h) { got.push(w + 'x' + h); });"
        "Content.makeFrontInterface(1280, 760); got = []; b.attachToInterfaceSize('size');");
    EXPECT_EQ(eval("got.join(',')"), "1280x760,1280x760");
    // Width and height are two changes, so a size of 800x760 can come first. For that reason the
    // wait looks at the last entry alone.
    run("got = []; Content.setWidth(800); Content.setHeight(600);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got[got.length - 1]") == "800x600"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("b.removeSource('size')"), "1");
    expectNoMessages("Content.setWidth(500);");
    // The removal must also unregister at the content itself. An entry left there would not show
    // up in the silence checked just before.
    EXPECT_EQ(content.getInterfaceSizeBroadcaster().getNumListeners(), 0);

    // offline rendering: synchronous, realtime mode, nothing once removed
    run("b = Engine.createBroadcaster(false); b.addListener('', 't', function(x) { got.push(x); });"
        "got = []; b.attachToNonRealtimeChange('nrt');");
    // The script did not ask for realtime mode. Attaching to this source turns it on.
    EXPECT_TRUE(broadcaster()->isAudioThreadSafe());
    run("got = [];");
    // The change is sent synchronously, so the result can be read next without running the message
    // loop.
    mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, true);
    EXPECT_EQ(eval("got.join(',')"), "1");
    run("b.removeSource('nrt'); got = [];");
    mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, false);
    EXPECT_EQ(eval("got.length"), "0");

    // on the audio thread the realtime send allocates nothing
    run("reg offline = 0; inline function onChange(x) { offline = x; }"
        "b = Engine.createBroadcaster(false); b.addListener('', 't', onChange); b.attachToNonRealtimeChange('nrt');");
    // Looked up here and not in the thread, because the lookup goes through the script engine and
    // has no place in code that acts as the audio thread.
    auto* rt = broadcaster();
    // Starts at a value that a count cannot have, so the later comparison with 0 also proves that
    // the thread got as far as the measurement.
    long allocations = -1;
    std::thread audio(
        [&]()
        {
            mc.getKillStateHandler().registerAudioThread();
            // Sent before the counter exists, so anything that happens on a first send is not
            // counted. It also sets the value to false, and the next send is then a change.
            rt->sendMessageInternal(false, true);
            {
                // The scope keeps the counter alive for one send only, and its count is read
                // before it is destroyed.
                test::ScopedAllocationCounter counter;
                rt->sendMessageInternal(true, true);
                allocations = counter.getNumAllocations();
            }
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();
    EXPECT_EQ(allocations, 0);
    // Zero allocations would also be the result of doing nothing. The register being 1 shows that
    // the target did run.
    EXPECT_EQ(eval("offline"), "1");

    // the sample-rate and block-size source turns the queue off after its first message
    run("b = Engine.createBroadcaster({sr: 0, bs: 0}); b.setEnableQueue(true);"
        "b.addListener('', 't', function(sr, bs) { got.push(sr + '/' + bs); }); got = [];"
        "b.attachToProcessingSpecs('prepare');");
    mc.getSpecBroadcaster().sendMessage(juce::sendNotificationSync, 48000.0, 256);
    EXPECT_TRUE(loopUntil([&]() { return eval("got[got.length - 1]") == "48000.0/256"; })) << eval("got.join(',')");
    // The arguments can be read by name as well, and the sample rate stays a floating-point
    // number, hence the .0 in the text.
    EXPECT_EQ(eval("b.sr"), "48000.0");
    EXPECT_FALSE(eval("got.length") == "0");

    // a broadcaster of another size is attached all the same, its messages filled by the count rule
    run("b = Engine.createBroadcaster({a: 0, c: 0});"
        "b.addListener('', 't', function(a, c) { got.push(a + '/' + c); }); got = [];");
    EXPECT_TRUE(run("b.attachToNonRealtimeChange('nrt');").isEmpty());
    EXPECT_EQ(broadcaster()->getNumSources(), 1);
    mc.getNonRealtimeBroadcaster().sendMessage(juce::sendNotificationSync, true);
    // This source sends one value, and the broadcaster has two arguments. The single value fills
    // both, so true appears as 1/1.
    EXPECT_EQ(eval("got[got.length - 1]"), "1/1") << eval("got.join(',')");
    // The broadcaster is still attached here. The value is put back without telling listeners, so
    // nothing is added to got for the checks that follow.
    mc.getNonRealtimeBroadcaster().sendMessage(juce::dontSendNotification, false);

    run("b = Engine.createBroadcaster({sr: 0});"
        "b.addListener('', 't', function(sr) { got.push('sr ' + sr); }); got = [];");
    EXPECT_TRUE(run("b.attachToProcessingSpecs('prepare');").isEmpty());
    EXPECT_EQ(broadcaster()->getNumSources(), 1);
    // Two values meet one argument. The first element is taken, so the sample rate arrives and the
    // block size is dropped.
    mc.getSpecBroadcaster().sendMessage(juce::sendNotificationSync, 44100.0, 128);
    EXPECT_TRUE(loopUntil([&]() { return eval("got[got.length - 1]") == "sr 44100.0"; })) << eval("got.join(',')");
}

// Follows two kinds of source, one for named properties of components and one for whether a
// component can be seen, where its parents count as well.
TEST_F(BroadcasterComponentTest, PropertyAndVisibilitySources)
{
    // k1 becomes a child of the panel p. The panel other is nobody's parent and serves as the
    // control.
    compileOk("var got = []; var b;"
              "const p = Content.addPanel('p', 0, 0); const k1 = Content.addKnob('k1', 0, 0);"
              "const k2 = Content.addKnob('k2', 0, 50); const k3 = Content.addKnob('k3', 0, 100);"
              "const other = Content.addPanel('other', 0, 0);"
              "k1.set('parentComponent', 'p');");

    // one message per property and component at attach, component by component
    run("b = Engine.createBroadcaster({c: 0, id: 0, v: 0});"
        "b.addListener('', 't', function(c, id, v) { got.push(c.get('id') + '.' + id + '=' + v); });"
        "got = []; b.attachToComponentProperties(['k1', k2, 'k3'], ['text', 'visible'], 'props');");
    // Three components times two properties give six messages.
    EXPECT_EQ(eval("got.length"), "6") << eval("got.join(',')");
    // Entries 0 and 1 both belong to k1 and entry 5 is the last property of k3, which proves that
    // the components form the outer loop.
    EXPECT_EQ(eval("got[0] + '|' + got[1] + '|' + got[5]"), "k1.text=k1|k1.visible=1|k3.visible=1");

    // a watched property set to undefined sends its stored or default value
    run("got = []; k2.set('text', 'hello');");
    // Writes to the property tree directly, past the script's set(), to produce a property whose
    // new value is undefined.
    processor->getScriptingContent()->getComponentWithName("k2")->getPropertyValueTree().setProperty(
        "text", juce::var::undefined(), nullptr);
    // One entry is from setting the text to hello, the second from the undefined write.
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "2"; })) << eval("got.join(',')");
    EXPECT_FALSE(eval("got[1]").endsWith("undefined")) << eval("got[1]");

    run("b.removeSource('props'); got = []; k2.set('text', 'gone');");
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");

    // visibility: the AND up the parents; other components change nothing
    run("b = Engine.createBroadcaster({id: '', v: true});"
        "b.addListener('', 't', function(id, v) { got.push(id + '=' + v); });"
        "b.attachToComponentVisibility('k1', 'vis'); got = [];");

    // The cases build on each other and must keep their order: the first hides the panel, the
    // second runs while it is hidden, and the third shows it again. In the last one k1 hides
    // itself first, so switching the panel off and on does not change the result and just one
    // message arrives.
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
            // Lets messages of the previous case arrive before got is cleared, so they cannot be
            // counted in the next one.
            runMessageLoop(20);
            run("got = [];");
        },
        cases);

    EXPECT_EQ(eval("b.removeSource('vis')"), "1");
    expectNoMessages("k1.set('visible', true); p.set('visible', false);");
}

// Where a value is set decides how it is told: directly on the script thread, later on the message
// thread when it comes from the audio thread. A second broadcaster can also take over the
// component.
TEST_F(BroadcasterComponentTest, EachValueChangeReachesTheValueSource)
{
    compileOk("Content.makeFrontInterface(600, 400); var got = []; var b;"
              "const k1 = Content.addKnob('k1', 0, 0);");
    run("b = Engine.createBroadcaster({c: 0, v: 0}); b.attachToComponentValue('k1', 'src');"
        "b.addListener('', 't', function(c, v) { got.push(v); });");
    // Lets anything still open from the setup arrive before the exact comparisons start.
    runMessageLoop(50);

    auto& ksh = mc.getKillStateHandler();

    // on the script thread every value arrives before setValue returns
    ksh.setScriptingThread(juce::Thread::getCurrentThreadId());
    // The mark is pushed between the two changes. The result 1,|,2 is possible only if the first
    // value arrived before setValue returned.
    run("got = []; k1.setValue(1); got.push('|'); k1.setValue(2);");
    const auto onScriptThread = eval("got.join(',')");
    // Hands the role back to the thread of the pool. The result was read into a local before this,
    // so the comparison can wait until the normal state is restored.
    ksh.setScriptingThread(mc.getJavascriptThreadPool().getThreadId());
    EXPECT_EQ(onScriptThread, "1,|,2");

    // a change made on the audio thread is told on the message thread
    run("got = [];");
    auto* k1 = processor->getScriptingContent()->getComponentWithName("k1");
    std::thread audio(
        [&]()
        {
            ksh.registerAudioThread();
            k1->setValue(0.5);
            ksh.unregisterAudioThread();
        });
    audio.join();
    // Nothing may arrive yet: the message loop has not run, and the audio thread must not call
    // into the script itself.
    EXPECT_EQ(eval("got.length"), "0");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "0.5"; })) << eval("got.join(',')");

    // a later broadcaster takes the component over; removing the first
    // source leaves the new listener in place
    run("var b2 = Engine.createBroadcaster({c: 0, v: 0}); b2.attachToComponentValue('k1', 'src2');"
        "b2.addListener('', 't2', function(c, v) { got.push('b2:' + v); });");
    // The removal must not clear a listener that belongs to b2. If it did, the change to 3 would
    // reach nobody.
    run("b.removeSource('src'); got = []; k1.setValue(3);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "b2:3"; })) << eval("got.join(',')");
}

// Ties a broadcaster to a group of buttons in both directions: a click sends the index of the
// button, and a message switches the buttons.
TEST_F(BroadcasterComponentTest, RadioGroupSource)
{
    // Three buttons share group 5. The knob has no group and shows that other components are not
    // touched.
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
    // Detaches the broadcaster of the last case, which would otherwise react to the same buttons
    // as the next one.
    detach();

    run("b = Engine.createBroadcaster(2); b.addListener('', 't', function(i) { got.push(i); });"
        "b.attachToRadioGroup(5, 'r'); got = []; b0.setValue(1);");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "0"; })) << eval("got.join(',')");
    runMessageLoop(50);
    // Read after the loop has run, so that any answer of the broadcaster to the buttons has been
    // applied as well.
    EXPECT_EQ(eval("b0.getValue() + '/' + b1.getValue() + '/' + b2.getValue()"), "1/0/0");

    // a message selects the buttons; the knob outside the group is left alone
    run("got = []; b.sendMessage(2, true);");
    runMessageLoop(50);
    // The message 2 is an index into the group: the third button goes on and the one that was on
    // goes off.
    EXPECT_EQ(eval("b0.getValue() + '/' + b1.getValue() + '/' + b2.getValue()"), "0/0/1");

    EXPECT_EQ(eval("b.removeSource('r')"), "1");
    expectNoMessages("b1.setValue(1);");
}

// Several context menus of one broadcaster can sit on the same component, but only one is shown.
// The test fixes which source answers, when the states are read, and what happens as sources are
// removed.
TEST_F(BroadcasterComponentTest, ContextMenuSource)
{
    compileOk("var got = []; var b; var flag = false;"
              "const p1 = Content.addPanel('p1', 0, 0); const p2 = Content.addPanel('p2', 0, 50);");

    // The one function answers three questions, told apart by its first argument: the text of an
    // item, whether it is active, and otherwise whether it is enabled. The last argument picks the
    // mouse button: false gives the right one, true the left one.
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
    // The delay and the button are those of m1. The second source on p1 adds no entry and does not
    // change them.
    EXPECT_EQ(p1->getMouseListeners()[0].delay, 60);

    // p2 was named by m2 alone, yet its menu gives the items of m1, because the first source of
    // the broadcaster answers for both.
    for (auto* c : {p1, p2})
    {
        const auto& e = c->getMouseListeners()[0];
        // The items come back as they were written. The dynamic text is not filled in here but
        // asked for separately for each index.
        EXPECT_EQ(e.itemsFunction().joinIntoString(","), "{DYNAMIC},B");
        // Index 0 gives first, index 1 gives undefined, which becomes empty text, and index 7 is
        // past the two items and gives empty text too.
        EXPECT_EQ(e.textFunction(0).toString() + "|" + e.textFunction(1).toString() + "|" +
                      e.textFunction(7).toString(),
                  "first||");
        // Item 0 is disabled and item 1 enabled, because the function answers i == 1. Item 0 is
        // not ticked, because flag is still false. Together this reads 010.
        const bool states[] = {e.enabledFunction(0), e.enabledFunction(1), e.tickedFunction(0)};
        EXPECT_EQ(juce::String(states[0] ? "1" : "0") + (states[1] ? "1" : "0") + (states[2] ? "1" : "0"), "010");
    }

    // states change on a refresh only
    run("flag = true;");
    // The flag is already true here, but the menu still shows the stored state, as nothing has
    // asked the function again.
    EXPECT_FALSE(p1->getMouseListeners()[0].tickedFunction(0));
    run("b.refreshContextMenuState();");
    EXPECT_TRUE(p1->getMouseListeners()[0].tickedFunction(0));
    EXPECT_TRUE(broadcaster()->getNumSources() == 2);

    // removing the first source moves p1's menu to the second; without sources no entry stays
    run("b.removeSource('m1');");
    ASSERT_EQ(p1->getMouseListeners().size(), 1);
    EXPECT_EQ(p1->getMouseListeners()[0].itemsFunction().joinIntoString(","), "X,Y,Z");
    // The button changes along with the items, which shows that the whole entry was rebuilt from
    // the second source.
    EXPECT_EQ(p1->getMouseListeners()[0].popupModifiers, juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ(p2->getMouseListeners().size(), 1);
    run("b.removeAllSources();");
    EXPECT_TRUE(p1->getMouseListeners().isEmpty());
    EXPECT_TRUE(p2->getMouseListeners().isEmpty());
}

// The component calls the broadcaster directly with itself and an event. The test covers the level
// texts, the contents of the registered entry, repeated events and the separate entries of mouse
// events and menus.
TEST_F(BroadcasterComponentTest, MouseEventSource)
{
    compileOk(
        "var got = []; var b; const p1 = Content.addPanel('p1', 0, 0); const p2 = Content.addPanel('p2', 0, 50);");
    auto* content = processor->getScriptingContent();
    auto* p1 = content->getComponentWithName("p1");
    auto* p2 = content->getComponentWithName("p2");

    struct LevelCase
    {
        const char* text;
        // The number that the entry must hold for the text. A text that matches none gives -1.
        int level;
    };

    // The last two differ from Clicks Only by a missing letter and by case, so neither a beginning
    // nor another spelling is accepted as a match.
    const LevelCase levels[] = {{"No Callbacks", 0},
                                {"Context Menu", 1},
                                {"Clicks Only", 2},
                                {"Clicks & Hover", 3},
                                {"Clicks, Hover & Dragging", 4},
                                {"All Callbacks", 5},
                                {"Clicks Onl", -1},
                                {"clicks only", -1}};

    for (const auto& c : levels)
    {
        run(juce::String("b = Engine.createBroadcaster({c: 0, e: 0}); b.attachToComponentMouseEvents(['p1', 'p2'], '") +
            c.text + "', 'ms');");
        for (auto* sc : {p1, p2})
        {
            ASSERT_EQ(sc->getMouseListeners().size(), 1) << c.text;
            const auto e = sc->getMouseListeners()[0];
            EXPECT_EQ(e.callbackLevel, c.level) << c.text;
            EXPECT_EQ(e.popupModifiers, juce::ModifierKeys::rightButtonModifier);
            // Mouse events come without the delay of 60 that a context menu on the same component
            // has.
            EXPECT_EQ(e.delay, 0);
            // Both sides are cast to the same base class before the comparison, since pointers to
            // different parts of one object need not be equal.
            EXPECT_TRUE(e.listener.get() == static_cast<WeakCallbackHolder::CallableObject*>(broadcaster()));
        }
        run("b.removeSource('ms');");
        // The next level attaches to the same panels, so an entry left here would break its check
        // for exactly one.
        EXPECT_TRUE(p1->getMouseListeners().isEmpty() && p2->getMouseListeners().isEmpty()) << c.text;
    }

    // identical events are all sent; a one-argument broadcaster refuses the component's call
    run("b = Engine.createBroadcaster({c: 0, e: 0}); b.addListener('', 't', function(c, e) { got.push(e.x); });"
        "b.attachToComponentMouseEvents('p1', 'Clicks Only', 'ms'); got = [];");
    // The event is passed into a var below, which shares ownership of it, so it needs no delete.
    auto* event = new juce::DynamicObject();
    event->setProperty("x", 3);
    const juce::var args[2] = {juce::var(p1), juce::var(event)};
    // The entry refers to the broadcaster weakly. The pointer taken here stays valid because the
    // script still holds b.
    auto* listener = p1->getMouseListeners()[0].listener.get();
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->call(nullptr, juce::var::NativeFunctionArgs({}, args, 2), nullptr).wasOk());
    // The same arguments a second time: mouse events must not be dropped as unchanged, and so 3,3
    // is expected.
    EXPECT_TRUE(listener->call(nullptr, juce::var::NativeFunctionArgs({}, args, 2), nullptr).wasOk());
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "3,3"; })) << eval("got.join(',')");

    run("var one = Engine.createBroadcaster(1); one.attachToComponentMouseEvents('p2', 'Clicks Only', 'ms');");
    auto* oneListener = p2->getMouseListeners()[0].listener.get();
    ASSERT_NE(oneListener, nullptr);
    // Two arguments reach a broadcaster that has one, and the count check of call() refuses them.
    EXPECT_TRUE(oneListener->call(nullptr, juce::var::NativeFunctionArgs({}, args, 2), nullptr).failed());

    // a context menu on the same broadcaster and component gets its own entry; each leaves alone
    run("b.attachToContextMenu('p1', function(what, i) { return 'x'; }, ['A'], 'menu', false);");
    ASSERT_EQ(p1->getMouseListeners().size(), 2);
    // Removes just the mouse entry. The check below finds the menu's item A in the one that is
    // left.
    run("b.removeSource('ms');");
    ASSERT_EQ(p1->getMouseListeners().size(), 1);
    EXPECT_EQ(p1->getMouseListeners()[0].itemsFunction().joinIntoString(","), "A");
    run("b.removeSource('menu'); one.removeAllSources();");
    EXPECT_TRUE(p1->getMouseListeners().isEmpty() && p2->getMouseListeners().isEmpty());
}

// Lists written by hand may hold entries that fit nothing. Those are passed over, while the ones
// that fit are still used.
TEST_F(BroadcasterComponentTest, ComponentListsAndPropertyIds)
{
    compileOk("var got = []; var b; const k1 = Content.addKnob('k1', 0, 0);");

    // The 42 is no component and nosuch names none, so the source is made for k1 alone.
    run("b = Engine.createBroadcaster({c: 0, v: 0}); b.attachToComponentValue(['k1', 42, 'nosuch'], 'src');");
    EXPECT_EQ(broadcaster()->getNumSources(), 1);

    struct Case
    {
        juce::var value;
        juce::StringArray expected;
    };

    juce::Array<juce::var> two{"text", "visible"};
    // An array gives one id per element, an empty array gives none, and a single text counts as a
    // list of one.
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

// Reports changes of module parameters as module, parameter and value. A parameter can be given by
// index or by name, and Enabled stands for the module not being bypassed.
TEST_F(ScriptBroadcasterTest, ModuleParameterSource)
{
    auto* s = &mc.getChain();
    const juce::String id = s->getId();
    const juce::String name = s->getParameterId(0).toString();

    // The value is multiplied by ten and cut to an integer, so that the text does not depend on
    // how a float is printed.
    run("b = Engine.createBroadcaster({m: '', p: 0, v: 0});"
        "b.addListener('', 't', function(m, p, v) { got.push(p + '=' + parseInt(v * 10)); });");

    struct Case
    {
        juce::String parameters;
        juce::String expectedFirst;
    };

    // The parameter is reported in the way it was asked for: 0 stays 0, and a name stays a name.
    // Enabled gives 10 because an active module counts as 1.
    const Case cases[] = {
        {"0", "0=" + juce::String((int)(s->getAttribute(0) * 10))},
        {"'" + name + "'", name + "=" + juce::String((int)(s->getAttribute(0) * 10))},
        {"['Enabled', 0]", "Enabled=10"},
    };

    for (const auto& c : cases)
    {
        // The same broadcaster serves each case, so its sources go first and got then holds
        // nothing but the new initial values.
        run("b.removeAllSources(); got = []; b.attachToModuleParameter('" + id + "', " + c.parameters + ", 'mp');");
        EXPECT_EQ(eval("got[0]"), c.expectedFirst) << c.parameters;
    }

    // an unknown module or parameter attaches nothing
    // "Intensity" is only a modulator's pseudo-parameter: on this chain it is an unknown name
    for (const juce::String& bad : {juce::String("b.attachToModuleParameter('Nobody', 0, 'x');"),
                                    "b.attachToModuleParameter('" + id + "', 'noSuchParameter', 'x');",
                                    "b.attachToModuleParameter('" + id + "', 'Intensity', 'x');"})
    {
        EXPECT_TRUE(run(bad).isEmpty());
        // The one source is that of the last good case, so the count stays at 1 when nothing was
        // added. No script error is raised either.
        EXPECT_EQ(broadcaster()->getNumSources(), 1) << bad;
    }

    const float now = s->getAttribute(0);
    run("got = [];");
    // Writes the value the parameter already has. Nothing has changed, so no message may follow.
    s->setAttribute(0, now, dispatch::DispatchType::sendNotificationSync);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");

    // The source of the last case still watches both Enabled and parameter 0, which is why this
    // change and the bypass further down both arrive.
    s->setAttribute(0, now + 0.5f, dispatch::DispatchType::sendNotificationSync);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << eval("got.join(',')");
    EXPECT_EQ(eval("got[0]"), "0=" + juce::String((int)((now + 0.5f) * 10)));

    run("got = [];");
    s->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << eval("got.join(',')");
    // Bypassing turns the pseudo-parameter to 0, the reverse of the bypass flag.
    EXPECT_EQ(eval("got[0]"), "Enabled=0");
    s->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
    runMessageLoop(50);

    // removed while the module lives: its changes reach nothing
    run("b.removeSource('mp'); got = [];");
    s->setAttribute(0, now, dispatch::DispatchType::sendNotificationSync);
    s->setBypassed(true, dispatch::DispatchType::sendNotificationSync);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");
    // The main chain is used again by whatever still runs in this fixture, so it is not left
    // bypassed.
    s->setBypassed(false, dispatch::DispatchType::sendNotificationSync);
}

// Places in a script that send through a broadcaster are collected as one extra source, so that
// they can be listed beside the attached ones.
TEST_F(ScriptBroadcasterTest, ScriptCallSitesBecomeOneSource)
{
    // The function runs twice but holds three places, and the direct send adds a fourth. The
    // variable handle gives broadcaster() a name to look up.
    compileOk("var got = []; const c = Engine.createBroadcaster({a: 0, z: 0});"
              "function f(v) { c.sendMessage([v, 1], true); c.a = v; c.z = v; }"
              "f(1); f(2); c.sendMessage([3, 3], true); c.setEnableQueue(false); var handle = c;");

    auto* bc = broadcaster("handle");
    ASSERT_NE(bc, nullptr);
    // Stops here if there is no source, because the next line takes the first one.
    ASSERT_EQ(bc->getNumSources(), 1);
    auto* calls = bc->getSource(0);
    EXPECT_EQ(calls->getItemId().toString(), "ScriptFunctionCalls");
    EXPECT_EQ(calls->metadata.colour, 0xFFC65638u);

    // each place once, in the order they first ran; other methods are not listed
    juce::StringArray ids;

    for (const auto& e : calls->getElementsAsArray())
        ids.add(e.toString().upToFirstOccurrenceOf("@", false, false));

    EXPECT_EQ(ids.joinIntoString(","), "sendMessage,a,z,sendMessage");
    // The last send stored 3, which shows that recording the places does not disturb the values.
    EXPECT_EQ(eval("c.a"), "3");
}

// A modulator has an intensity that is not one of its numbered parameters. The source reaches it
// through the name Intensity.
TEST_F(ScriptBroadcasterTest, IntensityOfAModulator)
{
    auto* mod = new test::TestVoiceStartModulator(&mc, "Vel", 4, Modulation::GainMode, 0.5f);
    // The handler takes the modulator over, so the test keeps the pointer for its calls but does
    // not delete it.
    mc.getChain().getGainChain()->getHandler()->add(mod, nullptr);
    // Set before attaching, so the first message has to report 0.5, written as 5 after the
    // multiplication and rounding in the target.
    mod->setIntensity(0.5f);
    runMessageLoop(30);

    run("b = Engine.createBroadcaster({m: '', p: 0, v: 0});"
        "b.addListener('', 't', function(m, p, v) { got.push(m + ':' + p + '=' + Math.round(v * 10)); }); got = [];"
        "b.attachToModuleParameter('Vel', 'Intensity', 'mp');");
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "Vel:Intensity=5"; })) << eval("got.join(',')");

    run("got = [];");
    mod->setIntensity(0.8f);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "Vel:Intensity=8"; })) << eval("got.join(',')");

    // removed while the modulator lives: its changes reach nothing
    run("b.removeSource('mp'); got = [];");
    mod->setIntensity(0.2f);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");
}

//==============================================================================
using SampleMapSource = Broadcaster::SamplemapListener;

// Needs no engine, as reading the event types depends on nothing but the value passed in.
TEST(SampleMapSourceTypes, EventTypesAreReadByTheTable)
{
    struct Case
    {
        juce::var eventTypes;
        const char* expected; // type:property per entry
    };

    // A number picks a sample property by its index: 2 is Root and 24 is NumQuarters, while 25 is
    // past the end and 2.5 is no index at all. One bad entry empties the whole result, so the
    // valid 0 in the last list is lost too. An unknown text gives an empty list.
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
    // Plays a changed sample property to the items that are still alive. Those already destroyed
    // give null and are skipped.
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

    // Reports a new number of samples, which matters to items that listen for added or removed
    // samples and to no others.
    void setNumSamples(int n)
    {
        for (auto& l : listeners)
            if (auto* i = l.get())
                i->onSampleCountChanged(n);
    }

    // Weak references let a removed source disappear from here without unregistering, which the
    // test relies on when it changes a property after removeSource.
    juce::Array<juce::WeakReference<SampleMapSource::SamplemapListenerItem>> listeners;
};

TEST_F(ScriptBroadcasterTest, SampleMapSource)
{
    // A changed property arrives as an object with an id and a value, other events with a plain
    // value. The target writes both as text so that one comparison covers them.
    run("b = Engine.createBroadcaster({e: '', s: '', v: 0});"
        "b.addListener('', 't', function(e, s, v) {"
        "  got.push(e + '/' + s + '/' + (typeof v == 'object' ? v.id + '=' + v.value : v)); });"
        "got = [];");
    auto* bc = broadcaster();

    // Allocated without a delete because addSource hands it to the broadcaster. The pointer is
    // used afterwards while the broadcaster still holds it.
    auto* source = new SampleMapSource("sm");
    source->items.add(new SampleMapSource::SamplemapListenerItem(
        bc, "Sampler1",
        SampleMapSource::getEventTypes(juce::Array<juce::var>{juce::var("SampleMapChanged"), juce::var(2)})));
    bc->addSource(source);

    SampleMapDouble map;
    map.listeners.add(source->items[0].get());

    // Of the four events two pass: Root, which was asked for as 2, and the clearing of the map.
    // Volume is a property nobody asked for, and the sample count is an event type not in the
    // list.
    map.changeProperty("Root", 60);
    map.changeProperty("Volume", -6);
    map.setNumSamples(3);
    map.clear();
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "2"; })) << eval("got.join(',')");
    runMessageLoop(30);
    // The property is given by its number, 2=60, and the cleared map by an empty last part.
    EXPECT_EQ(eval("got.join(',')"), "SampleChanged/Sampler1/2=60,SampleMapChanged/Sampler1/");

    EXPECT_EQ(eval("b.removeSource('sm')"), "1");
    run("got = [];");
    // The source is gone, and this change must find no item to tell.
    map.changeProperty("Root", 62);
    runMessageLoop(30);
    EXPECT_EQ(eval("got.length"), "0");
}

// Watches the tables of modulators. The type text has two halves, the kind of data and the kind of
// event, and each message names the module, the index and either the contents or the display
// value.
TEST_F(ScriptBroadcasterTest, ComplexDataSource)
{
    VelocityModulator* mods[2];

    for (int i = 0; i < 2; ++i)
    {
        // Two modules of the same kind are needed, since the queue is switched according to how
        // many of them are attached.
        mods[i] = new VelocityModulator(&mc, "Vel" + juce::String(i + 1), 4, Modulation::GainMode);
        mc.getChain().getGainChain()->getHandler()->add(mods[i], nullptr);
    }

    auto* table = mods[0]->getComplexBaseType(kolt::ExternalData::DataType::Table, 0);
    ASSERT_NE(table, nullptr);
    // The contents as text. The cases expect it from both modulators, whose tables are still
    // untouched.
    const auto b64 = table->toBase64String();

    run("b = Engine.createBroadcaster({m: '', i: 0, v: 0});"
        "b.addListener('', 't', function(m, i, v) { got.push(m + '/' + i + '/' + v); }); got = [];");

    // a broken type text or an index past a module's tables attaches nothing
    struct Case
    {
        juce::String attach;
        int numSources;
        juce::String initial;
        // The state the queue must have after a successful attach: on for two modules, off for
        // one.
        bool queue;
    };

    const auto chain = mc.getChain().getId();
    // The chain has no table and nosuch is no module, so the second case attaches to Vel1 alone.
    // The refused ones leave out a half of the type, misspell it, ask for data the module lacks,
    // or use index 1 or -1.
    const Case cases[] = {
        {"'Table.Content', ['Vel1', 'Vel2'], 0", 1, "Vel1/0/" + b64 + ",Vel2/0/" + b64, true},
        {"'Table.Content', ['Vel1', '" + chain + "', 'nosuch'], [0]", 1, "Vel1/0/" + b64, false},
        {"'Table.Display', 'Vel1', 0", 1, "Vel1/0/1.0", false},
        {"'Table', 'Vel1', 0", 0, "", true},
        {"'Table.', 'Vel1', 0", 0, "", true},
        {"'.Content', 'Vel1', 0", 0, "", true},
        {"'Tables.Content', 'Vel1', 0", 0, "", true},
        {"'SliderPack.Content', 'Vel1', 0", 0, "", true},
        {"'Table.Content', 'Vel1', 1", 0, "", true},
        {"'Table.Content', 'Vel1', -1", 0, "", true},
    };

    for (const auto& c : cases)
    {
        // Starts with the opposite of the expected flag, so a correct state at the end can only
        // come from the attach itself.
        run("b.removeAllSources(); b.setEnableQueue(" + juce::String(c.queue ? "false" : "true") +
            "); got = []; b.attachToComplexData(" + c.attach + ", 'cd');");
        runMessageLoop(20);
        EXPECT_EQ(broadcaster()->getNumSources(), c.numSources) << c.attach;
        EXPECT_EQ(eval("got.join(',')"), c.initial) << c.attach;
        // a refused attach leaves the flag as it was
        EXPECT_EQ(broadcaster()->isQueueEnabled(), c.queue == (c.numSources > 0)) << c.attach;
    }

    // content events send the text, display events the value, each only to its kind
    // (two modules turn the queue on, so the unchanged text is sent again)
    run("b.removeAllSources(); b.attachToComplexData('Table.Content', ['Vel1', 'Vel2'], 0, 'cd');"
        "var d = Engine.createBroadcaster({m: '', i: 0, v: 0}); var dgot = [];"
        "d.addListener('', 't', function(m, i, v) { dgot.push(m + '/' + i + '/' + v); });"
        "d.attachToComplexData('Table.Display', 'Vel1', 0, 'cd'); got = []; dgot = [];");
    // A display value concerns d alone, while b listens for contents and must not record it.
    table->getUpdater().sendDisplayValueMessage(0.25f, juce::sendNotificationSync);
    EXPECT_TRUE(loopUntil([&]() { return eval("dgot.join(',')") == "Vel1/0/0.25"; })) << eval("dgot.join(',')");
    table->getUpdater().sendContentChangeMessage();
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "Vel1/0/" + b64; })) << eval("got.join(',')");
    // The contents message has been delivered by now, and d still has just its one display value.
    EXPECT_EQ(eval("dgot.length"), "1");

    // an index change counts as content: two messages, each with the text as third argument
    run("got = []; dgot = [];");
    // The index 3 itself is not passed on. The message carries the contents of the table, just
    // like the one sent after it.
    table->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, 3);
    table->getUpdater().sendContentChangeMessage();
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == "Vel1/0/" + b64 + ",Vel1/0/" + b64; }))
        << eval("got.join(',')");
    EXPECT_EQ(eval("dgot.length"), "0");

    // removed while the module lives: nothing more arrives
    run("b.removeAllSources(); d.removeAllSources(); got = []; dgot = [];");
    table->getUpdater().sendContentChangeMessage();
    table->getUpdater().sendDisplayValueMessage(0.5f, juce::sendNotificationSync);
    runMessageLoop(30);
    EXPECT_EQ(eval("got.length + dgot.length"), "0");
}

// Attaches to a real sampler through the script call, so the lookup of samplers, the initial
// messages and the queue setting are covered too.
TEST_F(ScriptBroadcasterTest, SampleMapSourceOnARealSampler)
{
    auto* sampler = new ModulatorSampler(&mc, "Sampler1", 4);
    mc.getChain().getHandler()->add(sampler, nullptr);
    juce::ValueTree map("samplemap");
    map.appendChild(juce::ValueTree("sample"), nullptr);
    // Loads a copy, because the same tree is loaded again further down and must not be shared with
    // the sampler.
    sampler->getSampleMap()->load(map.createCopy());

    run("b = Engine.createBroadcaster({e: '', s: '', v: 0});"
        "b.addListener('', 't', function(e, s, v) { got.push(e + '/' + s + '/' + v); }); got = [];");

    // initial sets, samples first; the queue follows the amount of samplers and events
    struct Case
    {
        juce::String attach;
        const char* initial;
        bool queue;
    };

    // Two event types on one sampler turn the queue on, and so does a sample property. The first
    // event and the chain, which is no sampler, leave it off. The 1 in the second case is the
    // number of samples in the map, and a property sends no initial message.
    const Case cases[] = {
        {"b.attachToSampleMap('Sampler1', 'SampleMapChanged', 'sm');", "SampleMapChanged/Sampler1/", false},
        {"b.attachToSampleMap(['Sampler1', 'nosuch', 42], ['SampleMapChanged', 'SamplesAddedOrRemoved'], 'sm');",
         "SamplesAddedOrRemoved/Sampler1/1,SampleMapChanged/Sampler1/", true},
        {"b.attachToSampleMap('Sampler1', 2, 'sm');", "", true},
        {"b.attachToSampleMap('" + mc.getChain().getId() + "', 'SampleMapChanged', 'sm');", "", false},
    };

    for (const auto& c : cases)
    {
        // The queue starts as the opposite of what is expected, so that an attach which does not
        // touch it would be noticed.
        run(juce::String("b.removeAllSources(); b.setEnableQueue(") + (c.queue ? "false" : "true") + "); got = [];" +
            c.attach);
        runMessageLoop(20);
        EXPECT_EQ(eval("got.join(',')"), c.initial) << c.attach;
        // This holds for the chain too: its source is added although it finds no sampler to listen
        // to.
        EXPECT_EQ(broadcaster()->getNumSources(), 1) << c.attach;
        EXPECT_EQ(broadcaster()->isQueueEnabled(), c.queue) << c.attach;
    }

    // loading and clearing the map reach the source; once removed nothing does
    run("b.removeAllSources(); b.attachToSampleMap('Sampler1', 'SampleMapChanged', 'sm'); got = [];");
    const PoolReference ref(&mc, "{PROJECT_FOLDER}Piano.xml", FileHandlerBase::SampleMaps);
    // The reference is set before loading, because the message about the load carries it as its
    // last value.
    sampler->getSampleMap()->setReference(ref);
    sampler->getSampleMap()->load(map.createCopy());
    const auto loaded = "SampleMapChanged/Sampler1/" + ref.getReferenceString();
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == loaded; })) << eval("got.join(',')");
    // A cleared map has no reference, so the second message ends with an empty value.
    sampler->getSampleMap()->clear(false);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.join(',')") == loaded + ",SampleMapChanged/Sampler1/"; }))
        << eval("got.join(',')");

    run("b.removeSource('sm'); got = [];");
    sampler->getSampleMap()->load(map.createCopy());
    runMessageLoop(30);
    EXPECT_EQ(eval("got.length"), "0");
}

// Two threads post to one broadcaster while the script thread delivers. No sample change may get
// lost, and the values must not be mixed up on the way.
TEST_F(ScriptBroadcasterTest, SourcesPostFromOtherThreadsWhileTheScriptThreadDelivers)
{
    auto* s = &mc.getChain();
    run("b = Engine.createBroadcaster({a: '', c: '', v: 0}); b.setEnableQueue(true);"
        "b.addListener('', 't', function(a, c, v) { got.push(a); });"
        "b.attachToModuleParameter('" +
        s->getId() + "', 0, 'mp'); got = [];");
    auto* bc = broadcaster();

    auto* source = new SampleMapSource("sm");
    // The 0 selects the first sample property, the one that the loading thread changes as ID.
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
            // Alternates between 0 and 1, so that one write differs from the one before and is not
            // dropped as unchanged.
            for (int i = 0; i < numChanges; ++i)
                s->setAttribute(0, (float)(i % 2), dispatch::DispatchType::sendNotificationSync);
        });

    // Both threads use locals of this test by reference, so they have to end before it goes on to
    // the checks.
    loading.join();
    attributes.join();

    // every sample change is queued; attribute changes arrive coalesced
    EXPECT_TRUE(
        loopUntil([&]() { return eval("got.filter(function(x) { return x == 'SampleChanged'; }).length") == "50"; }))
        << eval("got.length");
    // The source goes first, so that the last parameter change below posts nothing more.
    run("b.removeAllSources();");
    s->setAttribute(0, 1.0f, dispatch::DispatchType::sendNotificationSync);
}

// Reports changes of an equaliser's bands as event type and value. The test covers the choice of
// event types, the modules that are skipped, and an equaliser that is deleted first.
TEST_F(ScriptBroadcasterTest, EqSource)
{
    using Eq = Broadcaster::EqListener;
    // Without a choice all four event types are used, in this order.
    EXPECT_EQ(Eq::getEventTypes(juce::var()).joinIntoString(","), "BandAdded,BandRemoved,BandSelected,FFTEnabled");
    EXPECT_EQ(Eq::getEventTypes("BandAdded").joinIntoString(","), "BandAdded");

    auto* eq = new CurveEq(&mc, "EQ");
    mc.getChain().getEffectChain()->getHandler()->add(eq, nullptr);
    // Added before the attach, so it is not reported. It is the band removed further down.
    eq->addFilterBand(500.0, 1.0);

    // a module that is no equaliser and an id that finds none are skipped
    run("b = Engine.createBroadcaster({t: '', v: 0});"
        "b.addListener('', 't', function(t, v) { got.push(t + '=' + v); }); got = [];"
        "b.attachToEqEvents(['EQ', '" +
        mc.getChain().getId() + "', 'Nobody'], ['BandAdded', 'bandadded', 'NoSuchEvent'], 'eq');");
    ASSERT_EQ(broadcaster()->getNumSources(), 1);
    // Three ids were given, but the equaliser is registered once.
    EXPECT_EQ(eq->getEqBroadcaster().getNumListeners(), 1);

    // nothing at attach; only the accepted type, compared exactly
    EXPECT_EQ(eval("got.length"), "0");
    // Sends an event that was not asked for. It also empties the list, so the next band gets the
    // index 0.
    eq->removeFilterBand(0);
    eq->getEqBroadcaster().sendMessage(juce::sendNotificationSync, juce::String("NoSuchEvent2"), juce::var(1));
    eq->addFilterBand(800.0, 1.0);
    // Asks for position 5 in a list of one band. The band goes to the end, and the message gives
    // the index it really has, 1.
    eq->addFilterBand(900.0, 1.0, 5);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "2"; }));
    EXPECT_EQ(eval("got.join(',')"), "BandAdded=0,BandAdded=1");

    EXPECT_EQ(eval("b.removeSource('eq')"), "1");
    // The equaliser lives on, so the removed source must have taken its listener off the list
    // there.
    EXPECT_EQ(eq->getEqBroadcaster().getNumListeners(), 0);

    // an equaliser deleted before its source leaves a source that does nothing
    run("b.attachToEqEvents('EQ', '', 'eq2');");
    // The pointer eq must not be used after this, and the source must not use its own either when
    // it is removed next.
    mc.getChain().getEffectChain()->getHandler()->remove(eq);
    EXPECT_EQ(eval("b.removeSource('eq2')"), "1");
}

// Sends the module id and an object for its routing matrix when it is attached and again when a
// connection changes.
TEST_F(ScriptBroadcasterTest, RoutingMatrixSource)
{
    auto& chain = mc.getChain();
    const juce::String id = chain.getId();

    run("b = Engine.createBroadcaster({m: '', matrix: 0});"
        "b.addListener('', 't', function(m, matrix) { got.push(m + ':' + typeof matrix); }); got = [];"
        "b.attachToRoutingMatrix('Nobody', 'x');");
    // An unknown module gives no source, and the script goes on without an error.
    EXPECT_EQ(broadcaster()->getNumSources(), 0);

    run("b.attachToRoutingMatrix('" + id + "', 'rm');");
    // Compares the type of the second value, as the object itself has no useful text.
    EXPECT_EQ(eval("got.join(',')"), id + ":object");

    run("got = [];");
    chain.getMatrix().toggleConnection(0, 1);
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));

    EXPECT_EQ(eval("b.removeSource('rm')"), "1");
    run("got = [];");
    // Toggles the same connection back. This restores the routing and at the same time is a real
    // change that the removed source must not report.
    chain.getMatrix().toggleConnection(0, 1);
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");
}

} // namespace
} // namespace runa
