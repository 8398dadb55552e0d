#pragma once

#include "core/dispatch/CharPtr.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_events/juce_events.h>

#include <juce_graphics/juce_graphics.h>

#include <memory>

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

/** A group of actions; draws them in order. */
class ActionLayer : public ActionBase
{
public:
    explicit ActionLayer(bool drawOnParent);

    void addDrawAction(ActionBase* a);

    const ActionBase::List& getChildren() const noexcept { return children; }

    void perform(juce::Graphics& g) override;
    bool wantsCachedImage() const override;
    bool wantsToDrawOnParent() const override { return drawOnParent; }

    dispatch::HashedCharPtr getActionId() const override { return "layer"; }

    void setCachedImage(juce::Image& newActionImage, juce::Image& newMainImage) override;
    void setScaleFactor(float newScaleFactor) override;

protected:
    const bool drawOnParent;
    ActionBase::List children;
};

/** A layer that draws into an image of its own and composes it onto what
    was drawn before with an opacity. Only the normal blend mode (0) is
    composed: a layer of any other mode draws nothing. */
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

    void setText(const juce::String& markdownText);
    void setArea(juce::Rectangle<float> newArea);

    juce::Rectangle<float> getArea() const;
    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    juce::CriticalSection lock;
    std::unique_ptr<MarkdownRenderer> renderer;
    juce::Rectangle<float> area;
};

/** Records the actions of one paint run and hands them over on flush:
    the recorded list becomes the current one and the listeners are told on
    the message thread. */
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

    Handler();
    ~Handler() override;

    /** Starts a new recording; the current list stays until the next flush. */
    void beginDrawing();
    void addDrawAction(ActionBase* a);

    /** The recorded actions become the current list. */
    void flush();

    /** A copy of the current list, for replaying. */
    ActionBase::List getCurrentActions() const;
    int getNumPendingActions() const;
    int getNumFlushes() const noexcept { return numFlushes.load(); }

    void addDrawActionListener(Listener* l);
    void removeDrawActionListener(Listener* l);

private:
    void handleAsyncUpdate() override;

    mutable juce::SpinLock lock;
    ActionBase::List pendingActions;
    ActionBase::List currentActions;
    std::atomic<int> numFlushes{0};
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Handler)
};

} // namespace DrawActions
} // namespace runa
