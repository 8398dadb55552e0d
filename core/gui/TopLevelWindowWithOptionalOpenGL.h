#pragma once

#include <memory>

namespace juce
{
class Component;
}

namespace runa
{

class GlContextHolder;

/** Mix-in of windows that may render through OpenGL. While OpenGL is on, the
    panels inside attach their OpenGL children through the window. */
class TopLevelWindowWithOptionalOpenGL
{
public:
    /** Attaches a component on creation and detaches it again on destruction. */
    class ScopedAttachment
    {
    public:
        ScopedAttachment(TopLevelWindowWithOptionalOpenGL* window, juce::Component* component);
        ~ScopedAttachment();

    private:
        TopLevelWindowWithOptionalOpenGL* window;
        juce::Component* component;

        ScopedAttachment(const ScopedAttachment&) = delete;
        ScopedAttachment& operator=(const ScopedAttachment&) = delete;
    };

    TopLevelWindowWithOptionalOpenGL();
    virtual ~TopLevelWindowWithOptionalOpenGL();

    /** Renders root through a new OpenGL context; a previous one is deleted. */
    void setEnableOpenGL(juce::Component* root);

    /** Detaches the context; the holder stays, so OpenGL counts as enabled. */
    void detachOpenGl();

    bool isOpenGLEnabled() const noexcept { return holder != nullptr; }

    GlContextHolder* getGlContextHolder() const noexcept { return holder.get(); }

    /** Attach / detach an OpenGL child; nothing while OpenGL is off. */
    void addChildWithOpenGL(juce::Component* c);
    void removeChildWithOpenGL(juce::Component* c);

    /** The first ancestor of c (not c itself) that is such a window. */
    static juce::Component* findRoot(juce::Component* c);

private:
    std::unique_ptr<GlContextHolder> holder;

    TopLevelWindowWithOptionalOpenGL(const TopLevelWindowWithOptionalOpenGL&) = delete;
    TopLevelWindowWithOptionalOpenGL& operator=(const TopLevelWindowWithOptionalOpenGL&) = delete;
};

} // namespace runa
