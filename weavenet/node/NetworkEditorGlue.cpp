/*
 * Carries out the network editor's steps on value trees and parameters without touching a
 * component. Range entries and fold changes are written to the trees with the network's undo
 * manager where there is one. The parameter list makes a round trip: createParameterListText
 * writes a small script, parseParameterList runs it and reads back its object, and
 * applyParameterList stores the numbers.
 */
#include "weavenet/node/NetworkEditorGlue.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <cmath>

namespace weavenet
{

namespace network_editor_glue_cpp
{

bool isInside(const juce::ValueTree& t, const juce::ValueTree& container)
{
    return t == container || t.isAChildOf(container);
}

/** Calls f with every tree below t of that type, depth first. */
template <class F>
void forEachOfType(const juce::ValueTree& t, const juce::Identifier& type, F&& f)
{
    // The callback runs during the iteration, so it must not add or remove children of the trees
    // being walked.
    for (auto c : t)
    {
        if (c.hasType(type))
            f(c);

        forEachOfType(c, type, f);
    }
}

} // namespace network_editor_glue_cpp

double NetworkEditorGlue::textToValue(const Parameter& p, const juce::String& text)
{
    const auto trimmed = text.trim();

    // Names are tried before numbers: if the first value name is "2", typing 2 gives index 0. Text
    // that is neither a name nor a number ends up as 0.
    if (const auto index = p.getValueNames().indexOf(trimmed); index >= 0)
        return index;

    return trimmed.getDoubleValue();
}

runa::ParameterRange NetworkEditorGlue::applyRangeEntry(Parameter& p, RangeField field, const juce::String& text)
{
    const auto v = textToValue(p, text);
    auto tree = p.getTreeData();
    auto range = runa::ParameterRange::fromValueTree(tree);

    if (!std::isfinite(v))
        return range;

    switch (field)
    {
    // The value field returns before the range is stored, as its number goes to the parameter
    // alone.
    case RangeField::Value:
        p.setValueAsync(v);
        return range;
    case RangeField::Centre:
        // The centre must lie strictly between the ends. With a range of 0 to 10, typing 0, 10 or
        // 12 keeps the old skew.
        if (v > range.start && v < range.end)
            range.skew = runa::ParameterRange::skewForCentre(range.start, range.end, v);
        break;
    case RangeField::Start:
        range.start = v;
        break;
    case RangeField::End:
        range.end = v;
        break;
    }

    runa::ParameterRange::storeToValueTree(
        tree, range, p.getParentNode() != nullptr ? p.getParentNode()->getUndoManager() : nullptr);
    return range;
}

juce::Array<juce::ValueTree> NetworkEditorGlue::findOutsideConnections(NodeBase& container)
{
    using namespace network_editor_glue_cpp;
    using namespace PropertyIds;

    auto containerTree = container.getValueTree();
    juce::Array<std::pair<juce::String, juce::String>> automated;

    forEachOfType(containerTree, PropertyIds::Parameter,
                  [&](const juce::ValueTree& p)
                  {
                      // A "Parameter" tree sits in a list inside its node, so the node is two
                      // levels up.
                      auto owner = p.getParent().getParent();

                      if (static_cast<bool>(p[Automated]) && owner != containerTree)
                          automated.add({owner[ID].toString(), p[ID].toString()});
                  });

    juce::Array<juce::ValueTree> found;
    auto* network = container.getRootNetwork();

    if (network == nullptr)
        return found;

    // Ids are compared as text over the whole network tree, once for each pair; a connection
    // already found is not added again.
    for (const auto& pair : automated)
        forEachOfType(network->getValueTree(), Connection,
                      [&](const juce::ValueTree& c)
                      {
                          if (c[NodeId].toString() == pair.first && c[ParameterId].toString() == pair.second &&
                              !isInside(c, containerTree))
                              found.addIfNotAlreadyThere(c);
                      });

    return found;
}

juce::String NetworkEditorGlue::createParameterListText(DspNetwork& network)
{
    // The juce::var built below takes a reference to the object and frees it after the text is
    // made.
    auto* object = new juce::DynamicObject();

    for (auto* p : network.getListOfProbedParameters())
        if (auto* n = p->getParentNode())
            object->setProperty(n->getId() + "." + p->getId(), p->getValue());

    return "// Set the properties of this object to the parameter values\nvar data = " +
           juce::JSON::toString(juce::var(object)) + ";";
}

std::pair<juce::var, juce::Result> NetworkEditorGlue::parseParameterList(const juce::String& text)
{
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::seconds(2.0);
    const auto r = engine.execute(text);

    if (r.failed())
        return {juce::var(), r};

    return {engine.evaluate("data"), r};
}

int NetworkEditorGlue::applyParameterList(DspNetwork& network, const juce::var& data)
{
    auto* object = data.getDynamicObject();

    if (object == nullptr)
        return 0;

    int numSet = 0;

    for (const auto& property : object->getProperties())
    {
        const auto key = property.name.toString();
        const auto& v = property.value;

        if (!(v.isDouble() || v.isInt() || v.isInt64() || v.isBool()))
            continue;

        const auto value = static_cast<double>(v);
        // The key is split at its first dot: "gain1.Gain" looks for the parameter "Gain" in the
        // node "gain1". A key without a dot leaves an empty parameter name.
        auto* n = network.getNodeWithId(key.upToFirstOccurrenceOf(".", false, false));
        auto* p = n != nullptr ? n->getParameterFromName(key.fromFirstOccurrenceOf(".", false, false)) : nullptr;

        if (p == nullptr || !std::isfinite(value))
            continue;

        p->storeValueInTree(value);
        ++numSet;
    }

    return numSet;
}

juce::ValueTree NetworkEditorGlue::revealNode(NodeBase& node)
{
    auto* network = node.getRootNetwork();
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;

    for (auto t = node.getValueTree(); t.isValid(); t = t.getParent())
    {
        if (!t.hasType(PropertyIds::Node))
            continue;

        // Unfolding comes before the lock check, so a locked container is itself unfolded before
        // it is returned, while those above it stay as they are.
        t.setProperty(PropertyIds::Folded, false, um);

        if (static_cast<bool>(t[PropertyIds::Locked]))
            return t;
    }

    return {};
}

juce::ValueTree NetworkEditorGlue::locateNode(NodeBase& node, const juce::ValueTree& shown)
{
    auto t = node.getValueTree();
    juce::ValueTree target;

    // isAChildOf looks through all levels, so a shown container is kept even when the node lies
    // deep inside it.
    if (shown.isValid() && t.isAChildOf(shown))
        target = shown;
    else
        for (auto p = t.getParent(); p.isValid() && !p.hasType(PropertyIds::Network); p = p.getParent())
            if (p.hasType(PropertyIds::Node))
            {
                target = p;
                break;
            }

    if (auto* network = node.getRootNetwork())
    {
        // A new transaction keeps undoable actions that follow from joining the previous undo
        // step.
        if (auto* um = network->getUndoManager())
            um->beginNewTransaction();

        network->addToSelection(&node, 0);
    }

    return target;
}

} // namespace weavenet
