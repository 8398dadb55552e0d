#pragma once

#include "core/gui/PathFactory.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace runa
{
class MarkdownDatabaseHolder;
class MarkdownRenderer;
class RunaShapeButton;
} // namespace runa

namespace weavenet
{

class NodeBase;

/** The comment box of a node in the graph editor: the node's "Comment" as
    markdown at a bounded width, tinted with the node's colour, or a small
    "comment" button while comments are hidden. Message thread only. */
class HelpManager : public runa::PathFactory, private juce::ValueTree::Listener, private juce::AsyncUpdater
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

    static constexpr juce::uint32 defaultColour = 0xff90ffb1;

    HelpManager(NodeBase* parent, juce::ValueTree nodeTree);
    ~HelpManager() override;

    /** The comment icon, whatever the name. */
    juce::Path createPath(const juce::String& name) override;

    /** The room the comment needs at 0,0: 30 x 30 while collapsed, else the
        text area with its margins; empty without a comment. */
    juce::Rectangle<float> getHelpSize() const;

    /** True when the node sits in a horizontal serial container. */
    bool isBelowNode() const;

    void addHelpListener(Listener* l);
    void removeHelpListener(Listener* l);

    /** Puts the "comment" button on a newly created node component. */
    void addHelpButton(juce::Component* nodeComponent);

    void render(juce::Graphics& g, juce::Rectangle<float> area);

    const juce::String& getTooltip() const noexcept { return tooltip; }
    juce::Colour getHighlightColour() const noexcept { return highlightColour; }
    bool isCollapsed() const noexcept { return collapsed; }
    bool hasRenderer() const noexcept { return renderer != nullptr; }

    /** The documentation holder the comment's renderer resolves through:
        the controller's project documentation, or null. */
    runa::MarkdownDatabaseHolder* getDocumentationHolder() const;
    runa::RunaShapeButton* getButton() const noexcept { return button.get(); }

    /** The font the text width is measured with. */
    static juce::Font getWidthFont();

private:
    // Changes are collected and delivered once, asynchronously.
    void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;
    void handleAsyncUpdate() override;
    void setComment(const juce::String& text);
    void setColour(const juce::var& value);
    void rebuildRenderer();

    bool collapsed = false;
    juce::String markdownText;
    juce::String tooltip;
    juce::Colour highlightColour{defaultColour};
    float width = 300.0f;
    float height = 0.0f;
    NodeBase* parent;
    juce::ValueTree data;
    juce::Array<juce::WeakReference<Listener>> listeners;
    std::unique_ptr<runa::MarkdownRenderer> renderer;
    std::unique_ptr<runa::RunaShapeButton> button;
    bool commentSeen = false;
    bool colourSeen = false;
    juce::var lastColour;

    JUCE_DECLARE_WEAK_REFERENCEABLE(HelpManager)
    JUCE_DECLARE_NON_COPYABLE(HelpManager)
};

} // namespace weavenet
