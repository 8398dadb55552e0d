#pragma once

#include <juce_core/juce_core.h>

namespace weavenet
{

/** The process-wide table of node properties: which node ids carry a
    property such as "IsPolyphonic". It lives while at least one user holds
    it; the main controller holds one reference for its whole life. */
class NodePropertyRegistry
{
public:
    /** Keeps the registry alive for its own lifetime. */
    class Holder
    {
    public:
        Holder();
        ~Holder();

        NodePropertyRegistry* get() const noexcept { return registry; }
        NodePropertyRegistry* operator->() const noexcept { return registry; }

    private:
        NodePropertyRegistry* registry;

        JUCE_DECLARE_NON_COPYABLE(Holder)
    };

    /** Counts one more user; creates the registry for the first one. */
    static NodePropertyRegistry* acquireShared();

    /** Counts one user less; deletes the registry with the last one. */
    static void releaseShared();

    /** Adds the node id once to the list stored under the property id; safe
        to call from several threads. */
    static void addNodeId(const juce::Identifier& nodeId, const juce::Identifier& propertyId);

    /** Appends a parameter name to the node's list of parameters that take
        raw, unnormalised values (once); safe from several threads. */
    static void addUnscaledParameter(const juce::Identifier& nodeId, const juce::String& parameterName);

    /** The node ids stored under a property; empty when there are none. */
    juce::Array<juce::var> getNodeIds(const juce::Identifier& propertyId) const;

    /** Whether the node id lists the parameter as unscaled. */
    bool isUnscaledParameter(const juce::Identifier& nodeId, const juce::String& parameterName) const;

    /** Set by the node-graph core once it has filled the registry. */
    bool initialised = false;

    /** Property id -> array of node ids. */
    juce::NamedValueSet properties;

    /** Node id -> the names of its unscaled parameters. */
    juce::NamedValueSet nodeData;

private:
    NodePropertyRegistry() = default;

    JUCE_DECLARE_NON_COPYABLE(NodePropertyRegistry)
};

} // namespace weavenet
