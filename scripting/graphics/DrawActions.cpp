#include "scripting/graphics/DrawActions.h"

#include "markdown/MarkdownRenderer.h"

namespace runa
{
namespace DrawActions
{

ActionBase::~ActionBase() = default;

void ActionBase::setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage)
{
    actionImage = newActionImage;
    mainImage = newMainImage;
}

void ActionBase::setScaleFactor(float newScaleFactor)
{
    scaleFactor = newScaleFactor;
}

//==============================================================================
ActionLayer::ActionLayer(bool shouldDrawOnParent) : drawOnParent(shouldDrawOnParent) {}

void ActionLayer::addDrawAction(ActionBase* a)
{
    if (a != nullptr)
        children.add(a);
}

void ActionLayer::perform(juce::Graphics& g)
{
    for (auto* c : children)
        c->perform(g);
}

bool ActionLayer::wantsCachedImage() const
{
    for (auto* c : children)
        if (c->wantsCachedImage())
            return true;

    return false;
}

void ActionLayer::setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage)
{
    ActionBase::setCachedImage(newActionImage, newMainImage);

    for (auto* c : children)
        c->setCachedImage(newActionImage, newActionImage);
}

void ActionLayer::setScaleFactor(float newScaleFactor)
{
    ActionBase::setScaleFactor(newScaleFactor);

    for (auto* c : children)
        c->setScaleFactor(newScaleFactor);
}

//==============================================================================
BlendingLayer::BlendingLayer(int mode, float a) : ActionLayer(true), alpha(a), blendMode(mode) {}

void BlendingLayer::perform(juce::Graphics&)
{
    auto target = actionImage;

    if (!target.isValid())
        return;

    layerImage = juce::Image(juce::Image::ARGB, target.getWidth(), target.getHeight(), true);

    for (auto* c : children)
        if (c->wantsCachedImage())
            c->setCachedImage(layerImage, target);

    actionImage = layerImage;
    mainImage = layerImage;

    for (auto* c : children)
        c->setCachedImage(layerImage, layerImage);

    {
        juce::Graphics lg(layerImage);
        lg.addTransform(juce::AffineTransform::scale(scaleFactor));

        for (auto* c : children)
            c->perform(lg);
    }

    // the other modes need a raster blend this layer does not have
    if (blendMode != 0)
        return;

    juce::Graphics tg(target);
    tg.setOpacity(alpha);
    tg.drawImageAt(layerImage, 0, 0);
}

//==============================================================================
MarkdownAction::MarkdownAction() : renderer(std::make_unique<MarkdownRenderer>(juce::String())) {}

MarkdownAction::~MarkdownAction() = default;

void MarkdownAction::perform(juce::Graphics& g)
{
    const juce::ScopedLock sl(lock);
    renderer->draw(g, area);
}

void MarkdownAction::setText(const juce::String& markdownText)
{
    auto newRenderer = std::make_unique<MarkdownRenderer>(markdownText);

    const juce::ScopedLock sl(lock);
    newRenderer->setStyleData(renderer->getStyleData());
    renderer = std::move(newRenderer);
}

void MarkdownAction::setArea(juce::Rectangle<float> newArea)
{
    const juce::ScopedLock sl(lock);
    area = newArea;
}

juce::Rectangle<float> MarkdownAction::getArea() const
{
    const juce::ScopedLock sl(lock);
    return area;
}

//==============================================================================
Handler::Listener::~Listener()
{
    masterReference.clear();
}

Handler::Handler() = default;

Handler::~Handler()
{
    cancelPendingUpdate();
    masterReference.clear();
}

void Handler::beginDrawing()
{
    const juce::SpinLock::ScopedLockType sl(lock);
    pendingActions.clear();
}

void Handler::addDrawAction(ActionBase* a)
{
    if (a == nullptr)
        return;

    const juce::SpinLock::ScopedLockType sl(lock);
    pendingActions.add(a);
}

void Handler::flush()
{
    {
        ActionBase::List old;
        const juce::SpinLock::ScopedLockType sl(lock);
        old.swapWith(currentActions);
        currentActions.swapWith(pendingActions);
    }

    numFlushes.fetch_add(1);
    triggerAsyncUpdate();
}

ActionBase::List Handler::getCurrentActions() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return currentActions;
}

int Handler::getNumPendingActions() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return pendingActions.size();
}

void Handler::addDrawActionListener(Listener* l)
{
    listeners.addIfNotAlreadyThere(l);
}

void Handler::removeDrawActionListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void Handler::handleAsyncUpdate()
{
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners[i].get())
            l->newPaintActionsAvailable();
}

} // namespace DrawActions
} // namespace runa
