#include "scripting/graphics/DrawActions.h"

#include "markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

const juce::StringArray& Handler::getBlendModeNames()
{
    static const juce::StringArray names{"Normal",    "Lighten",     "Darken",     "Multiply",    "Average",
                                         "Add",       "Subtract",    "Difference", "Negation",    "Screen",
                                         "Exclusion", "Overlay",     "SoftLight",  "HardLight",   "ColorDodge",
                                         "ColorBurn", "LinearDodge", "LinearBurn", "LinearLight", "VividLight",
                                         "PinLight",  "HardMix",     "Reflect",    "Glow",        "Phoenix"};
    return names;
}

void Handler::beginDrawing()
{
    const juce::SpinLock::ScopedLockType sl(lock);
    pendingActions.clear();
    layerStack.clear();
}

void Handler::addDrawAction(ActionBase* a)
{
    if (a == nullptr)
        return;

    const juce::SpinLock::ScopedLockType sl(lock);

    if (auto* l = layerStack.getLast().get())
        l->addDrawAction(a);
    else
        pendingActions.add(a);
}

void Handler::beginLayer(bool drawOnParent)
{
    ActionLayer::Ptr l = new ActionLayer(drawOnParent);
    addDrawAction(l.get());

    const juce::SpinLock::ScopedLockType sl(lock);
    layerStack.add(l.get());
}

bool Handler::beginBlendLayer(const juce::Identifier& blendMode, float alpha)
{
    const int index = getBlendModeNames().indexOf(blendMode.toString());

    if (index < 0)
        return false;

    ActionLayer::Ptr l = new BlendingLayer(index, alpha);
    addDrawAction(l.get());

    const juce::SpinLock::ScopedLockType sl(lock);
    layerStack.add(l.get());
    return true;
}

void Handler::endLayer()
{
    const juce::SpinLock::ScopedLockType sl(lock);

    if (!layerStack.isEmpty())
        layerStack.removeLast();
}

ActionLayer::Ptr Handler::innermostLayer() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return layerStack.getLast();
}

void Handler::clearPending()
{
    const juce::SpinLock::ScopedLockType sl(lock);
    pendingActions.clear();
}

void Handler::flush()
{
    // the old list dies after the lock is given back
    ActionBase::List old;
    juce::ReferenceCountedArray<ActionLayer> oldLayers;

    {
        const juce::SpinLock::ScopedLockType sl(lock);
        old.swapWith(currentActions);
        currentActions.swapWith(pendingActions);
        oldLayers.swapWith(layerStack);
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

void Handler::setDisplayData(juce::Rectangle<int> boundsInTopLevel, juce::Rectangle<int> topLevel, float scale)
{
    const juce::SpinLock::ScopedLockType sl(displayLock);
    displayBounds = boundsInTopLevel;
    topLevelBounds = topLevel;
    displayScale.store(scale);
}

juce::Rectangle<int> Handler::getScreenshotBounds(juce::Rectangle<int> area) const
{
    const juce::SpinLock::ScopedLockType sl(displayLock);
    const auto s = displayScale.load();
    const auto scaled = area.toFloat() * s;
    const auto x = scaled.getX() - static_cast<float>(displayBounds.getX());
    const auto y = static_cast<float>(topLevelBounds.getHeight()) * s + static_cast<float>(displayBounds.getY()) -
                   scaled.getHeight() - scaled.getY();
    return juce::Rectangle<float>(x, y, scaled.getWidth(), scaled.getHeight()).toNearestInt();
}

//==============================================================================
Handler::Iterator::Iterator(Handler* h) : handler(h)
{
    if (handler != nullptr)
        actions = handler->getCurrentActions();
}

ActionBase* Handler::Iterator::getNextAction()
{
    return index < actions.size() ? actions.getUnchecked(index++).get() : nullptr;
}

void Handler::Iterator::render(juce::Graphics& g, juce::Component* c)
{
    float scale = 1.0f;

    if (c != nullptr)
    {
        scale = juce::jlimit(1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

        if (handler != nullptr)
        {
            auto* top = c->getTopLevelComponent();
            const auto posInTop = top->getLocalPoint(c, juce::Point<int>());
            const juce::Rectangle<int> local(-posInTop.x, -posInTop.y, c->getWidth(), c->getHeight());
            handler->setDisplayData((local.toFloat() * scale).toNearestInt(), top->getLocalBounds(), scale);
        }
    }

    bool wantsImage = false;

    for (auto* a : actions)
        wantsImage |= a->wantsCachedImage();

    if (!wantsImage || c == nullptr)
    {
        for (auto* a : actions)
            a->perform(g);

        return;
    }

    const auto w = juce::roundToInt(static_cast<float>(c->getWidth()) * scale);
    const auto h = juce::roundToInt(static_cast<float>(c->getHeight()) * scale);

    if (w <= 0 || h <= 0)
        return;

    juce::Image mainImage(juce::Image::ARGB, w, h, true);

    // one context carries colour, font and transforms across the plain actions
    juce::Graphics mg(mainImage);
    mg.addTransform(juce::AffineTransform::scale(scale));

    for (auto* a : actions)
    {
        if (!a->wantsCachedImage())
        {
            a->perform(mg);
            continue;
        }

        auto actionImage = a->wantsToDrawOnParent() ? mainImage : juce::Image(juce::Image::ARGB, w, h, true);
        a->setScaleFactor(scale);
        a->setCachedImage(actionImage, mainImage);

        {
            juce::Graphics ag(actionImage);
            ag.addTransform(juce::AffineTransform::scale(scale));
            a->perform(ag);
        }

        if (actionImage != mainImage)
        {
            juce::Graphics cg(mainImage);
            cg.drawImageAt(actionImage, 0, 0);
        }
    }

    g.drawImageTransformed(mainImage, juce::AffineTransform::scale(1.0f / scale));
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
