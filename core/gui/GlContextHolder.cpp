/*
 * Shares one OpenGL context among several child components. Attaching, hiding or moving a client
 * just records a wanted state; checkComponents(), called from the context's callbacks, compares it
 * with the current one and starts, closes or draws the client on the OpenGL thread. listLock
 * guards the client array and stateLock the wanted states, taken in that order when both are
 * needed. No thread may hold either lock while it waits for the OpenGL thread, which takes both in
 * checkComponents().
 */
#include "core/gui/GlContextHolder.h"

#include <cmath>

namespace runa
{

GlContextHolder::GlContextHolder(juce::Component& rootComponent) : root(&rootComponent)
{
    // Renderer and component painting have to be set before attachTo(), as JUCE does not allow
    // changing them on an attached context.
    context.setRenderer(this);
    context.setContinuousRepainting(true);
    context.setComponentPaintingEnabled(true);
    context.attachTo(rootComponent);
}

GlContextHolder::~GlContextHolder()
{
    // The context calls back into this object while it detaches.
    detachAll();
}

void GlContextHolder::setBackgroundColour(juce::Colour c)
{
    backgroundColour = c;
}

int GlContextHolder::indexOfClient(const juce::Component* c) const
{
    for (int i = 0; i < clients.size(); ++i)
        if (clients.getReference(i).component == c)
            return i;

    return -1;
}

GlContextHolder::ClientState GlContextHolder::getWantedState(juce::Component& c) const
{
    return root->isParentOf(&c) && c.isVisible() ? ClientState::running : ClientState::suspended;
}

void GlContextHolder::attach(juce::Component* c)
{
    auto* renderer = dynamic_cast<juce::OpenGLRenderer*>(c);

    if (renderer == nullptr || indexOfClient(c) >= 0)
        return;

    Client client;
    client.component = c;
    client.renderer = renderer;
    client.nextState = root->isParentOf(c) ? ClientState::running : ClientState::suspended;

    {
        const juce::ScopedLock sl(listLock);
        clients.add(client);
    }

    c->addComponentListener(this);
}

// Closing goes through the OpenGL thread: the wanted state is set to suspended, a blocking pass of
// checkComponents() calls the client's openGLContextClosing(), and then the entry is removed.
void GlContextHolder::detach(juce::Component* c)
{
    const auto index = indexOfClient(c);

    if (index < 0)
        return;

    {
        const juce::ScopedLock sl(stateLock);
        clients.getReference(index).nextState = ClientState::suspended;
    }

    c->removeComponentListener(this);

    // Without an attached context there is no OpenGL thread and, as the
    // context's closing suspended every client, nothing to close.
    if (context.isAttached())
        context.executeOnGLThread([this](juce::OpenGLContext&) { checkComponents(false, false); }, true);

    const juce::ScopedLock sl(listLock);

    const auto indexNow = indexOfClient(c);

    if (indexNow >= 0)
        clients.remove(indexNow);
}

void GlContextHolder::detachAll()
{
    juce::Array<Client> oldClients;

    {
        const juce::ScopedLock sl(listLock);
        oldClients = clients;
    }

    for (auto& client : oldClients)
        client.component->removeComponentListener(this);

    // Leads to openGLContextClosing() while the clients are still listed, so that each running one
    // gets closed; clearing the list first would skip them.
    context.detach();
    context.setRenderer(nullptr);

    const juce::ScopedLock sl(listLock);
    clients.clear();
}

void GlContextHolder::updateNextState(juce::Component& c)
{
    const auto index = indexOfClient(&c);

    if (index < 0)
        return;

    const auto wanted = getWantedState(c);

    const juce::ScopedLock sl(stateLock);
    clients.getReference(index).nextState = wanted;
}

void GlContextHolder::componentVisibilityChanged(juce::Component& c)
{
    updateNextState(c);
}

void GlContextHolder::componentParentHierarchyChanged(juce::Component& c)
{
    updateNextState(c);
}

void GlContextHolder::componentBeingDeleted(juce::Component& c)
{
    detach(&c);
}

void GlContextHolder::newOpenGLContextCreated()
{
    checkComponents(false, false);
}

void GlContextHolder::renderOpenGL()
{
    juce::OpenGLHelpers::clear(backgroundColour);
    checkComponents(false, true);
}

void GlContextHolder::openGLContextClosing()
{
    checkComponents(true, false);
}

void GlContextHolder::checkComponents(bool isClosing, bool isDrawing)
{
    juce::Array<Client> initList;
    juce::Array<Client> drawList;

    {
        const juce::ScopedLock sl(listLock);
        const juce::ScopedLock sl2(stateLock);

        for (auto& client : clients)
        {
            if (client.component == nullptr)
                continue;

            // Closing overrides nextState without changing it, so a context created later starts
            // the same clients again.
            const auto next = isClosing ? ClientState::suspended : client.nextState;

            // A client that starts in this pass lands in initList alone and is first drawn in the
            // next frame.
            if (client.currentState == ClientState::running && next == ClientState::running)
                drawList.add(client);
            else if (client.currentState == ClientState::running && next == ClientState::suspended)
                client.renderer->openGLContextClosing();
            else if (client.currentState == ClientState::suspended && next == ClientState::running)
                initList.add(client);

            client.currentState = next;
        }
    }

    for (auto& client : initList)
        client.renderer->newOpenGLContextCreated();

    if (!isDrawing || drawList.isEmpty())
        return;

    const auto scale = static_cast<float>(context.getRenderingScale());
    const auto rootHeight = static_cast<int>(std::ceil(static_cast<float>(root->getHeight()) * scale));

    for (auto& client : drawList)
    {
        const auto area = root->getLocalArea(client.component, client.component->getLocalBounds());
        const auto scaled = (area.toFloat() * scale).getSmallestIntegerContainer();

        // OpenGL counts y from the bottom. With scale 1.5 and a root height of 301, rootHeight is
        // 452; a client at y 20 with height 100 scales to 30 to 180, so its viewport starts at 452
        // - 180 = 272.
        juce::gl::glViewport(scaled.getX(), rootHeight - scaled.getBottom(), scaled.getWidth(), scaled.getHeight());

        // glClear ignores the viewport, so the scissor box is what keeps this clear inside the
        // client's area. It is switched off again so the client starts without it.
        juce::gl::glEnable(juce::gl::GL_SCISSOR_TEST);
        juce::gl::glScissor(scaled.getX(), rootHeight - scaled.getBottom(), scaled.getWidth(), scaled.getHeight());
        juce::OpenGLHelpers::clear(backgroundColour);
        juce::gl::glDisable(juce::gl::GL_SCISSOR_TEST);

        client.renderer->renderOpenGL();
    }
}

} // namespace runa
