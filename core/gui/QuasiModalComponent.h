#pragma once

namespace juce
{
class Component;
}

namespace runa
{

/** Mix-in of components that show quasi-modally inside an editor window (a
    ModalBaseWindow) instead of running a modal loop, or else as a desktop
    window of their own. The class that mixes it in must be a juce::Component. */
class QuasiModalComponent
{
public:
    virtual ~QuasiModalComponent();

    /** Walks up from anyChildOfWindow (itself included) to the first
        ModalBaseWindow and shows this component there; the window then owns
        it. Nothing happens when there is no such window. */
    void showInModalWindow(juce::Component* anyChildOfWindow, int fadeInMs);

    /** Shows the component as an opaque desktop window with a close button. */
    void showAsDesktopWindow();

    /** Lets the window that shows it delete it, or, when it is not shown in
        one, removes it from the desktop (or its parent) and deletes it. */
    void close();

    void setCloseOnBackdropClick(bool shouldClose) noexcept { closeOnBackdropClick = shouldClose; }
    bool shouldCloseOnBackdropClick() const noexcept { return closeOnBackdropClick; }

    void setUseDarkBackdrop(bool shouldUse) noexcept { useDarkBackdrop = shouldUse; }
    bool shouldUseDarkBackdrop() const noexcept { return useDarkBackdrop; }

    /** True while the component is shown inside a ModalBaseWindow. */
    bool isShownInWindow() const noexcept { return shownInWindow; }

private:
    juce::Component* asComponent();

    bool closeOnBackdropClick = false;
    bool useDarkBackdrop = false;
    bool shownInWindow = false;
};

} // namespace runa
