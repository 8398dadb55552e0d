#include "scripting/modules/ScriptedControlAudioParameter.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/components/ScriptSlider.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace runa
{

namespace scripted_parameter_cpp
{

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

float snapped(const juce::NormalisableRange<float>& r, float v)
{
    return r.snapToLegalValue(v);
}

/** v with a number of decimals; a value that rounds to zero shows no minus sign. */
juce::String fixedText(double v, int decimals)
{
    const auto scale = std::pow(10.0, decimals);
    return juce::String(std::round(v * scale) / scale + 0.0, decimals);
}

/** Restores the controller's host-update flag to what it was. */
struct HostUpdateBlocker
{
    explicit HostUpdateBlocker(MainController* c) : mc(c), previous(c != nullptr && c->allowHostUpdates.exchange(false))
    {
    }
    ~HostUpdateBlocker()
    {
        if (mc != nullptr)
            mc->allowHostUpdates.store(previous);
    }
    MainController* mc;
    const bool previous;
};

} // namespace scripted_parameter_cpp

using Component = ScriptingApi::Content::ScriptComponent;

ScriptedControlAudioParameter::ScriptedControlAudioParameter(Component* c, PluginParameterAudioProcessor* o,
                                                             Processor* sp, int index)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(c->getName().toString(), 0), makeParameterName(c)),
      componentId(c->getName()), owner(o), scriptProcessor(sp), componentIndex(index)
{
    configureFromComponent(c);
}

ScriptedControlAudioParameter::~ScriptedControlAudioParameter()
{
    stopHostNotifications();
}

ScriptedControlAudioParameter::ControlKind ScriptedControlAudioParameter::getControlKind(const Component* c)
{
    if (dynamic_cast<const ScriptingApi::Content::ScriptSlider*>(c) != nullptr)
        return ControlKind::Slider;
    if (dynamic_cast<const ScriptingApi::Content::ScriptButton*>(c) != nullptr)
        return ControlKind::Button;
    if (dynamic_cast<const ScriptingApi::Content::ScriptComboBox*>(c) != nullptr)
        return ControlKind::ComboBox;
    if (dynamic_cast<const ScriptingApi::Content::ScriptPanel*>(c) != nullptr)
        return ControlKind::Panel;

    return ControlKind::Other;
}

juce::String ScriptedControlAudioParameter::makeParameterName(const Component* c)
{
    const auto name = c->getScriptObjectProperty("pluginParameterName").toString();
    return name.isNotEmpty() ? name : c->getName().toString();
}

void ScriptedControlAudioParameter::configureFromComponent(Component* c)
{
    const auto mn = static_cast<float>(static_cast<double>(c->getScriptObjectProperty("min")));
    const auto mx = static_cast<float>(static_cast<double>(c->getScriptObjectProperty("max")));

    formatter = c->getValueToTextConverter();
    kind = getControlKind(c);
    range = juce::NormalisableRange<float>(mn, juce::jmax(mn, mx));
    meta = static_cast<bool>(c->getScriptObjectProperty("isMetaParameter"));

    switch (kind)
    {
    case ControlKind::Slider:
    {
        range.interval = static_cast<float>(static_cast<double>(c->getScriptObjectProperty("stepSize")));
        const auto middle = static_cast<float>(static_cast<double>(c->getScriptObjectProperty("middlePosition")));

        if (middle > mn && middle < juce::jmax(mn, mx) && mn < mx)
        {
            const auto skew = std::log(0.5f) / std::log((middle - mn) / (mx - mn));
            range.skew = (skew == 0.0f || !std::isfinite(skew)) ? 1.0f : skew;
        }

        suffix = c->getScriptObjectProperty("suffix").toString();
        break;
    }
    case ControlKind::Button:
        range.interval = 1.0f;

        if (static_cast<int>(c->getScriptObjectProperty("radioGroup")) != 0)
            meta = true;
        break;
    case ControlKind::ComboBox:
        range.interval = 1.0f;

        if (auto* cb = dynamic_cast<ScriptingApi::Content::ScriptComboBox*>(c))
            items = cb->getItemList();
        break;
    case ControlKind::Panel:
    {
        const auto step = static_cast<float>(static_cast<double>(c->getScriptObjectProperty("stepSize")));
        range.interval = step > 0.001f ? step : 0.001f;
        break;
    }
    case ControlKind::Other:
    default:
        break;
    }
}

//==============================================================================
float ScriptedControlAudioParameter::getValue() const
{
    // what the host set last, also while it waits for the message thread
    if (hostValuePending.load())
        return juce::jlimit(0.0f, 1.0f, pendingHostValue.load());

    auto* p = scriptProcessor.get();

    if (p == nullptr)
        return 0.0f;

    return juce::jlimit(0.0f, 1.0f,
                        range.convertTo0to1(juce::jlimit(range.start, range.end, p->getAttribute(componentIndex))));
}

void ScriptedControlAudioParameter::setValue(float newValue)
{
    if (stopped.load() || scriptProcessor.get() == nullptr)
        return;

    if (scripted_parameter_cpp::onMessageThread())
    {
        const juce::ScopedLock sl(updateLock);

        // an older change from another thread must not follow this one
        hostValuePending.store(false);

        if (!stopped.load())
            applyHostValue(newValue);

        return;
    }

    // audio or host thread: one store and one flag; the poll applies it
    pendingHostValue.store(newValue);
    hostValuePending.store(true);
    triggerAsyncUpdate();
}

void ScriptedControlAudioParameter::applyHostValue(float normalisedValue)
{
    auto* p = scriptProcessor.get();

    if (p == nullptr)
        return;

    const scripted_parameter_cpp::HostUpdateBlocker blocker(dynamic_cast<MainController*>(owner));
    const auto value = scripted_parameter_cpp::snapped(range, range.convertFrom0to1(normalisedValue));

    if (hasLastValue && lastValue == value)
        return;

    lastValue = value;
    hasLastValue = true;
    p->setAttribute(componentIndex, value, dispatch::DispatchType::sendNotificationAsync);
}

void ScriptedControlAudioParameter::applyPendingHostChange()
{
    const juce::ScopedLock sl(updateLock);

    if (!stopped.load() && hostValuePending.load())
    {
        // read before the flag goes, so getValue() never sees the old value
        const auto value = pendingHostValue.load();
        hostValuePending.store(false);
        applyHostValue(value);
    }
}

void ScriptedControlAudioParameter::handleAsyncUpdate()
{
    const juce::ScopedLock sl(updateLock);

    if (stopped.load())
        return;

    applyPendingHostChange();

    if (notificationPending.exchange(false))
        notifyHostNow(pendingIndex.load(), pendingValue.load());
}

void ScriptedControlAudioParameter::discardPendingChanges()
{
    const juce::ScopedLock sl(updateLock);

    hostValuePending.store(false);
    notificationPending.store(false);

    // the restored value is new to the echo check as well
    hasLastValue = false;
}

void ScriptedControlAudioParameter::stopHostNotifications()
{
    // waits for a poll that runs on the message thread right now
    const juce::ScopedLock sl(updateLock);

    stopped.store(true);
    hostValuePending.store(false);
    notificationPending.store(false);
    cancelPendingUpdate();
}

void ScriptedControlAudioParameter::forwardToHost(int parameterIndex, float newValue)
{
    if (stopped.load())
        return;

    auto* mc = dynamic_cast<MainController*>(owner);
    const bool deferred = mc != nullptr && mc->deferHostUpdates.load();

    if (deferred || !scripted_parameter_cpp::onMessageThread())
    {
        pendingValue.store(newValue);
        pendingIndex.store(parameterIndex);
        notificationPending.store(true);
        triggerAsyncUpdate();
        return;
    }

    notifyHostNow(parameterIndex, newValue);
}

void ScriptedControlAudioParameter::notifyHostNow(int parameterIndex, float newValue)
{
    const juce::ScopedLock sl(updateLock);

    if (parameterIndex < 0 || stopped.load())
        return;

    const scripted_parameter_cpp::HostUpdateBlocker blocker(dynamic_cast<MainController*>(owner));
    const auto normalised = range.convertTo0to1(juce::jlimit(range.start, range.end, newValue));

    // the host echoes the value back through setValue(): that echo must stop there
    lastValue = scripted_parameter_cpp::snapped(range, range.convertFrom0to1(normalised));
    hasLastValue = true;

    beginChangeGesture();
    setValueNotifyingHost(normalised);
    endChangeGesture();
}

//==============================================================================
float ScriptedControlAudioParameter::getDefaultValue() const
{
    auto* mc = dynamic_cast<MainController*>(owner);

    if (mc != nullptr)
    {
        if (auto* dpm = mc->getUserPresetHandler().getDefaultPresetManager();
            dpm != nullptr && dpm->getDefaultPreset().isValid())
        {
            auto v = dpm->getDefaultValue(componentIndex);
            const auto f = v.isVoid() || v.isUndefined() ? 0.0f : static_cast<float>(static_cast<double>(v));
            return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(juce::jlimit(range.start, range.end, f)));
        }
    }

    if (auto* p = scriptProcessor.get(); p != nullptr && kind == ControlKind::Slider)
        return juce::jlimit(
            0.0f, 1.0f,
            range.convertTo0to1(juce::jlimit(range.start, range.end, p->getDefaultAttribute(componentIndex))));

    return 0.0f;
}

juce::String ScriptedControlAudioParameter::getLabel() const
{
    return kind == ControlKind::Slider ? suffix : juce::String();
}

int ScriptedControlAudioParameter::getNumSteps() const
{
    const auto width = juce::jmax(range.end, range.start) - range.start;

    switch (kind)
    {
    case ControlKind::Slider:
    case ControlKind::Panel:
        return range.interval > 0.0f ? static_cast<int>(width / range.interval) : static_cast<int>(width);
    case ControlKind::Button:
        return 2;
    case ControlKind::ComboBox:
        return items.size();
    case ControlKind::Other:
    default:
        return juce::AudioProcessor::getDefaultNumParameterSteps();
    }
}

bool ScriptedControlAudioParameter::isDiscrete() const
{
    return kind == ControlKind::Button || kind == ControlKind::ComboBox;
}

juce::String ScriptedControlAudioParameter::getText(float x, int) const
{
    if (formatter.active)
    {
        double v = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, x));

        if (kind == ControlKind::ComboBox)
            v -= 1.0;

        if (!formatter.itemList.isEmpty())
            return formatter.itemList[juce::jlimit(0, formatter.itemList.size() - 1, juce::roundToInt(v))];

        if (formatter.valueToText)
            return formatter.valueToText(v);

        const int decimals = juce::jlimit(0, 4, juce::roundToInt(-std::log10(formatter.stepSize)));
        return scripted_parameter_cpp::fixedText(v, decimals) + formatter.suffix;
    }

    const auto v = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, x));

    switch (kind)
    {
    case ControlKind::Slider:
        return scripted_parameter_cpp::fixedText(v, 1);
    case ControlKind::Button:
        return x > 0.5f ? "On" : "Off";
    case ControlKind::ComboBox:
        if (items.isEmpty())
            return {};
        return items[juce::jlimit(0, items.size() - 1, static_cast<int>(static_cast<float>(items.size()) * x))];
    case ControlKind::Panel:
        return juce::String(static_cast<int>(v));
    case ControlKind::Other:
    default:
        return {};
    }
}

double ScriptedControlAudioParameter::getControlValueForText(const juce::String& text) const
{
    if (formatter.active)
    {
        if (!formatter.itemList.isEmpty())
            return formatter.itemList.indexOf(text);

        if (formatter.textToValue)
            return formatter.textToValue(text);

        return text.getDoubleValue();
    }

    switch (kind)
    {
    case ControlKind::Slider:
        return text.getDoubleValue();
    case ControlKind::Button:
        return text == "On" ? 1.0 : 0.0;
    case ControlKind::ComboBox:
        return items.indexOf(text);
    case ControlKind::Panel:
        return text.getIntValue();
    case ControlKind::Other:
    default:
        return 0.0;
    }
}

float ScriptedControlAudioParameter::getValueForText(const juce::String& text) const
{
    auto v = getControlValueForText(text);

    // combo box values count from 1
    if (kind == ControlKind::ComboBox)
        v += 1.0;

    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(juce::jlimit(range.start, range.end, static_cast<float>(v))));
}

} // namespace runa
