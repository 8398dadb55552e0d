#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace weavenet
{

class DspNetwork;
class NodeBase;

/** Turns the tree of one node of its family into a node. A registration
    pairs a node name with a creator; names with per-voice state register a
    second, polyphonic creator. */
class NodeFactory
{
public:
    using CreateCallback = std::function<NodeBase*(DspNetwork*, juce::ValueTree)>;

    struct Item
    {
        CreateCallback cb;
        juce::Identifier id;
    };

    /** Makes one further family for every network built afterwards; the
        network registers them after its own families. */
    using FactoryMaker = std::function<NodeFactory*(DspNetwork*)>;
    static void addAdditionalFactory(const juce::String& id, FactoryMaker maker);
    static void removeAdditionalFactory(const juce::String& id);
    static void createAdditionalFactories(DspNetwork& n);

    explicit NodeFactory(DspNetwork* n);
    virtual ~NodeFactory();

    virtual juce::Identifier getId() const = 0;

    /** The node for the tree's "FactoryPath" when its family is this one and
        its name is registered with a creator; null otherwise. */
    NodeBase* createNode(juce::ValueTree data, bool createPolyIfAvailable) const;

    void setNetworkToUse(DspNetwork* n);

    /** The names of the monophonic registrations, in order. */
    juce::StringArray getModuleList() const;

    /** The registrations as node paths ("family.name"), in order. */
    juce::StringArray getNodePaths() const;
    int getNumNodes() const { return monoNodes.size(); }

    const juce::Array<Item>& getMonoNodes() const { return monoNodes; }
    const juce::Array<Item>& getPolyNodes() const { return polyNodes; }

protected:
    void registerMonoNode(const juce::Identifier& id, CreateCallback cb) { monoNodes.add({std::move(cb), id}); }
    void registerPolyNode(const juce::Identifier& id, CreateCallback cb) { polyNodes.add({std::move(cb), id}); }

    template <class T>
    void registerNode(const juce::Identifier& id)
    {
        registerMonoNode(id, [](DspNetwork* n, juce::ValueTree d) -> NodeBase* { return new T(n, d); });
    }

    juce::Array<Item> monoNodes;
    juce::Array<Item> polyNodes;
    juce::WeakReference<DspNetwork> network;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(NodeFactory)
    JUCE_DECLARE_NON_COPYABLE(NodeFactory)
};

} // namespace weavenet
