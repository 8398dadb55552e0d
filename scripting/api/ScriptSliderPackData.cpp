/*
 * Gives a script access to a slider pack that is looked up again on each call. Script calls arrive
 * in static functions that convert the arguments and forward to the methods, while index access
 * enters through assignByIndex() and readByIndex(). The methods fetch the pack through one typed
 * getter and fall back to doing nothing, or to a neutral result, when there is none. Changes can
 * be made with or without undo: the named calls fix this by their name, and only index assignment
 * follows the stored flag.
 */
#include "scripting/api/ScriptSliderPackData.h"

#include "modules/dsp/VariantBuffer.h"
#include "scripting/interpreter/VarKind.h"
#include "ui/data/SliderPackData.h"

namespace runa
{

namespace slider_pack_reference_cpp
{
// Adapters between the script's var arguments and the typed methods. Those without a result return
// undefined to the script.
struct Wrapper
{
    // An unchecked cast, valid because the functions are registered by the constructor of this
    // very class.
    static ScriptingObjects::ScriptSliderPackData& self(ApiClass* o)
    {
        return *static_cast<ScriptingObjects::ScriptSliderPackData*>(o);
    }

    // Reads the var as a double and then narrows it, so a script number is rounded to the nearest
    // float: 0.1 comes back from the pack as roughly 0.100000001.
    static float toFloat(const juce::var& v) { return static_cast<float>(static_cast<double>(v)); }

    // Passes false for undo whatever setAssignIsUndoable() has set; a script that wants an
    // undoable change calls setValueWithUndo() or assigns by index with the flag on.
    static juce::var setValue(ApiClass* o, juce::var i, juce::var v)
    {
        self(o).setValue(VarKind::toInt(i), toFloat(v), false);
        return juce::var::undefined();
    }

    static juce::var setValueWithUndo(ApiClass* o, juce::var i, juce::var v)
    {
        self(o).setValue(VarKind::toInt(i), toFloat(v), true);
        return juce::var::undefined();
    }

    static juce::var setNumSliders(ApiClass* o, juce::var n)
    {
        self(o).setNumSliders(VarKind::toInt(n));
        return juce::var::undefined();
    }

    static juce::var getValue(ApiClass* o, juce::var i) { return self(o).getValue(VarKind::toInt(i)); }
    static juce::var getNumSliders(ApiClass* o) { return self(o).getNumSliders(); }

    static juce::var setRange(ApiClass* o, juce::var mn, juce::var mx, juce::var step)
    {
        self(o).setRange(static_cast<double>(mn), static_cast<double>(mx), static_cast<double>(step));
        return juce::var::undefined();
    }

    static juce::var setUsePreallocatedLength(ApiClass* o, juce::var n)
    {
        self(o).setUsePreallocatedLength(VarKind::toInt(n));
        return juce::var::undefined();
    }

    // Hands the var over unconverted, since setAllValues() picks its path from the kind of value
    // it gets.
    static juce::var setAllValues(ApiClass* o, juce::var v)
    {
        self(o).setAllValues(v, false);
        return juce::var::undefined();
    }

    static juce::var setAllValuesWithUndo(ApiClass* o, juce::var v)
    {
        self(o).setAllValues(v, true);
        return juce::var::undefined();
    }

    static juce::var getDataAsBuffer(ApiClass* o) { return self(o).getDataAsBuffer(); }

    static juce::var setAssignIsUndoable(ApiClass* o, juce::var v)
    {
        self(o).setAssignIsUndoable(static_cast<bool>(v));
        return juce::var::undefined();
    }

    static juce::var toBase64(ApiClass* o) { return self(o).toBase64(); }

    static juce::var fromBase64(ApiClass* o, juce::var text)
    {
        self(o).fromBase64(text.toString());
        return juce::var::undefined();
    }
};
} // namespace slider_pack_reference_cpp

ScriptingObjects::ScriptSliderPackData::ScriptSliderPackData(ProcessorWithScriptingContent* p, int index,
                                                             ProcessorWithExternalData* holder)
    : ScriptComplexDataReferenceBase(p, index, DataType::SliderPack, holder)
{
    using W = slider_pack_reference_cpp::Wrapper;

    addFunction(RUNA_API_NAME("setValue"), W::setValue);
    addFunction(RUNA_API_NAME("setNumSliders"), W::setNumSliders);
    addFunction(RUNA_API_NAME("getValue"), W::getValue);
    addFunction(RUNA_API_NAME("getNumSliders"), W::getNumSliders);
    addFunction(RUNA_API_NAME("setRange"), W::setRange);
    // These calls come from the base class, so they are registered here alongside the calls of
    // this type.
    addCommonCalls();
    addFunction(RUNA_API_NAME("setUsePreallocatedLength"), W::setUsePreallocatedLength);
    addFunction(RUNA_API_NAME("setAllValuesWithUndo"), W::setAllValuesWithUndo);
    addFunction(RUNA_API_NAME("setAllValues"), W::setAllValues);
    addFunction(RUNA_API_NAME("setValueWithUndo"), W::setValueWithUndo);
    addFunction(RUNA_API_NAME("getDataAsBuffer"), W::getDataAsBuffer);
    addFunction(RUNA_API_NAME("setAssignIsUndoable"), W::setAssignIsUndoable);
    addFunction(RUNA_API_NAME("toBase64"), W::toBase64);
    addFunction(RUNA_API_NAME("fromBase64"), W::fromBase64);
}

ScriptingObjects::ScriptSliderPackData::~ScriptSliderPackData() = default;

// Null when nothing is bound and also when the bound object is of another type. Callers test the
// result each time and do not keep the pointer.
SliderPackData* ScriptingObjects::ScriptSliderPackData::getSliderPackData() const
{
    return dynamic_cast<SliderPackData*>(getDataObject());
}

// Serves ref[i] = x. This is the one place where assignIsUndoable is read, so changing the flag
// affects later index assignments only.
void ScriptingObjects::ScriptSliderPackData::assignByIndex(int index, const juce::var& newValue)
{
    setValue(index, static_cast<float>(static_cast<double>(newValue)), assignIsUndoable);
}

juce::var ScriptingObjects::ScriptSliderPackData::readByIndex(int index) const
{
    return getValue(index);
}

// The notification is asynchronous, so listeners may hear of the change after this call has
// returned. The index goes to the pack as it is, with no range check here.
void ScriptingObjects::ScriptSliderPackData::setValue(int index, float value, bool useUndo)
{
    if (auto* d = getSliderPackData())
        d->setValue(index, value, juce::sendNotificationAsync, useUndo);
}

void ScriptingObjects::ScriptSliderPackData::setNumSliders(int numSliders)
{
    if (auto* d = getSliderPackData())
        d->setNumSliders(numSliders);
}

// Returns 0 without a pack, which a script cannot tell from a slider that stands at 0;
// getNumSliders() helps to tell them apart only if the pack has sliders.
float ScriptingObjects::ScriptSliderPackData::getValue(int index) const
{
    if (auto* d = getSliderPackData())
        return d->getValue(index);

    return 0.0f;
}

int ScriptingObjects::ScriptSliderPackData::getNumSliders() const
{
    if (auto* d = getSliderPackData())
        return d->getNumSliders();

    return 0;
}

void ScriptingObjects::ScriptSliderPackData::setRange(double minValue, double maxValue, double stepSize)
{
    if (auto* d = getSliderPackData())
        d->setRange(minValue, maxValue, stepSize);
}

void ScriptingObjects::ScriptSliderPackData::setUsePreallocatedLength(int length)
{
    if (auto* d = getSliderPackData())
        d->setUsePreallocatedLength(length);
}

// Brings the three accepted kinds of input into one float array and hands that over in a single
// call, so the pack gets one change and not one per slider.
void ScriptingObjects::ScriptSliderPackData::setAllValues(const juce::var& values, bool useUndo)
{
    auto* d = getSliderPackData();

    if (d == nullptr)
        return;

    juce::Array<float> floats;

    // The samples are copied before the pack is written, so the pack's own buffer from
    // getDataAsBuffer() can be passed in as the source.
    if (auto* b = dynamic_cast<juce::VariantBuffer*>(values.getObject()))
    {
        floats.addArray(b->getReadPointer(), b->getNumSamples());
    }
    else if (auto* a = values.getArray())
    {
        // The array sets the length of the list, not the pack: three elements give three floats
        // whatever the number of sliders is.
        for (const auto& v : *a)
            floats.add(static_cast<float>(static_cast<double>(v)));
    }
    else
    {
        // Anything that is neither buffer nor array is read as one number and repeated. With 0.5
        // and four sliders the list is 0.5, 0.5, 0.5, 0.5; with no sliders it is empty.
        const auto f = static_cast<float>(static_cast<double>(values));

        for (int i = 0; i < d->getNumSliders(); ++i)
            floats.add(f);
    }

    d->setFromFloatArray(floats, juce::sendNotificationAsync, useUndo);
}

juce::var ScriptingObjects::ScriptSliderPackData::getDataAsBuffer() const
{
    // Nothing is copied here: a script that writes into this buffer writes into the pack's values,
    // without passing through setValue() and its notification.
    if (auto* d = getSliderPackData())
        return d->getDataBuffer();

    return juce::var::undefined();
}

juce::String ScriptingObjects::ScriptSliderPackData::toBase64() const
{
    if (auto* d = getSliderPackData())
        return d->toBase64();

    return {};
}

void ScriptingObjects::ScriptSliderPackData::fromBase64(const juce::String& text)
{
    // Empty text is ignored, so the string that toBase64() returns for an unbound reference cannot
    // alter a pack when it is passed back in.
    if (auto* d = getSliderPackData(); d != nullptr && text.isNotEmpty())
        d->fromBase64(text);
}

} // namespace runa
