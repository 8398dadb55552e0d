/*
 * Gives scripts access to a row of slider values that live in a separate data object, while the
 * component keeps a stored value of its own. Script calls enter through free functions that
 * convert their arguments and forward them to the members. setSliderAtIndex and setAllValues write
 * into the data silently and then post at most one message through its updater. An index-change
 * event returns through onComplexDataEvent, which stores the index and runs the control callback.
 * With no data object bound, writes to the sliders do nothing and reads give a void or zero
 * result.
 */
#include "scripting/components/ScriptSliderPack.h"

#include "core/util/StoredNumber.h"
#include "scripting/wrappers/SliderPackWrapper.h"

#include "core/util/FloatSanitizers.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/data/SliderPackData.h"

namespace runa
{

namespace script_slider_pack_cpp
{

using Pack = ScriptingApi::Content::ScriptSliderPack;

// The cast has no run-time check, so the functions below may be registered only on a
// ScriptSliderPack, as its constructor does.
Pack& pack(ApiClass* o)
{
    return *static_cast<Pack*>(o);
}

/** Element i of an array or buffer; the count through numElements. */
struct Elements
{
    // Both pointers refer to what v holds, so v must outlive this object. For a plain number both
    // stay null and isList() is false.
    explicit Elements(const juce::var& v)
        : array(v.getArray()), buffer(dynamic_cast<juce::VariantBuffer*>(v.getObject()))
    {
    }

    bool isList() const noexcept { return array != nullptr || buffer != nullptr; }
    int size() const { return array != nullptr ? array->size() : (buffer != nullptr ? buffer->getNumSamples() : 0); }
    // Needs isList() and 0 <= i < size(); with neither pointer set, the buffer branch would
    // dereference null.
    float at(int i) const
    {
        return array != nullptr ? static_cast<float>(static_cast<double>((*array)[i])) : buffer->getReadPointer()[i];
    }

    const juce::Array<juce::var>* array;
    juce::VariantBuffer* buffer;
};

juce::var setSliderAtIndex(ApiClass* o, juce::var index, juce::var value)
{
    pack(o).setSliderAtIndex(StoredNumber::toInt(index), static_cast<double>(value));
    return {};
}
juce::var getSliderValueAt(ApiClass* o, juce::var index)
{
    return pack(o).getSliderValueAt(StoredNumber::toInt(index));
}
juce::var setAllValues(ApiClass* o, juce::var v)
{
    pack(o).setAllValues(v);
    return {};
}
juce::var setAllValuesWithUndo(ApiClass* o, juce::var v)
{
    pack(o).setAllValuesWithUndo(v);
    return {};
}
juce::var getNumSliders(ApiClass* o)
{
    return pack(o).getNumSliders();
}
juce::var referToData(ApiClass* o, juce::var data)
{
    pack(o).referToData(data);
    return {};
}
juce::var setWidthArray(ApiClass* o, juce::var widths)
{
    pack(o).setWidthArray(widths);
    return {};
}
// Hands out the shared buffer itself, so a script that writes into it changes the data without
// passing through setSliderAtIndex or its message.
juce::var getDataAsBuffer(ApiClass* o)
{
    return pack(o).getValue();
}
juce::var setAllValueChangeCausesCallback(ApiClass* o, juce::var shouldCause)
{
    pack(o).setAllValueChangeCausesCallback(static_cast<bool>(shouldCause));
    return {};
}
juce::var setUsePreallocatedLength(ApiClass* o, juce::var length)
{
    pack(o).setUsePreallocatedLength(StoredNumber::toInt(length));
    return {};
}

} // namespace script_slider_pack_cpp

ScriptingApi::Content::ScriptSliderPack::ScriptSliderPack(ProcessorWithScriptingContent* p, Content* c,
                                                          const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ComplexDataScriptComponent(p, c, n, DataType::SliderPack)
{
    // The order must match the Properties enum: sliderAmount equals
    // ScriptComponent::numProperties, so its name is added first. Swapping two names would make
    // getIndexOf() pick the wrong case in setPropertyChecked.
    for (const auto* id : {"sliderAmount", "stepSize", "flashActive", "showValueOverlay", "SliderPackIndex",
                           "mouseUpCallback", "stepSequencerMode"})
        addPropertyId(id);

    // A width or height of 0 or less falls back to 200 or 100, so a size of 0 x 50 becomes 200 x
    // 50. The defaults must be in place before initPropertyFromTreeOrDefault() falls back on them.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::defaultValue, 1.0},
                                                  {ScriptComponent::bgColour, static_cast<juce::int64>(0)},
                                                  {ScriptComponent::itemColour, static_cast<juce::int64>(0x77FFFFFF)},
                                                  {ScriptComponent::itemColour2, static_cast<juce::int64>(0x77FFFFFF)},
                                                  {ScriptComponent::textColour, static_cast<juce::int64>(0x33FFFFFF)},
                                                  {mouseUpCallback, false},
                                                  {stepSequencerMode, false},
                                                  {sliderAmount, 16},
                                                  {stepSize, 0.01},
                                                  {flashActive, true},
                                                  {showValueOverlay, true},
                                                  {SliderPackIndex, 0}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();

    for (int index :
         {static_cast<int>(sliderAmount), static_cast<int>(ScriptComponent::min),
          static_cast<int>(ScriptComponent::max), static_cast<int>(stepSize), static_cast<int>(flashActive),
          static_cast<int>(showValueOverlay), static_cast<int>(ScriptComponent::processorId),
          static_cast<int>(SliderPackIndex), static_cast<int>(mouseUpCallback), static_cast<int>(stepSequencerMode)})
        initPropertyFromTreeOrDefault(index);

    // Comes after processorId and SliderPackIndex have their initial values, because these two say
    // which data object to bind.
    refreshDataObject();

    addFunction(RUNA_API_NAME("setSliderAtIndex"), script_slider_pack_cpp::setSliderAtIndex);
    addFunction(RUNA_API_NAME("getSliderValueAt"), script_slider_pack_cpp::getSliderValueAt);
    addFunction(RUNA_API_NAME("setAllValues"), script_slider_pack_cpp::setAllValues);
    addFunction(RUNA_API_NAME("setAllValuesWithUndo"), script_slider_pack_cpp::setAllValuesWithUndo);
    addFunction(RUNA_API_NAME("getNumSliders"), script_slider_pack_cpp::getNumSliders);
    addFunction(RUNA_API_NAME("referToData"), script_slider_pack_cpp::referToData);
    addFunction(RUNA_API_NAME("setWidthArray"), script_slider_pack_cpp::setWidthArray);
    addFunction(RUNA_API_NAME("getDataAsBuffer"), script_slider_pack_cpp::getDataAsBuffer);
    addFunction(RUNA_API_NAME("setAllValueChangeCausesCallback"),
                script_slider_pack_cpp::setAllValueChangeCausesCallback);
    addFunction(RUNA_API_NAME("setUsePreallocatedLength"), script_slider_pack_cpp::setUsePreallocatedLength);
}

ScriptingApi::Content::ScriptSliderPack::~ScriptSliderPack()
{
    // Weak references to this object turn null here, before its members and base classes are
    // destroyed.
    masterReference.clear();
}

// Null when nothing is bound or the bound object is of another type, so each caller has to test
// the result.
SliderPackData* ScriptingApi::Content::ScriptSliderPack::getSliderPackData() const
{
    return dynamic_cast<SliderPackData*>(getCachedDataObject());
}

// Hides the stored value behind the buffer. Code that needs the stored value has to call
// ScriptComponent::getValue() by its full name, as changed() and exportAsValueTree() do.
juce::var ScriptingApi::Content::ScriptSliderPack::getValue() const
{
    if (auto* d = getSliderPackData())
        return d->getDataBuffer();

    return {};
}

void ScriptingApi::Content::ScriptSliderPack::setValue(const juce::var& newValue)
{
    ScriptComponent::setValue(newValue);
    setValueUnchecked(newValue);

    if (auto* d = getSliderPackData(); d != nullptr && (newValue.isArray() || newValue.isObject()))
        d->assignValues(newValue, false);
}

// The default travels as a single number, so setAllValues() writes it to every slider: with the
// initial default of 1.0, all 16 sliders become 1.0 and one message follows.
void ScriptingApi::Content::ScriptSliderPack::resetValueToDefault()
{
    auto f = static_cast<float>(static_cast<double>(getPropertyValueAt(ScriptComponent::defaultValue)));
    FloatSanitizers::sanitizeFloatNumber(f);
    setAllValues(static_cast<double>(f));
}

// The callback receives the stored value, such as the index of the edited slider, and not the
// buffer that getValue() would return.
void ScriptingApi::Content::ScriptSliderPack::changed()
{
    if (auto* sp = getScriptProcessor())
        sp->controlCallback(this, ScriptComponent::getValue());
}

// Mirrors the properties that the data object also holds into it, then lets the base class handle
// the property itself. Without a data object only the base class sees the new value.
void ScriptingApi::Content::ScriptSliderPack::setPropertyChecked(const juce::Identifier& id, const juce::var& v,
                                                                 bool notify)
{
    auto* d = getSliderPackData();
    const int index = getIndexOf(id);

    // This property is dropped entirely: neither the data object nor the base class receives it.
    if (index == ScriptComponent::parameterId)
        return;

    if (d != nullptr)
    {
        // setRange() takes start, end and step together, so the two parts that are not being
        // changed come from the data. With a range of 0 to 1 and a step of 0.01, setting max to 10
        // calls setRange(0, 10, 0.01).
        const auto range = d->getRange();

        switch (index)
        {
        case sliderAmount:
            d->setNumSliders(StoredNumber::toInt(v));
            break;
        case ScriptComponent::defaultValue:
            d->setDefaultValue(static_cast<float>(static_cast<double>(v)));
            break;
        case ScriptComponent::min:
            d->setRange(static_cast<double>(v), range.getEnd(), d->getStepSize());
            break;
        case ScriptComponent::max:
            d->setRange(range.getStart(), static_cast<double>(v), d->getStepSize());
            break;
        case stepSize:
            d->setRange(range.getStart(), range.getEnd(), static_cast<double>(v));
            break;
        case flashActive:
            d->setFlashActive(static_cast<bool>(v));
            break;
        case showValueOverlay:
            d->setShowValueOverlay(static_cast<bool>(v));
            break;
        default:
            break;
        }
    }

    ComplexDataScriptComponent::setPropertyChecked(id, v, notify);
}

juce::StringArray ScriptingApi::Content::ScriptSliderPack::getPropertyOptions(const juce::Identifier& id) const
{
    if (getIndexOf(id) == stepSize)
        return {"0.01", "0.1", "1.0"};

    return ComplexDataScriptComponent::getPropertyOptions(id);
}

juce::ValueTree ScriptingApi::Content::ScriptSliderPack::exportAsValueTree() const
{
    // the values travel as "data"; "value" keeps the stored value, not the buffer
    auto v = ComplexDataScriptComponent::exportAsValueTree();
    const auto stored = ScriptComponent::getValue();

    // A stored list is left out because "data" already carries the values. A stored index such as
    // 3 is written as 3.0.
    if (stored.isArray() || stored.isObject())
        v.removeProperty("value", nullptr);
    else
        v.setProperty("value", static_cast<double>(stored), nullptr);

    return v;
}

void ScriptingApi::Content::ScriptSliderPack::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t,
                                                                 juce::var newValue)
{
    // an edit of one value (its index) or of all (-1)
    if (t != ComplexDataUIUpdaterBase::EventType::IndexChange)
        return;

    // Must precede changed(), which passes on whatever is stored. After an edit of slider 3 the
    // callback gets 3; after a change of all sliders it gets -1.
    setValueUnchecked(StoredNumber::toInt(newValue));
    changed();
}

void ScriptingApi::Content::ScriptSliderPack::setSliderAtIndex(int index, double newValue)
{
    auto* d = getSliderPackData();

    if (d == nullptr)
        return;

    // The stored value becomes the index, not the new slider value; the latter goes only into the
    // data object.
    setValueUnchecked(index);
    d->setValue(index, static_cast<float>(newValue), juce::dontSendNotification, false);

    // This is a display message, not the index-change message that setAllValues() sends;
    // onComplexDataEvent() acts on IndexChange alone. With the flag off, no message is sent from
    // here.
    if (allValueChangeCausesCallback)
        d->getUpdater().sendDisplayValueMessage(static_cast<float>(index), juce::sendNotificationAsync, false);
}

double ScriptingApi::Content::ScriptSliderPack::getSliderValueAt(int index)
{
    auto* d = getSliderPackData();

    if (d == nullptr)
        return 0.0;

    // Reading has a side effect: the slider that was read becomes the displayed one, which is why
    // this method is not const.
    d->setDisplayedIndex(index);
    return static_cast<double>(d->getValue(index));
}

// Never changes the number of sliders, and leaves the stored value alone until the index-change
// event arrives.
void ScriptingApi::Content::ScriptSliderPack::setAllValues(const juce::var& v)
{
    auto* d = getSliderPackData();

    if (d == nullptr)
        return;

    const int n = d->getNumSliders();
    const script_slider_pack_cpp::Elements elements(v);

    if (elements.isList())
    {
        // The shorter length wins. With 16 sliders, a list of 3 sets sliders 0 to 2 and leaves the
        // rest as they were, while a list of 20 loses its last 4 elements.
        const int m = juce::jmin(n, elements.size());

        for (int i = 0; i < m; ++i)
            d->setValue(i, elements.at(i), juce::dontSendNotification, false);
    }
    else
    {
        const auto f = static_cast<float>(static_cast<double>(v));

        for (int i = 0; i < n; ++i)
            d->setValue(i, f, juce::dontSendNotification, false);
    }

    // One message stands for the whole loop, whose writes were silent. Only the index change leads
    // on to the control callback; the other branch posts a display message instead.
    if (allValueChangeCausesCallback)
        d->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, -1);
    else
        d->getUpdater().sendDisplayValueMessage(-1.0f, juce::sendNotificationAsync, true);
}

// Collects the values first and hands them over in a single call, instead of writing slider by
// slider as setAllValues() does. The allValueChangeCausesCallback flag is not consulted here.
void ScriptingApi::Content::ScriptSliderPack::setAllValuesWithUndo(const juce::var& v)
{
    auto* d = getSliderPackData();

    if (d == nullptr)
        return;

    const script_slider_pack_cpp::Elements elements(v);
    // A list keeps its own length, so 20 elements are all passed on even with 16 sliders. A single
    // number is repeated once per slider.
    const int k = elements.isList() ? elements.size() : d->getNumSliders();
    juce::Array<float> values;
    values.ensureStorageAllocated(k);

    for (int i = 0; i < k; ++i)
        values.add(elements.isList() ? elements.at(i) : static_cast<float>(static_cast<double>(v)));

    d->setFromFloatArray(values, juce::sendNotificationAsync, true);
}

int ScriptingApi::Content::ScriptSliderPack::getNumSliders() const
{
    auto* d = getSliderPackData();
    return d != nullptr ? d->getNumSliders() : 0;
}

void ScriptingApi::Content::ScriptSliderPack::setWidthArray(const juce::var& widths)
{
    // an array of another length than one more than the sliders is taken too
    if (widths.getArray() == nullptr)
        return;

    // The array is copied, so elements the script adds or replaces later have no effect until it
    // calls this again. A value that is not an array keeps the previous widths.
    widthArray = *widths.getArray();
    sendChangeMessage();
}

// The length is not remembered by the component: a call made while no data object is bound is
// lost.
void ScriptingApi::Content::ScriptSliderPack::setUsePreallocatedLength(int length)
{
    if (auto* d = getSliderPackData())
        d->setUsePreallocatedLength(length);
}

// Creates a new wrapper on each call and keeps no pointer to it.
ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptSliderPack::makeWrapper(ScriptContentComponent* content,
                                                                                    int index)
{
    return new ScriptCreatedComponentWrappers::SliderPackWrapper(content, index);
}

} // namespace runa
