#pragma once

#include "weavenet/factory/NodeFactory.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ParameterRange.h"

#include <juce_graphics/juce_graphics.h>

namespace weavenet
{

/** The family "template": ready-made sub-networks. Each creator rewrites the
    tree it is given into a container of ordinary nodes and lets the network
    build that, so no node of this family is ever saved. */
class TemplateNodeFactory : public NodeFactory
{
public:
    /** Writes node trees below a template's tree; nodes are referred to by
        their index, 0 being the template's own tree. */
    class Builder
    {
    public:
        using List = juce::Array<int>;

        Builder(DspNetwork* n, juce::ValueTree templateTree);
        ~Builder();

        int addNode(int parent, const juce::String& path, const juce::String& id, int index = -1);
        void addParameter(int node, const juce::String& name, const runa::ParameterRange& range);
        void connect(int source, const juce::Identifier& kind, int slot, int target, int targetParameterIndex);
        void setConnectionTargets(int node, const List& targets);
        void setNodeColour(const List& list, juce::Colour c);
        void setNodeTreeProperty(const List& list, const juce::Identifier& id, const juce::var& value);
        void setNodeProperty(const List& list, const juce::NamedValueSet& values);
        void setParameterValues(const List& list, const juce::StringArray& names, const juce::Array<double>& values);
        void setComplexDataIndex(const List& list, kolt::ExternalData::DataType type, int index);
        void setComment(const List& list, const juce::String& text);
        void setFolded(const List& list);

        /** Lets the network fill a non-container tree with its defaults. */
        void flush(int node);

        NodeBase* create();

        juce::ValueTree getTree(int node) const { return nodes[node]; }

    private:
        juce::WeakReference<DspNetwork> network;
        juce::StringArray usedIds;
        juce::Array<juce::ValueTree> nodes;
    };

    explicit TemplateNodeFactory(DspNetwork* n);

    juce::Identifier getId() const override { return "template"; }

    /** Opaque white, and a colour of random hue at saturation 0.33 and
        brightness 0.6. */
    static juce::Colour getWhite() { return juce::Colour(0xFFFFFFFF); }
    static juce::Colour getRandomColour();
};

} // namespace weavenet
