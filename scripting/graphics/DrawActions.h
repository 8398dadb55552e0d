#pragma once

#include "core/dispatch/CharPtr.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownStyle.h"
#include "ui/raster/PostActionRenderer.h"

#include <juce_events/juce_events.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace juce
{
class Component;
}

namespace runa
{

class MarkdownRenderer;

/** The drawing a script paint routine records: one action per Graphics call,
    replayed later on the message thread. Layers group actions and can draw
    into an image of their own. */
namespace DrawActions
{

class ActionBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ActionBase>;
    using List = juce::ReferenceCountedArray<ActionBase>;

    ~ActionBase() override;

    virtual void perform(juce::Graphics& g) = 0;

    /** True for actions that draw into an image of their own. */
    virtual bool wantsCachedImage() const { return false; }

    /** True for actions that draw onto what the parent shows. */
    virtual bool wantsToDrawOnParent() const { return false; }

    /** The action's name. */
    virtual dispatch::HashedCharPtr getActionId() const = 0;

    virtual void setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage);
    virtual void setScaleFactor(float newScaleFactor);

    float getScaleFactor() const noexcept { return scaleFactor; }

protected:
    juce::Image actionImage;
    juce::Image mainImage;
    float scaleFactor = 1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ActionBase)
};

/** An effect on the pixels of a layer, run after the layer's drawing. */
class PostActionBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PostActionBase>;
    using List = juce::ReferenceCountedArray<PostActionBase>;

    ~PostActionBase() override;

    virtual void perform(PostActionRenderer& r) = 0;

    /** True for effects that take a scratch image of the renderer. */
    virtual bool needsStackData() const { return false; }
};

/** A group of actions; draws them in order, then runs its effects in order
    on the image it drew into. */
class ActionLayer : public ActionBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ActionLayer>;

    explicit ActionLayer(bool drawOnParent);
    ~ActionLayer() override;

    void addDrawAction(ActionBase* a);
    void addPostAction(PostActionBase* a);

    const ActionBase::List& getChildren() const noexcept { return children; }
    const PostActionBase::List& getPostActions() const noexcept { return postActions; }

    void perform(juce::Graphics& g) override;
    bool wantsCachedImage() const override;
    bool wantsToDrawOnParent() const override { return drawOnParent; }

    dispatch::HashedCharPtr getActionId() const override { return "layer"; }

    void setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage) override;
    void setScaleFactor(float newScaleFactor) override;

protected:
    /** Runs the effects on the image, in recorded order. */
    void applyPostActions(const juce::Image& image);

    const bool drawOnParent;
    ActionBase::List children;
    PostActionBase::List postActions;
    PostActionRenderer::ScratchList scratchList; // kept between replays
};

/** A layer that draws into an image of its own and blends it onto what was
    drawn before with one of the 25 blend modes and an opacity. */
class BlendingLayer : public ActionLayer
{
public:
    BlendingLayer(int blendMode, float alpha);

    void perform(juce::Graphics& g) override;
    bool wantsCachedImage() const override { return true; }

    dispatch::HashedCharPtr getActionId() const override { return "blendLayer"; }

    int getBlendMode() const noexcept { return blendMode; }
    float getAlpha() const noexcept { return alpha; }

private:
    float alpha;
    juce::Image layerImage;
    int blendMode;
};

/** Draws a markdown text into an area. Text and area are changed by the
    script side under the action's lock. */
class MarkdownAction : public ActionBase
{
public:
    MarkdownAction();
    ~MarkdownAction() override;

    void perform(juce::Graphics& g) override;

    dispatch::HashedCharPtr getActionId() const override { return "renderMarkdown"; }

    /** A new text keeps the style and the image providers. */
    void setText(const juce::String& markdownText);
    void setArea(juce::Rectangle<float> newArea);

    /** The height of the text laid out at the width. */
    float getHeightForWidth(float width);

    /** The text is laid out again in the new style. */
    void setStyleData(const MarkdownStyle& newStyle);
    MarkdownStyle getStyleData() const;

    /** Installs the provider in place of one of its kind, with fresh caches. */
    void setImageProvider(std::unique_ptr<MarkdownParser::ImageProvider> provider);

    juce::Rectangle<float> getArea() const;
    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    juce::CriticalSection lock;
    std::unique_ptr<MarkdownRenderer> renderer;
    juce::Rectangle<float> area;
};

/** Records the actions of one paint run and hands them over on flush:
    the recorded list becomes the current one and the listeners are told on
    the message thread. Layers opened while recording take the actions
    added after them until they are closed. */
class Handler : private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void newPaintActionsAvailable() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Replays a handler's current list; the list is copied under the
        handler's lock once, at construction. */
    class Iterator
    {
    public:
        explicit Iterator(Handler* handler);

        /** The next action, null at the end. */
        ActionBase* getNextAction();

        /** Draws every action into g for the component: straight into g, or
            through an image at the display scale (at most 4) when an action
            wants an image of its own. That image starts as a snapshot of the
            parent, without this component, which draws nothing into it, when
            an action draws onto the parent and the component is not opaque.
            The component's place in its window and the scale are written to
            the handler. */
        void render(juce::Graphics& g, juce::Component* c);

        bool wantsCachedImage() const;
        bool wantsToDrawOnParent() const;

        const ActionBase::List& getActions() const noexcept { return actions; }

    private:
        Handler* handler;
        ActionBase::List actions;
        int index = 0;
    };

    /** The 25 blend mode names in index order. */
    static const juce::StringArray& getBlendModeNames();

    Handler();
    ~Handler() override;

    /** Starts a new recording; the current list stays until the next flush. */
    void beginDrawing();

    /** Appends to the innermost open layer, else to the pending list. */
    void addDrawAction(ActionBase* a);

    /** Adds a layer and opens it. */
    ActionLayer* beginLayer(bool drawOnParent);

    /** False and nothing changed for a name not in getBlendModeNames(). */
    bool beginBlendLayer(const juce::Identifier& blendMode, float alpha);

    /** Adds an effect to the innermost open layer; false when none is open. */
    bool addPostAction(PostActionBase* a);

    /** Closes the innermost open layer, if any. */
    void endLayer();

    /** The innermost open layer, or null. */
    ActionLayer::Ptr getCurrentLayer() const;

    void clearPending();

    /** The recorded actions become the current list; open layers are closed. */
    void flush();

    /** A copy of the current list, for replaying. */
    ActionBase::List getCurrentActions() const;
    int getNumPendingActions() const;
    int getNumFlushes() const noexcept { return numFlushes.load(); }

    void addDrawActionListener(Listener* l);
    void removeDrawActionListener(Listener* l);

    /** What the replaying component last stored: its place in the top-level
        component at the display scale, the top-level bounds and the scale. */
    void setGlobalBounds(juce::Rectangle<int> area, juce::Rectangle<int> topLevelBounds, float scale);
    juce::Rectangle<int> getGlobalBounds() const;
    float getScaleFactor() const noexcept { return displayScale.load(); }

    /** The product of the transform scales of the last replayed component
        and its parents, shared by all handlers. */
    float getTransformScale() const noexcept;

    /** An area of the component in the window's physical pixels, with the
        origin at the bottom left. */
    juce::Rectangle<int> getScreenshotBounds(juce::Rectangle<int> area) const;

    void setErrorCallback(std::function<void(const juce::String&)> f) { errorCallback = std::move(f); }

    /** Draws a noise map over the area in black at the opacity; with a scale
        other than 1 the map is made at the scaled size and stretched into
        the area. Maps are made once per size and kind and shared by all
        handlers; the least recently used go once more than maxNoiseMaps
        exist. */
    void drawNoise(juce::Graphics& g, juce::Rectangle<int> area, float alpha, bool monochrome, float scale);

    /** The number of noise maps kept, for every handler together. */
    int getNumNoiseMaps() const;

    static constexpr int maxNoiseMaps = 8;

    /** Noise maps larger than this many pixels are not made. */
    static constexpr int maxNoisePixels = 4096 * 4096;

    /** A replay's offscreen images hold at most about this many pixels: a
        larger component is drawn at a lower offscreen scale. */
    static constexpr int maxOffscreenPixels = 4096 * 4096;

private:
    struct SharedState;

    void handleAsyncUpdate() override;

    mutable juce::SpinLock lock;
    ActionBase::List nextActions;
    ActionBase::List currentActions;
    juce::ReferenceCountedArray<ActionLayer> layerStack;
    std::atomic<int> numFlushes{0};
    juce::Array<juce::WeakReference<Listener>> listeners;
    std::function<void(const juce::String&)> errorCallback;

    mutable juce::SpinLock displayLock;
    juce::Rectangle<int> displayBounds;
    juce::Rectangle<int> topLevelBounds;
    std::atomic<float> displayScale{1.0f};

    // message thread only: set while the parent paints a snapshot for a replay
    bool renderingParentSnapshot = false;

    juce::SharedResourcePointer<SharedState> shared;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Handler)
};

} // namespace DrawActions
} // namespace runa
