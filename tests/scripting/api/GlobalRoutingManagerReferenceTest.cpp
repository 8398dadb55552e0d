// The routing-manager handle as scripts use it: cables, OSC on loopback and
// the per-event data.

#include "scripting/api/GlobalRoutingManagerReference.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include <juce_osc/juce_osc.h>
#include <lo/lo.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** A UDP port nobody listens on right now. */
int freePort()
{
    // Port 0 lets the system choose a free port. The socket closes when the function returns, so
    // the code under test can then bind the same number itself.
    juce::DatagramSocket s;
    s.bindToPort(0, "127.0.0.1");
    return s.getBoundPort();
}

/** Collects the messages a real-time receiver gets. */
struct MessageLog : public juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
    // Real-time OSC listeners are called on the receiver's own thread while the test reads from
    // its thread, so both sides take the lock. The text is the address, then type:value per
    // argument, as in "/runa_osc_receiver/out i:60 i:127".
    void oscMessageReceived(const juce::OSCMessage& m) override
    {
        const std::lock_guard<std::mutex> l(lock);
        juce::String text = m.getAddressPattern().toString();

        for (const auto& a : m)
            text << " " << juce::String::charToString(a.getType()) << ":"
                 << (a.isInt32()     ? juce::String(a.getInt32())
                     : a.isFloat32() ? juce::String(a.getFloat32())
                                     : a.getString());

        messages.push_back(text);
    }

    // Returns a copy made under the lock, so the caller can index it while further messages still
    // arrive.
    std::vector<juce::String> get()
    {
        const std::lock_guard<std::mutex> l(lock);
        return messages;
    }

    std::mutex lock;
    std::vector<juce::String> messages;
};

// The script handle rm and its two callbacks are compiled anew for every test. Callbacks push into
// the script array got and connection errors into errors, and the tests read both back with
// eval().
class GlobalRoutingManagerReferenceTest : public test::ScriptCodeTest
{
protected:
    GlobalRoutingManagerReferenceTest() : sourcePort(freePort()), targetPort(freePort())
    {
        // The callbacks are added before any connection exists and have to work once one is made.
        // They receive the address without the domain: a message to /runa_osc_receiver/knob gives
        // "/knob=0.5". Several arguments arrive as an array, which is why /pair reads v[0] and
        // v[1].
        compileOk("var rm = Engine.getGlobalRoutingManager(); var got = []; var errors = [];"
                  "rm.addOSCCallback('/knob', function(a, v) { got.push(a + '=' + v); });"
                  "rm.addOSCCallback('/pair', function(a, v) { got.push(v[0] + '|' + v[1]); });");
    }

    // Only builds the script expression; the connection is made when a test evaluates it, and "1"
    // is the result on success. No domain is passed, so messages use the default one,
    // /runa_osc_receiver.
    juce::String connect()
    {
        return "rm.connectToOSC({SourcePort: " + juce::String(sourcePort) +
               ", TargetPort: " + juce::String(targetPort) + "}, function(e) { errors.push(e); })";
    }

    // Sends one datagram to the port the handle listens on. A failed ASSERT leaves this helper
    // only, so the calling test goes on and fails later at its own checks.
    void sendToHandle(const juce::OSCMessage& m)
    {
        juce::OSCSender sender;
        ASSERT_TRUE(sender.connect("127.0.0.1", sourcePort));
        ASSERT_TRUE(sender.send(m));
    }

    // The handle listens on sourcePort and sends to targetPort: tests send to the first and open
    // their own receivers on the second.
    const int sourcePort;
    const int targetPort;
};

TEST_F(GlobalRoutingManagerReferenceTest, CallbacksAndCablesGetIncomingMessages)
{
    // The cable is fetched before the connection is made, so this also covers a cable that already
    // exists when OSC starts.
    EXPECT_EQ(valueAfter("var c = rm.getCable('/gain');", connect()), "1");

    sendToHandle(juce::OSCMessage("/runa_osc_receiver/knob", 0.5f));
    // The message comes in over a socket, not within the send call, so the test has to wait for
    // the result instead of reading it at once.
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    EXPECT_EQ(eval("got[0]"), "/knob=0.5");

    sendToHandle(juce::OSCMessage("/runa_osc_receiver/pair", 1, 2));
    // no arguments call nothing
    sendToHandle(juce::OSCMessage("/runa_osc_receiver/knob"));
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "2"; }));
    // Two entries are already there at this point. The extra time lets a wrongly delivered empty
    // /knob message show up as a third entry before the exact comparison.
    runMessageLoop(50);
    EXPECT_EQ(eval("got.join(',')"), "/knob=0.5,1|2");

    // a cable whose id starts with "/" mirrors the domain + id
    sendToHandle(juce::OSCMessage("/runa_osc_receiver/gain", 0.25f));
    EXPECT_TRUE(loopUntil([&]() { return eval("c.getValue()") == "0.25"; }));

    // the pair's second value lies outside 0..1; a string on a mirrored
    // cable is no value either: both reach the error function
    sendToHandle(juce::OSCMessage("/runa_osc_receiver/gain", juce::String("loud")));
    EXPECT_TRUE(loopUntil([&]() { return eval("errors.length") == "2"; }));
    // The errors keep the order of sending: the pair (1, 2) fails through its 2, then the string
    // on /gain. 115 is the character code of 's', the OSC type tag of a string.
    EXPECT_EQ(eval("errors.join('|')"), juce::String("OSC value outside the 0...1 range|Illegal OSC type: 115"));

    // the same data again keeps the connection
    EXPECT_EQ(eval(connect()), "1");
}

TEST_F(GlobalRoutingManagerReferenceTest, SentMessagesArriveWithTheirTypes)
{
    EXPECT_EQ(eval("rm.sendOSCMessage('/out', 1)"), "0") << "no sender before a connection";

    // The receiver is bound before the script sends anything, because UDP drops datagrams for a
    // port that nobody has open.
    juce::OSCReceiver receiver;
    MessageLog log;
    ASSERT_TRUE(receiver.connect(targetPort));
    receiver.addListener(&log);

    EXPECT_EQ(eval(connect()), "1");

    // Here the expressions do the sending and "1" reports success. A number gives one argument, an
    // array one argument per element in a single message, and an empty array a message with just
    // the address.
    const CodeCase cases[] = {
        {"", "rm.sendOSCMessage('/out', 0.5)", "1"},
        {"", "rm.sendOSCMessage('/out', [60, 127])", "1"},
        {"", "rm.sendOSCMessage('/out', 'text')", "1"},
        {"", "rm.sendOSCMessage('/out', [])", "1"},
    };

    runCases([]() {}, cases);
    // An object has no OSC form: the call ends in a script error, and the count of four expected
    // below leaves no room for a message from it.
    EXPECT_EQ(run("rm.sendOSCMessage('/out', {});"), "illegal var type for OSC data");

    EXPECT_TRUE(loopUntil([&]() { return log.get().size() == 4; }));
    const auto got = log.get();
    // Stops the test on a wrong count, so the indexed reads below stay inside the vector.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "/runa_osc_receiver/out f:0.5");
    EXPECT_EQ(got[1], "/runa_osc_receiver/out i:60 i:127");
    EXPECT_EQ(got[2], "/runa_osc_receiver/out s:text");
    EXPECT_EQ(got[3], "/runa_osc_receiver/out");
    // The log is declared after the receiver and so destroyed before it; it has to be taken off
    // while both still exist.
    receiver.removeListener(&log);
}

/** What a liblo server got: address, then type:value per argument. */
std::vector<juce::String> receiveWithLiblo(lo_server server, size_t count)
{
    struct Log
    {
        std::vector<juce::String> messages;
    } log;

    // Null for path and types makes the handler match every message. liblo takes a plain function
    // pointer, so the lambda captures nothing and gets the log through the user pointer. That
    // pointer refers to a local, so the server must not be polled again after this function
    // returns.
    lo_server_add_method(
        server, nullptr, nullptr,
        [](const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* user) -> int
        {
            juce::String text(path);

            for (int i = 0; i < argc; ++i)
            {
                text << " " << types[i] << ":";

                switch (types[i])
                {
                case 'f':
                    text << juce::String(argv[i]->f);
                    break;
                case 'i':
                    text << juce::String(argv[i]->i);
                    break;
                case 's':
                    // liblo stores the characters in place inside the argument, so the address of
                    // s is the start of the terminated string.
                    text << juce::String::fromUTF8(&argv[i]->s);
                    break;
                // Other types leave just the letter and the colon in the text, which makes an
                // unexpected type visible in a failed comparison.
                default:
                    break;
                }
            }

            static_cast<Log*>(user)->messages.push_back(text);
            // Zero tells liblo that the message is handled; another value would let it go on
            // looking for matching methods.
            return 0;
        },
        &log);

    // Each poll waits up to 10 ms, so the loop gives up after about two seconds and returns what
    // has come so far. Callers therefore check the size before they index.
    for (int i = 0; i < 200 && log.messages.size() < count; ++i)
        lo_server_recv_noblock(server, 10);

    return log.messages;
}

TEST_F(GlobalRoutingManagerReferenceTest, LibloMessagesReachCallbacksAndCables)
{
    EXPECT_EQ(valueAfter("var c = rm.getCable('/gain');", connect()), "1");

    // liblo takes the port as text, not as a number.
    auto* address = lo_address_new("127.0.0.1", juce::String(sourcePort).toRawUTF8());
    ASSERT_NE(address, nullptr);

    lo_send(address, "/runa_osc_receiver/knob", "f", 0.5f);
    lo_send(address, "/runa_osc_receiver/pair", "ii", 3, 4);
    lo_send(address, "/runa_osc_receiver/knob", "s", "word");
    lo_send(address, "/runa_osc_receiver/gain", "f", 0.75f);
    // not below the domain: nobody hears it
    lo_send(address, "/elsewhere/knob", "f", 0.1f);

    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "3"; }));
    runMessageLoop(50);
    // The string reaches the callback unchanged, and so do 3 and 4, although they lie outside
    // 0..1: the range concerns cables and the error function, not what callbacks receive.
    EXPECT_EQ(eval("got.join(',')"), "/knob=0.5,3|4,/knob=word");
    EXPECT_TRUE(loopUntil([&]() { return eval("c.getValue()") == "0.75"; }));

    // and from the command line tool
    juce::ChildProcess oscsend;
    // Needs oscsend on the search path. The arguments go in as a list, so no shell quoting is
    // involved.
    ASSERT_TRUE(oscsend.start(
        juce::StringArray{"oscsend", "127.0.0.1", juce::String(sourcePort), "/runa_osc_receiver/knob", "f", "0.25"}));
    EXPECT_TRUE(oscsend.waitForProcessToFinish(5000));
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "4"; }));
    EXPECT_EQ(eval("got[3]"), "/knob=0.25");

    lo_address_free(address);
}

TEST_F(GlobalRoutingManagerReferenceTest, LibloReadsWhatScriptsSend)
{
    // The server's socket is open before the script sends, so the system holds the datagrams until
    // receiveWithLiblo() adds its handler and polls.
    auto* server = lo_server_new_with_proto(juce::String(targetPort).toRawUTF8(), LO_UDP, nullptr);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(eval(connect()), "1");

    run("rm.sendOSCMessage('/out', 0.5); rm.sendOSCMessage('/out', [60, 127]); rm.sendOSCMessage('/out', 'text');");
    const auto got = receiveWithLiblo(server, 3);
    lo_server_free(server);

    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "/runa_osc_receiver/out f:0.5");
    EXPECT_EQ(got[1], "/runa_osc_receiver/out i:60 i:127");
    EXPECT_EQ(got[2], "/runa_osc_receiver/out s:text");
}

TEST_F(GlobalRoutingManagerReferenceTest, OscdumpReadsWhatScriptsSend)
{
    const auto out = juce::File::createTempFile(".txt");
    juce::ChildProcess dump;
    // exec replaces the shell, so that kill() below ends oscdump itself and not just a parent
    // shell. With its output going to a file, oscdump would hold text back in a large buffer;
    // stdbuf -oL makes it write line by line.
    ASSERT_TRUE(dump.start(juce::StringArray{"sh", "-c",
                                             "exec stdbuf -oL oscdump " + juce::String(targetPort) + " > " +
                                                 out.getFullPathName().quoted('\'')}));
    // Gives oscdump time to open its port; messages sent before that would be lost.
    juce::Thread::sleep(300);
    EXPECT_EQ(eval(connect()), "1");

    run("rm.sendOSCMessage('/dumped', 0.5); rm.sendOSCMessage('/dumped', 'hello');");

    juce::String text;

    // Waits at most 100 times 20 ms, about two seconds. "hello" belongs to the second message, so
    // once it shows up the first has normally been written too.
    for (int i = 0; i < 100 && !text.contains("hello"); ++i)
    {
        juce::Thread::sleep(20);
        text = out.loadFileAsString();
    }

    // The process ends and the file goes before the checks, which work on the text already loaded,
    // so a failed check leaves nothing behind.
    dump.kill();
    out.deleteFile();

    EXPECT_TRUE(text.contains("/runa_osc_receiver/dumped f 0.5")) << text;
    EXPECT_TRUE(text.contains("/runa_osc_receiver/dumped s \"hello\"")) << text;
}

TEST_F(GlobalRoutingManagerReferenceTest, EventDataAndCallbackRemoval)
{
    // 1029 is 5 + 1024 and falls on the same entry as 5. The entry remembers which event wrote it,
    // so asking with 1029 gives undefined and not the 0.7 of event 5. Removing a callback gives 1
    // only if the address had one.
    const CodeCase cases[] = {
        {"rm.setEventData(5, 2, 0.7);", "rm.getEventData(5, 2)", "0.7"},
        {"rm.setEventData(5, 2, 0.7);", "rm.getEventData(1029, 2)", "undefined"},
        {"rm.setEventData(5, 2, 0.7);", "rm.getEventData(0, 2)", "undefined"},
        {"", "rm.removeOSCCallback('/never')", "0"},
        {"", "rm.removeOSCCallback('/knob')", "1"},
    };

    runCases([]() {}, cases);
    EXPECT_EQ(eval("rm.getCable('x').getValue() == 0"), juce::String("1"));
}

TEST_F(GlobalRoutingManagerReferenceTest, ScriptCallbacksListTheirAddressesWithTheManager)
{
    auto* h = dynamic_cast<ScriptingObjects::GlobalRoutingManagerReference*>(rootValue("rm").getObject());
    ASSERT_NE(h, nullptr);
    auto* m = h->getManager();
    // Captures the manager and not the handle, because the last check runs after the script has
    // released the handle.
    const auto listed = [m]() { return m->getScriptOSCAddresses().joinIntoString(","); };

    // nothing is listed before a connection gives the domain
    EXPECT_EQ(listed(), "");
    EXPECT_TRUE(eval(connect()) == "1");
    EXPECT_EQ(listed(), "/runa_osc_receiver/knob,/runa_osc_receiver/pair");

    // reconnecting lists each pattern once; later callbacks are listed at once
    EXPECT_TRUE(eval(connect()) == "1");
    run("rm.addOSCCallback('/third', function(a, v) {});");
    EXPECT_EQ(listed(), "/runa_osc_receiver/knob,/runa_osc_receiver/pair,/runa_osc_receiver/third");

    EXPECT_EQ(eval("rm.removeOSCCallback('/pair')"), "1");
    EXPECT_EQ(listed(), "/runa_osc_receiver/knob,/runa_osc_receiver/third");

    // a handle that goes takes its patterns with it
    run("rm = undefined;");
    EXPECT_EQ(listed(), "");
}

TEST_F(GlobalRoutingManagerReferenceTest, EventDataReadsIdAndValueAsOnePair)
{
    auto* h = dynamic_cast<ScriptingObjects::GlobalRoutingManagerReference*>(rootValue("rm").getObject());
    ASSERT_NE(h, nullptr);
    auto& block = h->getManager()->getEventDataBlock();

    // 5 and 1029 share an entry; each writes its own value
    std::atomic<bool> done{false};
    std::thread writer(
        [&]()
        {
            for (int i = 0; i < 200000; ++i)
            {
                // Each id writes its own number as the value, so a read that mixes two writes is
                // easy to spot: asking for 5 would give 1029.0.
                block.setValue(5, 1, 5.0);
                block.setValue(1029, 1, 1029.0);
            }

            done = true;
        });

    // Only the test thread touches this counter, so it needs no atomic; done is the one variable
    // of the test that both threads use.
    int mismatches = 0;

    while (!done.load())
    {
        // An empty result is fine here: the entry just belongs to the other id at that moment.
        // Only a value that doesn't match the id asked for counts.
        for (std::uint16_t id : {std::uint16_t(5), std::uint16_t(1029)})
            if (auto v = block.getValue(id, 1); v.has_value() && *v != static_cast<double>(id))
                ++mismatches;
    }

    writer.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(GlobalRoutingManagerReferenceTest, CableHandlesConvertThroughTheirRange)
{
    // The value is kept inside the range, so 150 becomes 100. With a step of 2, 0.55 of 0..10 is
    // 5.5 and goes down to 4, not to the nearer 6. The skewed row is rounded because its mapping
    // isn't exact in floating point.
    const CodeCase cases[] = {
        {"c.setValueNormalised(0.3);", "c.getValue() == c.getValueNormalised()", "1"},
        {"c.setRange(0, 100); c.setValue(50);", "c.getValueNormalised()", "0.5"},
        {"c.setRange(0, 100); c.setValue(150);", "c.getValue()", "100.0"},
        {"c.setRangeWithStep(0, 10, 2); c.setValueNormalised(0.55);", "c.getValue()", "4.0"},
        {"c.setRangeWithSkew(0, 100, 25); c.setValueNormalised(0.5);", "Math.round(c.getValue())", "25"},
        // a middle outside the range leaves it linear
        {"c.setRangeWithSkew(0, 100, 200); c.setValueNormalised(0.5);", "c.getValue()", "50.0"},
        {"c.setRangeWithSkew(0, 100, 0); c.setValueNormalised(0.5);", "c.getValue()", "50.0"},
        {"var f = function(v) {}; c.registerCallback(f, false); var first = c.deregisterCallback(f);",
         "first + '/' + c.deregisterCallback(f)", "1/0"},
    };

    int n = 0;
    // Cables are found by name and keep their range and value, so each case gets a name of its
    // own: range0, range1 and so on.
    runCases([&]() { run("var c = rm.getCable('range" + juce::String(n++) + "');"); }, cases);
}

TEST_F(GlobalRoutingManagerReferenceTest, CableRangesThatCannotMapAreRefusedAndKeepTheLastRange)
{
    ASSERT_EQ(run("var c = rm.getCable('refused'); c.setRange(0, 100); c.setValue(50);"), "");

    // Three kinds of range are refused: an empty one where both ends are equal, one with NaN from
    // Math.sqrt(-1), and one with an infinite end, middle or step.
    const char* calls[] = {"c.setRange(5, 5);",
                           "c.setRangeWithSkew(5, 5, 5);",
                           "c.setRangeWithStep(3, 3, 1);",
                           "c.setRange(0, Math.sqrt(-1));",
                           "c.setRangeWithSkew(0, 1000, Math.sqrt(-1));",
                           "c.setRangeWithStep(0, 10, 1.0 / 0.0);",
                           "c.setRange(-1.0 / 0.0, 10);"};

    for (const auto* call : calls)
    {
        // The cable is set up once, before the loop. Each refused call must report an error and
        // leave 50 and 0.5 as they were, or the following calls would start from a changed state.
        EXPECT_FALSE(run(call).isEmpty()) << call;
        EXPECT_EQ(eval("c.getValue()"), "50.0") << call;
        EXPECT_EQ(eval("c.getValueNormalised()"), "0.5") << call;
    }

    // the identity and the skewed middle of the usual ranges
    EXPECT_EQ(valueAfter("c.setRange(0, 1); c.setValueNormalised(0.3);", "c.getValue() == c.getValueNormalised()"),
              "1");
    EXPECT_EQ(valueAfter("c.setRangeWithSkew(20, 20000, 1000); c.setValueNormalised(0.5);", "Math.round(c.getValue())"),
              "1000");
    // The middle 10 lies below the range, so the mapping stays linear: 20 + 0.5 * 19980 = 10010.
    EXPECT_EQ(valueAfter("c.setRangeWithSkew(20, 20000, 10); c.setValueNormalised(0.5);", "c.getValue()"), "10010.0");
}

TEST_F(GlobalRoutingManagerReferenceTest, CableHandlesDriveMacros)
{
    auto* macro = mc.getChain().getMacroControlData(2);
    ASSERT_NE(macro, nullptr);

    struct Case
    {
        const char* statements;
        // Value of macro 2 after the statements. Macros run from 0 to 127, so a normalised 0.5
        // gives 63.5.
        float macroValue;
        // Connecting the same macro twice counts as one target. Index -1 removes the macro targets
        // even though its connect flag is true, so the row with macros 2 and 3 ends at 0.
        int numTargets;
    };

    // each case on a fresh cable
    const Case cases[] = {
        {"c.connectToMacroControl(2, true, true); c.setValueNormalised(0.5);", 63.5f, 1},
        {"c.connectToMacroControl(2, false, false); c.setValueNormalised(1.0);", 0.0f, 0},
        {"c.connectToMacroControl(2, true, false); c.connectToMacroControl(2, true, false);", 0.0f, 1},
        {"c.connectToMacroControl(2, true, false); c.connectToMacroControl(3, true, false);"
         "c.connectToMacroControl(-1, true, false); c.setValueNormalised(1.0);",
         0.0f, 0},
    };

    int n = 0;

    for (const auto& c : cases)
    {
        // The cable is new in each case but the macro is shared, so the 63.5 of the first case
        // would otherwise still be there in the later ones.
        macro->setValue(0.0f);
        const auto id = "macro" + juce::String(n++);
        run("var c = rm.getCable('" + id + "');" + c.statements);
        EXPECT_FLOAT_EQ(macro->getCurrentValue(), c.macroValue) << c.statements;

        auto* h = dynamic_cast<ScriptingObjects::GlobalRoutingManagerReference*>(rootValue("rm").getObject());
        // Looks the cable up by the name the script used; slot keeps it alive while its targets
        // are counted.
        auto slot =
            h->getManager()->getSlotBase(id, weavenet::routing::GlobalRoutingManager::SlotBase::SlotType::Cable);
        EXPECT_EQ(dynamic_cast<weavenet::routing::GlobalRoutingManager::Cable*>(slot.get())->getNumTargets(),
                  c.numTargets)
            << c.statements;
    }
}

TEST_F(GlobalRoutingManagerReferenceTest, CableHandlesDriveModuleParameters)
{
    auto& chain = mc.getChain();
    const auto id = chain.getId();

    // The target range maps the cable's 0.5 into 0..0.5, which gives 0.25 at the parameter.
    run("var c = rm.getCable('param');"
        "c.connectToModuleParameter('" +
        id +
        "', 0, {MinValue: 0, MaxValue: 0.5});"
        "c.setValueNormalised(0.5);");
    EXPECT_NEAR(chain.getAttribute(0), 0.25f, 1e-6f);

    // a second connection to the same parameter replaces the first
    run("c.connectToModuleParameter('" + id + "', 0, {MinValue: 0, MaxValue: 1}); c.setValueNormalised(0.4);");
    EXPECT_NEAR(chain.getAttribute(0), 0.4f, 1e-6f);

    // an empty id with -1 takes every parameter target off
    run("c.connectToModuleParameter('', -1, {}); c.setValueNormalised(0.9);");
    // The parameter stays at 0.4 although the cable moved to 0.9, which shows that no target is
    // left.
    EXPECT_NEAR(chain.getAttribute(0), 0.4f, 1e-6f);

    // unknown modules and names connect nothing
    run("c.connectToModuleParameter('Nobody', 0, {}); c.connectToModuleParameter('" + id +
        "', 'NoSuchName', {}); c.setValueNormalised(0.1);");
    EXPECT_NEAR(chain.getAttribute(0), 0.4f, 1e-6f);
}

} // namespace
} // namespace runa
