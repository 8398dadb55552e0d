/*
 * Passes OpenGL attach and detach requests of a window's children on to a GlContextHolder that
 * exists only after setEnableOpenGL(); without it they do nothing. A ScopedAttachment ties one
 * component's attachment to a scope and keeps plain pointers, so the window and the component must
 * outlive it.
 */
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"

#include "core/gui/GlContextHolder.h"

namespace runa
{

TopLevelWindowWithOptionalOpenGL::ScopedAttachment::ScopedAttachment(TopLevelWindowWithOptionalOpenGL* w,
                                                                     juce::Component* c)
    : window(w), component(c)
{
    if (window != nullptr)
        window->addChildWithOpenGL(component);
}

TopLevelWindowWithOptionalOpenGL::ScopedAttachment::~ScopedAttachment()
{
    if (window != nullptr)
        window->removeChildWithOpenGL(component);
}

TopLevelWindowWithOptionalOpenGL::TopLevelWindowWithOptionalOpenGL() = default;

TopLevelWindowWithOptionalOpenGL::~TopLevelWindowWithOptionalOpenGL() = default;

void TopLevelWindowWithOptionalOpenGL::setEnableOpenGL(juce::Component* root)
{
    if (root == nullptr)
        return;

    // The old holder goes first, so that two never exist for the same root.
    holder.reset();
    holder = std::make_unique<GlContextHolder>(*root);
}

void TopLevelWindowWithOptionalOpenGL::detachOpenGl()
{
    if (holder != nullptr)
        holder->detachAll();
}

void TopLevelWindowWithOptionalOpenGL::addChildWithOpenGL(juce::Component* c)
{
    if (holder != nullptr)
        holder->attach(c);
}

void TopLevelWindowWithOptionalOpenGL::removeChildWithOpenGL(juce::Component* c)
{
    if (holder != nullptr)
        holder->detach(c);
}

juce::Component* TopLevelWindowWithOptionalOpenGL::findRoot(juce::Component* c)
{
    // Starting at the parent keeps a window from finding itself.
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<TopLevelWindowWithOptionalOpenGL*>(p) != nullptr)
            return p;

    return nullptr;
}

} // namespace runa
