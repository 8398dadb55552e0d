// Raw datagrams through the routing manager's OSC receiver: each is decoded
// and mapped onto cables, or reported as a parsing error. Cable values stay
// within 0..1.

#include "tests/fuzz/FuzzCheck.h"
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/routing/RunaOSCReceiver.h"

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <cstdint>

namespace
{
using weavenet::routing::GlobalRoutingManager;

struct Errors : public GlobalRoutingManager::WeakErrorHandler
{
    void sendErrorMessage(const juce::String&) override {}
};

struct Bridge
{
    Bridge()
    {
        manager->setErrorHandler(&errors);

        for (auto id : {"/a", "/a[0]", "/a[1]"})
            cables.add(dynamic_cast<GlobalRoutingManager::Cable*>(
                manager->getSlotBase(id, GlobalRoutingManager::SlotBase::SlotType::Cable).get()));

        // the port may be taken: decoding does not need the socket
        auto settings = juce::JSON::parse(
            "{\"Domain\": \"/f\", \"SourcePort\": 0, \"Parameters\": {\"/a\": {\"MinValue\": 0, \"MaxValue\": 127}}}");
        manager->connectToOSC(new weavenet::OSCConnectionData(settings));
        FUZZ_CHECK(manager->getOSCReceiver() != nullptr);
    }

    Errors errors;
    GlobalRoutingManager::Ptr manager{new GlobalRoutingManager()};
    juce::ReferenceCountedArray<GlobalRoutingManager::Cable> cables;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Bridge bridge;
    const auto* bytes = reinterpret_cast<const char*>(data);

    bridge.manager->getOSCReceiver()->handleDatagram(bytes, size);

    for (auto* c : bridge.cables)
        FUZZ_CHECK(c->getValue() >= 0.0 && c->getValue() <= 1.0);

    return 0;
}
