/*
 * Finds the creator for a node tree by splitting its path into family and name, and keeps one
 * process-wide list of makers for extra families. createNode() answers only for its own family and
 * searches the polyphonic list, when asked to, before the monophonic one. The extra makers are
 * shared by all threads behind a mutex, and createAdditionalFactories() runs them for one network
 * and registers what they return.
 */
#include "weavenet/factory/NodeFactory.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"

#include <mutex>

namespace weavenet
{

namespace node_factory_cpp
{

struct AdditionalFactories
{
    // Guards both lists below. They run in parallel: the maker at an index belongs to the id at
    // the same index, so both must change together.
    std::mutex lock;
    juce::StringArray ids;
    std::vector<NodeFactory::FactoryMaker> makers;
};

AdditionalFactories& getAdditional()
{
    static AdditionalFactories a;
    return a;
}

} // namespace node_factory_cpp

void NodeFactory::addAdditionalFactory(const juce::String& id, FactoryMaker maker)
{
    auto& a = node_factory_cpp::getAdditional();
    std::lock_guard<std::mutex> sl(a.lock);

    // The first maker of an id stays; a later one under the same id is dropped.
    if (a.ids.contains(id))
        return;

    a.ids.add(id);
    a.makers.push_back(std::move(maker));
}

void NodeFactory::removeAdditionalFactory(const juce::String& id)
{
    auto& a = node_factory_cpp::getAdditional();
    std::lock_guard<std::mutex> sl(a.lock);
    const int index = a.ids.indexOf(id);

    if (index >= 0)
    {
        a.ids.remove(index);
        a.makers.erase(a.makers.begin() + index);
    }
}

void NodeFactory::createAdditionalFactories(DspNetwork& n)
{
    // The makers run on a copy, after the lock is released. A maker that added or removed a family
    // while the lock was held would block on the non-recursive mutex.
    std::vector<FactoryMaker> makers;

    {
        auto& a = node_factory_cpp::getAdditional();
        std::lock_guard<std::mutex> sl(a.lock);
        makers = a.makers;
    }

    for (auto& m : makers)
        if (auto* f = m(&n))
            n.registerOwnedFactory(f);
}

NodeFactory::NodeFactory(DspNetwork* n) : network(n) {}

NodeFactory::~NodeFactory()
{
    masterReference.clear();
    network = nullptr;
    monoNodes.clear();
    polyNodes.clear();
}

NodeBase* NodeFactory::createNode(juce::ValueTree data, bool createPolyIfAvailable) const
{
    const auto path = data[PropertyIds::FactoryPath].toString();
    const auto family = path.upToFirstOccurrenceOf(".", false, false);

    if (family.isEmpty() || family != getId().toString())
        return nullptr;

    // "core.gain" splits into "core" and "gain". A path without a dot leaves the name empty and
    // gives null.
    const auto name = path.fromFirstOccurrenceOf(".", false, false);

    if (name.isEmpty())
        return nullptr;

    const juce::Identifier id(name);

    // A polyphonic match ends the search even when its creator is empty; only a name missing from
    // this list goes on to the monophonic one.
    if (createPolyIfAvailable)
        for (const auto& item : polyNodes)
            if (item.id == id)
                return item.cb ? item.cb(network.get(), data) : nullptr;

    for (const auto& item : monoNodes)
        if (item.id == id)
            return item.cb ? item.cb(network.get(), data) : nullptr;

    return nullptr;
}

void NodeFactory::setNetworkToUse(DspNetwork* n)
{
    network = n;
}

juce::StringArray NodeFactory::getModuleList() const
{
    juce::StringArray l;

    for (const auto& item : monoNodes)
        l.add(item.id.toString());

    return l;
}

juce::StringArray NodeFactory::getNodePaths() const
{
    juce::StringArray l;
    const auto prefix = getId().toString() + ".";

    for (const auto& item : monoNodes)
        l.add(prefix + item.id.toString());

    return l;
}

} // namespace weavenet
