/*
 * Implements the script-side slider: its property table, its modes and styles, the conversion
 * between value and normalised position, and its saved state. Script calls arrive through the
 * static Wrapper functions, which convert the arguments and forward them to the members. Property
 * writes arrive through setPropertyChecked, which sends mode, style and midpoint to the same
 * setters the script uses. A mode is an index into one name list, and that index selects range,
 * suffix and text converter. Both normalised conversions rebuild their curve from the current
 * properties through getSkewedRange, so no cached skew can go stale.
 */
#include "scripting/components/ScriptSlider.h"

#include "scripting/wrappers/SliderWrapper.h"

#include "core/util/FloatSanitizers.h"

#include <cmath>

namespace runa
{

namespace script_slider_cpp
{

using Slider = ScriptingApi::Content::ScriptSlider;

// The cast is unchecked. It holds because the Wrapper functions are registered only in the
// ScriptSlider constructor, so the object they receive is a slider.
Slider& self(ApiClass* o)
{
    return *static_cast<Slider*>(o);
}

// Uses the conversion of juce::var: a void value gives 0.0 and text is parsed as a number, so
// "0.1" gives 0.1.
double asDouble(const juce::var& v)
{
    return static_cast<double>(v);
}

// The result has float precision even where callers widen it again: 0.1 comes back as roughly
// 0.10000000149. The sanitiser works on f in place.
float sanitised(const juce::var& v)
{
    auto f = static_cast<float>(static_cast<double>(v));
    FloatSanitizers::sanitizeFloatNumber(f);
    return f;
}

// The position in this list is the mode index that getModeRange, getModeSuffix and
// getValueToTextConverterForMode switch on. Inserting or reordering a name means changing all
// three, as well as the literal 4 (Linear) in setMode.
const juce::StringArray& modeNames()
{
    static const juce::StringArray names{"Frequency", "Decibel",  "Time", "TempoSync",
                                         "Linear",    "Discrete", "Pan",  "NormalizedPercentage"};
    return names;
}

// The order must match the styles array in setStyle, which is indexed with the position found
// here.
const juce::StringArray& styleNames()
{
    static const juce::StringArray names{"Knob", "Horizontal", "Vertical", "Range"};
    return names;
}

// Adapters with the plain static signature that the API registration takes. Setters return an
// empty var, so a script sees no result from them.
struct Wrapper
{
    static juce::var setValuePopupFunction(ApiClass* o, juce::var f)
    {
        self(o).setValuePopupFunction(f);
        return {};
    }
    static juce::var setMidPoint(ApiClass* o, juce::var v)
    {
        self(o).setMidPoint(asDouble(v));
        return {};
    }
    static juce::var setRange(ApiClass* o, juce::var mn, juce::var mx, juce::var step)
    {
        self(o).setRange(asDouble(mn), asDouble(mx), asDouble(step));
        return {};
    }
    static juce::var setMode(ApiClass* o, juce::var m)
    {
        self(o).setMode(m.toString());
        return {};
    }
    static juce::var setStyle(ApiClass* o, juce::var s)
    {
        self(o).setStyle(s.toString());
        return {};
    }
    static juce::var setMinValue(ApiClass* o, juce::var v)
    {
        self(o).setMinValue(asDouble(v));
        return {};
    }
    static juce::var setMaxValue(ApiClass* o, juce::var v)
    {
        self(o).setMaxValue(asDouble(v));
        return {};
    }
    static juce::var getMinValue(ApiClass* o) { return self(o).getMinValue(); }
    static juce::var getMaxValue(ApiClass* o) { return self(o).getMaxValue(); }
    static juce::var contains(ApiClass* o, juce::var v) { return self(o).contains(asDouble(v)); }
    static juce::var createModifiers(ApiClass* o)
    {
        // The returned var holds the reference that keeps the new object alive.
        return juce::var(new Slider::ModifierObject(self(o).getScriptProcessor()));
    }
    static juce::var setModifiers(ApiClass* o, juce::var action, juce::var flags)
    {
        self(o).setModifiers(action.toString(), flags);
        return {};
    }
};

} // namespace script_slider_cpp

// The 12 passed to the base equals the number of addConstant calls below; change both together.
ScriptingApi::Content::ScriptSlider::ModifierObject::ModifierObject(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 12)
{
    addConstant("TextInput", "TextInput");
    addConstant("FineTune", "FineTune");
    addConstant("ResetToDefault", "ResetToDefault");
    addConstant("ContextMenu", "ContextMenu");
    // The non-zero flags are single bits and can be combined: shiftDown | rightClick is 1 | 32 =
    // 33. cmdDown and ctrlDown share the value 2, so a stored flag can't tell them apart. The
    // value 0 for disabled sets no bit at all.
    addConstant("disabled", 0);
    addConstant("noKeyModifier", 1024);
    addConstant("shiftDown", 1);
    addConstant("rightClick", 32);
    addConstant("cmdDown", 2);
    addConstant("altDown", 4);
    addConstant("ctrlDown", 2);
    addConstant("doubleClick", 512);
}

// Gives the value at the halfway position of the range. Without a centre the skew stays 1 and 2^-1
// = 0.5 yields the arithmetic middle, so Pan gives -100 + 200 * 0.5 = 0. With a centre the formula
// leads back to it, apart from rounding: Time has the ratio 1000 / 20000 = 0.05 and returns about
// 1000. An empty or reversed range returns start.
double ScriptingApi::Content::ScriptSlider::ModeRange::getMiddle() const
{
    if (!(start < end))
        return start;

    double skew = 1.0;

    // A centre equal to start would need log(0), so it has to lie strictly inside the range.
    if (hasCentre && start <= centre && centre < end && centre > start)
        skew = std::log(0.5) / std::log((centre - start) / (end - start));

    return start + (end - start) * std::pow(2.0, -1.0 / skew);
}

// The values are start, end, step, centre and whether the centre counts; the -1.0 centres are
// ignored because their flag is false. An index of -1, from a name that isn't in the list, lands
// in the default case with step 0.0.
ScriptingApi::Content::ScriptSlider::ModeRange ScriptingApi::Content::ScriptSlider::getModeRange(int modeIndex)
{
    switch (modeIndex)
    {
    case 0:
        return {20.0, 20000.0, 1.0, 1500.0, true};
    case 1:
        return {-100.0, 0.0, 0.1, -18.0, true};
    case 2:
        return {0.0, 20000.0, 1.0, 1000.0, true};
    case 3:
        return {0.0, 18.0, 1.0, -1.0, false};
    case 4:
        return {0.0, 1.0, 0.01, -1.0, false};
    case 5:
        return {0.0, 1.0, 1.0, -1.0, false};
    case 6:
        return {-100.0, 100.0, 1.0, -1.0, false};
    case 7:
        return {0.0, 1.0, 0.01, -1.0, false};
    default:
        return {0.0, 1.0, 0.0, -1.0, false};
    }
}

// Only Pan looks at the value: anything above zero gives R, and zero itself counts as L.
juce::String ScriptingApi::Content::ScriptSlider::getModeSuffix(int modeIndex, float currentValue)
{
    switch (modeIndex)
    {
    case 0:
        return " Hz";
    case 1:
        return " dB";
    case 2:
        return " ms";
    case 6:
        return currentValue > 0.0f ? "R" : "L";
    case 7:
        return "%";
    default:
        return {};
    }
}

ScriptingApi::Content::ScriptSlider::ScriptSlider(ProcessorWithScriptingContent* p, Content* c,
                                                  const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    // getIdFor and getIndexOf translate between these ids and the enum indices used below, so the
    // two have to be kept in step.
    static const juce::Identifier ids[] = {
        "mode",        "style",       "stepSize",        "middlePosition",   "suffix",        "filmstripImage",
        "numStrips",   "isVertical",  "scaleFactor",     "mouseSensitivity", "dragDirection", "showValuePopup",
        "showTextBox", "scrollWheel", "enableMidiLearn", "sendValueOnDrag"};

    for (const auto& id : ids)
        addPropertyId(id);

    addPriorityProperty(getIdFor(mode));

    setDefaultValue(ScriptComponent::x, xPos);
    setDefaultValue(ScriptComponent::y, yPos);
    setDefaultValue(ScriptComponent::width, w > 0 ? w : 128);
    setDefaultValue(ScriptComponent::height, h > 0 ? h : 48);

    // Min 0, max 1, step 0.01 and midpoint -1.0 are exactly what setMode accepts as an untouched
    // Linear slider. With other defaults here, the first mode change on a new slider would no
    // longer bring in the range of the new mode.
    const std::pair<int, juce::var> defaults[] = {{mode, "Linear"},
                                                  {style, "Knob"},
                                                  {middlePosition, -1.0},
                                                  {stepSize, 0.01},
                                                  {ScriptComponent::min, 0.0},
                                                  {ScriptComponent::max, 1.0},
                                                  {ScriptComponent::defaultValue, 0.0},
                                                  {suffix, ""},
                                                  {filmstripImage, "Use default skin"},
                                                  {numStrips, 0},
                                                  {isVertical, true},
                                                  {scaleFactor, 1.0},
                                                  {mouseSensitivity, 1.0},
                                                  {dragDirection, "Diagonal"},
                                                  {showValuePopup, "No"},
                                                  {showTextBox, true},
                                                  {scrollWheel, true},
                                                  {enableMidiLearn, true},
                                                  {sendValueOnDrag, true}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    // The mode goes before the other stored properties because setting it can replace min, max,
    // stepSize, suffix and middlePosition; the stored values read next must have the last word.
    if (getPropertyValueTree().hasProperty(getIdFor(mode)))
        initPropertyFromTreeOrDefault(mode);

    for (int index :
         {static_cast<int>(style), static_cast<int>(middlePosition), static_cast<int>(stepSize),
          static_cast<int>(ScriptComponent::min), static_cast<int>(ScriptComponent::max), static_cast<int>(suffix),
          static_cast<int>(filmstripImage), static_cast<int>(ScriptComponent::linkedTo)})
        initPropertyFromTreeOrDefault(index);

    using W = script_slider_cpp::Wrapper;
    RUNA_ADD_API_METHOD(W, setValuePopupFunction);
    RUNA_ADD_API_METHOD(W, setMidPoint);
    RUNA_ADD_API_METHOD(W, setRange);
    RUNA_ADD_API_METHOD(W, setMode);
    RUNA_ADD_API_METHOD(W, setStyle);
    RUNA_ADD_API_METHOD(W, setMinValue);
    RUNA_ADD_API_METHOD(W, setMaxValue);
    RUNA_ADD_API_METHOD(W, getMinValue);
    RUNA_ADD_API_METHOD(W, getMaxValue);
    RUNA_ADD_API_METHOD(W, contains);
    RUNA_ADD_API_METHOD(W, createModifiers);
    RUNA_ADD_API_METHOD(W, setModifiers);
}

ScriptingApi::Content::ScriptSlider::~ScriptSlider()
{
    // Weak references to the slider turn null here, before its members are destroyed.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptSlider::applyTypeDeactivations()
{
    activate(getIdFor(ScriptComponent::isPluginParameter));
}

// The cases with their own branch don't use the notify argument; the setters decide for themselves
// what they pass on. Everything else goes to the base class.
void ScriptingApi::Content::ScriptSlider::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                             bool notify)
{
    using namespace script_slider_cpp;
    const int index = getIndexOf(id);

    if (index == mode)
        setMode(newValue.toString());
    else if (index == style)
        setStyle(newValue.toString());
    else if (index == middlePosition)
        setMidPoint(asDouble(newValue));
    else if (index == ScriptComponent::defaultValue)
    {
        auto v = asDouble(newValue);
        const auto lo = asDouble(getPropertyValueAt(ScriptComponent::min));
        const auto hi = asDouble(getPropertyValueAt(ScriptComponent::max));
        // Clamps to the range as it is at this moment: with 0 to 1, a default of 5 is stored as 1.
        // The lower bound is tested first, and a plain comparison is used instead of jlimit, so a
        // reversed range still yields one of its two bounds.
        v = lo > v ? lo : juce::jmin(hi, v);
        setPropertyValueAt(index, static_cast<double>(sanitised(v)), false);
    }
    else if (index == filmstripImage)
    {
        const auto t = newValue.toString();
        // An empty text and the default entry are stored as the same text, so readers have one
        // spelling to compare with.
        setPropertyValueAt(index, t.isEmpty() || t == "Use default skin" ? juce::String("Use default skin") : t, false);
    }
    else
        ScriptComponent::setPropertyChecked(id, newValue, notify);
}

// setMode also uses the mode list from here to validate names and find the index, so it must stay
// identical to modeNames.
juce::StringArray ScriptingApi::Content::ScriptSlider::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case mode:
        return script_slider_cpp::modeNames();
    case style:
        return script_slider_cpp::styleNames();
    case stepSize:
        return {"0.01", "0.1", "1.0"};
    case filmstripImage:
        return {"Load new File", "Use default skin"};
    case dragDirection:
        return {"Diagonal", "Vertical", "Horizontal"};
    case showValuePopup:
        return {"No", "Above", "Below", "Left", "Right"};
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

juce::Array<std::pair<int, juce::var>> ScriptingApi::Content::ScriptSlider::getLinkedPropertyPairs() const
{
    juce::Array<std::pair<int, juce::var>> list;
    // A mode change can rewrite the range, step, suffix and midpoint, so the mode comes ahead of
    // the entries for those properties.
    list.add({mode, {}});
    list.addArray(ScriptComponent::getLinkedPropertyPairs());

    for (int index : {static_cast<int>(middlePosition), static_cast<int>(stepSize), static_cast<int>(suffix),
                      static_cast<int>(ScriptComponent::defaultValue)})
        list.add({index, {}});

    return list;
}

// Switches the mode and brings in its standard range, but only if the user hasn't changed the
// range of the old mode. A new slider set to "Frequency" gets 20 to 20000, step 1, suffix " Hz"
// and midpoint 1500. If max had been set to 2 before, only the mode changes and the suffix stays
// too.
void ScriptingApi::Content::ScriptSlider::setMode(const juce::String& modeName)
{
    using namespace script_slider_cpp;
    const auto names = getPropertyOptions(getIdFor(mode));
    const int k = names.indexOf(modeName);

    if (k < 0)
    {
        // An unknown name selects the index of Linear and leaves all properties as they are.
        currentMode = 4;
        return;
    }

    currentMode = k;
    // Must be read before the mode property is overwritten below, because it describes the mode
    // being left.
    const auto oldRange = getModeRange(names.indexOf(getPropertyValueAt(mode).toString()));
    const auto mid = asDouble(getPropertyValueAt(middlePosition));

    // Exact comparison works since these numbers were stored unchanged from the same table. The
    // midpoint may be the unset marker -1.0 or the getMiddle result that an earlier mode change
    // stored, so several mode changes in a row each still count as untouched.
    const bool untouched = asDouble(getPropertyValueAt(ScriptComponent::min)) == oldRange.start &&
                           asDouble(getPropertyValueAt(ScriptComponent::max)) == oldRange.end &&
                           asDouble(getPropertyValueAt(stepSize)) == oldRange.stepSize &&
                           (mid == -1.0 || mid == oldRange.getMiddle());

    setPropertyValueAt(mode, modeName, true);

    const auto newRange = getModeRange(k);

    if (untouched && newRange.end - newRange.start != 0.0)
    {
        setPropertyValueAt(ScriptComponent::min, newRange.start, false);
        setPropertyValueAt(ScriptComponent::max, newRange.end, false);
        setPropertyValueAt(stepSize, newRange.stepSize, false);
        setPropertyValueAt(suffix, getModeSuffix(k, static_cast<float>(asDouble(getValue()))), false);
        // Has to follow the writes of min and max, because setMidPoint checks against the stored
        // range; with the old one, 1500 would be outside 0 to 1 and be replaced.
        setMidPoint(newRange.getMiddle());
    }
}

// Stores the value shown at the halfway position. The marker -1.0 is kept as it is; other values
// outside the range, or on its edges, become the arithmetic middle: for 20 to 20000, a value of 10
// becomes 20 + 19980 / 2 = 10010. If max is below min, top equals lo and the result is min.
void ScriptingApi::Content::ScriptSlider::setMidPoint(double v)
{
    using namespace script_slider_cpp;

    if (v != -1.0)
    {
        const auto lo = asDouble(getPropertyValueAt(ScriptComponent::min));
        const auto hi = asDouble(getPropertyValueAt(ScriptComponent::max));
        const auto top = juce::jmax(lo, hi);

        if (v <= lo || v >= top)
            v = lo + (top - lo) / 2.0;
    }

    setPropertyValueAt(middlePosition, v, true);
}

void ScriptingApi::Content::ScriptSlider::setStyle(const juce::String& styleName)
{
    // Parallel to styleNames: Knob is the rotary style, Range the one with two values.
    static const juce::Slider::SliderStyle styles[] = {juce::Slider::RotaryHorizontalVerticalDrag,
                                                       juce::Slider::LinearBar, juce::Slider::LinearBarVertical,
                                                       juce::Slider::TwoValueHorizontal};

    if (const int i = script_slider_cpp::styleNames().indexOf(styleName); i >= 0)
        sliderStyle = styles[i];

    setPropertyValueAt(style, styleName, true);
}

// Leaves middlePosition alone. A midpoint that falls outside the new range is replaced by the
// middle when getSkewedRange reads it, while the stored property keeps its value.
void ScriptingApi::Content::ScriptSlider::setRange(double minValue, double maxValue, double step)
{
    setPropertyValueAt(ScriptComponent::min, minValue, false);
    setPropertyValueAt(ScriptComponent::max, maxValue, false);
    setPropertyValueAt(stepSize, step, true);
}

// Has an effect only in a range style. The value is neither clamped to the slider's range nor
// ordered against rangeMax.
void ScriptingApi::Content::ScriptSlider::setMinValue(double v)
{
    if (!isRangeStyle())
        return;

    rangeMin = v;
    triggerAsyncUpdate();
}

void ScriptingApi::Content::ScriptSlider::setMaxValue(double v)
{
    if (!isRangeStyle())
        return;

    rangeMax = v;
    triggerAsyncUpdate();
}

void ScriptingApi::Content::ScriptSlider::setValuePopupFunction(const juce::var& f)
{
    valuePopupFunction = f;
    // The function is not a property, so storing it notifies nobody. This sends a change message
    // for parameterId, whose value stays the same, to reach the listeners of the property tree.
    getPropertyValueTree().sendPropertyChangeMessage(getIdFor(ScriptComponent::parameterId));
}

// Collects one entry per action: a second call for the same action replaces its flags, other
// actions stay. An empty action adds nothing, but the object exists afterwards.
void ScriptingApi::Content::ScriptSlider::setModifiers(const juce::String& action, const juce::var& flags)
{
    if (modifiers.getDynamicObject() == nullptr)
        modifiers = juce::var(new juce::DynamicObject());

    if (action.isNotEmpty())
        modifiers.getDynamicObject()->setProperty(juce::Identifier(action), flags);
}

// Derives the curve for both normalised conversions. The skew is chosen so that the midpoint lands
// at 0.5: for 20 to 20000 with midpoint 1500, the ratio is 1480 / 19980 = 0.0741 and the skew
// log(0.5) / log(0.0741), about 0.266. A midpoint in the exact middle gives 1.
ScriptingApi::Content::ScriptSlider::SkewedRange ScriptingApi::Content::ScriptSlider::getSkewedRange() const
{
    using namespace script_slider_cpp;
    SkewedRange r;
    r.start = asDouble(getPropertyValueAt(ScriptComponent::min));
    r.end = asDouble(getPropertyValueAt(ScriptComponent::max));
    const auto step = asDouble(getPropertyValueAt(stepSize));
    auto mid = asDouble(getPropertyValueAt(middlePosition));
    const auto top = juce::jmax(r.start, r.end);

    // Written as a negated test so that a NaN midpoint also falls back to the middle.
    if (!(mid >= r.start && mid < top))
        mid = r.start + (top - r.start) / 2.0;

    // The strict comparisons keep the ratio below between 0 and 1, where its logarithm is finite
    // and not zero. A midpoint equal to start passes the fallback above but makes the range
    // unusable here.
    r.usable = r.start < r.end && r.start < mid && mid < r.end && step > 0.0;

    if (r.usable)
        r.skew = std::log(0.5) / std::log((mid - r.start) / (r.end - r.start));

    return r;
}

// Inverse of getValueNormalized. With the 1500 midpoint, 0.5 becomes 0.5^(1 / 0.266) = 0.0741, and
// 20 + 19980 * 0.0741 gives 1500 again. The result isn't rounded to stepSize, and an unusable
// range leaves the value unchanged.
void ScriptingApi::Content::ScriptSlider::setValueNormalized(double p)
{
    const auto r = getSkewedRange();

    if (!r.usable)
        return;

    auto q = juce::jlimit(0.0, 1.0, p);

    // Zero skips the curve because log(0) is not finite; it maps to start.
    if (r.skew != 1.0 && q > 0.0)
        q = std::exp(std::log(q) / r.skew);

    setValue(r.start + (r.end - r.start) * q);
}

double ScriptingApi::Content::ScriptSlider::getValueNormalized() const
{
    const auto r = getSkewedRange();

    if (!r.usable)
        return 0.0;

    // Clamping keeps a value below start from giving std::pow a negative base, which would yield
    // NaN.
    const auto p = juce::jlimit(0.0, 1.0, (static_cast<double>(getValue()) - r.start) / (r.end - r.start));
    return r.skew == 1.0 ? p : std::pow(p, r.skew);
}

ValueToTextConverter ScriptingApi::Content::ScriptSlider::getValueToTextConverter() const
{
    return getValueToTextConverterForMode(getPropertyValueAt(mode).toString());
}

// Decibel, Linear, Discrete and unknown names get no standard function, which leaves the converter
// inactive. The step of 0.01 is fixed here and doesn't follow the slider's stepSize.
ValueToTextConverter ScriptingApi::Content::ScriptSlider::getValueToTextConverterForMode(const juce::String& modeName)
{
    ValueToTextConverter c;
    c.stepSize = 0.01;

    using F = ValueDisplayConverter::StandardFunction;

    switch (script_slider_cpp::modeNames().indexOf(modeName))
    {
    case 0:
        c.setStandardFunctions(F::Frequency);
        break;
    case 2:
        c.setStandardFunctions(F::Time);
        break;
    case 3:
        c.setStandardFunctions(F::TempoSync);
        break;
    case 6:
        c.setStandardFunctions(F::Pan);
        break;
    case 7:
        c.setStandardFunctions(F::NormalizedPercentage);
        break;
    default:
        break;
    }

    c.active = c.valueToText != nullptr;
    return c;
}

juce::ValueTree ScriptingApi::Content::ScriptSlider::exportAsValueTree() const
{
    auto v = ScriptComponent::exportAsValueTree();

    // The two range ends are saved only for the Range style; other styles export just the base
    // state.
    if (getPropertyValueAt(style).toString() == "Range")
    {
        v.setProperty("rangeMin", rangeMin, nullptr);
        v.setProperty("rangeMax", rangeMax, nullptr);
    }

    return v;
}

void ScriptingApi::Content::ScriptSlider::restoreFromValueTree(const juce::ValueTree& v)
{
    ScriptComponent::restoreFromValueTree(v);
    // State saved without these entries resets both ends to 0 and 1 instead of keeping the present
    // ones.
    rangeMin = static_cast<double>(v.getProperty("rangeMin", 0.0));
    rangeMax = static_cast<double>(v.getProperty("rangeMax", 1.0));
}

void ScriptingApi::Content::ScriptSlider::resetValueToDefault()
{
    // Takes the same route through float as a default set by setPropertyChecked, so a default that
    // only comes from the constructor ends up with the same precision.
    setValue(static_cast<double>(script_slider_cpp::sanitised(getPropertyValueAt(ScriptComponent::defaultValue))));
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptSlider::makeWrapper(ScriptContentComponent* content,
                                                                                int index)
{
    return new ScriptCreatedComponentWrappers::SliderWrapper(content, index);
}

} // namespace runa
