#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "scripting/api/ScriptBroadcaster.h"
#include "scripting/objects/ComponentForDebugInformation.h"
#include "ui/laf/BroadcasterPathFactory.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The inspector view of one broadcaster: a row per target with an enable
    switch, the last values in an editable line, reset and breakpoint
    buttons, and a flash of the top strip whenever a message passes. It
    follows the broadcaster's expression across recompilations and reaches
    the broadcaster under the script lock and one try of the compile lock. */
class ScriptingObjects::ScriptBroadcaster::Display : public juce::Component,
                                                     public ComponentForDebugInformation,
                                                     public PooledUIUpdater::SimpleTimer,
                                                     public juce::Label::Listener,
                                                     public juce::Button::Listener,
                                                     public PathFactory
{
public:
    static constexpr int RowHeight = 28;

    /** One target: its enable switch, its text and, for delayed targets, a
        clock that lights while a call waits. */
    class Row : public juce::Component
    {
    public:
        Row(Display& parent, TargetBase* target);

        /** The target's text; "Dangling" once it is gone. */
        juce::String getText() const;

        /** Reads what paint shows; the caller holds the script lock. */
        void refresh();

        void resized() override;
        void paint(juce::Graphics& g) override;

        RunaShapeButton enableButton;
        RunaShapeButton workspaceButton;
        juce::WeakReference<TargetBase> target;
        juce::Path icon;
        juce::String shownText;
        bool pending = false;
    };

    Display(ScriptBroadcaster* b, ApiProviderBase::Holder* holder);
    ~Display() override;

    juce::Path createPath(const juce::String& name) override { return icons.createPath(name); }

    void timerCallback() override;
    void labelTextChanged(juce::Label* l) override;
    void buttonClicked(juce::Button* b) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    /** Evaluates "[" + text + "]" with the toolkit's JavaScript engine and
        posts the array; false with the error shown when it does not evaluate
        or the broadcaster refuses it. */
    bool postTypedValues(const juce::String& text);

    int getNumRows() const noexcept { return rows.size(); }
    Row* getRow(int index) const noexcept { return rows[index]; }
    float getFlashLevel() const noexcept { return flashLevel; }
    juce::Label& getValueLine() noexcept { return valueLine; }

    /** The value field's text as the list it is evaluated as: "[" + text + "]". */
    juce::String getValueExpression() const { return "[" + valueLine.getText() + "]"; }
    RunaShapeButton& getResetButton() noexcept { return resetButton; }
    RunaShapeButton& getBreakpointButton() noexcept { return breakpointButton; }
    const juce::String& getLastError() const noexcept { return lastError; }

private:
    /** Calls f with the broadcaster found anew, under the script lock and
        then one try of the compile lock; false when it was skipped. */
    bool withBroadcaster(const std::function<void(ScriptBroadcaster&)>& f);

    void rebuildRows(ScriptBroadcaster* b);

    BroadcasterPathFactory icons;
    MainController* mc;
    juce::WeakReference<DebugableObjectBase> shownBroadcaster;
    juce::Label valueLine;
    RunaShapeButton resetButton;
    RunaShapeButton breakpointButton;
    juce::OwnedArray<Row> rows;
    juce::Rectangle<int> captionArea;
    juce::String sourceText;
    int numTargets = -1;
    int lastMessageCount = 0;
    float flashLevel = 0.0f;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE(Display)
};

} // namespace runa
