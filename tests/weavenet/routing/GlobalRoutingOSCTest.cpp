/*
 * Drives a GlobalRoutingManager through real UDP sockets on loopback and checks how OSC messages
 * reach its cables and how cable values leave again. Fixture connects a manager on a free port
 * with recording targets on its cables, while juce::OSCSender, a raw socket or the oscsend tool
 * plays the remote side. Outgoing traffic is caught by Listener or DatagramCounter, each on its
 * own port. Values and errors arrive on receive threads, so the recorders lock a mutex and hand
 * out copies, and tests poll with waitFor. A marker message sent last shows that the earlier ones
 * have been handled.
 */
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/routing/RunaOSCReceiver.h"
#include "weavenet/routing/RunaOSCSender.h"

#include "tests/AllocationCounting.h"
#include "tests/CostGrowth.h"

#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace weavenet
{
namespace routing
{
namespace
{

using SlotType = GlobalRoutingManager::SlotBase::SlotType;

// a port nothing listens on now
int freePort()
{
    // Port 0 lets the system pick a number. The socket closes on return, which releases the port
    // for the caller to bind.
    juce::DatagramSocket s(false);
    s.bindToPort(0, "127.0.0.1");
    return s.getBoundPort();
}

// Polls on the calling thread for about two seconds (400 times 5 ms), then tests once more after
// the last sleep. The condition runs beside the receive threads, so whatever it reads must be
// locked or atomic.
bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 400; i++)
    {
        if (condition())
            return true;

        juce::Thread::sleep(5);
    }

    return condition();
}

// Records values in order of arrival. sendValue can run on the receive thread while a test reads,
// so get returns a copy made under the lock.
struct Target : public GlobalRoutingManager::CableTargetBase
{
    void selectCallback() override {}
    juce::String getTargetId() const override { return "Target"; }
    juce::Path getTargetIcon() const override { return {}; }

    void sendValue(double v) override
    {
        const std::lock_guard<std::mutex> l(m);
        values.push_back(v);
    }

    std::vector<double> get() const
    {
        const std::lock_guard<std::mutex> l(m);
        return values;
    }

    mutable std::mutex m;
    std::vector<double> values;
};

// Keeps messages in the order reported, which lets tests compare the whole list and so notice an
// extra error as well as a missing one.
struct Errors : public GlobalRoutingManager::WeakErrorHandler
{
    void sendErrorMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> l(m);
        messages.add(message);
    }

    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> l(m);
        return messages;
    }

    mutable std::mutex m;
    juce::StringArray messages;
};

// collects what arrives on a loopback port
struct Listener : public juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
    Listener()
    {
        // The socket is bound before the receiver takes it over, and the port is read back because
        // the system chose it. The realtime callback type delivers on the receive thread, so no
        // message loop has to run.
        socket.bindToPort(0, "127.0.0.1");
        port = socket.getBoundPort();
        receiver.connectToSocket(socket);
        receiver.addListener(this);
    }

    ~Listener() override
    {
        // the receive thread stops before the listener goes
        receiver.disconnect();
        receiver.removeListener(this);
    }

    void oscMessageReceived(const juce::OSCMessage& message) override
    {
        const std::lock_guard<std::mutex> l(m);
        messages.push_back(message);
    }

    std::vector<juce::OSCMessage> get() const
    {
        const std::lock_guard<std::mutex> l(m);
        return messages;
    }

    // Declared before the receiver that uses it, so it is destroyed after it.
    juce::DatagramSocket socket{false};
    juce::OSCReceiver receiver;
    int port = 0;
    mutable std::mutex m;
    std::vector<juce::OSCMessage> messages;
};

OSCConnectionData::Ptr description(const juce::String& json)
{
    return new OSCConnectionData(juce::JSON::parse(json));
}

// Another test can take a free port between finding it and binding it: then
// the manager connects on a new one, a few times over.
bool connectOnAFreePort(GlobalRoutingManager& manager, int& port, const std::function<juce::String(int)>& json)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // A fresh port for each attempt, with the JSON rebuilt around it. The caller's port ends
        // up holding the number of the last attempt, whether or not that one connected.
        port = freePort();

        if (manager.connectToOSC(description(json(port))))
            return true;
    }

    return false;
}

// A manager with six cables, each with a recording target, connected to a free port. Text in extra
// is pasted into the JSON object after the parameters, so it must begin with a comma.
struct Fixture
{
    explicit Fixture(juce::String extra = {})
    {
        manager->setErrorHandler(&errors);

        // Five ids begin with a slash and take part in OSC; "nodash" is there to show that an id
        // without one does not.
        for (auto id : {"/gain", "/gain[0]", "/gain[1]", "/note", "/done", "nodash"})
        {
            auto* c = dynamic_cast<GlobalRoutingManager::Cable*>(manager->getSlotBase(id, SlotType::Cable).get());
            c->addTarget(&targets[c->id]);
            // Drops anything addTarget delivered, so the lists hold just what the test itself
            // causes.
            targets[c->id].values.clear();
        }

        // Gives /note a range of its own: 63.5 on the wire is 0.5 in the cable, and 0.25 in the
        // cable goes out as 31.75.
        const juce::String parameters = ", \"Parameters\": {\"/note\": {\"MinValue\": 0, \"MaxValue\": 127}}";
        connected = connectOnAFreePort(
            *manager, port, [&](int p) { return "{\"SourcePort\": " + juce::String(p) + parameters + extra + "}"; });
        out.connect("127.0.0.1", port);
    }

    // Asking for an id that has no slot yet makes one, which a later test uses for "/late". The
    // temporary Ptr is gone on return, so the raw pointer relies on the manager holding the slot.
    GlobalRoutingManager::Cable* cable(const juce::String& id)
    {
        return dynamic_cast<GlobalRoutingManager::Cable*>(manager->getSlotBase(id, SlotType::Cable).get());
    }

    // a marker after everything sent so far (datagrams on loopback keep their order)
    bool sync()
    {
        static float marker = 0.0f;
        // Alternates between 0.75 and 0.25, because repeating a value would let the wait succeed
        // on the old one. Both are exact in binary, so the float compares equal to the double in
        // the cable.
        marker = marker > 0.5f ? 0.25f : 0.75f;
        const auto expected = (double)marker;
        out.send("/runa_osc_receiver/done", marker);
        return waitFor([&] { return cable("/done")->getValue() == expected; });
    }

    // the manager (and its receive thread) goes before the targets
    Errors errors;
    // A std::map keeps its elements in place as others are added, so the addresses given to
    // addTarget stay valid.
    std::map<juce::String, Target> targets;
    GlobalRoutingManager::Ptr manager{new GlobalRoutingManager()};
    int port = 0;
    bool connected = false;
    juce::OSCSender out;
};

TEST(GlobalRoutingOSC, IncomingMessagesSetExistingCablesOnce)
{
    Fixture f;
    ASSERT_TRUE(f.connected);
    ASSERT_NE(f.manager->getOSCReceiver(), nullptr);
    EXPECT_EQ(f.manager->getOSCReceiver()->isConnected(), true);

    const juce::String d = "/runa_osc_receiver";
    // The slot has to exist, or the message to /sig would be dropped like the one to /missing
    // instead of being reported.
    f.manager->getSlotBase("/sig", SlotType::Signal);

    f.out.send(d + "/gain", 0.5f);
    f.out.send(d + "/gain", 0.5f);       // equal value: no change
    f.out.send(d + "/gain", 0.1f, 0.2f); // to /gain[0] and /gain[1]
    f.out.send(d + "/gain", (juce::int32)1);
    f.out.send(d + "/gain", 1.05f); // clamped to 1: equal, no change
    f.out.send(d + "/gain", 1.2f);  // refused
    f.out.send(d + "/gain", juce::String("text"));
    f.out.send(d + "/sig", 0.5f);              // a signal slot takes no OSC
    f.out.send(d + "/note", 63.5f);            // through the 0..127 range
    f.out.send(d + "/nodash", 0.3f);           // only ids with a leading slash
    f.out.send(d + "/missing", 0.3f);          // no cable is made
    f.out.send("/elsewhere/gain", 0.9f);       // another domain
    f.out.send(juce::OSCMessage(d + "/gain")); // no argument

    // Bundles may nest: the outer one carries 0.6 for /gain[0], and the inner one 0.7 for
    // /gain[1].
    juce::OSCBundle inner, outer;
    inner.addElement(juce::OSCMessage(d + "/gain[1]", 0.7f));
    outer.addElement(juce::OSCMessage(d + "/gain[0]", 0.6f));
    outer.addElement(inner);
    f.out.send(outer);

    ASSERT_TRUE(f.sync());

    // The two equal sends of 0.5 count once. The integer 1 is the next change, and 1.05 clamps to
    // that same 1, so two values remain.
    EXPECT_EQ(f.targets["/gain"].get(), std::vector<double>({0.5, 1.0}));
    // The expected values are floats widened to double, since 0.1f widened is not the double 0.1.
    EXPECT_EQ(f.targets["/gain[0]"].get(), std::vector<double>({(double)0.1f, (double)0.6f}));
    EXPECT_EQ(f.targets["/gain[1]"].get(), std::vector<double>({(double)0.2f, (double)0.7f}));
    EXPECT_EQ(f.targets["/note"].get(), std::vector<double>({0.5}));
    EXPECT_TRUE(f.targets["nodash"].get().empty());
    EXPECT_FALSE(f.manager->getIdList(SlotType::Cable).contains("/missing"));

    // Three messages are reported: 1.2, the text and the signal slot. 115 is the character code of
    // s, the OSC type tag for a string. Unknown addresses, the other domain and the empty message
    // pass silently.
    EXPECT_EQ(f.errors.get(), juce::StringArray({"OSC value outside the 0...1 range", "Illegal OSC type: 115",
                                                 "Can't send OSC messages to signal cables"}));
}

TEST(GlobalRoutingOSC, UndecodableDatagramsAreReportedAsTextOrBase64)
{
    Fixture f;
    ASSERT_TRUE(f.connected);

    // The bytes ff and fe never occur in UTF-8, so this datagram cannot be shown as text and takes
    // the Base64 path, while "hello" is readable but no OSC address.
    const char binary[] = {'\xff', '\xfe', '\x01', '\x02'};
    juce::DatagramSocket raw(false);
    raw.write("127.0.0.1", f.port, "hello", 5);
    raw.write("127.0.0.1", f.port, binary, 4);
    // an address that is no UTF-8, which JUCE's own reader does not survive
    raw.write("127.0.0.1", f.port, "/runa_osc_receiver/\xaf\0\0\0\0,f\0\0\0\0\0\0", 32);

    // One socket sends all three, so the errors come in sending order. Of the third, just its
    // arrival is checked.
    ASSERT_TRUE(waitFor([&] { return f.errors.get().size() == 3; }));
    EXPECT_EQ(f.errors.get()[0], "OSC parsing error: hello");
    EXPECT_EQ(f.errors.get()[1],
              "OSC parsing error: " + juce::MemoryBlock(binary, 4).toBase64Encoding() + "(converted to Base64)");

    // the text holds the datagram's bytes and nothing after them
    const char twoBytes[] = "\xc3\xa9"
                            "after";
    // Called directly, the handler reports before it returns, so no wait is needed. The literal is
    // split because the letters a and f after the second escape would otherwise be read as more
    // hex digits.
    f.manager->getOSCReceiver()->handleDatagram(twoBytes, 2);
    ASSERT_EQ(f.errors.get().size(), 4);
    EXPECT_EQ(f.errors.get()[3], "OSC parsing error: " + juce::String::fromUTF8("\xc3\xa9"));
}

TEST(GlobalRoutingOSC, AMessageOfManyArgumentsCostsInProportionToItsSize)
{
    Fixture f;
    ASSERT_TRUE(f.connected);

    const auto decode = [&](int numArguments)
    {
        // Builds the message by hand: address, type tags, then arguments. It goes straight to the
        // handler, as a UDP datagram could not carry much more than 13000 floats with their tags.
        juce::MemoryOutputStream out;
        out.write("/x\0\0", 4);
        out << "," << juce::String::repeatedString("f", numArguments);
        // Ends the tag string with one to four zero bytes up to a multiple of four, then adds four
        // zero bytes per float. For 10000 arguments, 10005 bytes are written so far, so 3 zeros
        // pad to 10008 and 40000 follow.
        out.writeRepeatedByte(0, 4 - out.getDataSize() % 4 + 4 * static_cast<size_t>(numArguments));
        f.manager->getOSCReceiver()->handleDatagram(static_cast<const char*>(out.getData()), out.getDataSize());
    };

    // At four times the arguments, linear work grows about fourfold and quadratic work about
    // sixteenfold.
    EXPECT_LT(runa::test::costGrowthAtFourTimes(decode, 10000), runa::test::linearGrowthBound);
}

TEST(GlobalRoutingOSC, DatagramsToAnotherAddressAreNotTaken)
{
    Fixture f;
    ASSERT_TRUE(f.connected);

    juce::OSCSender other;
    ASSERT_TRUE(other.connect("127.0.0.2", f.port));
    other.send("/runa_osc_receiver/gain", 0.4f);

    ASSERT_TRUE(f.sync());
    // The marker comes from a different sender, so the pause gives the first datagram extra time
    // to show up.
    juce::Thread::sleep(20);
    EXPECT_TRUE(f.targets["/gain"].get().empty());
}

TEST(GlobalRoutingOSC, EqualDescriptionNeitherRebindsNorReconnects)
{
    Fixture f;
    ASSERT_TRUE(f.connected);
    auto* receiver = f.manager->getOSCReceiver();
    auto data = f.manager->getOSCConnectionData();

    // The copy is a different object with equal contents. That the receiver and data pointers stay
    // the same shows that contents are compared and nothing is replaced.
    EXPECT_TRUE(f.manager->connectToOSC(new OSCConnectionData(*data)));
    EXPECT_EQ(f.manager->getOSCReceiver(), receiver);
    EXPECT_EQ(f.manager->getOSCConnectionData(), data);

    // a taken port fails and leaves an unconnected receiver
    juce::DatagramSocket taken(false);
    // The socket stays open to the end of the test, so the port is in use while the manager tries
    // it.
    ASSERT_TRUE(taken.bindToPort(0, "127.0.0.1"));
    EXPECT_FALSE(f.manager->connectToOSC(description("{\"SourcePort\": " + juce::String(taken.getBoundPort()) + "}")));
    ASSERT_NE(f.manager->getOSCReceiver(), nullptr);
    EXPECT_FALSE(f.manager->getOSCReceiver()->isConnected());
}

// The listeners are told later, on the message thread: the data they are
// given stays theirs after the manager has moved on to a new connection.
TEST(GlobalRoutingOSC, ConnectionListenersMayKeepTheDataTheyAreTold)
{
    Fixture f;
    ASSERT_TRUE(f.connected);

    struct Owner
    {
        std::vector<OSCConnectionData::Ptr> seen;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Owner)
    } owner;

    // With true as last argument the listener gets the current data during this call, as the next
    // check requires.
    f.manager->connectionBroadcaster.addListener(
        owner, [](Owner& o, OSCConnectionData::Ptr d) { o.seen.push_back(d); }, true);
    ASSERT_EQ(owner.seen.size(), 1u);
    ASSERT_EQ(owner.seen[0], f.manager->getOSCConnectionData());
    const auto firstPort = owner.seen[0]->sourcePort;

    f.manager->connectToOSC(description("{\"SourcePort\": " + juce::String(freePort()) + "}"));
    EXPECT_EQ(owner.seen.size(), 1u) << "told asynchronously";

    // Later notices need the message loop, so it is run in 5 ms slices, for about a second at
    // most.
    for (int i = 0; i < 200 && owner.seen.size() < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

    ASSERT_EQ(owner.seen.size(), 2u);
    EXPECT_EQ(owner.seen[1], f.manager->getOSCConnectionData());
    // A count of 1 means the manager and the pending notice have both let go. The unchanged port
    // below shows that the old object was not rewritten for the new connection.
    EXPECT_EQ(owner.seen[0]->getReferenceCount(), 1) << "only the listener still holds the old data";
    EXPECT_EQ(owner.seen[0]->sourcePort, firstPort);

    f.manager->connectionBroadcaster.removeListener(&owner);
}

TEST(GlobalRoutingOSC, CableValuesGoOutAsFloatsThroughTheirRange)
{
    // Made before the fixture because the port goes into the JSON; it also outlives the manager
    // that sends to it.
    Listener listener;
    Fixture f(", \"TargetPort\": " + juce::String(listener.port));
    ASSERT_TRUE(f.connected);

    // binding sends the current values at once: one per /-cable
    ASSERT_TRUE(waitFor([&] { return listener.get().size() == 5; }));

    // The first five messages came from binding, so these two are at index 5 and 6. For /note,
    // 0.25 of the range 0..127 is 31.75.
    f.cable("/note")->sendValue(nullptr, 0.25);
    f.cable("/gain")->sendValue(nullptr, 0.5);
    ASSERT_TRUE(waitFor([&] { return listener.get().size() == 7; }));

    auto messages = listener.get();
    EXPECT_EQ(messages[5].getAddressPattern().toString(), "/runa_osc_receiver/note");
    ASSERT_TRUE(messages[5][0].isFloat32());
    EXPECT_EQ(messages[5][0].getFloat32(), 31.75f);
    EXPECT_EQ(messages[6].getAddressPattern().toString(), "/runa_osc_receiver/gain");
    EXPECT_EQ(messages[6][0].getFloat32(), 0.5f);

    // an equal description binds nothing twice
    EXPECT_TRUE(f.manager->connectToOSC(new OSCConnectionData(*f.manager->getOSCConnectionData())));
    // The two are the fixture's recorder and the OSC output; a repeated binding would make it
    // three.
    EXPECT_EQ(f.cable("/note")->getNumTargets(), 2);

    // cables made later are bound too
    f.cable("/late");
    ASSERT_TRUE(waitFor([&] { return listener.get().size() == 8; }));
    EXPECT_EQ(listener.get()[7].getAddressPattern().toString(), "/runa_osc_receiver/late");
}

// the float argument of every datagram that reaches a loopback port, read
// by a thread that does nothing else, into a receive buffer of 4 MB
struct DatagramCounter : private juce::Thread
{
    DatagramCounter() : juce::Thread("Datagram counter")
    {
        socket.bindToPort(0, "127.0.0.1");
        port = socket.getBoundPort();
        const int size = 4 << 20;
        setsockopt(socket.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        // Started last, when the socket is bound and its buffer enlarged, since run reads from it
        // at once.
        startThread();
    }

    ~DatagramCounter() override
    {
        // The thread uses the socket, mutex and vector, so it has to end here, before those
        // members are destroyed.
        signalThreadShouldExit();
        socket.shutdown();
        stopThread(2000);
    }

    void run() override
    {
        char buffer[256];

        while (!threadShouldExit())
        {
            // The 20 ms limit lets the loop look at the exit flag even when nothing arrives.
            if (socket.waitUntilReady(true, 20) != 1)
                continue;

            const auto n = socket.read(buffer, sizeof(buffer), false);

            // Also skips failed reads, which return a negative count.
            if (n < 4)
                continue;

            // OSC puts arguments last and in big-endian order, so for a message with one float the
            // final four bytes are its value: 3f 00 00 00 is 0.5. Copying the bits with memcpy
            // avoids an illegal pointer cast.
            const auto bits = juce::ByteOrder::bigEndianInt(buffer + n - 4);
            float v;
            std::memcpy(&v, &bits, sizeof(v));

            const std::lock_guard<std::mutex> l(m);
            values.push_back(v);
        }
    }

    std::vector<float> get() const
    {
        const std::lock_guard<std::mutex> l(m);
        return values;
    }

    juce::DatagramSocket socket{false};
    int port = 0;
    mutable std::mutex m;
    std::vector<float> values;
};

TEST(GlobalRoutingOSC, ABurstLargerThanTheQueueSendsEveryChange)
{
    DatagramCounter counter;
    GlobalRoutingManager::Ptr manager{new GlobalRoutingManager()};
    auto* cable = dynamic_cast<GlobalRoutingManager::Cable*>(manager->getSlotBase("/x", SlotType::Cable).get());
    int port = 0;
    ASSERT_TRUE(connectOnAFreePort(*manager, port,
                                   [&](int p) {
                                       return "{\"SourcePort\": " + juce::String(p) +
                                              ", \"TargetPort\": " + juce::String(counter.port) + "}";
                                   }));

    // the binding sends the current value first
    ASSERT_TRUE(waitFor([&] { return counter.get().size() == 1; }));

    // far more changes at once than the sender's queue holds
    constexpr int numChanges = 3 * 4096;

    // The values climb in steps of 1/12288, so no two neighbours are equal and each call is a real
    // change that has to go out.
    for (int i = 1; i <= numChanges; ++i)
        cable->sendValue(nullptr, (double)i / numChanges);

    ASSERT_TRUE(waitFor([&] { return counter.get().size() == numChanges + 1; })) << counter.get().size();

    const auto values = counter.get();

    // Index 0 is the value sent on binding, so change i sits at index i. Comparing by position
    // checks the order as well as the count.
    for (int i = 1; i <= numChanges; ++i)
        ASSERT_EQ(values[(size_t)i], (float)((double)i / numChanges)) << i;
}

TEST(GlobalRoutingOSC, ScriptMessagesConvertTheirArguments)
{
    Listener listener;
    Fixture f(", \"TargetPort\": " + juce::String(listener.port));
    ASSERT_TRUE(waitFor([&] { return listener.get().size() == 5; }));

    // One argument for each conversion: an integer stays int32, a double becomes float32, text
    // stays a string, and true becomes the int32 1.
    juce::Array<juce::var> data{1, 2.5, "s", true};
    EXPECT_TRUE(f.manager->sendOSCMessage("/x", data));
    ASSERT_TRUE(waitFor([&] { return listener.get().size() == 6; }));

    const auto m = listener.get()[5];
    EXPECT_EQ(m.getAddressPattern().toString(), "/runa_osc_receiver/x");
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0].getInt32(), 1);
    EXPECT_EQ(m[1].getFloat32(), 2.5f);
    EXPECT_EQ(m[2].getString(), "s");
    EXPECT_TRUE(m[3].isInt32());
    EXPECT_EQ(m[3].getInt32(), 1);

    juce::Array<juce::var> withObject{1, juce::var(new juce::DynamicObject())};
    // The inner catch checks the text and throws again, so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        try { f.manager->sendOSCMessage("/x", withObject); } catch (const juce::String& e) {
            EXPECT_EQ(e, "illegal var type for OSC data");
            throw;
        },
        juce::String);
    // A space is not allowed in an OSC address, so this throws, whereas a manager with no
    // connection just returns false.
    EXPECT_THROW(f.manager->sendOSCMessage("/with space", 1), juce::String);

    GlobalRoutingManager::Ptr noOutput(new GlobalRoutingManager());
    EXPECT_FALSE(noOutput->sendOSCMessage("/x", 1));
}

TEST(GlobalRoutingOSC, SendingReceivingAndRebindingRunTogether)
{
    Listener listener;
    Fixture f(", \"TargetPort\": " + juce::String(listener.port));
    ASSERT_TRUE(waitFor([&] { return listener.get().size() == 5; }));

    // a cable whose only target is its OSC output
    auto* gain = f.cable("/load");
    std::atomic<bool> running{true};
    std::atomic<long> allocations{0};

    // the audio side: values to a cable with an OSC output, no allocation
    std::thread audio(
        [&]
        {
            for (int i = 0; i < 2000; i++)
            {
                runa::test::ScopedAllocationCounter counter;
                // Neighbouring values always differ (0.00, 0.01 up to 0.99, then 0.00 again), so
                // no call is skipped as unchanged. The counter surrounds just this call.
                gain->sendValue(nullptr, (i % 100) / 100.0);
                allocations += counter.getNumAllocations();
            }

            running = false;
        });

    std::thread incoming(
        [&]
        {
            // Two arguments go to /gain[0] and /gain[1], so the receive thread sets cables while
            // the audio thread sends from another.
            for (int i = 0; running.load(); i++)
                f.out.send("/runa_osc_receiver/gain", (float)(i % 100) / 100.0f, 0.5f);
        });

    // Does not record: a vector growing inside sendValue would allocate on the audio thread and
    // spoil the count of zero.
    struct Silent : public Target
    {
        void sendValue(double) override {}
    } extra;

    // Meanwhile this thread changes the target list that the audio thread sends through, and
    // repeats the equal connection.
    while (running.load())
    {
        gain->addTarget(&extra);
        gain->removeTarget(&extra);
        f.manager->connectToOSC(new OSCConnectionData(*f.manager->getOSCConnectionData()));
    }

    // Both threads use locals by reference and must be joined before those go out of scope.
    audio.join();
    incoming.join();

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(waitFor([&] { return listener.get().size() > 5; }));
}

TEST(GlobalRoutingOSC, LibloMessagesReachTheirCablesAndABusyPortConnectsNothing)
{
    Errors errors;
    std::map<juce::String, Target> targets;
    GlobalRoutingManager::Ptr manager(new GlobalRoutingManager());
    manager->setErrorHandler(&errors);

    for (auto id : {"/vol", "/vol[0]", "/vol[1]", "/vol[2]"})
        dynamic_cast<GlobalRoutingManager::Cable*>(manager->getSlotBase(id, SlotType::Cable).get())
            ->addTarget(&targets[id]);

    // As in Fixture, values delivered by addTarget are dropped before the test begins.
    for (auto& t : targets)
        t.second.values.clear();

    // a port taken by another socket
    juce::DatagramSocket busy(false);
    ASSERT_TRUE(busy.bindToPort(0, "127.0.0.1"));
    const int busyPort = busy.getBoundPort();
    EXPECT_FALSE(
        manager->connectToOSC(description("{\"Domain\": \"/dom\", \"SourcePort\": " + juce::String(busyPort) + "}")));
    ASSERT_NE(manager->getOSCReceiver(), nullptr);
    EXPECT_FALSE(manager->getOSCReceiver()->isConnected());

    int port = 0;
    // The failed attempt does not prevent a later connection. Domain replaces the
    // /runa_osc_receiver prefix seen in the other tests.
    ASSERT_TRUE(connectOnAFreePort(
        *manager, port, [](int p) { return "{\"Domain\": \"/dom\", \"SourcePort\": " + juce::String(p) + "}"; }));

    // arguments is the tail of an oscsend command: address, type tags, values. expected is all the
    // cable has received so far, not just this case's share, which is why the dropped message
    // still expects 0.25.
    struct Case
    {
        const char* arguments;
        const char* cable;
        std::vector<double> expected;
    };

    const Case cases[] = {
        {"/dom/vol f 0.25", "/vol", {0.25}},
        {"/dom/vol fff 0.5 0.75 1.0", "/vol[2]", {1.0}},
        {"/other/vol f 0.5", "/vol", {0.25}}, // another prefix is dropped
    };

    auto* marker = dynamic_cast<GlobalRoutingManager::Cable*>(manager->getSlotBase("/vol[0]", SlotType::Cable).get());
    int n = 0;

    for (const auto& c : cases)
    {
        juce::ChildProcess oscsend;
        ASSERT_TRUE(oscsend.start("oscsend 127.0.0.1 " + juce::String(port) + " " + c.arguments)) << c.arguments;
        // The first process has to finish before the marker's starts, or the two datagrams could
        // arrive in either order.
        oscsend.waitForProcessToFinish(5000);
        EXPECT_EQ(oscsend.getExitCode(), 0u) << c.arguments;

        // a marker after each (loopback keeps the order)
        const double mark = (n++ % 2) == 0 ? 0.125 : 0.375;
        juce::ChildProcess markerSend;
        ASSERT_TRUE(
            markerSend.start("oscsend 127.0.0.1 " + juce::String(port) + " /dom/vol[0] f " + juce::String(mark)));
        markerSend.waitForProcessToFinish(5000);
        // Marks run 0.125, 0.375, 0.125, so each differs from the value the cable held before it.
        ASSERT_TRUE(waitFor([&] { return marker->getValue() == mark; })) << c.arguments;
        EXPECT_EQ(targets[c.cable].get(), c.expected) << c.arguments;
    }

    // /vol[0] is both marker and first element of the three-float message, so its 0.5 falls
    // between the first two marks.
    EXPECT_EQ(targets["/vol[0]"].get(), std::vector<double>({0.125, 0.5, 0.375, 0.125}));
    EXPECT_EQ(targets["/vol[1]"].get(), std::vector<double>({0.75}));
    EXPECT_TRUE(errors.get().isEmpty()) << errors.get().joinIntoString("|");
}

} // namespace
} // namespace routing
} // namespace weavenet
