/*
 * Declares the host that keeps script components and live widgets in step. A rebuild fills an
 * owned array of wrappers, and each wrapper then calls back into the refresh methods with itself
 * as argument when its component's visibility, bounds or parent changes. Lookups lead from a point
 * or widget to the script component and back. The content is held weakly, so code here and in the
 * wrappers has to expect it to be null. Small nested helpers take over work that must outlast one
 * call: a dimming overlay, a posted rebuild and a processor listener.
 */
#pragma once

#include "core/objects/AsyncValueTreePropertyListener.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "css/CSSRootComponent.h"
#include "frontend/GlobalScriptCompileBroadcaster.h"
#include "modules/core/Processor.h"
#include "scripting/api/Content.h"
#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class ProcessorWithScriptingContent;

/** The widget that shows one script processor's content: one wrapper per
    component, in content order, nested by "parentComponent". It is the CSS
    root of the widgets inside it. Every compile
    and content rebuild throws the wrappers away and builds them again.

    Lives on the message thread. Rebuild requests from other threads are
    posted; nothing here waits for the script thread, and nothing the script
    thread calls here waits for the message thread. */
class ScriptContentComponent : public juce::Component,
                               public SafeChangeListener,
                               public GlobalScriptCompileListener,
                               public ScriptingApi::Content::RebuildListener,
                               public AsyncValueTreePropertyListener,
                               public Processor::DeleteListener,
                               public ScriptingApi::Content::ScreenshotListener,
                               public juce::DragAndDropContainer,
                               public juce::DragAndDropTarget,
                               public simple_css::CSSRootComponent
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    // Only declared here and held through a unique_ptr, so the destructor of the outer class must
    // be defined where this type is complete.
    class ComponentDragInfo;

    /** Dims everything but the popup panel; a click closes the popup. */
    class ModalOverlay : public juce::Component
    {
    public:
        explicit ModalOverlay(ScriptContentComponent& parent);

        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0x99000000)); }
        void mouseDown(const juce::MouseEvent&) override { closePopup(); }

        void showFor(ScriptingApi::Content::ScriptPanel* panel, juce::Component* widget);

        /** Closes the popup panel if it still exists and hides the overlay. */
        void closePopup();

        ScriptingApi::Content::ScriptPanel* getPopupPanel() const noexcept { return popupPanel.get(); }

        /** Hides the overlay once its popup widget is gone. */
        void checkPopupWidget();

    private:
        // Both references are weak because a rebuild can destroy the panel or its widget while the
        // overlay is still showing. getPopupPanel() returns null from then on.
        juce::WeakReference<ScriptingApi::Content::ScriptPanel> popupPanel;
        juce::Component::SafePointer<juce::Component> popupWidget;
        // The overlay is a member of this parent, so the reference cannot outlive it.
        ScriptContentComponent& parent;
    };

    explicit ScriptContentComponent(ProcessorWithScriptingContent* p);
    ~ScriptContentComponent() override;

    //==========================================================================
    void rebuildFromContent(ScriptingApi::Content* content);
    void clearWrappers();

    void refreshComponent(int index);
    void refreshVisibility(ScriptCreatedComponentWrapper* w);
    void refreshParent(ScriptCreatedComponentWrapper* w);
    void refreshBounds(ScriptCreatedComponentWrapper* w);
    void refreshRangeSlider(ScriptCreatedComponentWrapper* w);
    // Without an argument sc is null, which is how Updater calls it when the processor as a whole
    // reports a change.
    void refreshScriptComponent(ScriptComponent* sc = nullptr);
    void checkMacroAssignments();

    //==========================================================================
    int getNumWrappers() const noexcept { return wrappers.size(); }
    // OwnedArray returns null for an index out of range, so i needs no check here, but the result
    // does.
    ScriptCreatedComponentWrapper* getWrapper(int i) const { return wrappers[i]; }

    ScriptComponent* scriptComponentAt(juce::Point<int> p) const;
    ScriptComponent* scriptComponentOf(const juce::Component* widget) const;
    juce::Component* widgetOf(const ScriptComponent* sc) const;
    void collectUnlockedAt(juce::Array<ScriptComponent*>& list, juce::Point<int> p) const;
    void collectTouchedByArea(juce::Array<ScriptComponent*>& list, juce::Rectangle<int> area) const;
    juce::String contentName() const;
    juce::Colour contentColour() const;

    ScriptCreatedComponentWrapper::ValuePopup::Properties* getValuePopupProperties() const noexcept
    {
        return valuePopupProperties.get();
    }

    bool isRebuilding() const noexcept { return rebuilding; }
    ProcessorWithScriptingContent* getScriptProcessor() const noexcept { return processor; }
    // Null as soon as the content is deleted, even if this component lives on. Fetch it again for
    // each use instead of keeping the pointer.
    ScriptingApi::Content* getContent() const noexcept { return content.get(); }

    //==========================================================================
    // popups, text input, drags

    void showPopupPanel(ScriptCreatedComponentWrapper* w, bool show);
    ModalOverlay& getModalOverlay() noexcept { return modalOverlay; }
    // Lends a raw pointer. The member Ptr is what holds the object here, so take a Ptr of your own
    // to keep it beyond the next change of the current input.
    ScriptingApi::Content::TextInputDataBase* getCurrentTextInput() const noexcept { return currentTextInput.get(); }
    ComponentDragInfo* getCurrentDrag() const noexcept { return currentDrag.get(); }

    //==========================================================================
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void changeListenerCallback(SafeChangeBroadcaster* b) override;
    void scriptCompiled(JavascriptProcessor* p) override;
    void onContentRebuilt() override;
    void onRebuildStateChanged(bool isRebuilding) override;
    bool onDragRequest(int kind, ScriptComponent* source, juce::var& data) override;
    void onRepaintRequest() override { repaint(); }
    // Empty because each wrapper listens to its own component's property tree and handles changes
    // there.
    void handlePropertyChange(juce::ValueTree&, const juce::Identifier&) override {}
    void onProcessorDeleted(Processor* p) override;
    void refreshChildEditors(bool) override {}

    void prepareForScreenshot() override;
    void takeScreenshot(const juce::File& file, juce::Rectangle<float> area) override;
    void onVisualGuidesChanged() override;

    /** Renders the area (rounded) at the components' scale and writes it as
        PNG: first to a file beside the target, which then replaces it. */
    juce::Result writeScreenshot(const juce::File& file, juce::Rectangle<float> area);

    /** JUCE's drag of the container and the mouse; a test fixture replaces them. */
    virtual bool isDragOperationRunning() const { return isDragAndDropActive(); }
    // The position is in screen coordinates and has to be converted before it is compared with
    // widget bounds.
    virtual juce::Point<float> getMouseScreenPosition() const
    {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    }
    virtual void startDragOperation(const juce::var& description, juce::Component* sourceComponent,
                                    const juce::ScaledImage& image, const juce::Point<int>* offset);

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    class Updater : public Processor::OtherListener
    {
    public:
        Updater(ScriptContentComponent& parent, Processor* p) : OtherListener(p, 0), parent(parent) {}
        void otherChange(Processor*) override { parent.refreshScriptComponent(); }

    private:
        ScriptContentComponent& parent;
    };

    // Carries a rebuild over to the message thread. AsyncUpdater merges triggers that arrive
    // before its callback runs, so a burst of requests ends in one callback. There is a single
    // slot for the content, held weakly because the content may be gone by then.
    class ContentRebuildNotifier : public juce::AsyncUpdater
    {
    public:
        explicit ContentRebuildNotifier(ScriptContentComponent& p) : parent(p) {}
        void notify(ScriptingApi::Content* c);
        void handleAsyncUpdate() override;

    private:
        juce::WeakReference<ScriptingApi::Content> contentToRebuild;
        ScriptContentComponent& parent;
    };

    // Returning no next, no previous and an empty list leaves the Tab key no sibling to move to
    // inside this content, so focus does not wander between script widgets.
    class SimpleTraverser : public juce::ComponentTraverser
    {
    public:
        juce::Component* getDefaultComponent(juce::Component* parent) override;
        juce::Component* getNextComponent(juce::Component*) override { return nullptr; }
        juce::Component* getPreviousComponent(juce::Component*) override { return nullptr; }
        std::vector<juce::Component*> getAllComponents(juce::Component*) override { return {}; }
    };

    void showTextInput(ScriptingApi::Content::TextInputDataBase::Ptr input);
    void deleteAllWrappers();

    ScriptingApi::Content::TextInputDataBase::Ptr currentTextInput;
    std::unique_ptr<ComponentDragInfo> currentDrag;
    std::unique_ptr<Updater> updater;
    // This and rebuildNotifier receive *this before the members declared below exist. Their
    // constructors may store the reference but must not read content, processor or wrappers
    // through it.
    ModalOverlay modalOverlay{*this};
    ContentRebuildNotifier rebuildNotifier{*this};
    // A plain bool without synchronisation, so it is meaningful on the message thread only.
    bool rebuilding = false;
    juce::WeakReference<ScriptingApi::Content> content;
    // This raw pointer does not clear itself when the processor is deleted. The weak processorRef
    // beside it does.
    ProcessorWithScriptingContent* processor;
    juce::WeakReference<Processor> processorRef;
    // Owns the wrappers. Being declared after content and the overlay, the array is destroyed
    // before them, so a wrapper that is still alive at that point can reach both.
    juce::OwnedArray<ScriptCreatedComponentWrapper> wrappers;
    ScriptCreatedComponentWrapper::ValuePopup::Properties::Ptr valuePopupProperties;

    // The macro's master reference is the last member and is destroyed first. Unless it is cleared
    // earlier, weak pointers to this component stay valid throughout the destructor body and turn
    // null before the other members go.
    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptContentComponent)
    JUCE_DECLARE_NON_COPYABLE(ScriptContentComponent)
};

} // namespace runa
