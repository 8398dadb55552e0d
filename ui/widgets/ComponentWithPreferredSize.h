#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

/** A component that knows the size it wants and can lay out child bodies
    in a column or a row, with margins and a gap. The list is the
    component's own; nested lists re-lay out from the outermost one.

    The size rules count visible children only. A gap follows every child
    that takes space (a non-zero height in a column, width in a row) and is
    not the last one of the list. */
class ComponentWithPreferredSize
{
public:
    enum class Layout
    {
        None,
        ChildrenAsRows,
        ChildrenAsColumns
    };

    struct LayoutSettings
    {
        Layout layout = Layout::None;

        /** Children take the full width of a column (height of a row). */
        bool stretchChildren = true;

        /** The gap between children. */
        int padding = 0;
        int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    };

    explicit ComponentWithPreferredSize(juce::Component* self) : asComponent(self) {}
    virtual ~ComponentWithPreferredSize();

    /** The list's size by its layout: the row rules for a row, else the
        column rules. */
    virtual int getPreferredWidth() const;
    virtual int getPreferredHeight() const;

    /** The widest visible child plus the side margins (which count also
        without children). */
    int getVerticalLayoutWidth() const;

    /** The visible children's heights with their gaps plus the top and
        bottom margins; 0 when the children take no height. */
    int getVerticalLayoutHeight() const;

    /** The highest visible child plus the top and bottom margins; 0 when no
        child takes height. */
    int getHorizontalLayoutHeight() const;

    /** The visible children's widths with their gaps plus the side margins;
        0 when the children take no width. */
    int getHorizontalLayoutWidth() const;

    /** Sizes the child to its preferred size, then takes ownership and makes
        it a visible child. */
    void addChildWithPreferredSize(std::unique_ptr<ComponentWithPreferredSize> child);

    int getNumChildrenWithPreferredSize() const noexcept { return static_cast<int>(children.size()); }
    ComponentWithPreferredSize* getChildWithPreferredSize(int i) const { return children[(size_t)i].get(); }

    /** Places the visible children in the layout's direction, inside the
        margins, each cut to what is left; nothing without a layout. */
    void layoutChildren();

    /** Takes the preferred size; at that size already, lays out again. */
    void resizeToPreferredSize();

    /** The outermost enclosing body takes its preferred size and lays out. */
    void updateOutermostSize();

    juce::Component* getComponent() const noexcept { return asComponent; }

    LayoutSettings settings;

    /** Turns values into bodies: its creators, newest first, then those of
        its parent factory. */
    class BodyFactory
    {
    public:
        /** A new body for the value, owned by the caller, or null. */
        using Creator = std::function<ComponentWithPreferredSize*(juce::Component* parent, const juce::var& v)>;

        explicit BodyFactory(juce::Component* parentComponent = nullptr, BodyFactory* parentFactory = nullptr)
            : component(parentComponent), parent(parentFactory)
        {
        }

        void registerCreator(Creator c) { creators.push_back(std::move(c)); }

        /** The first body a creator gives; null when none answers. */
        std::unique_ptr<ComponentWithPreferredSize> createBody(const juce::var& v) const;

    private:
        juce::Component* component;
        BodyFactory* parent;
        std::vector<Creator> creators;
    };

private:
    juce::Component* asComponent;
    std::vector<std::unique_ptr<ComponentWithPreferredSize>> children;
};

/** Gives any component a fixed preferred size; the component fills it. */
class PrefferedSizeWrapper : public juce::Component, public ComponentWithPreferredSize
{
public:
    PrefferedSizeWrapper(std::unique_ptr<juce::Component> content, int width, int height);

    int getPreferredWidth() const override { return width; }
    int getPreferredHeight() const override { return height; }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds(getLocalBounds());
    }

    juce::Component* getContent() const noexcept { return content.get(); }

private:
    std::unique_ptr<juce::Component> content;
    int width, height;
};

} // namespace runa
