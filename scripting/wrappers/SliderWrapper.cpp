/*
 * Shows a script slider as a knob or linear slider and translates the component's properties into
 * slider settings. The constructor connects the slider to the processor and applies the properties
 * as one batch; afterwards refreshWidget() sends each change to the update method for its group,
 * because range, style, filmstrip and colours each depend on several properties. These methods
 * read the current properties again instead of relying on the changed value. The flag rangeUsable
 * links the range to the enabled state, so a slider with an impossible range stays locked. Drag
 * events open and close the value popup, whose place and text are worked out at the end.
 */
#include "scripting/wrappers/SliderWrapper.h"

#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/frontend/RuSlider.h"
#include "ui/laf/FilmstripLookAndFeel.h"

namespace runa
{

namespace slider_wrapper_cpp
{

using Slider = ScriptingApi::Content::ScriptSlider;
using Action = SliderWithShiftTextBox::Action;

/** Adds or removes one class among the widget's class selectors. */
void writeClassSelector(juce::Component& c, const juce::String& name, bool add)
{
    // Removing the class before adding it keeps repeated style updates from piling up duplicates
    // of it.
    const simple_css::Selector selector(simple_css::SelectorType::Class, name);
    auto classes = simple_css::getClassSelectors(c);
    classes.removeAllInstancesOf(selector);

    if (add)
        classes.add(selector);

    simple_css::writeClassSelectors(c, classes, false);
}

// The cast keeps the bit pattern, so a stored -1 becomes a mask with all 64 bits set.
std::uint64_t asMask(const juce::var& v)
{
    return static_cast<std::uint64_t>(StoredNumber::toInt64(v));
}

} // namespace slider_wrapper_cpp

// Gives a null image whenever there is nothing to draw: no component, an empty reference, the
// default skin, no processor or pool, or a failed load. Callers test isNull() to choose between
// the filmstrip and the ordinary look.
juce::Image ScriptCreatedComponentWrappers::loadFilmstripImage(ScriptCreatedComponentWrapper::ScriptComponent* sc,
                                                               const juce::String& reference)
{
    if (sc == nullptr || reference.isEmpty() || reference == "Use default skin")
        return {};

    auto* p = sc->getScriptProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (mc == nullptr)
        return {};

    auto* pools = mc->getSampleManager().getProjectHandler().getPoolCollection();

    if (pools == nullptr)
        return {};

    auto item = pools->getImagePool().loadFromReference(PoolReference(mc, reference, FileHandlerBase::Images),
                                                        PoolLoadMode::CacheWeak);

    // A copied juce::Image shares its reference-counted pixels, so the caller's copy stays valid
    // after the pool item goes out of scope.
    if (auto* image = item.getData())
        return *image;

    return {};
}

// Without a component the result is a void var, which callers read as 0, false or empty text.
juce::var ScriptCreatedComponentWrappers::propertyOf(const ScriptCreatedComponentWrapper& w, int index)
{
    auto* sc = w.getScriptComponent();
    return sc != nullptr ? sc->getPropertyValueAt(index) : juce::var();
}

void ScriptCreatedComponentWrappers::setCursorFromParentPanels(juce::Component& widget,
                                                               ScriptCreatedComponentWrapper::ScriptComponent* sc)
{
    juce::MouseCursor cursor;

    // When no panel above supplies a cursor, the widget keeps the one it has.
    if (ScriptCreatedComponentWrapper::findCursorInParentPanels(sc, cursor))
        widget.setMouseCursor(cursor);
}

// Copies the component's four colours to the colour ids of MacroControlledObject. They are
// separate from the JUCE slider ids, which updateColours() fills from the same properties.
void ScriptCreatedComponentWrappers::setFrameworkColours(juce::Component& c,
                                                         ScriptCreatedComponentWrapper::ScriptComponent* sc)
{
    if (sc == nullptr)
        return;

    using SC = ScriptCreatedComponentWrapper::ScriptComponent;
    const std::pair<int, int> ids[] = {{MacroControlledObject::bgColour, SC::bgColour},
                                       {MacroControlledObject::itemColour1, SC::itemColour},
                                       {MacroControlledObject::itemColour2, SC::itemColour2},
                                       {MacroControlledObject::textColour, SC::textColour}};

    for (const auto& [colourId, propertyIndex] : ids)
        c.setColour(colourId, juce::Colour(ScriptConversions::colourFromVar(sc->getPropertyValueAt(propertyIndex))));
}

//==============================================================================
ScriptCreatedComponentWrappers::SliderWrapper::SliderWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = getScriptComponent();
    auto* s = new RuSlider(sc->getName().toString());

    {
        // the slider's parts are built once, with every property applied
        const RuSlider::RebuildBatch batch(*s);
        s->addListener(this);
        // Silent, because this object is already a listener and the value comes from the component
        // itself.
        s->setValue(static_cast<double>(sc->getValue()), juce::dontSendNotification);
        s->connectToProcessor(dynamic_cast<Processor*>(getProcessor()), i, sc->getName().toString());
        s->setModulationPopupData(
            dynamic_cast<MacroControlledObject::ModulationPopupData*>(sc->getModulationPopupData()));

        // From here the base owns the slider. The two calls below reach it through getSlider(), so
        // they must come after this one. applyAllProperties() belongs in this constructor, not in
        // the base one, because only now do virtual calls reach the overrides of this class.
        setWidget(s);
        updateModifiers();
        applyAllProperties();
    }

    // The value set above met a slider whose range had not yet been taken from the properties.
    // With min, max and step in place it is read again, still without notifying listeners.
    s->refreshFromProcessor(juce::dontSendNotification);
    setCursorFromParentPanels(*s, sc);
}

// The base class deletes the slider after this body has run, when the listener part of this object
// no longer exists. The slider must therefore let go of it here, while both are still alive.
ScriptCreatedComponentWrappers::SliderWrapper::~SliderWrapper()
{
    if (auto* s = getSlider())
    {
        s->removeListener(this);
        s->stopRebuilding();
    }
}

RuSlider* ScriptCreatedComponentWrappers::SliderWrapper::getSlider() const
{
    return dynamic_cast<RuSlider*>(getComponent());
}

// Sets the modifier keys of the four mouse actions from the script's modifier object. If that is
// not an object, the slider's own modifiers stay untouched. An action missing from the object gets
// the fallback in the table, while an action that is present replaces it entirely, even with 0.
void ScriptCreatedComponentWrappers::SliderWrapper::updateModifiers()
{
    auto* s = getSlider();
    auto* ss = dynamic_cast<slider_wrapper_cpp::Slider*>(getScriptComponent());

    if (s == nullptr || ss == nullptr || ss->getModifiers().getDynamicObject() == nullptr)
        return;

    const auto& mods = ss->getModifiers();

    const std::tuple<const char*, slider_wrapper_cpp::Action, std::uint64_t> actions[] = {
        {"TextInput", slider_wrapper_cpp::Action::TextInput, 1},
        {"ResetToDefault", slider_wrapper_cpp::Action::ResetToDefault, 516},
        {"FineTune", slider_wrapper_cpp::Action::FineTune, 6},
        {"ContextMenu", slider_wrapper_cpp::Action::ContextMenu, 32}};

    for (const auto& [name, action, fallback] : actions)
    {
        SliderWithShiftTextBox::Modifiers m;
        const juce::Identifier id(name);

        if (!mods.hasProperty(id))
            m.anyOf = fallback;
        else if (const auto v = mods[id]; auto* a = v.getArray())
        {
            // An array fills up to three masks in order, and absent ones become 0: [1, 2] gives
            // anyOf 1, alsoOneOf 2 and andOneOf 0. An empty array gives three zeros, not the
            // fallback. A plain number, handled below, fills only anyOf.
            m.anyOf = a->size() > 0 ? slider_wrapper_cpp::asMask(a->getReference(0)) : 0;
            m.alsoOneOf = a->size() > 1 ? slider_wrapper_cpp::asMask(a->getReference(1)) : 0;
            m.andOneOf = a->size() > 2 ? slider_wrapper_cpp::asMask(a->getReference(2)) : 0;
        }
        else
            m.anyOf = slider_wrapper_cpp::asMask(v);

        s->setModifiers(action, m);
    }

    // JUCE's velocity mode takes its swap keys as ModifierKeys flags, and 512 is not one of those,
    // so that bit is dropped: 518 becomes 6, and the fallback 6 stays 6. The other velocity
    // settings are read back and passed on unchanged, since JUCE sets them all in one call.
    const auto fineTune = s->getModifiers(slider_wrapper_cpp::Action::FineTune).anyOf & ~std::uint64_t(512);
    s->setVelocityModeParameters(s->getVelocitySensitivity(), s->getVelocityThreshold(), s->getVelocityOffset(),
                                 s->getVelocityModeIsSwappable(), static_cast<juce::ModifierKeys::Flags>(fineTune));
}

void ScriptCreatedComponentWrappers::SliderWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* s = getSlider();

    if (s == nullptr)
        return;

    using SC = ScriptComponent;
    using SS = slider_wrapper_cpp::Slider;

    switch (i)
    {
    case SC::text:
        s->setName(v.toString());
        break;
    case SC::enabled:
        // Enabling from the script can't unlock a slider whose range is unusable; updateRange()
        // gives the state back once the range is valid.
        s->setControlEnabled(static_cast<bool>(v) && rangeUsable);
        break;
    // These depend on one another, such as the middle position on min and max, so a change to one
    // sets up the whole range again.
    case SC::min:
    case SC::max:
    case SC::defaultValue:
    case SS::mode:
    case SS::stepSize:
    case SS::middlePosition:
    case SS::suffix:
        updateRange();
        break;
    case SC::tooltip:
        s->setTooltip(v.toString());
        break;
    case SC::bgColour:
    case SC::itemColour:
    case SC::itemColour2:
    case SC::textColour:
        updateColours();
        break;
    case SC::useUndoManager:
        s->setUseUndoManager(static_cast<bool>(v));
        break;
    case SS::style:
        updateStyle();
        break;
    case SS::filmstripImage:
    case SS::numStrips:
    case SS::isVertical:
    case SS::scaleFactor:
        updateFilmstrip();
        break;
    case SS::mouseSensitivity:
        updateSensitivity();
        break;
    case SS::dragDirection:
    case SS::showTextBox:
    case SS::scrollWheel:
        // Three properties share this case and v may belong to any of them, so the scroll wheel
        // flag is read by its own index.
        s->setScrollWheelEnabled(static_cast<bool>(property(SS::scrollWheel)));
        updateStyle();
        break;
    case SS::enableMidiLearn:
        s->setCanBeMidiLearned(static_cast<bool>(v));
        break;
    case SS::sendValueOnDrag:
        s->setSendValueOnDrag(static_cast<bool>(v));
        break;
    default:
        break;
    }
}

// Applies everything again from the component's current state. The order matters: the range comes
// before the value, because a JUCE slider clamps a value to the range it has at that moment. With
// an old range of 0 to 1, a value of 5 would end up as 1 even if the new range reached 10.
void ScriptCreatedComponentWrappers::SliderWrapper::refreshWidget()
{
    auto* s = getSlider();
    auto* sc = getScriptComponent();

    if (s == nullptr || sc == nullptr)
        return;

    using SC = ScriptComponent;
    s->setUseUndoManager(static_cast<bool>(property(SC::useUndoManager)));
    s->setTooltip(property(SC::tooltip).toString());
    s->setName(property(SC::text).toString());
    // Provisional: updateRange() below sets the lock again, with the usability of the range taken
    // into account.
    s->setControlEnabled(static_cast<bool>(property(SC::enabled)));
    updateSensitivity();
    updateFilmstrip();
    updateRange();
    s->setValue(static_cast<double>(sc->getValue()), juce::dontSendNotification);

    // With a filmstrip, updateFilmstrip() has already chosen the slider style, the hidden text box
    // and the look, and updateStyle() would overwrite the first two.
    if (loadFilmstripImage(sc, property(slider_wrapper_cpp::Slider::filmstripImage).toString()).isNull())
    {
        updateStyle();
        updateColours();
    }

    s->repaint();
}

void ScriptCreatedComponentWrappers::SliderWrapper::updateRange()
{
    auto* s = getSlider();
    auto* ss = dynamic_cast<slider_wrapper_cpp::Slider*>(getScriptComponent());

    if (s == nullptr || ss == nullptr)
        return;

    using SC = ScriptComponent;
    const double min = property(SC::min);
    const double max = property(SC::max);
    const double step = property(slider_wrapper_cpp::Slider::stepSize);
    const double middle = property(slider_wrapper_cpp::Slider::middlePosition);
    const int mode = ss->getCurrentMode();

    const bool wasUsable = rangeUsable;
    // Tempo sync is usable whatever the numbers say, because its limits are clamped below. Any
    // other mode needs min below max, a positive step and both ends within ten million of zero.
    // Min 0 with max 0 fails, for example, and so does a step of 0.
    rangeUsable = mode == RuSlider::TempoSync || (min < max && step > 0.0 && min >= -10000000.0 && max <= 10000000.0);

    // a value refresh enables the knob unless the control is locked, so an unusable range locks it
    s->setControlEnabled(static_cast<bool>(property(SC::enabled)) && rangeUsable);

    // a range made usable again gives back what "enabled" says
    if (rangeUsable && !wasUsable)
        s->setEnabled(static_cast<bool>(property(SC::enabled)));

    if (mode == RuSlider::TempoSync)
    {
        // Tempo-sync positions are kept within 0 to 18, with the middle halfway and a step of 1.
        // Min -5 and max 30 give 0 to 18 with middle 9; min 2 and max 30 give 2 to 18 with middle
        // 10.
        const auto start = juce::jmax(0.0, min);
        const auto end = juce::jmin(18.0, max);
        s->setMode(mode, start, end, start + (end - start) * 0.5, 1.0);
        return;
    }

    if (!rangeUsable)
    {
        // A harmless 0 to 1 range stands in for the unusable one, so the slider never receives
        // reversed or empty limits. It is also disabled until a later call finds the range usable.
        s->setMode(RuSlider::Linear, 0.0, 1.0);
        s->setSkewFactor(1.0);
        s->setEnabled(false);
    }
    else
    {
        // Clears the skew of an earlier middle position, since the code below sets a new one only
        // when the new middle qualifies.
        s->setSkewFactor(1.0);
        s->setMode(mode, min, max);
        s->setRange(min, max, step);

        // The middle must lie strictly between min and max. JUCE derives the skew from log(0.5)
        // divided by the log of the middle's relative position, which breaks down at either end.
        // For 0 to 100 with middle 25 that is log(0.5) / log(0.25), a skew of 0.5.
        if (middle != min && middle >= min && middle < max)
            s->setSkewFactorFromMidPoint(middle);

        if (mode == RuSlider::Linear)
            s->setTextValueSuffix(property(slider_wrapper_cpp::Slider::suffix).toString());
    }

    const double def = property(SC::defaultValue);

    // Both ends count as inside the range, so a default of 1 is accepted for 0 to 1. A default
    // outside it is not handed over.
    if (min <= def && def <= max)
        s->setDoubleClickReturnValue(true, def, juce::ModifierKeys());
}

void ScriptCreatedComponentWrappers::SliderWrapper::updateStyle()
{
    auto* s = getSlider();
    auto* ss = dynamic_cast<slider_wrapper_cpp::Slider*>(getScriptComponent());

    if (s == nullptr || ss == nullptr)
        return;

    const int style = ss->getSliderStyle();

    // Only this rotary style is refined by the drag direction; any text other than "Horizontal" or
    // "Vertical" leaves both directions active. The other styles are passed on as they are.
    if (style == juce::Slider::RotaryHorizontalVerticalDrag)
    {
        const auto direction = property(slider_wrapper_cpp::Slider::dragDirection).toString();

        if (direction == "Horizontal")
            s->setSliderStyle(juce::Slider::RotaryHorizontalDrag);
        else if (direction == "Vertical")
            s->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        else
            s->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    }
    else
        s->setSliderStyle(static_cast<juce::Slider::SliderStyle>(style));

    const bool linear = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
    // Written on every call, also with false, so that the class disappears when the slider changes
    // from a bar to a knob.
    slider_wrapper_cpp::writeClassSelector(*s, ".linear-slider", linear);

    const bool showBox = static_cast<bool>(property(slider_wrapper_cpp::Slider::showTextBox));
    s->setTextBoxEnabled(true);

    // Without a text box its outline is made transparent as well. updateColours() does not touch
    // this colour id, so a colour change won't bring the outline back.
    if (!showBox)
        s->setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    s->setTextBoxStyle(showBox ? juce::Slider::TextBoxAbove : juce::Slider::NoTextBox, !showBox, s->getWidth(),
                       s->getHeight());

    if (linear)
        s->setTextBoxEnabled(!showBox);
}

// Replaces the slider's look with one that draws frames from an image. Without a usable image it
// returns early and leaves the slider as it is.
void ScriptCreatedComponentWrappers::SliderWrapper::updateFilmstrip()
{
    auto* s = getSlider();
    auto* sc = getScriptComponent();

    if (s == nullptr || sc == nullptr)
        return;

    using SS = slider_wrapper_cpp::Slider;
    const auto name = property(SS::filmstripImage).toString();
    const auto image = loadFilmstripImage(sc, name);

    if (image.isNull())
        return;

    const int strips = StoredNumber::toInt(property(SS::numStrips));
    const double scale = property(SS::scaleFactor);

    // Several properties lead here, and applying them all comes through more than once. Comparing
    // with the last setup avoids building and installing an equal look each time.
    if (name == lastFilmstripName && strips == lastNumStrips && scale == lastScaleFactor)
        return;

    lastFilmstripName = name;
    lastNumStrips = strips;
    lastScaleFactor = scale;

    auto* laf = new FilmstripLookAndFeel();
    laf->setFilmstripImage(image, strips, static_cast<bool>(property(SS::isVertical)));
    laf->setScaleFactor(static_cast<float>(scale));

    s->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // The slider takes over the new look here, so this class keeps no pointer to it.
    s->setOwnedLookAndFeel(laf);
    s->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
}

void ScriptCreatedComponentWrappers::SliderWrapper::updateColours()
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    // Holds back the rebuild until all colours are set. The constructor already has a batch open
    // when its properties come through here, so batches may be nested.
    const RuSlider::RebuildBatch batch(*s);
    using SC = ScriptComponent;
    const std::pair<int, int> ids[] = {{juce::Slider::backgroundColourId, SC::bgColour},
                                       {juce::Slider::thumbColourId, SC::itemColour},
                                       {juce::Slider::trackColourId, SC::itemColour2},
                                       {juce::Slider::textBoxTextColourId, SC::textColour}};

    for (const auto& [colourId, propertyIndex] : ids)
        s->setColour(colourId, juce::Colour(ScriptConversions::colourFromVar(property(propertyIndex))));

    setFrameworkColours(*s, getScriptComponent());
}

void ScriptCreatedComponentWrappers::SliderWrapper::updateSensitivity()
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    const double x = property(slider_wrapper_cpp::Slider::mouseSensitivity);

    // JUCE expects the number of pixels for a drag over the full range, so larger values make the
    // slider slower: 0.5 gives 125 and 2.0 gives 500. The lower limit of 1 keeps zero and negative
    // settings from reaching JUCE, which requires a positive distance.
    if (x != 1.0)
        s->setMouseDragSensitivity(static_cast<int>(juce::jmax(x * 250.0, 1.0)));
}

void ScriptCreatedComponentWrappers::SliderWrapper::refreshWidgetValue(const juce::var&)
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    // Silent, so that showing a value which came from the component does not report it back as a
    // new change.
    s->refreshFromProcessor(juce::dontSendNotification);

    const auto tooltip = property(ScriptComponent::tooltip).toString();

    // The replacement starts from the property, which still holds the placeholder, and not from
    // the tooltip on the slider. Every refresh can therefore insert the current value again.
    if (tooltip.contains("{VALUE}"))
        s->setTooltip(tooltip.replace("{VALUE}", s->getTextFromValue(s->getValue())));
}

void ScriptCreatedComponentWrappers::SliderWrapper::sliderDragStarted(juce::Slider*)
{
    // Any setting other than "No" opens the popup; the setting itself picks the side in
    // getValuePopupPosition().
    if (property(slider_wrapper_cpp::Slider::showValuePopup).toString() != "No" && getComponent() != nullptr)
        showValuePopup();
}

void ScriptCreatedComponentWrappers::SliderWrapper::sliderDragEnded(juce::Slider*)
{
    closeValuePopupAfterDelay();
}

// Gives the popup's top left corner beside the widget area a. For an area at (100, 50) of 80 by 40
// and a popup of 60 by 20, "Above" gives (110, 25), "Left" (30, 60) and "Right" (190, 60). While
// no popup exists, its size counts as 0.
juce::Point<int> ScriptCreatedComponentWrappers::SliderWrapper::getValuePopupPosition(juce::Rectangle<int> a) const
{
    auto* popup = getValuePopup();
    const int w = popup != nullptr ? popup->getWidth() : 0;
    const int h = popup != nullptr ? popup->getHeight() : 0;

    auto* ss = dynamic_cast<slider_wrapper_cpp::Slider*>(getScriptComponent());
    const auto where = ss != nullptr ? property(slider_wrapper_cpp::Slider::showValuePopup).toString() : "Below";

    if (where == "No")
        return {};
    if (where == "Above")
        return {a.getX() + a.getWidth() / 2 - w / 2, a.getY() - 25};
    if (where == "Left")
        return {a.getX() - w - 10, a.getY() + a.getHeight() / 2 - h / 2};
    if (where == "Right")
        return {a.getRight() + 10, a.getY() + a.getHeight() / 2 - h / 2};

    // "Below" and any unknown text end here. In the example above that is (110, 90) for a knob and
    // (110, 100) for a bar, which gets a gap of 10 pixels.
    const int style = ss != nullptr ? ss->getSliderStyle() : 0;
    const bool linear = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
    return {a.getX() + a.getWidth() / 2 - w / 2, a.getBottom() + (linear ? 10 : 0)};
}

// Prefers the script's own popup function and falls back to the slider's text when there is none
// or the call fails. The popup refreshes its text every 30 ms, so that function runs repeatedly
// while it is open and should stay quick.
juce::String ScriptCreatedComponentWrappers::SliderWrapper::getTextForValuePopup()
{
    auto* s = getSlider();

    if (s == nullptr)
        return {};

    auto* ss = dynamic_cast<slider_wrapper_cpp::Slider*>(getScriptComponent());
    auto* jp = dynamic_cast<JavascriptProcessor*>(getProcessor());

    if (ss != nullptr && jp != nullptr && !ss->getValuePopupFunction().isVoid() && jp->getScriptEngine() != nullptr)
    {
        juce::var args[1] = {s->getValue()};
        // The component is passed as the function's "this" object and the slider's current value
        // as its single argument.
        const juce::var::NativeFunctionArgs a(juce::var(ss), args, 1);
        auto r = juce::Result::ok();
        const auto text = jp->getScriptEngine()->callFunctionObject(ss->getValuePopupFunction(), a, &r);

        if (r.wasOk())
            return text.toString();
    }

    return s->getTextFromValue(s->getValue());
}

} // namespace runa
