#pragma once

#include "core/gui/PathFactory.h"

namespace weavenet
{

/** The icons of node headers, the node-creation popup and the breadcrumb of
    the graph: looked up by the link slug of the name. */
class NodeComponentFactory : public runa::PathFactory
{
public:
    juce::String getId() const override { return "Weavenet"; }
    juce::Path createPath(const juce::String& name) override;
    juce::Array<Description> getDescription() const override;

    /** The shapes several factories share, by group. */
    enum class Shape
    {
        Power,
        Goto,
        Freeze,
        Workspace,
        Move,
        Delete,
        NewNode,
        MidiChain,
        Local,
        Fold,
        Close,
        Parameter,
        Split,
        Chain,
        Multi,
        ModChain,
        Oversample2,
        Oversample4,
        Oversample8,
        Clipboard,
        OldNode,
        Clone,
        Next,
        Fix,
        Frame,
        Warning,
        Wrap,
        Surround,
        Range,
        Unscaled,
        InputMarker,
        ParallelMarker
    };

    static juce::Path createShape(Shape s);
};

} // namespace weavenet
