/*
 * Builds the rows of a node's property panel and ties them to a juce::ValueTree.
 * createPropertyComponent() picks the row type from the property id: a toggle, a colour, a range
 * limit or plain text. The toggle row writes to its tree and redraws when the tree reports the
 * change. The colour and limit rows work through a juce::Value bound to the property, so their
 * edits go through the given undo manager. In the colour row, typed text and the popup selector
 * meet in ColourComp::setColour(), which writes the value and has the row read it back.
 */
#include "weavenet/node/ToggleButtonPropertyComponent.h"

#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/kolt/Types.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{

ToggleButtonPropertyComponent::ToggleButtonPropertyComponent(juce::ValueTree t, const juce::Identifier& i,
                                                             juce::UndoManager* um)
    : juce::PropertyComponent(i.toString(), 25), tree(std::move(t)), id(i), undoManager(um)
{
    button.setLookAndFeel(&laf);
    // A click must not change the button by itself. It writes the inverted property, the tree
    // calls valueTreePropertyChanged(), and refresh() then sets the button, so the button follows
    // the stored value. A missing property reads as false, so the first click stores true.
    button.setClickingTogglesState(false);
    button.onClick = [this] { tree.setProperty(id, !static_cast<bool>(tree[id]), undoManager); };
    addAndMakeVisible(button);

    // JUCE keeps listeners per ValueTree object, not per shared data, so the registration is made
    // on the member, which lives as long as the row. The destructor must remove it from this same
    // object.
    tree.addListener(this);
    refresh();
}

ToggleButtonPropertyComponent::~ToggleButtonPropertyComponent()
{
    tree.removeListener(this);
    button.setLookAndFeel(nullptr);
}

void ToggleButtonPropertyComponent::refresh()
{
    const bool on = static_cast<bool>(tree[id]);
    // Sending a notification here would count as a click, run onClick and flip the property again.
    button.setToggleState(on, juce::dontSendNotification);
    button.setButtonText(on ? "Enabled" : "Disabled");
}

void ToggleButtonPropertyComponent::valueTreePropertyChanged(juce::ValueTree& v, const juce::Identifier& changed)
{
    // A ValueTree listener also hears changes in child trees. The first test drops a change to a
    // property of the same name in a child.
    if (v == tree && changed == id)
        refresh();
}

ColourSelectorPropertyComponent::ColourSelectorPropertyComponent(juce::ValueTree tree, const juce::Identifier& id,
                                                                 juce::UndoManager* um)
    : juce::PropertyComponent(id.toString(), 25), value(tree.getPropertyAsValue(id, um, true))
{
    addAndMakeVisible(comp);
    refresh();
}

juce::Colour ColourSelectorPropertyComponent::toColour(const juce::var& v)
{
    // The cast keeps the low 32 bits as ARGB, so a parsed -1 and a parsed 4294967295 both give
    // 0xffffffff, opaque white.
    return juce::Colour(static_cast<std::uint32_t>(parseIntFromVar(v)));
}

void ColourSelectorPropertyComponent::refresh()
{
    auto& label = comp.getLabel();
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setColour(juce::Label::textWhenEditingColourId, juce::Colours::white);
    label.setColour(juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha(0.5f));
    label.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // showColour() only displays, so refresh() can follow a write without causing another one.
    comp.showColour(toColour(value.getValue()));
    repaint();
}

void ColourSelectorPropertyComponent::resized()
{
    comp.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

ColourSelectorPropertyComponent::ColourComp::ColourComp()
{
    label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setColour(juce::Label::outlineWhenEditingColourId, juce::Colour(0xff90ffb1));
    label.setFont(NodeBase::getEditorFont(14.0f));
    // One click starts editing. The last false means that losing the focus commits the text
    // instead of discarding it.
    label.setEditable(true, false, false);
    label.addListener(this);
    addAndMakeVisible(label);
}

void ColourSelectorPropertyComponent::ColourComp::showColour(juce::Colour c)
{
    colour = c;
    // The text has eight hex digits with alpha first, such as #FF90FFB1. With a notification,
    // labelTextChanged() would run and write the property again.
    label.setText("#" + c.toDisplayString(true), juce::dontSendNotification);
    repaint();
}

void ColourSelectorPropertyComponent::ColourComp::setColour(juce::Colour c)
{
    if (auto* row = findParentComponentOfClass<ColourSelectorPropertyComponent>())
    {
        // An opaque colour such as 0xff000000 is 4278190080, too large for a signed 32-bit int, so
        // it is stored as int64 to stay positive. The row does not listen to its value, so
        // refresh() must follow to update the label and swatch.
        row->value.setValue(static_cast<juce::int64>(c.getARGB()));
        row->refresh();
    }
    else
        showColour(c);
}

void ColourSelectorPropertyComponent::ColourComp::resized()
{
    // paint() leaves out the same 80 pixels for the swatch, so change both numbers together.
    label.setBounds(getLocalBounds().removeFromLeft(80));
}

void ColourSelectorPropertyComponent::ColourComp::paint(juce::Graphics& g)
{
    auto area = getLocalBounds();
    area.removeFromLeft(juce::jmin(area.getWidth(), 80));

    // A component 80 pixels wide or less has no room for the swatch and shows only the label.
    if (area.isEmpty())
        return;

    {
        // The 10-pixel tiles can run past the right and bottom edges. In a swatch 25 high the
        // third row starts at 20 and would end at 30, so the clip cuts it. The inner scope
        // restores the clip before the colour and frame are drawn.
        juce::Graphics::ScopedSaveState ss(g);
        g.reduceClipRegion(area);

        for (int y = area.getY(); y < area.getBottom(); y += 10)
            for (int x = area.getX(); x < area.getRight(); x += 10)
            {
                // Tiles are counted from the swatch's own corner, so the first is light wherever
                // the swatch lies: offset (10, 0) gives 1, dark, and (10, 10) gives 2, light.
                const bool even = ((x - area.getX()) / 10 + (y - area.getY()) / 10) % 2 == 0;
                g.setColour(juce::Colour(even ? 0xff888888 : 0xff444444));
                g.fillRect(x, y, 10, 10);
            }
    }

    // Drawn over the tiles, so a colour with alpha below 255 lets them show through.
    g.setColour(colour);
    g.fillRect(area);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.drawRect(area, 1);
}

juce::Component* ColourSelectorPropertyComponent::ColourComp::findCallOutParent() const
{
    if (auto* vp = findParentComponentOfClass<runa::ZoomableViewport>())
        return vp;

    return findParentComponentOfClass<juce::PropertyPanel>();
}

void ColourSelectorPropertyComponent::ColourComp::mouseDown(const juce::MouseEvent&)
{
    // The lambda runs later from the message loop, when the row may already have been deleted, for
    // example by a rebuilt panel. The SafePointer then yields null and nothing opens.
    juce::Component::SafePointer<ColourComp> safe(this);

    juce::MessageManager::callAsync(
        [safe]()
        {
            auto* c = safe.getComponent();

            if (c == nullptr)
                return;

            auto* parent = c->findCallOutParent();
            // The area must be in the coordinates of the parent passed on below. Without a parent
            // the box opens on the desktop, which needs screen coordinates.
            const auto area = parent != nullptr ? parent->getLocalArea(c, c->getLocalBounds()) : c->getScreenBounds();
            // The call-out box takes ownership of the popup and deletes it when it closes.
            juce::CallOutBox::launchAsynchronously(std::make_unique<Popup>(*c), area, parent);
        });
}

void ColourSelectorPropertyComponent::ColourComp::labelTextChanged(juce::Label*)
{
    auto text = label.getText().trimStart();

    while (text.startsWithChar('#'))
        text = text.substring(1);

    // The text is read as hex ARGB, so alpha has to be typed too: FF90FFB1 is opaque, while 90FFB1
    // gives 0x0090ffb1, which is fully transparent. Empty text gives transparent black.
    setColour(juce::Colour::fromString(text));
}

void ColourSelectorPropertyComponent::ColourComp::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (auto* s = dynamic_cast<juce::ColourSelector*>(source))
        setColour(s->getCurrentColour());
}

ColourSelectorPropertyComponent::ColourComp::Popup::Popup(ColourComp& parent)
    : selector(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showSliders |
                   juce::ColourSelector::showColourspace,
               4, 7)
{
    setLookAndFeel(&laf);
    selector.setColour(juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector.setColour(juce::ColourSelector::labelTextColourId, juce::Colours::white);

    // The selector creates its sliders internally, so they are reached by walking its children.
    // Colours set on a parent are not inherited by default, hence the call on each component. A
    // std::function is used because the lambda has to call itself.
    std::function<void(juce::Component&)> colourSliders = [&](juce::Component& c)
    {
        c.setColour(juce::Slider::textBoxTextColourId, juce::Colours::white.withAlpha(0.8f));
        c.setColour(juce::Slider::backgroundColourId, juce::Colours::black.withAlpha(0.3f));
        c.setColour(juce::Slider::thumbColourId, juce::Colours::white.withAlpha(0.8f));
        c.setColour(juce::Slider::trackColourId, juce::Colours::white.withAlpha(0.5f));

        for (auto* child : c.getChildren())
            colourSliders(*child);
    };

    colourSliders(selector);
    selector.setCurrentColour(parent.getColour(), juce::sendNotification);
    // Added after the start colour is set: a change message sent while there are no listeners is
    // dropped, so opening the popup does not write the property.
    selector.addChangeListener(&parent);
    addAndMakeVisible(selector);
    // Comes last because it triggers resized(), which gives the selector 280 x 280 pixels inside
    // the margin. The call-out box takes its size from this component.
    setSize(300, 300);
}

ColourSelectorPropertyComponent::ColourComp::Popup::~Popup()
{
    // The look and feel is a member and is destroyed before the Component base, which must not
    // keep pointing to it.
    setLookAndFeel(nullptr);
}

void ColourSelectorPropertyComponent::ColourComp::Popup::resized()
{
    selector.setBounds(getLocalBounds().reduced(10));
}

//==============================================================================

SliderWithLimit::SliderWithLimit(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um)
    : juce::PropertyComponent(id.toString(), 25)
{
    slider.setSliderStyle(juce::Slider::LinearBar);
    slider.setColour(juce::Slider::thumbColourId, juce::Colour(0xff666666));
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::white);
    slider.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    slider.setColour(juce::Label::outlineWhenEditingColourId, juce::Colour(0xff90ffb1));
    slider.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1));
    // Must come before the value is bound below. A slider clamps its value to its range and writes
    // the result back, so under the default range, which starts at 0, a stored -5 would become 0.
    slider.setNormalisableRange(getRangeFor(tree, id));
    // Wheel moves go on to the parent, so scrolling the panel does not change a limit.
    slider.setScrollWheelEnabled(false);
    // The binding carries changes both ways, which is why refresh() has nothing to do in this
    // class.
    slider.getValueObject().referTo(tree.getPropertyAsValue(id, um, true));
    addAndMakeVisible(slider);
}

// Widens the stored limits so that the slider does not clamp the parameter. MinValue 2, MaxValue 5
// and Value 8 give 0 to 8; the default limits with Value -3 give -3 to 1. Without a "Value"
// property, the edited property stands in for it.
juce::NormalisableRange<double> SliderWithLimit::getRangeFor(const juce::ValueTree& tree, const juce::Identifier& id)
{
    const double minValue = tree.getProperty("MinValue", 0.0);
    const double maxValue = tree.getProperty("MaxValue", 1.0);
    const double value =
        tree.hasProperty("Value") ? static_cast<double>(tree["Value"]) : static_cast<double>(tree.getProperty(id, 0.0));
    // A negative step becomes 0, which the slider takes as continuous.
    const double interval = juce::jmax(0.0, static_cast<double>(tree.getProperty("StepSize", 0.01)));

    auto lower = juce::jmin(minValue, value, 0.0);
    auto upper = juce::jmax(maxValue, value);

    // an inverted or collapsed stored range spans both limits and the value
    if (!(lower < upper))
    {
        // With MinValue -1, MaxValue -5 and Value -5, both ends first come out as -5; this step
        // gives -5 to -1. If everything is 0, the next lines set the upper end one interval above
        // the lower, or 0.01 without an interval, because NormalisableRange requires its end to
        // lie above its start.
        lower = juce::jmin(minValue, maxValue, value, 0.0);
        upper = juce::jmax(minValue, maxValue, value);
        upper = juce::jmax(upper, lower + (interval > 0.0 ? interval : 0.01));
    }

    return {juce::jmin(lower, upper), juce::jmax(lower, upper), interval};
}

void SliderWithLimit::resized()
{
    slider.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

SliderWithLimit::SliderWithLimitSetter::SliderWithLimitSetter()
{
    setLookAndFeel(&laf);
}

SliderWithLimit::SliderWithLimitSetter::~SliderWithLimitSetter()
{
    // The Slider base outlives the laf member, so the link is cut here first.
    setLookAndFeel(nullptr);
}

// Multiplies by 10 until the number is whole: 0.25 becomes 2.5, then 25, which is two decimals and
// gives 0.001; 3 gives 0.1. The tolerance grows with the number because repeated multiplication
// leaves rounding errors.
double SliderWithLimit::SliderWithLimitSetter::getIntervalFor(double v)
{
    int decimals = 0;

    for (double scaled = std::abs(v); decimals < 4; ++decimals, scaled *= 10.0)
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * juce::jmax(1.0, scaled))
            break;

    return std::pow(10.0, -(decimals + 1));
}

double SliderWithLimit::SliderWithLimitSetter::getValueFromText(const juce::String& text)
{
    const auto v = text.trim().getDoubleValue();

    // Infinity or NaN cannot be a range limit, so the current value stays. Text without a number
    // parses as 0 and is taken as 0.
    if (!std::isfinite(v))
        return getValue();

    // The finer interval keeps the typed digits: with a step of 0.01 the slider would round 0.125
    // to two decimals, with 0.0001 it stays.
    const auto interval = getIntervalFor(v);

    if (v < getMinimum())
        setRange(v, getMaximum(), interval);

    // The slider clamps the returned value, so the range has to grow first: typing 2.5 in a range
    // of 0 to 1 makes it 0 to 2.5. The call is also needed when the value already fits, to set the
    // interval.
    setRange(getMinimum(), juce::jmax(v, getMaximum()), interval);
    return v;
}

juce::String SliderWithLimit::SliderWithLimitSetter::getTextFromValue(double v)
{
    auto s = kolt::Types::getCppValueString(v, kolt::Types::ID::Double);
    // Completes a number that ends in its point, so "2." shows as "2.0".
    return s.endsWithChar('.') ? s + "0" : s;
}

void SliderWithLimit::SliderWithLimitSetter::Laf::drawLinearSlider(juce::Graphics& g, int x, int y, int width,
                                                                   int height, float, float, float,
                                                                   juce::Slider::SliderStyle, juce::Slider& s)
{
    const juce::Rectangle<int> bounds(x, y, width, height);
    g.setColour(juce::Colour(0xff393939));
    g.fillRect(bounds);
    g.setColour(juce::Colour(0xff333333));
    g.drawRect(bounds, 1);

    const auto span = s.getMaximum() - s.getMinimum();
    // The bar is computed from the value, not from the positions passed in. The span test avoids
    // dividing by zero.
    auto p = span > 0.0 ? juce::jlimit(0.0, 1.0, (s.getValue() - s.getMinimum()) / span) : 0.0;

    // Applies the slider's own skew to the proportion: 0.25 with a skew of 0.5 draws at 0.5.
    if (s.getSkewFactor() != 1.0)
        p = std::pow(p, s.getSkewFactor());

    const float innerWidth = static_cast<float>(juce::jmax(width - 4, 0));
    const float innerHeight = static_cast<float>(juce::jmax(height - 4, 0));
    const float e = static_cast<float>(p) * innerWidth;

    g.setColour(juce::Colour(0xff646464));

    if (s.getMinimum() < 0.0 && s.getMaximum() > 0.0)
    {
        const float c = 2.0f + innerWidth / 2.0f;

        if (s.getValue() > 0.0)
            g.fillRect(juce::Rectangle<float>(c, static_cast<float>(y + 2), juce::jmax(0.0f, e - c), innerHeight));
        else
            g.fillRect(juce::Rectangle<float>(e, static_cast<float>(y + 2), juce::jmax(0.0f, c - e), innerHeight));
    }
    else
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x + 2), static_cast<float>(y + 2), e, innerHeight));
}

juce::Label* SliderWithLimit::SliderWithLimitSetter::Laf::createSliderTextBox(juce::Slider& s)
{
    // The base class builds the label and only its font is changed. The slider that asked for it
    // owns it.
    auto* l = juce::LookAndFeel_V3::createSliderTextBox(s);
    l->setFont(NodeBase::getEditorFont(14.0f));
    return l;
}

juce::PropertyComponent* createPropertyComponent(juce::ValueTree tree, const juce::Identifier& id,
                                                 juce::UndoManager* um)
{
    static const juce::StringArray toggles{"SplitSignal", "AllowCompilation", "HasTail", "SuspendOnSilence",
                                           "AllowPolyphonic"};

    // An id without a dot is compared whole, and "a.HasTail" is compared as "HasTail".
    const auto name = id.toString();

    // Toggles match on the last part of a dotted id; the others on the whole id.
    if (toggles.contains(name.fromLastOccurrenceOf(".", false, false)))
        return new ToggleButtonPropertyComponent(tree, id, um);

    if (name == "NodeColour")
        return new ColourSelectorPropertyComponent(tree, id, um);

    if (name == "MinValue" || name == "MaxValue")
        return new SliderWithLimit(tree, id, um);

    // Ids not matched above get a text row. Only "Comment" is multi-line, with room for 2048
    // characters instead of 256.
    const bool comment = name == "Comment";
    return new juce::TextPropertyComponent(tree.getPropertyAsValue(id, um, true), name, comment ? 2048 : 256, comment);
}

} // namespace weavenet
