/*
 * Records drawing commands as reference-counted actions and replays them into a graphics context.
 * Between beginDrawing and flush the handler collects actions, nesting them in whichever layer is
 * open; flush then swaps the finished list in and notifies the listeners asynchronously. An
 * iterator takes its own copy of the current list and renders it, directly where possible, or
 * through an offscreen image when some action must read or change pixels. In that case each such
 * action is given its scale and images before it performs, and layers pass both on to their
 * children. The handler's lists are guarded by a spin lock held only briefly.
 */
#include "scripting/graphics/DrawActions.h"

#include "markdown/MarkdownRenderer.h"
#include "ui/raster/BlendMode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <list>

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace DrawActions
{

ActionBase::~ActionBase() = default;

// Copying a juce::Image copies a reference to the same pixels, so whatever an action writes to
// these members appears in the caller's images.
void ActionBase::setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage)
{
    actionImage = newActionImage;
    mainImage = newMainImage;
}

void ActionBase::setScaleFactor(float newScaleFactor)
{
    scaleFactor = newScaleFactor;
}

PostActionBase::~PostActionBase() = default;

//==============================================================================
ActionLayer::ActionLayer(bool shouldDrawOnParent) : drawOnParent(shouldDrawOnParent) {}

ActionLayer::~ActionLayer() = default;

void ActionLayer::addDrawAction(ActionBase* a)
{
    if (a != nullptr)
        children.add(a);
}

void ActionLayer::addPostAction(PostActionBase* a)
{
    if (a != nullptr)
        postActions.add(a);
}

// The context must draw into actionImage, because the post actions work on the pixels of that
// image and not on the context. They run last, so they affect what all the children have drawn.
void ActionLayer::perform(juce::Graphics& g)
{
    for (auto* c : children)
        c->perform(g);

    applyPostActions(actionImage);
}

void ActionLayer::applyPostActions(const juce::Image& image)
{
    if (postActions.isEmpty() || !image.isValid())
        return;

    // One scratch slot is reserved for each post action that needs stack data, before the first of
    // them runs. With three post actions of which two need it, numScratch is 2.
    PostActionRenderer r(scratchList, image, scaleFactor);
    int numScratch = 0;

    for (auto* p : postActions)
        numScratch += p->needsStackData() ? 1 : 0;

    r.reserveScratchSlots(numScratch);

    for (auto* p : postActions)
        p->perform(r);
}

// One post action, or one child that needs pixels, is enough to send the whole layer through an
// offscreen image.
bool ActionLayer::wantsCachedImage() const
{
    if (!postActions.isEmpty())
        return true;

    for (auto* c : children)
        if (c->wantsCachedImage())
            return true;

    return false;
}

void ActionLayer::setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage)
{
    ActionBase::setCachedImage(newActionImage, newMainImage);

    // The children get the layer's action image in both roles, so a nested layer treats this layer
    // as its background and not the main image further out.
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

// The context is ignored because blending has to read the destination pixels, which only the image
// offers. The children draw into a fresh transparent image, which is then blended into the target.
// Since actionImage is redirected on the way, setCachedImage has to be called again before each
// perform; otherwise the layer would blend into its own previous content.
void BlendingLayer::perform(juce::Graphics&)
{
    // Keeps a reference to the destination pixels before actionImage is pointed at the new layer
    // below.
    auto target = actionImage;

    if (!target.isValid())
        return;

    layerImage = juce::Image(juce::Image::ARGB, target.getWidth(), target.getHeight(), true);

    for (auto* c : children)
        if (c->wantsCachedImage())
            c->setCachedImage(layerImage, target);

    actionImage = layerImage;
    mainImage = layerImage;

    // A blend layer nested in this one thereby blends into this layer's image first and reaches
    // the target only as part of it.
    for (auto* c : children)
        c->setCachedImage(layerImage, layerImage);

    {
        // The inner block ends the context before the pixels are processed. The scale makes the
        // children's logical coordinates match the image: at a factor of 2, a child at x = 10
        // lands on pixel 20.
        juce::Graphics lg(layerImage);
        lg.addTransform(juce::AffineTransform::scale(scaleFactor));

        for (auto* c : children)
            c->perform(lg);
    }

    // Post actions run before the blend, so they change only the layer's own content and leave the
    // background alone.
    applyPostActions(layerImage);
    // The mode is an index into the list of blend mode names, so that list and the BlendMode enum
    // must keep the same order.
    blendImage(target, layerImage, static_cast<BlendMode>(blendMode), alpha, {});
}

//==============================================================================
MarkdownAction::MarkdownAction() : renderer(std::make_unique<MarkdownRenderer>(juce::String())) {}

MarkdownAction::~MarkdownAction() = default;

void MarkdownAction::perform(juce::Graphics& g)
{
    // The setters may replace the renderer, so the lock keeps it alive and unchanged for the whole
    // draw.
    const juce::ScopedLock sl(lock);
    renderer->draw(g, area);
}

namespace draw_actions_cpp
{

/** A renderer of the text with the old one's style and the providers other
    than those of the kind skipped. */
std::unique_ptr<MarkdownRenderer> remake(const MarkdownRenderer& old, const juce::String& text,
                                         const juce::Identifier& skippedKind)
{
    auto r = std::make_unique<MarkdownRenderer>(text);
    r->setStyleData(old.getStyleData());

    // Each provider is cloned for the new renderer instead of being moved, so the old renderer
    // stays complete until the caller replaces it.
    for (int i = 0; i < old.getNumImageProviders(); ++i)
        if (auto* p = old.getImageProvider(i); p != nullptr && p->getId() != skippedKind)
            r->setImageProvider(p->clone(r.get()));

    return r;
}

} // namespace draw_actions_cpp

void MarkdownAction::setText(const juce::String& markdownText)
{
    const juce::ScopedLock sl(lock);
    // The null identifier matches no provider that has a real id, so those providers all survive a
    // change of text.
    renderer = draw_actions_cpp::remake(*renderer, markdownText, {});
}

float MarkdownAction::getHeightForWidth(float width)
{
    const juce::ScopedLock sl(lock);
    return renderer->getHeightForWidth(width);
}

void MarkdownAction::setImageProvider(std::unique_ptr<MarkdownParser::ImageProvider> provider)
{
    if (provider == nullptr)
        return;

    const juce::ScopedLock sl(lock);
    // Leaving out the provider with the same id makes the new one a replacement instead of a
    // second entry. The renderer gets a clone bound to itself, and the object passed in is deleted
    // on return.
    auto r = draw_actions_cpp::remake(*renderer, renderer->getText(), provider->getId());
    r->setImageProvider(provider->clone(r.get()));
    renderer = std::move(r);
}

void MarkdownAction::setStyleData(const MarkdownStyle& newStyle)
{
    const juce::ScopedLock sl(lock);
    renderer->setStyleData(newStyle);
}

MarkdownStyle MarkdownAction::getStyleData() const
{
    const juce::ScopedLock sl(lock);
    return renderer->getStyleData();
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
    // Turns the handler's weak references to this listener null, so a notification that arrives
    // later skips it.
    masterReference.clear();
}

/** What every handler of the process shares: the transform scale of the
    last replay and the noise maps, most recently used first. */
struct Handler::SharedState
{
    struct NoiseMap
    {
        int width, height;
        bool monochrome;
        juce::Image image;
    };

    // Returning a cached map keeps the grain still between repaints of the same size. It also
    // means that two areas of equal size and kind show the same pattern.
    juce::Image getNoiseMap(int width, int height, bool monochrome)
    {
        const juce::ScopedLock sl(noiseLock);

        for (auto it = noiseMaps.begin(); it != noiseMaps.end(); ++it)
        {
            if (it->width == width && it->height == height && it->monochrome == monochrome)
            {
                // Moves the entry to the front without copying it, so the entries dropped from the
                // back are the ones unused for longest.
                noiseMaps.splice(noiseMaps.begin(), noiseMaps, it);
                return noiseMaps.front().image;
            }
        }

        noiseMaps.push_front({width, height, monochrome, createNoiseMap(width, height, monochrome)});

        // An evicted map that is still being drawn stays valid, since the returned juce::Image
        // shares ownership of its pixels.
        while (static_cast<int>(noiseMaps.size()) > maxNoiseMaps)
            noiseMaps.pop_back();

        return noiseMaps.front().image;
    }

    int getNumNoiseMaps() const
    {
        const juce::ScopedLock sl(noiseLock);
        return static_cast<int>(noiseMaps.size());
    }

    static juce::Image createNoiseMap(int width, int height, bool monochrome)
    {
        // The image can start uncleared because the loops write each pixel.
        juce::Image img(juce::Image::ARGB, width, height, false);
        juce::Random r;
        r.setSeedRandomly();

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.setPixelAt(x, y,
                               monochrome ? juce::Colours::white.withBrightness(r.nextFloat())
                                          : juce::Colour(static_cast<juce::uint32>(r.nextInt())));

        return img;
    }

    std::atomic<float> transformScale{1.0f};

    juce::CriticalSection noiseLock;
    std::list<NoiseMap> noiseMaps;
};

Handler::Handler() = default;

Handler::~Handler()
{
    // Cancelled first, so that no pending callback can reach a handler that is being destroyed.
    cancelPendingUpdate();
    masterReference.clear();
}

const juce::StringArray& Handler::getBlendModeNames()
{
    return runa::getBlendModeNames();
}

// Drops the unfinished recording only. The list last flushed stays in place, so a repaint during
// the new recording still shows the previous drawing.
void Handler::beginDrawing()
{
    const juce::SpinLock::ScopedLockType sl(lock);
    nextActions.clear();
    layerStack.clear();
}

void Handler::addDrawAction(ActionBase* a)
{
    if (a == nullptr)
        return;

    const juce::SpinLock::ScopedLockType sl(lock);

    // Goes into the innermost open layer, or to the top level when none is open.
    if (auto* l = layerStack.getLast().get())
        l->addDrawAction(a);
    else
        nextActions.add(a);
}

ActionLayer* Handler::beginLayer(bool drawOnParent)
{
    ActionLayer::Ptr l = new ActionLayer(drawOnParent);
    // The layer is added before it goes on the stack; the other way round it would become its own
    // child. This call also has to come before the lock below, since addDrawAction takes the same
    // juce::SpinLock, which is not re-entrant.
    addDrawAction(l.get());

    const juce::SpinLock::ScopedLockType sl(lock);
    layerStack.add(l.get());
    return l.get();
}

bool Handler::beginBlendLayer(const juce::Identifier& blendMode, float alpha)
{
    const int index = getBlendModeNames().indexOf(blendMode.toString());

    // On an unknown name no layer is opened, so the caller must not call endLayer for it, as that
    // would close the enclosing layer.
    if (index < 0)
        return false;

    ActionLayer::Ptr l = new BlendingLayer(index, alpha);
    addDrawAction(l.get());

    const juce::SpinLock::ScopedLockType sl(lock);
    layerStack.add(l.get());
    return true;
}

bool Handler::addPostAction(PostActionBase* a)
{
    // Takes ownership at once, so an action that finds no open layer is deleted on return. Being
    // declared before the lock, it is released after the lock has been given back.
    const PostActionBase::Ptr owned(a);
    const juce::SpinLock::ScopedLockType sl(lock);

    if (auto* l = layerStack.getLast().get())
    {
        l->addPostAction(a);
        return true;
    }

    return false;
}

void Handler::endLayer()
{
    const juce::SpinLock::ScopedLockType sl(lock);

    // Only the stack lets go of the layer. It stays in the drawing, because its parent or the
    // pending list has held it since it was begun.
    if (!layerStack.isEmpty())
        layerStack.removeLast();
}

ActionLayer::Ptr Handler::getCurrentLayer() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return layerStack.getLast();
}

void Handler::clearPending()
{
    const juce::SpinLock::ScopedLockType sl(lock);
    nextActions.clear();
}

// Publishes the recording in one step, so a reader sees either the whole old list or the whole new
// one. The pending list ends up empty, and layers still open are closed because the stack is
// swapped out too.
void Handler::flush()
{
    // the old list dies after the lock is given back
    ActionBase::List old;
    juce::ReferenceCountedArray<ActionLayer> oldLayers;

    {
        const juce::SpinLock::ScopedLockType sl(lock);
        old.swapWith(currentActions);
        currentActions.swapWith(nextActions);
        oldLayers.swapWith(layerStack);
    }

    numFlushes.fetch_add(1);
    // Updates triggered before the message thread gets to them merge, so several quick flushes can
    // lead to a single notification.
    triggerAsyncUpdate();
}

ActionBase::List Handler::getCurrentActions() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    // The copy holds a reference to each action, so a replay can go on while a flush swaps in
    // another list. The actions themselves are shared, not cloned.
    return currentActions;
}

int Handler::getNumPendingActions() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return nextActions.size();
}

void Handler::setGlobalBounds(juce::Rectangle<int> area, juce::Rectangle<int> topLevel, float scale)
{
    const juce::SpinLock::ScopedLockType sl(displayLock);
    displayBounds = area;
    topLevelBounds = topLevel;
    displayScale.store(scale);
}

juce::Rectangle<int> Handler::getGlobalBounds() const
{
    const juce::SpinLock::ScopedLockType sl(displayLock);
    return displayBounds;
}

float Handler::getTransformScale() const noexcept
{
    // The value is shared by all handlers, so it belongs to whichever one last rendered with a
    // component. It is 1 before the first such render.
    return shared->transformScale.load();
}

int Handler::getNumNoiseMaps() const
{
    return shared->getNumNoiseMaps();
}

void Handler::drawNoise(juce::Graphics& g, juce::Rectangle<int> area, float alpha, bool monochrome, float scale)
{
    auto mapArea = area;

    if (scale != 1.0f)
    {
        if (!std::isfinite(scale) || scale <= 0.0f)
            return;

        mapArea = (area.toFloat() * scale).toNearestInt();
    }

    const auto w = mapArea.getWidth(), h = mapArea.getHeight();

    // The product is formed in 64 bits because large sides would overflow an int: 60000 by 60000
    // is 3.6 billion. Empty and oversized areas draw nothing.
    if (w <= 0 || h <= 0 || static_cast<juce::int64>(w) * h > maxNoisePixels)
        return;

    const auto map = shared->getNoiseMap(w, h, monochrome);

    const juce::Graphics::ScopedSaveState ss(g);
    // Only the alpha of this colour matters, as it sets the opacity with which the image is drawn.
    g.setColour(juce::Colours::black.withAlpha(alpha));
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);

    // With a scale of 0.5, an area of 100 by 50 uses a map of 50 by 25 stretched back over the
    // area, so each grain covers 2 by 2 units.
    if (scale != 1.0f)
        g.drawImage(map, area.toFloat());
    else
        g.drawImageAt(map, area.getX(), area.getY());
}

// Converts a component area to scaled pixels in the top-level component, with y counted upwards
// from its bottom edge. Take scale 2, a component at (10, 20) in a window 300 high, and the area
// (5, 5, 50, 40). The display bounds start at (-20, -40), so x = 10 + 20 = 30 and y = 600 - 40 -
// 80 - 10 = 470. The result depends on the values stored by the last render.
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
    // Null marks the end. The iterator keeps the action alive, so the pointer must not be used
    // after the iterator is gone.
    return index < actions.size() ? actions.getUnchecked(index++).get() : nullptr;
}

bool Handler::Iterator::wantsCachedImage() const
{
    for (auto* a : actions)
        if (a->wantsCachedImage())
            return true;

    return false;
}

bool Handler::Iterator::wantsToDrawOnParent() const
{
    for (auto* a : actions)
        if (a->wantsToDrawOnParent())
            return true;

    return false;
}

void Handler::Iterator::render(juce::Graphics& g, juce::Component* c)
{
    // the parent paints its snapshot for this replay: what lies behind the
    // component, without it, or its actions would be drawn twice
    if (handler != nullptr && handler->renderingParentSnapshot)
        return;

    // Without a component there is no size for an offscreen image, so the actions draw straight
    // into the context.
    if (c == nullptr || handler == nullptr)
    {
        for (auto* a : actions)
            a->perform(g);

        return;
    }

    auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (!std::isfinite(scale) || scale <= 0.0f)
        scale = 1.0f;

    auto* top = c->getTopLevelComponent();
    const auto posInTop = top->getLocalPoint(c, juce::Point<int>());
    // The position is negated: this is the origin of the top-level component as seen from this
    // one, which getScreenshotBounds subtracts again.
    const juce::Rectangle<int> local(-posInTop.x, -posInTop.y, c->getWidth(), c->getHeight());
    handler->setGlobalBounds((local.toFloat() * scale).toNearestInt(), top->getLocalBounds(), scale);

    float transformScale = 1.0f;

    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        transformScale *= std::sqrt(std::abs(p->getTransform().getDeterminant()));

    handler->shared->transformScale.store(transformScale);

    if (!wantsCachedImage())
    {
        for (auto* a : actions)
            a->perform(g);

        return;
    }

    // the offscreen scale is capped at 4, and lowered for huge components
    auto imageScale = juce::jmin(scale, 4.0f);
    const auto numPixels = static_cast<double>(c->getWidth()) * static_cast<double>(c->getHeight()) *
                           static_cast<double>(imageScale) * static_cast<double>(imageScale);

    // The pixel count grows with the square of the scale, hence the root: an image with four times
    // too many pixels gets half the scale.
    if (numPixels > static_cast<double>(maxOffscreenPixels))
        imageScale *= static_cast<float>(std::sqrt(static_cast<double>(maxOffscreenPixels) / numPixels));

    const auto w = juce::roundToInt(static_cast<float>(c->getWidth()) * imageScale);
    const auto h = juce::roundToInt(static_cast<float>(c->getHeight()) * imageScale);

    if (w <= 0 || h <= 0)
        return;

    juce::Image mainImage;

    // An opaque component hides what lies behind it, so the snapshot is only taken for one that is
    // not.
    if (!c->isOpaque() && c->getParentComponent() != nullptr && wantsToDrawOnParent())
    {
        const juce::ScopedValueSetter<bool> svs(handler->renderingParentSnapshot, true);
        mainImage = c->getParentComponent()->createComponentSnapshot(c->getBounds(), true, imageScale);
    }

    // The snapshot is cropped when the component reaches outside its parent, and is empty when
    // none was taken. Either way the size differs and a transparent image takes its place, so that
    // the coordinates stay right.
    if (mainImage.getWidth() != w || mainImage.getHeight() != h)
        mainImage = juce::Image(juce::Image::ARGB, w, h, true);
    else if (mainImage.getFormat() != juce::Image::ARGB)
    {
        // an opaque parent's snapshot is RGB, which would give blend layers
        // no coverage: every pixel of the layer would count, drawn or not
        mainImage = mainImage.convertedToFormat(juce::Image::ARGB);
    }

    // one context carries colour, font and transforms across the plain actions
    juce::Graphics mg(mainImage);
    mg.addTransform(juce::AffineTransform::scale(imageScale));

    for (auto* a : actions)
    {
        if (!a->wantsCachedImage())
        {
            a->perform(mg);
            continue;
        }

        // An action that draws on its parent shares the main image's pixels and can change what is
        // already there. Any other gets a transparent image, so its pixel effects stay confined to
        // its own content.
        auto actionImage = a->wantsToDrawOnParent() ? mainImage : juce::Image(mainImage.getFormat(), w, h, true);
        a->setScaleFactor(imageScale);
        a->setCachedImage(actionImage, mainImage);

        {
            // scaled, so that the plain children of a layer land where they do on the main image
            juce::Graphics ag(actionImage);
            ag.addTransform(juce::AffineTransform::scale(imageScale));
            a->perform(ag);
        }

        // The comparison tells whether both share the same pixels. If they do, the result is
        // already in place, and drawing it again would double translucent parts.
        if (actionImage != mainImage)
        {
            juce::Graphics cg(mainImage);
            cg.drawImageAt(actionImage, 0, 0);
        }
    }

    // Undoes the offscreen scale: at imageScale 2, a component of 100 by 50 was drawn into 200 by
    // 100 pixels and is shown at half size.
    g.drawImageTransformed(mainImage, juce::AffineTransform::scale(1.0f / imageScale));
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
    // The size is read again on each pass because a callback may change the list, and a listener
    // deleted in the meantime reads as null.
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners[i].get())
            l->newPaintActionsAvailable();
}

} // namespace DrawActions
} // namespace runa
