#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace weavenet
{

class NodeBase;

/** The comment box of a node in the graph editor. Comments are not rendered
    yet, so the box is always empty. */
class HelpManager
{
public:
    /** Told when the help text of the node changes. */
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void helpChanged(float newWidth, float newHeight) = 0;
        virtual void repaintHelp() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    HelpManager(NodeBase* parent, juce::ValueTree nodeTree);
    ~HelpManager();

    /** The measured size of the rendered comment. */
    juce::Rectangle<float> getHelpSize() const { return {}; }

    bool isBelowNode() const noexcept { return false; }

    void addHelpListener(Listener* l);
    void removeHelpListener(Listener* l);

private:
    NodeBase* parent;
    juce::ValueTree data;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE(HelpManager)
};

} // namespace weavenet
