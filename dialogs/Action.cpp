#include "dialogs/Action.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/StoredNumber.h"
#include "css/CSSRootComponent.h"

namespace runa::multipage::factory
{

Action::TriggerType Action::resolveTriggerType(const juce::var& infoObject)
{
    auto* o = infoObject.getDynamicObject();

    if (o == nullptr)
        return TriggerType::OnPageLoad;

    if (o->hasProperty("CallOnNext"))
    {
        auto t = TriggerType::OnPageLoad;

        if (static_cast<bool>(o->getProperty("ManualAction")))
            t = TriggerType::OnCall;
        else if (static_cast<bool>(o->getProperty("CallOnNext")))
            t = TriggerType::OnSubmit;

        o->removeProperty("CallOnNext");
        o->removeProperty("ManualAction");
        o->setProperty("EventTrigger", getTriggerNames()[static_cast<int>(t)]);
        return t;
    }

    const int index = getTriggerNames().indexOf(o->getProperty("EventTrigger").toString());
    return index < 0 ? TriggerType::OnPageLoad : static_cast<TriggerType>(index);
}

Action::Action(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    if (auto* o = obj.getDynamicObject();
        o != nullptr && !o->hasProperty("EventTrigger") && !o->hasProperty("CallOnNext"))
        o->setProperty("EventTrigger", "OnPageLoad");

    triggerType = resolveTriggerType(infoObject);
}

Action::~Action()
{
    masterReference.clear();
}

void Action::postInit()
{
    triggerType = resolveTriggerType(infoObject);
    PageBase::postInit();

    if (triggerType == TriggerType::OnPageLoad)
        perform();
    else if (triggerType == TriggerType::OnPageLoadAsync)
        SafeAsyncCall::callAsyncIfAlive(*this, [](Action& a) { a.perform(); });
}

juce::Result Action::checkGlobalState(const juce::var&)
{
    if (triggerType == TriggerType::OnSubmit)
        perform();

    return result;
}

void Action::logAction(const juce::String& text) const
{
    rootDialog.getState().logMessage(MessageType::ActionEvent, text);
}

void Action::callManualActions(State& s, const juce::Identifier& id)
{
    if (id.isNull())
        return;

    // true when an action with another trigger was asked for
    auto visit = [id](State& st)
    {
        bool refused = false;

        for (const auto& d : st.currentDialogs)
        {
            if (d == nullptr)
                continue;

            juce::Array<juce::WeakReference<Action>> found;
            callRecursive<Action>(d.getComponent(),
                                  [&](Action* a)
                                  {
                                      if (a->getId() == id)
                                          found.add(a);

                                      return false;
                                  });

            for (auto& a : found)
            {
                if (a == nullptr)
                    continue;

                if (a->getTriggerType() == TriggerType::OnCall)
                    a->perform();
                else
                    refused = true;
            }
        }

        return refused;
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (visit(s))
            throw juce::String(getManualOnlyText());

        return;
    }

    SafeAsyncCall::callAsyncIfAlive(s,
                                    [visit](State& st)
                                    {
                                        if (visit(st))
                                            st.logMessage(MessageType::ProgressMessage,
                                                          "ERROR: " + juce::String(getManualOnlyText()));
                                    });
}

void Action::perform()
{
    bool active = true;

    if (triggerType != TriggerType::OnCall && canBeDeactivated())
    {
        active = static_cast<bool>(getValueFromGlobalState(true));

        if (static_cast<bool>(infoObject.getProperty("SkipIfTrue", false)))
            active = !active;
    }

    setActive(active);

    if (!active)
    {
        logAction("Skip deactivated action: " + getDescription());
        return;
    }

    juce::var argument;

    if (auto* d = findParentComponentOfClass<Dialog>())
        argument = d->getState().globalState;

    logAction("Perform " + getDescription());

    if (actionCallback)
        result = actionCallback(this, argument);
}

juce::String Action::getCaption() const
{
    if (!id.isNull())
        return "Action: if (" + id.toString() + ") { " + getDescription() + "; }";

    return "Action: " + getDescription();
}

void Action::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    const auto inner = b.reduced(juce::jmin(3.0f, b.getWidth() * 0.5f), juce::jmin(3.0f, b.getHeight() * 0.5f));

    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(inner, 5.0f);

    const auto text = getCaption();
    const auto colour = Dialog::getDefaultFontAndColour(this).second;
    g.setColour(colour.withAlpha(0.5f));
    g.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    g.drawText(text, b, juce::Justification::centred, true);
}

//==============================================================================

ImmediateAction::ImmediateAction(Dialog& d, int width, const juce::var& obj) : Action(d, width, obj)
{
    actionCallback = [this](Dialog::PageBase*, const juce::var& argument)
    {
        if (triggerType != TriggerType::OnCall && !id.isNull() && canBeDeactivated())
        {
            const bool value = static_cast<bool>(argument.getProperty(id, false));
            const bool skipIfTrue = static_cast<bool>(infoObject.getProperty("SkipIfTrue", false));

            if (value == skipIfTrue)
            {
                logAction("Skip because value is false");
                return juce::Result::ok();
            }
        }

        return performAction();
    };

    getProperties().set("inline-style", "display:none;");

    if (auto* root = simple_css::CSSRootComponent::find(this))
        root->css.clearCache(this);
}

//==============================================================================

juce::Result Skip::performAction()
{
    const int target = StoredNumber::toInt(infoObject.getProperty("Target", 0));
    auto& d = rootDialog;

    if (triggerType == TriggerType::OnCall &&
        static_cast<unsigned>(target - 1) < static_cast<unsigned>(d.getNumPages()))
    {
        const bool checkSubmit = static_cast<bool>(infoObject.getProperty("CheckSubmit", false));
        d.getState().currentPageIndex = checkSubmit ? target - 2 : target - 1;

        if (checkSubmit)
            SafeAsyncCall::callAsyncIfAlive(d, [](Dialog& dialog) { dialog.navigate(true); });
        else
            SafeAsyncCall::callAsyncIfAlive(d, [](Dialog& dialog) { dialog.refreshCurrentPage(); });

        return juce::Result::ok();
    }

    const bool forward = d.isNavigatingForward();
    SafeAsyncCall::callAsyncIfAlive(d, [forward](Dialog& dialog) { dialog.navigate(forward); });
    return juce::Result::ok();
}

JavascriptFunction::JavascriptFunction(Dialog& d, int width, const juce::var& obj) : ImmediateAction(d, width, obj)
{
    if (auto* o = obj.getDynamicObject(); o != nullptr && !o->hasProperty("Code"))
        o->setProperty("Code", "// Enter the code here...");
}

juce::Result JavascriptFunction::performAction()
{
    auto& state = rootDialog.getState();
    auto code = infoObject.getProperty("Code", "").toString();

    if (code.startsWith("{BIND::"))
    {
        const auto name = code.fromFirstOccurrenceOf("{BIND::", false, false).upToFirstOccurrenceOf("}", false, false);

        if (name.isNotEmpty())
        {
            juce::var args[2] = {infoObject.getProperty("ID", ""), state.globalState};
            state.callNativeFunction(name,
                                     juce::var::NativeFunctionArgs(juce::var(new juce::DynamicObject()), args, 2));
        }

        return juce::Result::ok();
    }

    if (code.startsWith("${"))
        code = state.loadText(code);

    const juce::ScopedLock sl(state.getJavascriptEngineLock());
    return state.getJavascriptEngine()->execute(code);
}

juce::Result ClipboardLoader::performAction()
{
    const auto target = infoObject.getProperty("Target", "").toString();

    if (target.isEmpty())
        return juce::Result::ok();

    auto& state = rootDialog.getState();

    if (auto* o = state.globalState.getDynamicObject())
        o->setProperty(target, juce::SystemClipboard::getTextFromClipboard());

    if (auto* element = rootDialog.findPageBaseForID(target))
        element->postInit();

    return juce::Result::ok();
}

} // namespace runa::multipage::factory
