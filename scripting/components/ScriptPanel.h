#pragma once

#include "core/threads/SuspendableTimer.h"
#include "scripting/components/ScriptComponent.h"

namespace runa
{

namespace DrawActions
{
class Handler;
}

/** The free-form component: a paint routine records drawing actions on the
    panel's Graphics object; timer, mouse, file-drop and loading events go to
    script functions.

    A repaint from the message, loading or script thread becomes a
    low-priority paint job of the script thread pool; from any other thread
    (the audio thread) the panel is only pushed into the pool's deferred
    repaint queue, which allocates nothing and runs no script.
*/
class ScriptingApi::Content::ScriptPanel : public ScriptComponent,
                                           public SuspendableTimer,
                                           public JavascriptThreadPool::PaintTarget
{
public:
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
    void sendRepaintMessage() override;

    /** See the class comment. */
    void repaint();

    /** The deferred queue's entry point on the script thread. */
    void repaintNow() override { repaint(); }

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

    juce::StringArray getPopupItems() const;
    juce::Rectangle<int> getDragBounds() const;
    void setDraggingBounds(const juce::var& area) { draggingBounds = area; }

    /** Standard cursor type (0..19); unknown names give 2. */
    void setMouseCursor(const juce::var& pathIcon, const juce::var& colour, const juce::var& hitPoint);
    int getMouseCursorType() const noexcept { return cursorType; }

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
    bool hasLoadingCallback() const { return loadingCallback != nullptr && !loadingCallback->getFunction().isVoid(); }

    /** Times the paint routine was called. */
    int getNumPaintCalls() const noexcept { return numPaintCalls.load(); }

    juce::var getDataObject() const { return constantValueAt(0); }

protected:
    void applyTypeDeactivations() override;

private:
    std::unique_ptr<WeakCallbackHolder> makeHolder(const juce::var& f, int numArgs, bool highPriority);

    int cursorType = 2;
    juce::String fileDropLevel;
    juce::String fileDropWildcard;
    juce::ReferenceCountedObjectPtr<ConstScriptingObject> graphics;
    juce::var paintRoutine;
    std::unique_ptr<WeakCallbackHolder> timerFunction;
    std::unique_ptr<WeakCallbackHolder> loadingCallback;
    std::unique_ptr<WeakCallbackHolder> mouseCallback;
    std::unique_ptr<WeakCallbackHolder> fileDropCallback;
    juce::var draggingBounds;
    std::atomic<int> numPaintCalls{0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptPanel)
};

} // namespace runa
