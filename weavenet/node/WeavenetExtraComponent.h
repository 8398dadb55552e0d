#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "weavenet/templates/Mothernode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

namespace weavenet
{

class NodeBase;

/** What every extra component of a node shares, whatever its object: the
    node and colour of the enclosing node component, and the pixel size. */
class ExtraComponentHelpers
{
public:
    /** The node of the nearest enclosing node component, or null. */
    static NodeBase* findNode(const juce::Component* c);

    /** Whether c sits inside a node component at all. */
    static bool isInsideNodeComponent(const juce::Component* c);

    /** The enclosing node's colour; fallback when there is no node component
        or its colour is fully transparent. */
    static juce::Colour getNodeColour(const juce::Component* c, juce::Colour fallback);

    /** The size of one device pixel in c's coordinates. */
    static float getDevicePixel(const juce::Component* c);

    /** The graph editor's bold text (NodeBase::getEditorFont). */
    static juce::Font getBoldFont(float height);

    /** The path's dashed outline (dash and gap 4 d, width 2 d), filled. */
    static void fillDashed(juce::Graphics& g, const juce::Path& p, float d);

    /** Whether c and every parent up to the top level are visible. */
    static bool isVisibleUpToTop(const juce::Component* c);

    /** The main display's scale. */
    static float getDisplayScale();

    /** A mouse cursor of the icon: 28 x 28 logical pixels in white at alpha
        0.9, hot spot in its centre. */
    static juce::MouseCursor createIconCursor(const juce::Path& icon);

    /** Scales both paths by the transform that stretches the first one's
        bounds into the target (nothing for an empty target). */
    static void fitPaths(juce::Path& first, juce::Path& second, juce::Rectangle<float> target);
};

/** The extra component a node shows below its parameters: refreshed by the
    pooled 30 ms UI clock, holding its node object by weak reference (through
    the base W that declares the weak reference: the mothernode part of node
    library objects, else the object's own). The timer runs from
    construction; an editor without periodic work stops it. */
template <class T, class W = std::conditional_t<std::is_base_of_v<mothernode, T>, mothernode, T>>
class WeavenetExtraComponent : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    WeavenetExtraComponent(T* o, runa::PooledUIUpdater* u) : SimpleTimer(u), updater(u), object(o) { start(); }

    /** For an object whose weak reference lives in another of its bases:
        referenced is the same object seen as W. */
    WeavenetExtraComponent(T* o, W* referenced, runa::PooledUIUpdater* u)
        : SimpleTimer(u), updater(u), object(referenced)
    {
        juce::ignoreUnused(o);
        start();
    }

    /** The node object; null once the node is gone. */
    T* getObject() const
    {
        if constexpr (std::is_same_v<T, W>)
            return object.get();
        else
            return dynamic_cast<T*>(object.get());
    }

    runa::PooledUIUpdater* getUpdater() const noexcept { return updater; }

    NodeBase* getNode() const { return ExtraComponentHelpers::findNode(this); }

protected:
    runa::PooledUIUpdater* updater = nullptr;

private:
    juce::WeakReference<W> object;
};

/** Appends every component of type C under root, depth first in child
    order, whose own visible flag and its ancestors' (up to the top level)
    are all set; the subtree of a hidden C is not searched. */
template <class C>
void fillChildComponentList(juce::Array<C*>& list, juce::Component* root)
{
    if (root == nullptr)
        return;

    for (auto* child : root->getChildren())
    {
        auto* typed = dynamic_cast<C*>(child);

        if (typed == nullptr)
        {
            fillChildComponentList(list, child);
            continue;
        }

        if (!ExtraComponentHelpers::isVisibleUpToTop(child))
            continue;

        list.add(typed);
        fillChildComponentList(list, child);
    }
}

} // namespace weavenet
