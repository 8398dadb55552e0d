// 10,000 float messages over loopback UDP: into the routing manager's OSC
// receiver and a mirrored cable, against a liblo server doing the same.
// Both are sent with liblo; datagrams lost on the way are counted.

#include "bench/BenchMain.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <atomic>
#include <thread>

namespace
{

using Manager = weavenet::routing::GlobalRoutingManager;

constexpr int numMessages = 10000;

// Binding to port 0 lets the system pick an unused port. The socket closes when s goes out of
// scope, so the receiver can then bind that number itself.
int freePort()
{
    juce::DatagramSocket s;
    s.bindToPort(0, "127.0.0.1");
    return s.getBoundPort();
}

// Counts the values the cable passes on. The counter is atomic because the sending thread polls it
// while messages arrive; relaxed order is enough as no other data depends on it.
struct Counter : public Manager::CableTargetBase
{
    void sendValue(double) override { count.fetch_add(1, std::memory_order_relaxed); }
    juce::Path getTargetIcon() const override { return {}; }
    void selectCallback() override {}
    juce::String getTargetId() const override { return "counter"; }

    std::atomic<int> count{0};
};

/** Sends the messages and waits until the count stops growing or is full. */
void sendAndWait(benchmark::State& state, lo_address to, const char* path, const std::atomic<int>& count)
{
    int lost = 0;

    for (auto _ : state)
    {
        // The count runs on across iterations, so each one measures from its own starting value.
        const int start = count.load();

        for (int i = 0; i < numMessages; ++i)
            lo_send(to, path, "f", static_cast<float>(i % 100) / 100.0f);

        // No count can equal -1, so the first pass always sleeps. After that, two equal readings 5
        // ms apart end the wait, and 200 passes limit it to about one second.
        int last = -1;

        for (int waited = 0; count.load() - start < numMessages && waited < 200; ++waited)
        {
            if (count.load() == last)
                break;

            last = count.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        // If 9,990 of the 10,000 messages arrived, this adds 10. The reported counter is the
        // average per iteration.
        lost += numMessages - (count.load() - start);
    }

    state.counters["lost"] = benchmark::Counter(lost, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * numMessages);
}

void runaReceiver(benchmark::State& state)
{
    Manager::Ptr manager = new Manager();
    const int port = freePort();

    auto* settings = new juce::DynamicObject();
    settings->setProperty("SourcePort", port);
    settings->setProperty("TargetPort", -1);

    if (!manager->connectToOSC(new weavenet::OSCConnectionData(juce::var(settings))))
    {
        state.SkipWithError("no OSC receiver");
        return;
    }

    // The slot id "/value" is the part of the address that follows "/runa_osc_receiver" in the
    // messages sent below.
    auto cable =
        dynamic_cast<Manager::Cable*>(manager->getSlotBase("/value", Manager::SlotBase::SlotType::Cable).get());
    Counter counter;
    cable->addTarget(&counter);

    auto* to = lo_address_new("127.0.0.1", juce::String(port).toRawUTF8());
    sendAndWait(state, to, "/runa_osc_receiver/value", counter.count);
    lo_address_free(to);
    // The cable was given the address of a local object, so the target is removed before counter
    // goes out of scope.
    cable->removeTarget(&counter);
}

void libloReceiver(benchmark::State& state)
{
    const int port = freePort();
    std::atomic<int> count{0};

    auto* server = lo_server_thread_new_with_proto(juce::String(port).toRawUTF8(), LO_UDP, nullptr);

    if (server == nullptr)
    {
        state.SkipWithError("no liblo server");
        return;
    }

    // The handler is added before the thread starts, so it is in place for the first message. It
    // runs on the server's thread, and its return value of 0 tells liblo that the message was
    // handled.
    lo_server_thread_add_method(
        server, "/runa_osc_receiver/value", "f",
        [](const char*, const char*, lo_arg**, int, lo_message, void* user) -> int
        {
            static_cast<std::atomic<int>*>(user)->fetch_add(1, std::memory_order_relaxed);
            return 0;
        },
        &count);
    lo_server_thread_start(server);

    auto* to = lo_address_new("127.0.0.1", juce::String(port).toRawUTF8());
    sendAndWait(state, to, "/runa_osc_receiver/value", count);
    lo_address_free(to);
    // Stops the server thread while count still exists, as the handler writes to it through a
    // pointer.
    lo_server_thread_free(server);
}

} // namespace

// Receiving happens on another thread and the sender sleeps while it waits, so the CPU time of the
// main thread would miss much of the work. Wall-clock time covers it.
BENCHMARK(runaReceiver)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(libloReceiver)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Keeps JUCE's message system alive for the whole run, as the manager and its receiver are
    // created inside it.
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
