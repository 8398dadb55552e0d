#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/objects/WeakCallbackHolder.h"

namespace runa
{

namespace multipage
{
class Dialog;
class State;
} // namespace multipage

/** A multi-page dialog shown over the interface on a dark backdrop. It has
    no value. The script adds pages and elements, binds functions to them
    and shows the dialog; the state with the element values survives
    rebuilds of the shown dialog. */
class ScriptingApi::Content::ScriptMultipageDialog : public ScriptComponent
{
public:
    enum Properties
    {
        Font = ScriptComponent::numProperties,
        FontSize,
        EnableConsoleOutput,
        DialogWidth,
        DialogHeight,
        UseViewport,
        StyleSheet,
        ConfirmClose,
        numAllProperties
    };

    /** A script function the dialog calls with (element id, value). Mode 3
        calls it asynchronously, 2 and 4 synchronously. */
    class ValueCallback
    {
    public:
        ValueCallback(ScriptMultipageDialog& owner, const juce::String& id, const juce::var& function, int mode);

        juce::var operator()(const juce::var::NativeFunctionArgs& args);

        const juce::String id;
        const int mode;

    private:
        WeakCallbackHolder holder;
    };

    /** The full-size component that dims the interface and hosts the shown dialog. */
    class Backdrop : public juce::Component
    {
    public:
        enum MessageType
        {
            Hide = 0,
            Show,
            Refresh
        };

        explicit Backdrop(ScriptMultipageDialog* owner);
        ~Backdrop() override;

        multipage::Dialog* getDialog() const noexcept { return dialog.get(); }
        bool closesOnClick() const noexcept { return closeOnClick; }

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseDown(const juce::MouseEvent& e) override;
        bool hitTest(int x, int y) override;

    private:
        void onMessage(MessageType m);
        void deleteDialog();

        bool closeOnClick = false;
        juce::WeakReference<ScriptMultipageDialog> owner;
        std::unique_ptr<multipage::Dialog> dialog;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Backdrop)
    };

    ScriptMultipageDialog(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y,
                          int width, int height);
    ~ScriptMultipageDialog() override;

    juce::Identifier getObjectName() const override { return "ScriptMultipageDialog"; }

    juce::var getValue() const override { return {}; }
    void setValue(const juce::var&) override {}
    void resetValueToDefault() override {}

    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;
    void resetForRecompile() override;
    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    void sendRepaintMessage() override;

    //==========================================================================
    // script methods

    void resetDialog();
    int addPage();
    int addModalPage();
    int add(int parentIndex, const juce::String& type, const juce::var& properties);
    juce::String bindCallback(const juce::String& id, const juce::var& function, const juce::var& notification);
    void show(bool clearState);
    void showModalPage(int pageIndex, const juce::var& stateObject, const juce::var& finishFunction);
    bool navigate(int pageIndex, bool submit);
    void cancel();
    void setElementProperty(int elementIndex, const juce::String& id, const juce::var& value);
    void setElementValue(int elementIndex, const juce::var& value);
    juce::var getState();
    void loadFromDataFile(const juce::var& file);
    juce::String exportAsMonolith(const juce::var& file);

    //==========================================================================

    /** The dialog document from the data file or the pages; an unreadable
        data file falls back to the pages and reports to the console. */
    juce::var createDialogData(juce::String styleText);

    multipage::State& getOrCreateState();
    LambdaBroadcaster<Backdrop::MessageType>& getMessageBroadcaster() noexcept { return messageBroadcaster; }
    Backdrop::MessageType getCurrentMessage() const { return std::get<0>(messageBroadcaster.getLastValue()); }

    const juce::Array<juce::var>& getElements() const noexcept { return elements; }

protected:
    void applyTypeDeactivations() override;

private:
    void sendMessage(Backdrop::MessageType m);
    void onOwnMessage(Backdrop::MessageType m);
    bool isElementIndex(int i) const { return juce::isPositiveAndBelow(i, elements.size()); }

    juce::File dataFile;
    std::unique_ptr<ValueCallback> modalFinishCallback;
    std::vector<std::shared_ptr<ValueCallback>> callbacks;
    juce::Array<juce::var> modalPages;
    juce::Array<juce::var> pages;
    juce::Array<juce::var> elements;
    LambdaBroadcaster<Backdrop::MessageType> messageBroadcaster;
    juce::var initialData;
    juce::ReferenceCountedObjectPtr<multipage::State> state;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptMultipageDialog)
};

} // namespace runa
