#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

namespace runa
{

/** Renders a root component through an OpenGL context and gives every child
    that is itself an OpenGLRenderer its own viewport and render call per
    frame. Children are started when they show inside the root and closed when
    they hide, leave the root or go away. */
class GlContextHolder : public juce::ComponentListener, public juce::OpenGLRenderer
{
public:
    explicit GlContextHolder(juce::Component& rootComponent);
    ~GlContextHolder() override;

    /** The colour that clears the context and every client viewport. */
    void setBackgroundColour(juce::Colour c);

    /** Makes c a client when it is an OpenGLRenderer and not one yet. */
    void attach(juce::Component* c);

    /** Stops rendering c: waits for the OpenGL thread to close it before it
        is removed, so it is never rendered after this returns. */
    void detach(juce::Component* c);

    /** Forgets every client and detaches the context from the root. */
    void detachAll();

    void componentVisibilityChanged(juce::Component& c) override;
    void componentParentHierarchyChanged(juce::Component& c) override;
    void componentBeingDeleted(juce::Component& c) override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    enum class ClientState
    {
        suspended = 0,
        running = 1
    };

    struct Client
    {
        juce::Component* component = nullptr;
        juce::OpenGLRenderer* renderer = nullptr;
        ClientState currentState = ClientState::suspended;
        ClientState nextState = ClientState::suspended;
    };

    int indexOfClient(const juce::Component* c) const;
    ClientState getWantedState(juce::Component& c) const;
    void updateNextState(juce::Component& c);
    void checkComponents(bool isClosing, bool isDrawing);

    juce::OpenGLContext context;
    juce::Component* root;
    juce::CriticalSection stateLock;
    juce::CriticalSection listLock;
    juce::Array<Client> clients;
    juce::Colour backgroundColour{0xff000000};

    JUCE_DECLARE_NON_COPYABLE(GlContextHolder)
};

} // namespace runa
