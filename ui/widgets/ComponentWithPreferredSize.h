#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

/** A component that knows the size it wants and can lay out child bodies
    as a list. The list is the component's own; nested lists re-lay out
    from the outermost one. */
class ComponentWithPreferredSize
{
public:
    enum class Layout
    {
        None,
        ChildrenAsRows
    };

    struct LayoutSettings
    {
        Layout layout = Layout::None;
        bool stretchChildren = true;
        int padding = 0;
        int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    };

    explicit ComponentWithPreferredSize(juce::Component* self) : asComponent(self) {}
    virtual ~ComponentWithPreferredSize();

    /** The list's size from the visible children and the margins; 0 without
        visible children. */
    virtual int getPreferredWidth() const;
    virtual int getPreferredHeight() const;

    /** Takes ownership and makes it a visible child. */
    void addChildWithPreferredSize(std::unique_ptr<ComponentWithPreferredSize> child);

    int getNumChildrenWithPreferredSize() const noexcept { return static_cast<int>(children.size()); }
    ComponentWithPreferredSize* getChildWithPreferredSize(int i) const { return children[(size_t)i].get(); }

    /** Places the children one below the other. */
    void layoutChildren();

    /** The outermost enclosing body takes its preferred size and lays out. */
    void resetSize();

    juce::Component* getComponent() const noexcept { return asComponent; }

    LayoutSettings settings;

private:
    juce::Component* asComponent;
    std::vector<std::unique_ptr<ComponentWithPreferredSize>> children;
};

} // namespace runa
