/*
 * Keeps one component at a time over a window's content and owns it along with its drop shadow and
 * optional backdrop. showModalComponent() drops what was shown before, adds a new backdrop ahead
 * of the component so that the component lies above it, and attaches the shadow last.
 * removeModalComponent() deletes all three, called directly or posted by a click on the backdrop,
 * which also follows the window's size.
 */
#include "core/gui/ModalBaseWindow.h"

#include "core/gui/QuasiModalComponent.h"
#include "frontend/MainController.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace runa
{

ModalBaseWindow::DarkBackdrop::DarkBackdrop(ModalBaseWindow& w, juce::Component& wc, bool shouldCloseOnClick)
    : juce::ComponentMovementWatcher(&wc), window(w), windowComponent(&wc), closeOnClick(shouldCloseOnClick)
{
}

void ModalBaseWindow::DarkBackdrop::paint(juce::Graphics& g)
{
    // The alpha 0xaa is 170 of 255, so about a third of the content still shows through.
    g.fillAll(juce::Colour(0xaa161616));
}

void ModalBaseWindow::DarkBackdrop::mouseDown(const juce::MouseEvent&)
{
    if (!closeOnClick)
        return;

    // the click comes from the backdrop that the removal deletes; a backdrop
    // gone by then (its component closed, maybe another one shown) closes nothing
    auto safeWindow = windowComponent;
    juce::Component::SafePointer<DarkBackdrop> safeThis(this);

    // The posted call goes through tracked pointers, since the plain window reference may dangle
    // by the time it runs.
    juce::MessageManager::callAsync(
        [safeWindow, safeThis]()
        {
            if (safeThis == nullptr)
                return;

            if (auto* w = dynamic_cast<ModalBaseWindow*>(safeWindow.getComponent()))
                if (w->getBackdrop() == safeThis.getComponent())
                    w->removeModalComponent();
        });
}

void ModalBaseWindow::DarkBackdrop::componentMovedOrResized(bool, bool wasResized)
{
    // A pure move needs nothing, as the backdrop is the window's child and moves with it.
    if (!wasResized || windowComponent == nullptr)
        return;

    setBounds(windowComponent->getLocalBounds());

    // Only the position changes: 300 x 200 in a window of 800 x 600 goes to 250, 200.
    if (auto* c = window.getModalComponent())
        c->centreWithSize(c->getWidth(), c->getHeight());
}

//==============================================================================
ModalBaseWindow::ModalBaseWindow() : shadow(juce::Colours::black.withAlpha(0.5f), 10, {0, 0}) {}

ModalBaseWindow::~ModalBaseWindow()
{
    // The shadower listens to the component it shadows, so it goes first.
    shadower.reset();
    backdrop.reset();
    modalComponent.reset();
}

juce::Component* ModalBaseWindow::asComponent()
{
    // A sideways cast through the complete object, which gives null while this base is still being
    // constructed.
    return dynamic_cast<juce::Component*>(this);
}

MainController* ModalBaseWindow::getMainController()
{
    if (auto* mc = getMainControllerToUse())
        return mc;

    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(this))
        return dynamic_cast<MainController*>(editor->getAudioProcessor());

    return nullptr;
}

const MainController* ModalBaseWindow::getMainController() const
{
    if (auto* mc = getMainControllerToUse())
        return mc;

    if (auto* editor = dynamic_cast<const juce::AudioProcessorEditor*>(this))
        return dynamic_cast<const MainController*>(editor->getAudioProcessor());

    return nullptr;
}

void ModalBaseWindow::showModalComponent(juce::Component* c, int fadeInMs)
{
    auto* windowComponent = asComponent();

    // the class mixing this in must be a component
    jassert(windowComponent != nullptr);

    if (modalComponent.get() == c)
    {
        // shown again: kept, only placed anew
        shadower.reset();
        // Without the release, reset(c) below would delete the very component it is given.
        modalComponent.release();
    }
    else if (modalComponent != nullptr)
    {
        shadower.reset();
        modalComponent.reset();
    }

    shadower = std::make_unique<juce::DropShadower>(shadow);
    modalComponent.reset(c);

    if (c == nullptr || windowComponent == nullptr)
        return;

    auto* qmc = dynamic_cast<QuasiModalComponent*>(c);

    if (backdrop == nullptr && qmc != nullptr && qmc->shouldUseDarkBackdrop())
    {
        backdrop = std::make_unique<DarkBackdrop>(*this, *windowComponent, qmc->shouldCloseOnBackdropClick());
        windowComponent->addAndMakeVisible(backdrop.get());
        backdrop->setBounds(windowComponent->getLocalBounds());
        backdrop->toFront(false);
    }

    if (fadeInMs != 0)
    {
        // Added invisible, since fadeIn() makes it visible; centring needs the parent and so comes
        // after.
        windowComponent->addChildComponent(c);
        c->centreWithSize(c->getWidth(), c->getHeight());
        juce::Desktop::getInstance().getAnimator().fadeIn(c, fadeInMs);
    }
    else
    {
        windowComponent->addAndMakeVisible(c);
        c->centreWithSize(c->getWidth(), c->getHeight());
    }

    shadower->setOwner(c);
}

void ModalBaseWindow::removeModalComponent()
{
    backdrop.reset();
    shadower.reset();
    modalComponent.reset();
}

} // namespace runa
