#pragma once

#include "dialogs/Dialog.h"

namespace runa::multipage::factory
{

/** An element that does something instead of showing an input; perform()
    runs its work and keeps the result. When it runs follows its
    "EventTrigger"; a state value under its ID can switch it off. */
class Action : public Dialog::PageBase
{
public:
    using ActionCallback = std::function<juce::Result(Dialog::PageBase*, const juce::var&)>;

    /** The "EventTrigger" texts; the index is the stored value. */
    enum class TriggerType
    {
        OnPageLoad = 0,
        OnPageLoadAsync,
        OnSubmit,
        OnCall,
        numTriggerTypes
    };

    static juce::StringArray getTriggerNames() { return {"OnPageLoad", "OnPageLoadAsync", "OnSubmit", "OnCall"}; }

    /** The trigger of an info object, converting the legacy "CallOnNext" and
        "ManualAction" properties into "EventTrigger" (both are removed). */
    static TriggerType resolveTriggerType(const juce::var& infoObject);

    Action(Dialog& d, int width, const juce::var& obj);
    ~Action() override;

    /** Resolves the trigger, runs the page base steps, then runs the action
        now ("OnPageLoad") or posted ("OnPageLoadAsync"). */
    void postInit() override;

    /** Runs the work when the action is active and stores its result. */
    virtual void perform();

    /** "OnSubmit" runs the action first; the result of the last run. */
    juce::Result checkGlobalState(const juce::var&) override;

    void paint(juce::Graphics& g) override;

    /** The text of the editor view and the log lines. */
    virtual juce::String getDescription() const = 0;

    /** What the action paints: "Action: " and the description, shown as a
        condition on the ID when it has one. */
    juce::String getCaption() const;

    virtual void setActive(bool) {}

    /** False when the state value under the ID is the action's own data. */
    virtual bool canBeDeactivated() const { return true; }

    TriggerType getTriggerType() const noexcept { return triggerType; }
    juce::Result getLastResult() const { return result; }

    /** The state's log line, sent as an action event. */
    void logAction(const juce::String& text) const;

    /** Runs every "OnCall" action carrying the id in every dialog of the
        state (the script's callAction). On the message thread an action with
        another trigger makes it throw "Only manual actions can be called"
        once the others ran; from another thread the visit is posted and
        such a refusal is logged as an error instead. */
    static void callManualActions(State& s, const juce::Identifier& id);

    static const char* getManualOnlyText() { return "Only manual actions can be called"; }

protected:
    juce::Result result = juce::Result::ok();
    ActionCallback actionCallback;
    TriggerType triggerType = TriggerType::OnPageLoad;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(Action)
};

/** An action whose work runs at once on the calling thread; it takes no
    space on the page. */
class ImmediateAction : public Action
{
public:
    ImmediateAction(Dialog& d, int width, const juce::var& obj);

    virtual juce::Result performAction() = 0;
};

/** Moves the dialog away from its page: to page "Target" when called, else
    on in the direction the user is going. */
class Skip : public ImmediateAction
{
public:
    Skip(Dialog& d, int width, const juce::var& obj) : ImmediateAction(d, width, obj) {}

    juce::String getDescription() const override { return "skipPage()"; }
    juce::Result performAction() override;
};

/** Runs "Code": a bound native callback ("{BIND::name}") or script code,
    an asset reference first replaced by the asset's text. */
class JavascriptFunction : public ImmediateAction
{
public:
    JavascriptFunction(Dialog& d, int width, const juce::var& obj);

    juce::String getDescription() const override { return "function() {...}"; }
    bool canBeDeactivated() const override { return false; }
    juce::Result performAction() override;
};

/** Puts the clipboard's text into the state under "Target" and shows it in
    the element of that ID. */
class ClipboardLoader : public ImmediateAction
{
public:
    ClipboardLoader(Dialog& d, int width, const juce::var& obj) : ImmediateAction(d, width, obj) {}

    juce::String getDescription() const override
    {
        return "loadClipboard(" + infoObject.getProperty("Target", "").toString() + ")";
    }

    bool canBeDeactivated() const override { return false; }
    juce::Result performAction() override;
};

} // namespace runa::multipage::factory
