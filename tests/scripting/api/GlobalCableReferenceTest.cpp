/*
 * Checks script handles to a global cable: how values map between a handle's range and the cable's
 * 0 to 1, and how callbacks and module parameters receive what is sent. Tests fetch a cable from
 * the fixture's manager and wrap it in a handle. Values go in through the handle's setValue or the
 * cable's sendValue and are read back from the handle, from script variables or from module
 * attributes. Asynchronous callbacks need the message loop, so settle() has to run before their
 * results are read.
 */
#include "scripting/api/GlobalCableReference.h"

#include "tests/modules/core/TestModules.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"
#include "weavenet/routing/ProcessorParameterTarget.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

using Manager = weavenet::routing::GlobalRoutingManager;
using Handle = ScriptingObjects::GlobalCableReference;

// Creates a new manager for each test, so the cable "C" that several tests use doesn't carry a
// value or target from one to the next.
class GlobalCableReferenceTest : public ScriptModuleTest
{
protected:
    GlobalCableReferenceTest() : manager(new Manager()) {}

    // Wraps the cable in a var, the form the handle's constructor takes. The slot is made on the
    // first request; later requests with the same ID find it again, so cable() sees what the
    // handle changed.
    juce::var cableVar(const juce::String& id = "C")
    {
        return juce::var(manager->getSlotBase(id, Manager::SlotBase::SlotType::Cable).get());
    }

    // The returned reference doesn't keep the cable alive. It relies on the manager still holding
    // the slot.
    Manager::Cable& cable(const juce::String& id = "C")
    {
        return *dynamic_cast<Manager::Cable*>(manager->getSlotBase(id, Manager::SlotBase::SlotType::Cable).get());
    }

    // Evaluating a bare name gives the function object to register, so the script that defines it
    // must be compiled first. The interpreter is called directly, hence the lock.
    juce::var function(const juce::String& name)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(name);
    }

    /** Runs the message loop until the script thread has had time to run
        what the last ticks queued. */
    static void settle() { runMessageLoop(200); }

    Manager::Ptr manager;
};

TEST_F(GlobalCableReferenceTest, ValuesMapThroughTheHandleRange)
{
    struct Case
    {
        double start, end;
        bool inverted;
        double set;
        // onCable is the normalised value on the cable, read is what the handle gives back in its
        // own range.
        double onCable, read;
    };
    const Case cases[] = {{0, 1, false, 1.5, 1.0, 1.0},
                          {0, 1, false, -0.2, 0.0, 0.0},
                          {0, 100, false, 50, 0.5, 50},
                          {-12, 12, false, 6, 0.75, 6},
                          {0, 100, true, 25, 0.75, 25}};

    // From -12 to 12, a value of 6 becomes (6 + 12) / 24 = 0.75. In the inverted range 25 becomes
    // 1 - 0.25 = 0.75 and is turned back to 25 on reading. Values outside the range are clipped,
    // so 1.5 is read back as 1.
    for (const auto& c : cases)
    {
        Handle h(processor, cableVar());
        ParameterRange r(c.start, c.end);
        r.inverted = c.inverted;
        h.setRange(r);
        h.setValue(c.set);
        EXPECT_NEAR(cable().getValue(), c.onCable, 1e-9) << c.start << ".." << c.end << " set " << c.set;
        EXPECT_NEAR(h.getValue(), c.read, 1e-9) << c.start << ".." << c.end << " set " << c.set;
    }

    Handle empty(processor, juce::var());
    empty.setRange({10.0, 20.0});
    EXPECT_FALSE(empty.wrappedObjectExists());
    EXPECT_EQ(empty.getValue(), 10.0) << "without a cable the range's start";
    empty.setValue(15.0);
    // 0.75 is left from the last row above; 15 in the range 10 to 20 would have stored 0.5.
    EXPECT_EQ(cable().getValue(), 0.75) << "changes nothing";
}

TEST_F(GlobalCableReferenceTest, EachHandleListsItselfAmongItsCablesTargets)
{
    // Handles of one processor share this target ID, so they can be counted but not told apart by
    // it.
    auto scriptEntries = [this]()
    {
        int n = 0;

        for (auto& t : cable().getTargetList())
            if (auto* target = dynamic_cast<Manager::CableTargetBase*>(t.get()))
                if (target->getTargetId() == "Interface.GlobalCable (Script Reference)")
                {
                    EXPECT_FALSE(target->getTargetIcon().isEmpty());
                    ++n;
                }

        return n;
    };

    auto a = std::make_unique<Handle>(processor, cableVar());

    {
        Handle b(processor, cableVar());
        EXPECT_EQ(scriptEntries(), 2);
        cable().sendValue(nullptr, 0.5) /* the entries ignore it */;
    }

    EXPECT_EQ(scriptEntries(), 1) << "a handle takes only its own entry with it";

    // a cable a script holds stays the manager's while nothing else uses it
    const auto* held = a->getCable();
    manager->removeUnusedSlots(Manager::SlotBase::SlotType::Cable);
    // Had the slot been removed, cable() would have made a new one and the addresses would differ.
    EXPECT_EQ(&cable(), held);

    a.reset();
    EXPECT_EQ(scriptEntries(), 0);
}

TEST_F(GlobalCableReferenceTest, AsynchronousCallbacksCoalescePerTick)
{
    ASSERT_TRUE(compile("var calls = 0; var last = -1; var inlineCalls = 0;\n"
                        "function onValue(v) { calls++; last = v; }\n"
                        "inline function onInline(v) { inlineCalls++; last = v; }")
                    .r.wasOk());

    Handle h(processor, cableVar());
    auto* c = h.registerCallback(function("onValue"), false);
    EXPECT_TRUE(c->isAttached());
    EXPECT_TRUE(c->getTargetId().startsWith("Interface.")) << c->getTargetId();
    settle();
    EXPECT_EQ(eval("calls"), "0") << "the initial 0 equals the last value";

    // All three values are sent before the message loop runs again, so they merge into one call
    // with the newest, 0.3.
    for (double v : {0.2, 0.3, 0.3})
        cable().sendValue(nullptr, v);

    settle();
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_NEAR(eval("last").getDoubleValue(), 0.3, 1e-6);

    cable().sendValue(nullptr, 0.3);
    settle();
    EXPECT_EQ(eval("calls"), "1") << "an unchanged value is dropped";

    // With an inverted range the callback's value is not inverted.
    ParameterRange inverted(0.0, 10.0);
    inverted.inverted = true;
    h.setRange(inverted);
    cable().sendValue(nullptr, 0.8);
    settle();
    EXPECT_NEAR(eval("last").getDoubleValue(), 8.0, 1e-6);
    EXPECT_NEAR(h.getValue(), 2.0, 1e-9);
    // Goes back to the default range, so the 0.5 sent below also arrives in the script as 0.5.
    h.setRange({});

    // The flag true asks for a synchronous call. A refused function still returns a callback
    // object, so isAttached() is what tells, not a null check.
    auto* plainSync = h.registerCallback(function("onValue"), true);
    EXPECT_FALSE(plainSync->isAttached()) << "an ordinary function is not real-time safe";

    auto* inlineSync = h.registerCallback(function("onInline"), true);
    EXPECT_TRUE(inlineSync->isAttached());
    EXPECT_EQ(eval("inlineCalls"), "1") << "called while registering";
    cable().sendValue(nullptr, 0.5);
    EXPECT_EQ(eval("inlineCalls"), "2") << "and on the sender's thread at once";
    EXPECT_NEAR(eval("last").getDoubleValue(), 0.5, 1e-9);
    settle();
    // The three calls are for 0.3, 0.8 and 0.5; the refused synchronous registration adds none.
    EXPECT_EQ(eval("calls"), "3") << "the asynchronous one got 0.5 on its tick";
}

TEST_F(GlobalCableReferenceTest, ParameterTargetsSmoothOverReceivedValues)
{
    auto* module = new TestProcessor(&mc, "Mod", 2);
    std::unique_ptr<Processor> owner(module);
    // 100 ms at 44100 Hz are 4410 samples, or about 8.6 blocks of 512, which gives 9 steps.
    EXPECT_EQ(ProcessorParameterTarget::getNumSteps(100.0, 44100.0, 512), 9);

    Handle h(processor, cableVar());
    cable().sendValue(nullptr, 0.0);
    auto* t = h.connectToModuleParameter(module, 1, {0.0, 100.0}, 9);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getTargetId(), "Mod::P1");
    EXPECT_EQ(module->getAttribute(1), 0.0f) << "attached with the cable's value at once";

    // The first value after the jump is the one from before it.
    cable().sendValue(nullptr, 1.0);
    EXPECT_EQ(module->getAttribute(1), 0.0f);
    // A target first writes its current value to the parameter and then moves a ninth of the way
    // to the received one, so the parameter lags one send behind.
    EXPECT_NEAR(t->getCurrentValue(), 1.0 / 9.0, 1e-12);

    double expected = 1.0 / 9.0;

    // Repeating 1.0 is deliberate: smoothing advances only when a value is sent, so unlike the
    // callbacks these targets must not drop equal values. The first pass writes 100 / 9, about
    // 11.1, and moves on to 1/9 + (8/9) / 9, about 0.21.
    for (int i = 0; i < 4; i++)
    {
        cable().sendValue(nullptr, 1.0);
        EXPECT_NEAR(module->getAttribute(1), 100.0 * expected, 1e-4) << i;
        expected += (1.0 - expected) / 9.0;
        EXPECT_NEAR(t->getCurrentValue(), expected, 1e-12) << i;
    }

    // Zero or negative step counts switch smoothing off, so each value reaches the parameter with
    // the same send.
    for (int steps : {0, -3})
    {
        t = h.connectToModuleParameter(module, 0, {0.0, 10.0}, steps);
        EXPECT_EQ(cable().getNumTargets(), 2) << "the earlier target was taken off (the handle's entry stays)";

        for (double v : {0.25, 0.5})
        {
            cable().sendValue(nullptr, v);
            EXPECT_NEAR(module->getAttribute(0), 10.0 * v, 1e-5) << steps << " steps: no smoothing";
        }
    }

    owner.reset();
    cable().sendValue(nullptr, 0.9) /* a deleted module drops the value */;
}

TEST_F(GlobalCableReferenceTest, TheCableOwnsItsParameterTargets)
{
    auto* module = new TestProcessor(&mc, "Mod", 2);
    std::unique_ptr<Processor> owner(module);
    // A weak reference shows when the target is freed without keeping it alive itself.
    juce::WeakReference<Manager::SelectableTargetBase> target;

    {
        Handle h(processor, cableVar("Owned"));
        target = h.connectToModuleParameter(module, 1, {0.0, 1.0}, 0);
    }

    ASSERT_NE(target.get(), nullptr) << "it stays when the handle goes";
    cable("Owned").sendValue(nullptr, 0.5);
    EXPECT_FLOAT_EQ(module->getAttribute(1), 0.5f);

    // The handle went with its block, so releasing the manager frees the cable and, with it, the
    // target.
    manager = nullptr;
    EXPECT_EQ(target.get(), nullptr) << "freed with its cable";
}

TEST_F(GlobalCableReferenceTest, AnAudioThreadSenderAndTheTimerShareTheCallback)
{
    ASSERT_TRUE(compile("var calls = 0; var last = -1; function onValue(v) { calls++; last = v; }").r.wasOk());

    Handle h(processor, cableVar());
    h.registerCallback(function("onValue"), false);

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            for (int i = 0; running; i++)
                cable().sendValue(nullptr, (i % 100) / 100.0);

            // The loop sends at most 0.99, so reading 1.0 at the end proves that the very last
            // value got through.
            cable().sendValue(nullptr, 1.0);
        });

    runMessageLoop(300);
    running = false;
    // Joining before settle() makes sure the final 1.0 has been sent before the last wait begins.
    audio.join();
    settle();
    EXPECT_NEAR(eval("last").getDoubleValue(), 1.0, 1e-9);
    // Values merge per tick, so the number of calls depends on timing and only a lower bound can
    // be checked.
    EXPECT_GT(eval("calls").getIntValue(), 0);
}

} // namespace
} // namespace test
} // namespace runa
