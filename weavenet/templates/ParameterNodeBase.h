#pragma once

#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <juce_core/juce_core.h>

#include <type_traits>

namespace weavenet
{

class NodeBase;

namespace control
{
namespace pimpl
{

/** Marker of control nodes without audio processing: prepare and
    initialise do nothing. */
struct no_processing
{
    void prepare(const PrepareSpecs&) {}
    void initialise(NodeBase*) {}
};

/** Marker of control nodes without an output connection. */
struct no_parameter
{
};

/** The output of a control node: one switchable target
    (`parameter::dynamic_base_holder`), a list of outputs
    (`parameter::dynamic_list`) or one target per clone
    (`parameter::clone_holder`). Constructing it records the node id under
    "IsControlNode".

    Reference-counted outputs are allocated with the node, so a connection
    that keeps one alive never frees a member of the node; the list is a
    member. */
template <class ParameterType>
struct parameter_node_base
{
    using OutputType = ParameterType;

    explicit parameter_node_base(const juce::Identifier& nodeId)
    {
        NodePropertyRegistry::addNodeId(nodeId, "IsControlNode");
    }

    ParameterType& getParameter() noexcept
    {
        if constexpr (isShared)
            return *output;
        else
            return output;
    }

    /** Binds a list of outputs to the graph node; single outputs need nothing. */
    void initialise(NodeBase* n)
    {
        if constexpr (!isShared)
            output.initialise(n);
        else
            juce::ignoreUnused(n);
    }

private:
    static constexpr bool isShared = std::is_base_of_v<juce::ReferenceCountedObject, ParameterType>;

    struct Shared
    {
        juce::ReferenceCountedObjectPtr<ParameterType> p{new ParameterType()};
        ParameterType& operator*() const noexcept { return *p; }
    };

    std::conditional_t<isShared, Shared, ParameterType> output;
};

/** Records the node under "UseUnnormalisedModulation" and each named
    parameter as unscaled: connections into them pass raw values. */
struct no_mod_normalisation
{
    no_mod_normalisation(const juce::Identifier& nodeId, const juce::StringArray& unscaledParameterIds)
    {
        NodePropertyRegistry::addNodeId(nodeId, "UseUnnormalisedModulation");

        for (const auto& p : unscaledParameterIds)
            NodePropertyRegistry::addUnscaledParameter(nodeId, p);
    }
};

/** Records the node under "HasModeTemplateArgument" and its mode namespace
    ("faders", "duplilogic", ...) under "ModeNamespaces". */
struct templated_mode
{
    templated_mode(const juce::Identifier& nodeId, const juce::String& modeNamespace)
    {
        NodePropertyRegistry::addNodeId(nodeId, "HasModeTemplateArgument");
        NodePropertyRegistry::addNodeId(juce::Identifier(modeNamespace), "ModeNamespaces");
    }
};

} // namespace pimpl
} // namespace control
} // namespace weavenet
