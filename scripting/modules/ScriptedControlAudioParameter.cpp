/*
 * Connects one script control to one host parameter in both directions. A description, taken from
 * a live component or a stored tree, sets the range, the skew and the text conversion. Host
 * changes enter through setValue(), which applies them at once on the message thread when bound
 * and otherwise leaves them in atomics for a later poll or bind(). Control changes leave through
 * forwardToHost() and notifyHostNow(), which records the value so that the host's echo ends in
 * applyHostValue(). updateLock orders binding, applying, notifying and stopping.
 */
#include "scripting/modules/ScriptedControlAudioParameter.h"

#include "core/util/StoredNumber.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/objects/JavascriptThreadPool.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace runa
{

namespace scripted_parameter_cpp
{

// Asks without creating the manager, so a call from a host or audio thread cannot construct one;
// when none exists the answer is false.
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
    // Adding 0.0 turns a negative zero into a positive one: -0.04 with one decimal rounds to -0.0
    // and prints as 0.0.
    return juce::String(std::round(v * scale) / scale + 0.0, decimals);
}

/** Restores the controller's host-update flag to what it was. */
struct HostUpdateBlocker
{
    // The exchange reads and clears the flag in one step, which lets blockers nest: an inner one
    // finds false and puts false back, and the outer one restores the first state.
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

namespace scripted_parameter_cpp
{

/** A number of a description: a number, or a text that is only one. */
bool readNumber(const juce::ValueTree& v, const char* name, double& result)
{
    const auto value = v.getProperty(name);

    // An absent property is no error: result keeps the caller's default. On a failure it stays
    // untouched as well, because it is written only after the last check.
    if (value.isVoid())
        return true;

    double d = 0.0;

    if (value.isString())
    {
        const auto text = value.toString().trim();

        // getDoubleValue() would read the number at the start and ignore the rest, so "12 dB" has
        // to be refused here instead of becoming 12.
        if (text.isEmpty() || !text.containsOnly("0123456789.-+eE"))
            return false;

        d = text.getDoubleValue();
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        d = static_cast<double>(value);
    }
    else
    {
        return false;
    }

    // A NaN or infinite bound would spread through every later conversion of the range.
    if (!std::isfinite(d))
        return false;

    result = d;
    return true;
}

double numberProperty(const Component* c, const char* id)
{
    return static_cast<double>(c->getScriptObjectProperty(juce::Identifier(id)));
}

} // namespace scripted_parameter_cpp

//==============================================================================
juce::ValueTree ScriptedControlAudioParameter::Description::toValueTree() const
{
    juce::ValueTree v("Parameter");
    v.setProperty("id", id, nullptr);
    v.setProperty("name", name, nullptr);
    v.setProperty("type", getKindName(kind), nullptr);
    v.setProperty("min", min, nullptr);
    v.setProperty("max", max, nullptr);

    if (kind == ControlKind::Slider || kind == ControlKind::Panel)
        v.setProperty("stepSize", stepSize, nullptr);

    if (kind == ControlKind::Slider)
    {
        v.setProperty("middlePosition", middlePosition, nullptr);
        v.setProperty("suffix", suffix, nullptr);
        v.setProperty("mode", mode, nullptr);
    }

    // fromValueTree() splits this text at line breaks again, so an item must not contain one: it
    // would come back as two.
    if (kind == ControlKind::ComboBox)
        v.setProperty("items", items.joinIntoString("\n"), nullptr);

    v.setProperty("defaultValue", defaultValue, nullptr);

    if (meta)
        v.setProperty("isMetaParameter", true, nullptr);

    return v;
}

// Gives nothing for a wrong tree type, an unusable id, an unknown kind, a missing minimum, maximum
// or default, or a number that cannot be read. The step size and the middle position may be absent
// and then keep the defaults of Description.
std::optional<ScriptedControlAudioParameter::Description>
ScriptedControlAudioParameter::Description::fromValueTree(const juce::ValueTree& v)
{
    using scripted_parameter_cpp::readNumber;

    if (!v.hasType("Parameter"))
        return std::nullopt;

    Description d;
    d.id = v.getProperty("id").toString();

    // the id is the component's and the host's: a valid identifier
    if (d.id.isEmpty() || !juce::Identifier::isValidIdentifier(d.id))
        return std::nullopt;

    d.name = v.getProperty("name").toString();

    if (d.name.isEmpty())
        d.name = d.id;

    const auto type = v.getProperty("type").toString();
    // Other is not in the list, so a tree that toValueTree() wrote for such a control is refused
    // here.
    const ControlKind kinds[] = {ControlKind::Slider, ControlKind::Button, ControlKind::ComboBox, ControlKind::Panel};
    bool known = false;

    for (auto k : kinds)
    {
        if (type == getKindName(k))
        {
            d.kind = k;
            known = true;
        }
    }

    if (!known || !v.hasProperty("min") || !v.hasProperty("max") || !v.hasProperty("defaultValue"))
        return std::nullopt;

    if (!readNumber(v, "min", d.min) || !readNumber(v, "max", d.max) || !readNumber(v, "stepSize", d.stepSize) ||
        !readNumber(v, "middlePosition", d.middlePosition) || !readNumber(v, "defaultValue", d.defaultValue))
        return std::nullopt;

    d.suffix = v.getProperty("suffix").toString();
    d.mode = v.getProperty("mode").toString();

    // one item a line; blank lines are no items, as in a combo box
    if (d.kind == ControlKind::ComboBox)
        for (const auto& item : juce::StringArray::fromLines(v.getProperty("items").toString()))
            if (item.trim().isNotEmpty())
                d.items.add(item);

    // A bool prints as "1", while text may hold "true"; an absent property gives an empty text and
    // thus false, which is why toValueTree() writes only a true flag.
    const auto meta = v.getProperty("isMetaParameter").toString();
    d.meta = meta == "1" || meta.equalsIgnoreCase("true");
    return d;
}

ScriptedControlAudioParameter::Description
ScriptedControlAudioParameter::Description::fromComponent(const ScriptingApi::Content::ScriptComponent* c)
{
    using scripted_parameter_cpp::numberProperty;

    Description d;
    d.id = c->getName().toString();
    d.name = makeParameterName(c);
    d.kind = getControlKind(c);
    d.min = numberProperty(c, "min");
    d.max = numberProperty(c, "max");
    d.defaultValue = numberProperty(c, "defaultValue");
    d.meta = static_cast<bool>(c->getScriptObjectProperty("isMetaParameter"));

    switch (d.kind)
    {
    case ControlKind::Slider:
        d.stepSize = numberProperty(c, "stepSize");
        d.middlePosition = numberProperty(c, "middlePosition");
        d.suffix = c->getScriptObjectProperty("suffix").toString();
        d.mode = c->getScriptObjectProperty("mode").toString();
        break;
    case ControlKind::Button:
        // A button in a radio group counts as a meta parameter, the host's term for one whose
        // change can move others, even when its own property is off.
        if (StoredNumber::toInt(c->getScriptObjectProperty("radioGroup")) != 0)
            d.meta = true;
        break;
    case ControlKind::ComboBox:
        if (auto* cb = dynamic_cast<const ScriptingApi::Content::ScriptComboBox*>(c))
            d.items = cb->getItemList();
        break;
    case ControlKind::Panel:
        d.stepSize = numberProperty(c, "stepSize");
        break;
    case ControlKind::Other:
    default:
        break;
    }

    return d;
}

//==============================================================================
ScriptedControlAudioParameter::ScriptedControlAudioParameter(Component* c, PluginParameterAudioProcessor* o,
                                                             Processor* sp, int index)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(c->getName().toString(), 0), makeParameterName(c)),
      componentId(c->getName()), owner(o), scriptProcessor(sp), componentIndex(index)
{
    // Has to come before the formatter is assigned, because configure() clears it and sets one
    // from the description.
    configure(Description::fromComponent(c));

    // the component's own texts, for kinds a description does not know too
    formatter = c->getValueToTextConverter();
    bound.store(true);
}

ScriptedControlAudioParameter::ScriptedControlAudioParameter(const Description& d, PluginParameterAudioProcessor* o)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(d.id, 0), d.name), componentId(d.id), owner(o),
      componentIndex(-1)
{
    // This parameter starts unbound, with no processor and an index of -1. Until bind() it reports
    // the described default, or the host's value if one waits.
    configure(d);
    describedDefault = true;
    // The default is limited to the range before it is normalised: 150 in a range of 0 to 100
    // becomes 1.0.
    defaultNormalised = juce::jlimit(
        0.0f, 1.0f, range.convertTo0to1(juce::jlimit(range.start, range.end, static_cast<float>(d.defaultValue))));
}

ScriptedControlAudioParameter::~ScriptedControlAudioParameter()
{
    // An AsyncUpdater must not be destroyed while its callback is pending, so the update is
    // cancelled first.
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

// These names are stored in description trees and matched by fromValueTree(), and
// getComponentTypeName() builds on them, so changing one breaks stored descriptions.
juce::String ScriptedControlAudioParameter::getKindName(ControlKind k)
{
    switch (k)
    {
    case ControlKind::Slider:
        return "Slider";
    case ControlKind::Button:
        return "Button";
    case ControlKind::ComboBox:
        return "ComboBox";
    case ControlKind::Panel:
        return "Panel";
    case ControlKind::Other:
    default:
        return "Other";
    }
}

juce::String ScriptedControlAudioParameter::makeParameterName(const Component* c)
{
    const auto name = c->getScriptObjectProperty("pluginParameterName").toString();
    return name.isNotEmpty() ? name : c->getName().toString();
}

void ScriptedControlAudioParameter::configure(const Description& d)
{
    const auto mn = static_cast<float>(d.min);
    const auto mx = static_cast<float>(d.max);

    description = d;
    kind = d.kind;
    // A maximum below the minimum is raised to it, so the end never lies before the start.
    range = juce::NormalisableRange<float>(mn, juce::jmax(mn, mx));
    meta = d.meta;
    formatter = {};

    switch (kind)
    {
    case ControlKind::Slider:
    {
        range.interval = static_cast<float>(d.stepSize);
        const auto middle = static_cast<float>(d.middlePosition);

        // Solves for the skew that puts the middle value at 0.5. For 0 to 100 with the middle at
        // 25 this is log(0.5) / log(0.25) = 0.5, and 0.25 to the power of 0.5 is indeed 0.5. The
        // middle must lie strictly inside the range, or the logarithm would be taken of 0 or the
        // division made by 0.
        if (middle > mn && middle < juce::jmax(mn, mx) && mn < mx)
        {
            const auto skew = std::log(0.5f) / std::log((middle - mn) / (mx - mn));
            range.skew = (skew == 0.0f || !std::isfinite(skew)) ? 1.0f : skew;
        }

        suffix = d.suffix;
        formatter = ScriptingApi::Content::ScriptSlider::getValueToTextConverterForMode(d.mode);
        break;
    }
    case ControlKind::Button:
        range.interval = 1.0f;
        formatter.active = true;
        formatter.itemList = {"Off", "On"};
        break;
    case ControlKind::ComboBox:
        range.interval = 1.0f;
        items = d.items;
        formatter.active = true;
        formatter.itemList = items;
        break;
    case ControlKind::Panel:
    {
        const auto step = static_cast<float>(d.stepSize);
        // A step of 0.001 or less, zero and negative ones included, becomes 0.001, which keeps the
        // interval positive.
        range.interval = step > 0.001f ? step : 0.001f;
        break;
    }
    case ControlKind::Other:
    default:
        break;
    }
}

void ScriptedControlAudioParameter::bind(Processor* sp, int index)
{
    if (sp == nullptr || index < 0 || stopped.load())
        return;

    {
        const juce::ScopedLock sl(updateLock);

        // Checked again under the lock, as another bind or a stop may have come first; the first
        // bind wins. The processor and index are written before the flag goes up, because
        // getValue() reads them without the lock once it sees the flag.
        if (bound.load() || stopped.load())
            return;

        scriptProcessor = sp;
        componentIndex = index;
        bound.store(true);
    }

    // the host's last change before the bind wins over the script's start value
    applyPendingHostChange();
}

double ScriptedControlAudioParameter::getHeldControlValue() const
{
    // A waiting host value comes before the default and is returned in the control's own units:
    // 0.34 in a range of 0 to 10 with step 1 gives 3.
    if (hostValuePending.load())
        return scripted_parameter_cpp::snapped(
            range, range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, pendingHostValue.load())));

    return describedDefault ? description.defaultValue : static_cast<double>(range.convertFrom0to1(getDefaultValue()));
}

juce::String ScriptedControlAudioParameter::getComponentTypeName(ControlKind k)
{
    return k == ControlKind::Other ? juce::String() : "Script" + getKindName(k);
}

ScriptedControlAudioParameter::Description ScriptedControlAudioParameter::describe() const
{
    auto d = description;
    // Replaces the stored default with the one in force, since a parameter made from a component
    // can take it from the default preset.
    d.defaultValue = range.convertFrom0to1(getDefaultValue());
    return d;
}

//==============================================================================
float ScriptedControlAudioParameter::getValue() const
{
    // what the host set last, also while it waits for the message thread
    if (hostValuePending.load())
        return juce::jlimit(0.0f, 1.0f, pendingHostValue.load());

    if (!bound.load())
        return defaultNormalised;

    auto* p = scriptProcessor.get();

    if (p == nullptr)
        return 0.0f;

    // The attribute is limited first, because a script can hold a value outside the range the host
    // knows.
    return juce::jlimit(0.0f, 1.0f,
                        range.convertTo0to1(juce::jlimit(range.start, range.end, p->getAttribute(componentIndex))));
}

void ScriptedControlAudioParameter::setValue(float newValue)
{
    if (stopped.load())
        return;

    const bool isBoundNow = bound.load();

    // Once the processor is gone nothing could take the change, so it is dropped instead of left
    // waiting.
    if (isBoundNow && scriptProcessor.get() == nullptr)
        return;

    // before the bind the change waits like one from another thread: the
    // bind or a poll after it applies it
    if (isBoundNow && scripted_parameter_cpp::onMessageThread())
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
    // The flag follows the value, so whoever sees it reads this value or a newer one. Several
    // calls before the next poll collapse into one update with the newest value.
    hostValuePending.store(true);
    triggerAsyncUpdate();
}

// The callers hold updateLock, which guards lastValue and hasLastValue.
void ScriptedControlAudioParameter::applyHostValue(float normalisedValue)
{
    auto* p = scriptProcessor.get();

    if (p == nullptr)
        return;

    const scripted_parameter_cpp::HostUpdateBlocker blocker(dynamic_cast<MainController*>(owner));
    const auto value = scripted_parameter_cpp::snapped(range, range.convertFrom0to1(normalisedValue));

    // Both sides are snapped, so an exact comparison is enough. With step 1 in 0 to 10, a control
    // value of 3.4 is recorded as 3; its echo arrives as 0.34, snaps to 3 as well and ends here.
    if (hasLastValue && lastValue == value)
        return;

    lastValue = value;
    hasLastValue = true;
    p->setAttribute(componentIndex, value, dispatch::DispatchType::sendNotificationAsync);
}

void ScriptedControlAudioParameter::applyPendingHostChange()
{
    const juce::ScopedLock sl(updateLock);

    if (!stopped.load() && bound.load() && hostValuePending.load())
    {
        // read before the flag goes, so getValue() never sees the old value
        const auto value = pendingHostValue.load();
        hostValuePending.store(false);
        applyHostValue(value);
    }
}

// Returns true when nothing is left to do, which includes a stopped or unbound parameter, and
// false when the caller has to try again. The script lock is only tried, so updateLock is not held
// while waiting for it; on a failure the change stays pending.
bool ScriptedControlAudioParameter::tryApplyPendingHostChange()
{
    const juce::ScopedLock sl(updateLock);

    if (stopped.load() || !bound.load() || !hostValuePending.load())
        return true;

    auto* mc = dynamic_cast<MainController*>(owner);

    if (mc == nullptr)
        return false;

    const juce::ScopedTryLock scriptLock(mc->getJavascriptThreadPool().getScriptLock());

    if (!scriptLock.isLocked())
        return false;

    // the control callback's own script lock counts as held
    auto& ksh = mc->getKillStateHandler();
    ksh.setLockOwner(LockHelpers::Type::ScriptLock, ksh.getCurrentThread());
    // Declared after scriptLock and therefore destroyed before it: the owner is cleared while the
    // lock is still held. In the other order it could wipe the mark of the thread that takes the
    // lock next.
    const juce::ScopeGuard released{[&ksh] { ksh.setLockOwner(LockHelpers::Type::ScriptLock, ThreadRole::Free); }};

    const auto value = pendingHostValue.load();
    hostValuePending.store(false);
    applyHostValue(value);
    return true;
}

void ScriptedControlAudioParameter::handleAsyncUpdate()
{
    const juce::ScopedLock sl(updateLock);

    if (stopped.load())
        return;

    applyPendingHostChange();

    // The flag goes down before the values are read, so a change that arrives meanwhile raises it
    // again and triggers another update.
    if (notificationPending.exchange(false))
        notifyHostNow(pendingIndex.load(), pendingValue.load());
}

// Drops the waiting changes of both directions, so that no older one lands on a restored state. If
// lastValue stayed valid, a host value equal to it would be skipped although the control has moved
// since.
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

    // From here on setValue(), bind() and forwardToHost() return early, so none of them starts new
    // work after the pending update is cancelled.
    stopped.store(true);
    hostValuePending.store(false);
    notificationPending.store(false);
    cancelPendingUpdate();
}

void ScriptedControlAudioParameter::forwardToHost(int parameterIndex, float newValue)
{
    // before the bind the component's changes are its start, which the
    // host's own change (applied at the bind) supersedes
    if (stopped.load() || !bound.load())
        return;

    auto* mc = dynamic_cast<MainController*>(owner);
    const bool deferred = mc != nullptr && mc->deferHostUpdates.load();

    if (deferred || !scripted_parameter_cpp::onMessageThread())
    {
        // The value and the index are stored before the flag that announces them. Only the newest
        // change waits; earlier ones are overwritten and never reach the host.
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
    // The lock must be re-entrant: setValueNotifyingHost() calls setValue() on this same thread,
    // which takes it again.
    const juce::ScopedLock sl(updateLock);

    if (parameterIndex < 0 || stopped.load())
        return;

    const scripted_parameter_cpp::HostUpdateBlocker blocker(dynamic_cast<MainController*>(owner));
    const auto normalised = range.convertTo0to1(juce::jlimit(range.start, range.end, newValue));

    // the host echoes the value back through setValue(): that echo must stop there
    lastValue = scripted_parameter_cpp::snapped(range, range.convertFrom0to1(normalised));
    hasLastValue = true;

    // Hosts expect a change to lie between the begin and the end of a gesture, for instance to
    // record it as automation.
    beginChangeGesture();
    setValueNotifyingHost(normalised);
    endChangeGesture();
}

//==============================================================================
float ScriptedControlAudioParameter::getDefaultValue() const
{
    // The sources in order: the described default, the default preset, a slider's own default
    // attribute, and finally 0, the start of the range.
    if (describedDefault)
        return defaultNormalised;

    auto* mc = dynamic_cast<MainController*>(owner);

    if (mc != nullptr)
    {
        if (auto* dpm = mc->getUserPresetHandler().getDefaultPresetManager();
            dpm != nullptr && dpm->getDefaultPreset().isValid())
        {
            auto v = dpm->getDefaultValue(componentIndex);
            // A control without a value in the preset counts as 0 and is then limited: in a range
            // of 10 to 20 it becomes 10, or 0.0 normalised.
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
        // A slider from 0 to 10 with an interval of 0.5 has 20 steps. With no interval the width
        // itself is the count, so 0 to 127 gives 127, and the division by zero is avoided.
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

        // The control's value counts from 1 but the list from 0: value 3 shows the item at index
        // 2.
        if (kind == ControlKind::ComboBox)
            v -= 1.0;

        if (!formatter.itemList.isEmpty())
            return formatter.itemList[juce::jlimit(0, formatter.itemList.size() - 1, juce::roundToInt(v))];

        if (formatter.valueToText)
            return formatter.valueToText(v);

        // The step size decides the decimals: 0.01 gives 2, a step of 1 or more gives none, and
        // finer steps stop at 4.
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
        // Reached only when no formatter is active. With four items, 0.5 selects index 2; 1.0
        // would give 4 and is limited to 3.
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
        // An unknown text gives -1, which getValueForText() later limits to the range.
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
        return StoredNumber::toInt(text);
    case ControlKind::Other:
    default:
        return 0.0;
    }
}

float ScriptedControlAudioParameter::getValueForText(const juce::String& text) const
{
    // The inverse of getText(). In a combo box ranging from 1 to 5, the item at index 2 becomes
    // value 3 and thus 0.5; an unknown text becomes 0, is limited to 1 and gives 0.0.
    auto v = getControlValueForText(text);

    // combo box values count from 1
    if (kind == ControlKind::ComboBox)
        v += 1.0;

    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(juce::jlimit(range.start, range.end, static_cast<float>(v))));
}

} // namespace runa
