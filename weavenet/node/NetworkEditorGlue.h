#pragma once

#include "weavenet/hosting/ParameterRange.h"

#include <juce_data_structures/juce_data_structures.h>

#include <utility>

namespace weavenet
{

class DspNetwork;
class NodeBase;
class Parameter;

/** The network editor's small steps that need no window: what the range
    entry of a parameter slider does on Return, the outside connections a
    locked container shows, the text of "Edit Parameter List" and finding the
    container that shows a node. The editor components call them. */
struct NetworkEditorGlue
{
    /** The role of a range entry field. */
    enum class RangeField
    {
        Value,
        Centre,
        Start,
        End
    };

    /** The typed text through the parameter's value names (a name gives its
        index), else as a number. */
    static double textToValue(const Parameter& p, const juce::String& text);

    /** The range after a typed value in one field: the value (range kept),
        the skew that puts the value at the centre (a value outside the range
        keeps the skew), the start or the end. The value field sets the
        parameter too; every field stores the range in its tree. */
    static runa::ParameterRange applyRangeEntry(Parameter& p, RangeField field, const juce::String& text);

    /** The "Connection" trees outside a container that drive its automated
        parameters: for each "Parameter" tree inside it with "Automated" set
        (not the container's own), every connection in the network tree with
        that node and parameter id that lies outside the container. */
    static juce::Array<juce::ValueTree> findOutsideConnections(NodeBase& container);

    /** The popup text of "Edit Parameter List": every probed parameter as
        "nodeId.parameterId": value. */
    static juce::String createParameterListText(DspNetwork& network);

    /** Runs the edited "Edit Parameter List" text in a script engine of its
        own (no host objects, a run stops after two seconds) and gives its
        variable "data" with the run's result. */
    static std::pair<juce::var, juce::Result> parseParameterList(const juce::String& text);

    /** Stores every "nodeId.parameterId": value of the object into the
        network's parameters (undoable); keys that name no parameter and
        values that are no finite number are skipped. Returns the count set. */
    static int applyParameterList(DspNetwork& network, const juce::var& data);

    /** Unfolds the node and every container above it, innermost first
        (undoable). A locked container stops the walk: its tree is returned
        so that the graph can open it (invalid when none was met). */
    static juce::ValueTree revealNode(NodeBase& node);

    /** The container tree to show so that the node can be seen: shown when
        it holds the node, else the node's enclosing container (invalid for
        the root). The node joins the selection. */
    static juce::ValueTree locateNode(NodeBase& node, const juce::ValueTree& shown);
};

} // namespace weavenet
