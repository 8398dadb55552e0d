/*
 * Shows a component in the nearest enclosing modal window or on the desktop, and ends it to match.
 * The show calls set shownInWindow, which tells close() whether the window deletes the component
 * or it deletes itself; callers must not use it after either.
 */
#include "core/gui/QuasiModalComponent.h"

#include "core/gui/ModalBaseWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

QuasiModalComponent::~QuasiModalComponent() = default;

juce::Component* QuasiModalComponent::asComponent()
{
    auto* c = dynamic_cast<juce::Component*>(this);

    // the class mixing this in must be a component
    jassert(c != nullptr);
    return c;
}

void QuasiModalComponent::showInModalWindow(juce::Component* anyChildOfWindow, int fadeInMs)
{
    auto* self = asComponent();

    if (self == nullptr)
        return;

    for (auto* c = anyChildOfWindow; c != nullptr; c = c->getParentComponent())
    {
        if (auto* window = dynamic_cast<ModalBaseWindow*>(c))
        {
            self->setWantsKeyboardFocus(true);
            window->showModalComponent(self, fadeInMs);
            shownInWindow = true;

            // Keyboard focus can only go to a component that is on screen, which fails while the
            // window itself is hidden.
            if (self->isShowing())
                self->grabKeyboardFocus();

            return;
        }
    }
}

void QuasiModalComponent::showAsDesktopWindow()
{
    auto* self = asComponent();

    if (self == nullptr)
        return;

    shownInWindow = false;
    self->setVisible(true);
    self->setOpaque(true);
    self->addToDesktop(juce::ComponentPeer::windowHasCloseButton);
}

void QuasiModalComponent::close()
{
    auto* self = asComponent();

    if (self == nullptr)
        return;

    if (shownInWindow)
    {
        // The removal deletes this object, so nothing after it may touch a member.
        if (auto* window = self->findParentComponentOfClass<ModalBaseWindow>())
            window->removeModalComponent();

        return;
    }

    if (self->isOnDesktop())
        self->removeFromDesktop();

    if (auto* parent = self->getParentComponent())
        parent->removeChildComponent(self);

    // Requires an object made with new that nobody else owns.
    delete this;
}

} // namespace runa
