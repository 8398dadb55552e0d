#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/SuspendableTimer.h"
#include "resources/pools/SharedPoolBase.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/graphics/GraphicsObject.h"

namespace runa
{

namespace DrawActions
{
class Handler;
}

class RLottieAnimation;

/** The free-form component: a paint routine records drawing actions on the
    panel's Graphics object; timer, mouse, file-drop and loading events go to
    script functions.

    A repaint from the message, loading or script thread becomes a
    low-priority paint job of the script thread pool; from any other thread
    (the audio thread) the panel is only pushed into the pool's deferred
    repaint queue, which allocates nothing and runs no script. While the
    panel is suspended (the interface sleeps) nobody sees it: a repaint runs
    no paint routine and is made up for when the panel resumes.
*/
class ScriptingApi::Content::ScriptPanel : public ScriptComponent,
                                           public SuspendableTimer,
                                           public JavascriptThreadPool::PaintTarget,
                                           public ScriptingObjects::GraphicsObject::ImageProvider
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptPanel>;

    /** What the widget shows as mouse cursor: a standard type, or a path
        drawn in a colour with its hit point relative to the path bounds. */
    struct MouseCursorInfo
    {
        int defaultCursorType = 2;
        juce::Path path;
        juce::Colour colour = juce::Colours::white;
        float hitPointX = 0.0f;
        float hitPointY = 0.0f;
    };

    /** The widget: told when the animation object changes and when the
        paint routine is set again. */
    class AnimationListener
    {
    public:
        virtual ~AnimationListener();
        virtual void animationReplaced() = 0;
        virtual void paintModeChanged() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(AnimationListener)
    };

    enum Properties
    {
        borderSize = ScriptComponent::numProperties,
        borderRadius,
        opaque,
        allowDragging,
        allowCallbacks,
        popupMenuItems,
        popupOnRightClick,
        popupMenuAlign,
        selectedPopupIndex,
        stepSize,
        enableMidiLearn,
        holdIsRightClick,
        isPopupPanel,
        bufferToImage,
        numAllProperties
    };

    ScriptPanel(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                int height);
    /** A child panel: same processor and content, no name, not listed in
        the content. */
    explicit ScriptPanel(ScriptPanel* parentPanel);
    ~ScriptPanel() override;

    juce::Identifier getObjectName() const override { return "ScriptPanel"; }
    bool isAutomatable() const override { return true; }

    /** The mouse callback levels of `allowCallbacks`, lowest first. */
    static const juce::StringArray& getCallbackLevelNames();

    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    void resetValueToDefault() override;
    void resetForRecompile() override;
    void stopPendingCalls() override { stopTimer(); }
    bool isShowing(bool checkParents = true) const override;
    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;
    void sendRepaintMessage() override;

    /** See the class comment. */
    void repaint();

    /** The deferred queue's entry point on the script thread. */
    void repaintNow() override { repaint(); }
    void repaintScriptDrawing() override { repaint(); }

    /** The job body: runs the paint routine when it may, and flushes. */
    juce::Result runPaintRoutine();

    void setPaintRoutine(const juce::var& f);
    bool hasPaintRoutine() const;
    void setTimerCallback(const juce::var& f);
    void setMouseCallback(const juce::var& f);
    void setLoadingCallback(const juce::var& f);
    void setFileDropCallback(const juce::String& level, const juce::String& wildcard, const juce::var& f);

    void timerCallback() override;

    /** From the widget on the message thread; dropped before onInit ends. */
    void deliverMouseEvent(const juce::var& event);
    void deliverDropEvent(const juce::var& event);

    /** Texts and file objects of the value (an array or one value) as paths. */
    static juce::StringArray getFilesToDrag(const juce::var& files);

    /** Drags the files out of the plug-in (copy only) from the message
        thread; the finish function runs once when the drag ends. False, and
        no drag, for an empty list. */
    bool startExternalFileDrag(const juce::var& files, const juce::var& finishCallback);

    /** Offers an internal drag to the content's listeners; always true. */
    bool startInternalDrag(const juce::var& dragData);

    juce::StringArray getPopupItems() const;
    juce::Rectangle<int> getDragBounds() const;
    void setDraggingBounds(const juce::var& area) { draggingBounds = area; }

    /** Standard cursor type (0..19); unknown names give 2. A path sets a
        drawn cursor. The result goes out through getCursorBroadcaster(). */
    void setMouseCursor(const juce::var& pathIcon, const juce::var& colour, const juce::var& hitPoint);
    int getMouseCursorType() const noexcept { return cursorType; }
    LambdaBroadcaster<MouseCursorInfo>& getCursorBroadcaster() noexcept { return cursorBroadcaster; }

    /** Sets the value through the controller's control undo manager; arrays
        and objects get an event that keeps them whole. */
    void setPanelValueWithUndo(const juce::var& oldValue, const juce::var& newValue);

    juce::var addChildPanel();
    bool removeFromParent();

    juce::var getChildPanelList() const;
    juce::var getParentPanel() const;
    int getNumChildPanels() const noexcept { return childPanels.size(); }
    Ptr getChildPanel(int i) const { return childPanels[i]; }

    /** A copy, safe from the message thread while the script changes the list. */
    juce::ReferenceCountedArray<ScriptPanel> getChildPanelsCopy() const
    {
        const juce::ScopedLock sl(childPanels.getLock());
        juce::ReferenceCountedArray<ScriptPanel> copy;
        copy.addArray(childPanels);
        return copy;
    }

    /** Loads an image of the pool under a pretty name; an entry of that name
        is replaced when its reference differs. */
    void loadImage(const juce::String& imageName, const juce::String& prettyName);
    void unloadAllImages() { loadedImages.clear(); }
    bool isImageLoaded(const juce::String& prettyName) const;
    juce::Image getLoadedImage(const juce::String& prettyName) const override;

    /** Shows a cut-out of a loaded image, of the panel's aspect ratio, as the
        only draw action; from then on repaints do nothing. */
    void setImage(const juce::String& prettyName, int xOffset, int yOffset);
    bool usesClippedFixedImage() const noexcept { return fixedImage; }

    /** The content component's popup step: showAsPopup(true) without the
        update message. */
    void openAsPopup();
    void showAsPopup(bool closeOthers);
    void closeAsPopup();
    void setIsModalPopup(bool modal) noexcept { modalPopup = modal; }
    bool isModalPopup() const noexcept { return modalPopup; }
    bool isVisibleAsPopup() const noexcept { return shownAsPopup; }

    /** Keeps the data even when the area is not [x, y, w, h]; then throws. */
    void setPopupData(const juce::var& data, const juce::var& area);
    const juce::var& getPopupData() const noexcept { return popupData; }
    juce::Rectangle<int> getPopupArea() const noexcept { return popupArea; }

    /** JSON or its compressed text form; empty text removes the animation.
        Drawn at scale 2.0 in the panel's size. */
    void setAnimation(const juce::String& data);
    void setAnimationFrame(int frame);
    /** {active, currentFrame, numFrames, frameRate}. */
    juce::var getAnimationData();
    bool isAnimationActive() const;
    RLottieAnimation* getAnimation() const noexcept { return animation.get(); }
    void attachAnimationListener(AnimationListener* l);
    void detachAnimationListener(AnimationListener* l);

    float getCanvasScale() const;

    /** Clears the data object and every script callback but the file drop. */
    void releaseScriptCallbacks();

    DrawActions::Handler* getDrawHandler() const;
    const juce::String& getFileDropLevel() const noexcept { return fileDropLevel; }
    const juce::String& getFileDropWildcard() const noexcept { return fileDropWildcard; }
    bool hasFileDropCallback() const
    {
        return fileDropCallback != nullptr && !fileDropCallback->getFunction().isVoid();
    }
    bool hasTimerCallback() const { return timerFunction != nullptr && !timerFunction->getFunction().isVoid(); }
    bool hasMouseCallback() const { return mouseCallback != nullptr && !mouseCallback->getFunction().isVoid(); }

    /** Repaints when a repaint was skipped while the panel was suspended. */
    void repaintIfMissed();

    /** Times the paint routine was called. */
    int getNumPaintCalls() const noexcept { return numPaintCalls.load(); }

    juce::var getDataObject() const { return constantValueAt(0); }

protected:
    void applyTypeDeactivations() override;

private:
    struct LoadedImage
    {
        PoolItemRef<juce::Image> image;
        juce::String prettyName;
    };

    void repaintWithChildren();
    void refreshAnimationData();
    void flushDrawHandler();
    std::unique_ptr<WeakCallbackHolder> makeHolder(const juce::var& f, int numArgs, bool highPriority);

    /** Hands the preload state to the loading callback (see the .cpp). */
    struct LoadingListener;
    void releaseLoadingListener();

    int cursorType = 2;
    juce::String fileDropLevel;
    juce::String fileDropWildcard;
    juce::ReferenceCountedObjectPtr<ConstScriptingObject> graphics;
    juce::var paintRoutine;
    std::unique_ptr<WeakCallbackHolder> timerFunction;
    std::unique_ptr<WeakCallbackHolder> loadingCallback;
    std::unique_ptr<LoadingListener> loadingListener;
    std::unique_ptr<WeakCallbackHolder> mouseCallback;
    std::unique_ptr<WeakCallbackHolder> fileDropCallback;
    juce::var draggingBounds;
    std::atomic<int> numPaintCalls{0};
    std::atomic<bool> paintMissed{false};

    juce::WeakReference<ScriptPanel> parentPanel;
    // the script thread changes the list while the widgets read it
    juce::ReferenceCountedArray<ScriptPanel, juce::CriticalSection> childPanels;
    std::vector<LoadedImage> loadedImages;
    bool fixedImage = false;
    bool shownAsPopup = false;
    bool modalPopup = false;
    juce::var popupData;
    juce::Rectangle<int> popupArea;
    std::unique_ptr<RLottieAnimation> animation;
    juce::var animationData;
    juce::Array<juce::WeakReference<AnimationListener>> animationListeners;
    LambdaBroadcaster<MouseCursorInfo> cursorBroadcaster;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptPanel)
};

} // namespace runa
