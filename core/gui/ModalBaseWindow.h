#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class MainController;

/** Mix-in of the window that shows quasi-modal components (the plug-in editor
    is one): one component at a time, centred over the window's content with a
    drop shadow and, when it asks for one, a dimming backdrop. The class that
    mixes it in must be a juce::Component. */
class ModalBaseWindow
{
public:
    /** Dims the whole window behind the modal component; follows the window's
        size and, when allowed, closes the modal component on a click. */
    class DarkBackdrop : public juce::Component, public juce::ComponentMovementWatcher
    {
    public:
        DarkBackdrop(ModalBaseWindow& window, juce::Component& windowComponent, bool closeOnClick);

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;

        void componentMovedOrResized(bool wasMoved, bool wasResized) override;
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override {}

        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        bool closesOnClick() const noexcept { return closeOnClick; }

    private:
        ModalBaseWindow& window;
        juce::Component::SafePointer<juce::Component> windowComponent;
        const bool closeOnClick;
    };

    ModalBaseWindow();
    virtual ~ModalBaseWindow();

    /** The controller the window works for; null by default, in which case
        getMainController() asks the window's audio processor. */
    virtual MainController* getMainControllerToUse() { return nullptr; }
    virtual const MainController* getMainControllerToUse() const { return nullptr; }

    /** getMainControllerToUse(), or, when that is null and the window is an
        audio-processor editor, its audio processor seen as a controller. */
    MainController* getMainController();
    const MainController* getMainController() const;

    /** Shows c over the window's content and takes ownership of it; a
        component shown before is deleted. */
    void showModalComponent(juce::Component* c, int fadeInMs);

    /** Deletes the backdrop, the drop shadower and the modal component. */
    void removeModalComponent();

    bool hasModalComponent() const noexcept { return modalComponent != nullptr; }
    juce::Component* getModalComponent() const noexcept { return modalComponent.get(); }
    DarkBackdrop* getBackdrop() const noexcept { return backdrop.get(); }

private:
    juce::Component* asComponent();

    std::unique_ptr<juce::Component> modalComponent;
    std::unique_ptr<DarkBackdrop> backdrop;
    juce::DropShadow shadow;
    std::unique_ptr<juce::DropShadower> shadower;

    JUCE_DECLARE_NON_COPYABLE(ModalBaseWindow)
};

} // namespace runa
