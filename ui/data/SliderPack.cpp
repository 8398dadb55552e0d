/*
 * Shows a row of values as vertical sliders that one mouse drag can paint across, and keeps them
 * in step with a SliderPackData object. Mouse handlers pick a slider by position and set it; its
 * callback passes the value to the data, or, with callbackOnMouseUp, the whole row goes there on
 * release. Changes in the data come back through the listener methods, which move slider work onto
 * the message thread. A new size or data object sets rebuildPending, and a 30 ms timer then
 * rebuilds the sliders; the same timer fades the flash of the displayed index.
 */
#include "ui/data/SliderPack.h"

#include "core/gui/SafeAsyncCall.h"

#include <cmath>

namespace runa
{

namespace slider_pack_editor_helpers
{

// NaN, infinite and subnormal values are shown as 0. NaN compares unequal to everything, itself
// included, so refreshChangedValues() would find such a slider changed on every refresh.
double shownValue(float v)
{
    return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL ? static_cast<double>(v) : 0.0;
}

// The slider's value at a height of the pack, through its own mapping.
double valueAtHeight(juce::Slider& s, float y, float height)
{
    // y runs downwards, so the top gives 1 and the bottom 0: at height 200, y = 50 gives (200 -
    // 50) / 200 = 0.75. Positions outside the pack are clamped, and a pack without height gives 0
    // instead of dividing by zero.
    const auto proportion = height > 0.0f ? juce::jlimit(0.0, 1.0, static_cast<double>((height - y) / height)) : 0.0;
    return s.proportionOfLengthToValue(proportion);
}

} // namespace slider_pack_editor_helpers

//==============================================================================
SliderPack::LookAndFeelMethods::~LookAndFeelMethods() = default;

void SliderPack::LookAndFeelMethods::drawSliderPackBackground(juce::Graphics& g, SliderPack& s)
{
    const auto c = s.findColour(juce::Slider::backgroundColourId);
    g.setGradientFill(juce::ColourGradient(c, 0.0f, 0.0f, c.withMultipliedBrightness(0.8f), 0.0f,
                                           static_cast<float>(s.getHeight()), false));
    g.fillAll();
    g.setColour(s.findColour(juce::Slider::textBoxOutlineColourId));
    g.drawRect(s.getLocalBounds(), 1);
}

void SliderPack::LookAndFeelMethods::drawSliderPackFlashOverlay(juce::Graphics& g, SliderPack&, int,
                                                                juce::Rectangle<int> sliderBounds, float intensity)
{
    g.setColour(juce::Colours::white.withAlpha(juce::jlimit(0.0f, 1.0f, intensity)));
    g.fillRect(sliderBounds);
}

void SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine(juce::Graphics& g, SliderPack&,
                                                                  juce::Line<float> lineToDraw)
{
    const auto c = juce::Colours::white.withAlpha(0.6f);
    g.setColour(c);
    g.drawLine(lineToDraw, 1.0f);

    for (const auto p : {lineToDraw.getStart(), lineToDraw.getEnd()})
    {
        // Each handle is centred on its point and so reaches 2 pixels and a stroke beyond the
        // line; the repaint margin of 5 in mouseDrag() covers this.
        const auto r = juce::Rectangle<float>(4.0f, 4.0f).withCentre(p);
        g.setColour(c);
        g.drawRoundedRectangle(r, 2.0f, 1.0f);
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRoundedRectangle(r, 2.0f);
    }
}

void SliderPack::LookAndFeelMethods::drawSliderPackTextPopup(juce::Graphics& g, SliderPack& s,
                                                             const juce::String& textToDraw)
{
    const juce::Font f("Consolas", 14.0f, juce::Font::plain);
    const auto w = f.getStringWidthFloat(textToDraw);
    // The box sits in the top right corner. It stays within textArea, the part that is repainted
    // for it, as long as the text is at most 100 pixels wide.
    const juce::Rectangle<float> box(static_cast<float>(s.getWidth()) - w, 0.0f, w, 18.0f);

    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.fillRect(box);
    g.setColour(juce::Colours::white.withAlpha(0.4f));
    g.drawRect(box, 1.0f);
    g.setFont(f);
    g.setColour(juce::Colours::black);
    g.drawText(textToDraw, box, juce::Justification::centredRight, false);
}

// The pack gives its sliders the style LinearBarVertical; any other style takes the horizontal
// drawing at the end.
void SliderPack::SliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float, float,
                                                     float, const juce::Slider::SliderStyle style, juce::Slider& s)
{
    const auto minimum = s.getMinimum();
    const auto maximum = s.getMaximum();
    const auto span = maximum - minimum;
    const auto value = s.getValue();
    const auto bipolar = minimum < 0.0 && 0.0 < maximum;
    const auto enabled = s.isEnabled();
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);

    // Both drawings divide by the span, so a slider with an empty range draws nothing.
    if (span <= 0.0)
        return;

    if (style == juce::Slider::LinearBarVertical)
    {
        g.fillAll(s.findColour(juce::Slider::backgroundColourId));

        float top = 0.0f;
        float barHeight = 0.0f;

        if (bipolar)
        {
            // The value's sign is flipped because y grows downwards. For a range of -1 to 1, value
            // 0.5 gives v = (-0.5 + 1) / 2 = 0.25, so at height 100 the bar runs from 25 to the
            // centre at 50. Value -0.5 gives v = 0.75 and a bar from 50 to 75.
            const auto v = static_cast<float>((-value - minimum) / span);
            top = juce::jmin(v, 0.5f) * h;
            barHeight = std::abs(0.5f - v) * h;
        }
        else
        {
            // The skew bends the linear proportion as the slider's own mapping does: a quarter of
            // the span with a skew factor of 0.5 gives 0.25 ^ 0.5 = 0.5, which is half the height.
            const auto p = static_cast<float>(std::pow((value - minimum) / span, s.getSkewFactor()));
            barHeight = p * h;
            top = h - barHeight;
        }

        // The extra pixel puts the right edge of the outline outside the slider, where it is
        // clipped. It also leaves a thin line at the centre when the value in a range of -1 to 1
        // is 0.
        const juce::Rectangle<float> bar(0.0f, top, w + 1.0f, barHeight + 1.0f);
        const auto c = s.findColour(juce::Slider::thumbColourId);
        g.setGradientFill(juce::ColourGradient(
            c.withMultipliedAlpha(enabled ? 1.0f : 0.4f), 0.0f, 0.0f,
            c.withMultipliedAlpha(enabled ? 1.0f : 0.3f).withMultipliedBrightness(0.9f), 0.0f, h, false));
        g.fillRect(bar);

        // On a narrower bar the outline would take up much of the width.
        if (width >= 5)
        {
            g.setColour(s.findColour(juce::Slider::trackColourId));
            g.drawRect(bar, 1.0f);
        }

        return;
    }

    g.fillAll(juce::Colour(0xFB333333));

    const auto innerWidth = w - 2.0f;
    const auto u = static_cast<float>((value - minimum) / span);
    float x = 2.0f;
    float barWidth = 0.0f;

    if (bipolar)
    {
        // Larger values lie to the right here, so no sign is flipped: for a range of -1 to 1,
        // value 0.5 gives u = 0.75 and a bar over the quarter of the inner width right of the
        // centre.
        x = juce::jmin(u, 0.5f) * innerWidth + 2.0f;
        barWidth = std::abs(0.5f - u) * innerWidth;
    }
    else
    {
        barWidth = static_cast<float>(std::pow(u, s.getSkewFactor())) * innerWidth;
    }

    const auto alpha = enabled ? 0.8f : 0.4f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF888888).withAlpha(alpha), 0.0f, 0.0f,
                                           juce::Colour(0xFF666666).withAlpha(alpha), 0.0f, h, false));
    g.fillRect(x, 2.0f, barWidth, h - 2.0f);
}

//==============================================================================
void SliderPack::ValueRefresher::handleAsyncUpdate()
{
    // exchange() reads and clears the request in one step, so a request that another thread raises
    // just afterwards is kept for the next update.
    if (pack.rebuildRequested.exchange(false))
    {
        pack.rebuildPending = true;
        pack.startTimer(30);
    }

    // Values are refreshed even while a rebuild is waiting, since the sliders that exist already
    // can show them at once.
    pack.refreshChangedValues();
}

//==============================================================================
SliderPack::SliderPack(SliderPackData* d)
{
    // The weak-reference anchor exists before any other thread asks for it.
    juce::Component::SafePointer<SliderPack> anchor(this);

    fallbackData = new SliderPackData();
    // The data pointer is set only after this call, so the rebuild inside it finds no data and
    // returns.
    setSpecialLookAndFeel(new SliderLookAndFeel(), true);

    data = d;
    rebuildSliders();

    if (data.get() == nullptr)
    {
        // Without data from the caller the pack works on its own object with 128 sliders. The
        // listener is added afterwards, so this resize does not come back as numSlidersChanged().
        data = fallbackData.get();
        fallbackData->setNumSliders(128);
    }

    if (auto* current = data.get())
        current->addListener(this);

    setRepaintsOnMouseActivity(true);
    setColour(juce::Slider::backgroundColourId, juce::Colour(0x22000000));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::white.withAlpha(0.2f));
    setColour(juce::Slider::thumbColourId, juce::Colours::white.withAlpha(0.6f));
    // If the caller passed null, the first rebuild did nothing and the sliders of the fallback
    // data are created here. Otherwise this gives the existing sliders their colours and values
    // again.
    rebuildSliders();
}

SliderPack::~SliderPack()
{
    // Listening ends before the sliders go, because the listener methods work on them.
    if (auto* d = data.get())
        d->removeListener(this);

    stopTimer();
    sliders.clear();
    setLookAndFeel(nullptr);
}

void SliderPack::setComplexDataUIBase(ComplexDataUIBase* newData)
{
    // Null and data of another type are ignored, and the pack keeps its present data.
    if (auto* sp = dynamic_cast<SliderPackData*>(newData))
        setSliderPackData(sp);
}

void SliderPack::setSliderPackData(SliderPackData* newData)
{
    if (newData == data.get())
        return;

    if (auto* old = data.get())
        old->removeListener(this);

    data = newData;
    // The rebuild waits for the next timer tick, so several changes in quick succession end in one
    // rebuild. Until then the old sliders stay, and their number can differ from that of the data.
    rebuildPending = true;
    startTimer(30);

    if (newData != nullptr)
        newData->addListener(this);
}

void SliderPack::setSpecialLookAndFeel(juce::LookAndFeel* l, bool shouldOwn)
{
    EditorBase::setSpecialLookAndFeel(l, shouldOwn);
    // With the list emptied, rebuildSliders() creates every slider anew under the new look and
    // feel; otherwise it would keep the existing ones.
    sliders.clear();
    rebuildSliders();
}

SliderPack::LookAndFeelMethods& SliderPack::getMethods()
{
    // A look and feel without these methods is allowed: the overlays then come from the default
    // methods, while paint() draws no background.
    if (auto* l = dynamic_cast<LookAndFeelMethods*>(laf))
        return *l;

    return defaultMethods;
}

//==============================================================================
void SliderPack::rebuildSliders()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    const auto numSliders = d->getNumSliders();

    // paintOverChildren() needs one alpha per slider, so this list is resized together with the
    // sliders. A flash that is still fading ends here.
    displayAlphas.clearQuick();
    displayAlphas.insertMultiple(0, 0.0f, numSliders);

    // Sliders are removed and added at the end of the list, so the remaining ones keep their
    // index, which is also the index of their value in the data.
    while (sliders.size() > numSliders)
        sliders.removeLast();

    const auto range = d->getRange();
    int numCreated = 0;

    while (sliders.size() < numSliders)
    {
        auto* s = new juce::Slider();
        addAndMakeVisible(s);
        s->setComponentID(juce::String(numCreated++));
        // The mouse passes through to the pack, whose own handlers let one drag run across many
        // sliders.
        s->setInterceptsMouseClicks(false, false);
        s->addListener(this);
        s->setSliderStyle(juce::Slider::LinearBarVertical);
        s->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        s->setRange(range.getStart(), range.getEnd(), d->getStepSize());
        sliders.add(s);
    }

    updateSliderColours();
    setValuesFromData();

    if (getWidth() > 0)
        resized();
}

void SliderPack::updateSliderRanges()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    const auto range = d->getRange();

    for (int i = 0; i < sliders.size(); ++i)
    {
        auto* s = sliders[i];
        // The range comes before the value because a slider clamps to its range: on a change from
        // 0..1 to 0..10, a value of 5 set first would end up as 1.
        s->setRange(range.getStart(), range.getEnd(), d->getStepSize());
        s->setValue(slider_pack_editor_helpers::shownValue(d->getValue(i)), juce::dontSendNotification);
        s->repaint();
    }

    repaint();
}

void SliderPack::updateSliderValues()
{
    setValuesFromData();

    if (getWidth() > 0)
        resized();
}

void SliderPack::setValuesFromData()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    // No notification is sent, as sliderValueChanged() would write the values back into the data
    // they came from.
    for (int i = 0; i < sliders.size(); ++i)
        sliders[i]->setValue(slider_pack_editor_helpers::shownValue(d->getValue(i)), juce::dontSendNotification);
}

void SliderPack::refreshChangedValues()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    // Every slider is compared, so the caller need not say which index changed, and several events
    // can be merged into one refresh.
    for (int i = 0; i < sliders.size(); ++i)
    {
        const auto v = slider_pack_editor_helpers::shownValue(d->getValue(i));

        if (sliders[i]->getValue() != v)
            sliders[i]->setValue(v, juce::dontSendNotification);
    }
}

void SliderPack::updateSliderColours()
{
    for (auto* s : sliders)
    {
        // The colours are copied because a slider looks them up in itself and its look and feel,
        // not in its parent.
        s->setColour(juce::Slider::backgroundColourId, findColour(juce::Slider::backgroundColourId));
        s->setColour(juce::Slider::thumbColourId, findColour(juce::Slider::thumbColourId));
        s->setColour(juce::Slider::trackColourId, findColour(juce::Slider::trackColourId));
        s->setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }
}

// juce::Component::setColour() is not virtual: a call through a Component reference changes the
// pack's colour but does not pass it on to the sliders.
void SliderPack::setColour(int colourId, juce::Colour c)
{
    juce::Component::setColour(colourId, c);
    updateSliderColours();
}

void SliderPack::setNumSliders(int numSliders)
{
    if (auto* d = data.get())
        d->setNumSliders(numSliders);
}

double SliderPack::getValue(int index) const
{
    if (auto* d = data.get())
        return d->getValue(index);

    return 0.0;
}

void SliderPack::setValue(int index, double value)
{
    if (auto* d = data.get())
        d->setValue(index, static_cast<float>(value), juce::sendNotificationAsync, false);
}

void SliderPack::setFlashActive(bool shouldBeActive)
{
    if (auto* d = data.get())
        d->setFlashActive(shouldBeActive);
}

void SliderPack::setShowValueOverlay(bool shouldShow)
{
    if (auto* d = data.get())
        d->setShowValueOverlay(shouldShow);
}

void SliderPack::setStepSize(double stepSize)
{
    if (auto* d = data.get())
        d->setRange(d->getRange().getStart(), d->getRange().getEnd(), stepSize);
}

// The boundaries are proportions of the width, from left to right, with one entry more than there
// are sliders: 0, 0.25 and 1 give two sliders of 100 and 300 pixels at width 400. For another
// count resized() uses equal widths.
void SliderPack::setSliderWidths(const juce::Array<double>& boundaries)
{
    sliderWidths = boundaries;
    resized();
}

void SliderPack::addDataListener(SliderPackData::Listener* l)
{
    if (auto* d = data.get())
        d->addListener(l);
}

void SliderPack::removeDataListener(SliderPackData::Listener* l)
{
    if (auto* d = data.get())
        d->removeListener(l);
}

// Sends the event for an index without changing the stored value.
void SliderPack::sendValueChangeMessage(int index, juce::NotificationType n)
{
    if (auto* d = data.get())
        d->getUpdater().sendUpdate(ComplexDataUIUpdaterBase::EventType::IndexChange, index, n, true);
}

int SliderPack::getSliderState(juce::Component* slider) const
{
    // During a drag only the dragged slider has a state, and hovering is ignored. The null check
    // is needed because an index outside the list, such as the -1 that mouseExit() sets, yields
    // null and would match a null argument.
    if (currentlyDragged)
        return slider != nullptr && slider == sliders[currentlyDraggedSlider] ? 24 : 0;

    return slider != nullptr && slider == sliders[hoveredSlider] ? 8 : 0;
}

int SliderPack::getSliderIndexForMouseEvent(const juce::MouseEvent& e) const
{
    if (getWidth() <= 0)
        return 0;

    const auto x = e.getEventRelativeTo(const_cast<SliderPack*>(this)).position.x;
    // The upper limit keeps the right edge inside the last slider: with 128 sliders, a proportion
    // of 1 would give index 128, while 0.999 gives 127.
    const auto p = juce::jlimit(0.0, 0.999, static_cast<double>(x) / static_cast<double>(getWidth()));

    if (sliderWidths.isEmpty())
        return static_cast<int>(static_cast<double>(sliders.size()) * p);

    // Entry i is the right end of slider i - 1, so the first boundary at or beyond p decides: with
    // 0, 0.25, 1 and p = 0.5, i = 2 matches and the result is 1.
    for (int i = 1; i < sliderWidths.size(); ++i)
    {
        if (p <= sliderWidths[i])
            return i - 1;
    }

    return 0;
}

void SliderPack::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    textArea = {w - juce::jmin(100, w), 0, juce::jmin(100, w), juce::jmin(40, h)};

    const auto numSliders = sliders.size();

    if (sliderWidths.size() == numSliders + 1)
    {
        int x = 0;

        for (int i = 0; i < numSliders; ++i)
        {
            // Each slider gets at least 5 pixels. x adds up the widths really used, so a widened
            // slider pushes the next ones on instead of overlapping them.
            const auto sw = juce::jmax(5, juce::roundToInt((sliderWidths[i + 1] - sliderWidths[i]) * w));
            sliders[i]->setBounds(x, 0, sw, h);
            x += sw;
        }

        return;
    }

    auto* d = data.get();
    // The data's count is used because the list can lag behind it while a rebuild is pending; the
    // existing sliders then already take their coming width.
    const auto count = d != nullptr ? d->getNumSliders() : numSliders;

    if (count <= 0)
        return;

    const auto cellWidth = static_cast<float>(w) / static_cast<float>(count);

    for (int i = 0; i < numSliders; ++i)
    {
        const auto x = static_cast<float>(i) * cellWidth;
        const auto left = std::floor(x);
        // The fraction lost in rounding the position down is added to the width, and one pixel is
        // left as a gap. With 128 sliders on 320 pixels a cell is 2.5 wide: slider 0 starts at 0
        // and is 1 wide, slider 1 starts at 2 and is 2 wide, slider 2 starts at 5.
        const auto sw = static_cast<int>(std::floor(x - left + cellWidth)) - 1;
        sliders[i]->setBounds(static_cast<int>(left), 0, sw, h);
    }
}

//==============================================================================
void SliderPack::repaintWithTextBox(juce::Rectangle<int> area)
{
    repaint(area);

    // The popup shows a slider's value but lies in the corner, so it has to be refreshed along
    // with the slider's own area.
    if (!textArea.isEmpty())
        repaint(textArea);
}

void SliderPack::mouseMove(const juce::MouseEvent& e)
{
    shiftHover = e.mods.isShiftDown();
    const auto index = getSliderIndexForMouseEvent(e);

    if (shiftHover)
    {
        // With shift held, hovering fills the fields that the popup reads, so a value can be
        // looked up without changing it.
        currentlyDraggedSlider = index;

        if (auto* s = sliders[index])
            currentlyDraggedSliderValue = s->getValue();

        repaint();
    }

    if (index != hoveredSlider)
    {
        // Both the slider left behind and the one entered are repainted, as getSliderState()
        // changes for both. repaint() only marks an area, so hoveredSlider can be set afterwards.
        if (auto* old = sliders[hoveredSlider])
            repaintWithTextBox(old->getBounds());

        if (auto* s = sliders[index])
            repaintWithTextBox(s->getBounds());

        hoveredSlider = index;
    }
}

void SliderPack::mouseExit(const juce::MouseEvent&)
{
    currentlyDragged = false;
    shiftHover = false;
    hoveredSlider = -1;
    repaint();
}

void SliderPack::mouseDown(const juce::MouseEvent& e)
{
    auto* d = data.get();

    if (!isEnabled() || d == nullptr)
        return;

    // With callbackOnMouseUp the sliders move silently and mouseUp() hands over the whole row;
    // otherwise each change reaches the data at once through sliderValueChanged().
    const auto n = callbackOnMouseUp ? juce::dontSendNotification : juce::sendNotificationSync;
    const auto index = getSliderIndexForMouseEvent(e);

    if (stepSequencerMode)
    {
        if (auto* s = sliders[index])
        {
            const auto minimum = s->getMinimum();
            const auto maximum = s->getMaximum();
            const auto mid = minimum + (maximum - minimum) * 0.5;
            const auto v = s->getValue();

            // A plain click takes the minimum or the middle to the maximum, and anything else to
            // the minimum; a modifier switches between middle and minimum. In a range of 0 to 1, a
            // plain click turns 0.5 into 1 and 1 into 0, while shift turns 1 into 0.5 and 0.5 into
            // 0. The result is kept, so a drag gives the same value to the sliders it passes.
            if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown())
                stepSequencerValue = v != mid ? mid : minimum;
            else
                stepSequencerValue = v == minimum || v == mid ? maximum : minimum;
        }
    }

    const auto pos = e.getEventRelativeTo(this).position;

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        // The line starts without length and is not drawn until mouseDrag() moves its end. The
        // data is written on release, in applyLine().
        rightClickLine = {pos, pos};
        drawingLine = true;
        repaint();
        return;
    }

    rightClickLine = {};
    drawingLine = false;

    if (!callbackOnMouseUp)
        d->setDisplayedIndex(index);

    auto* s = sliders[index];

    if (s == nullptr)
        return;

    const auto value = stepSequencerMode
                           ? stepSequencerValue
                           : slider_pack_editor_helpers::valueAtHeight(*s, pos.y, static_cast<float>(getHeight()));

    currentlyDragged = true;
    currentlyDraggedSlider = index;
    s->setValue(value, n);
    // The value is read back because the slider clamps it to its range and snaps it to its step.
    currentlyDraggedSliderValue = s->getValue();
    // These two start the trail that mouseDrag() fills; without them the first move would be
    // joined to the last slider of an earlier drag.
    lastDragIndex = index;
    lastDragValue = static_cast<float>(s->getValue());
    repaint();
}

void SliderPack::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || data.get() == nullptr)
        return;

    auto pos = e.getEventRelativeTo(this).position;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto yc = juce::jlimit(0.0f, h, pos.y);

    if (drawingLine)
    {
        const auto expandedBox = [this]()
        {
            return juce::Rectangle<float>(rightClickLine.getStart(), rightClickLine.getEnd())
                .expanded(5.0f)
                .getSmallestIntegerContainer();
        };

        // The box is repainted before and after the end moves, so the old line is wiped as well as
        // the new one drawn.
        repaintWithTextBox(expandedBox());
        const auto x = juce::jlimit(0.0f, w, pos.x);
        // Shift keeps the end at the height of the start, which makes the line level.
        rightClickLine.setEnd({x, e.mods.isShiftDown() ? rightClickLine.getStartY() : yc});
        repaintWithTextBox(expandedBox());
        return;
    }

    const auto n = callbackOnMouseUp ? juce::dontSendNotification : juce::sendNotificationSync;

    if (!getLocalBounds().toFloat().contains(pos))
        pos.y = yc;

    // In an empty pack both limits are 0, the lookup yields null and the drag stops at the check
    // below.
    const auto index = juce::jlimit(0, juce::jmax(0, sliders.size() - 1), getSliderIndexForMouseEvent(e));
    auto* s = sliders[index];

    if (s == nullptr)
        return;

    const auto value = stepSequencerMode ? stepSequencerValue : slider_pack_editor_helpers::valueAtHeight(*s, pos.y, h);

    if (auto* previous = sliders[currentlyDraggedSlider])
        repaintWithTextBox(previous->getBounds());

    currentlyDragged = true;
    currentlyDraggedSlider = index;
    s->setValue(value, n);
    currentlyDraggedSliderValue = s->getValue();
    repaintWithTextBox(s->getBounds());

    const auto newValue = static_cast<float>(s->getValue());

    // A fast drag can skip sliders between two events, so these are filled with a straight ramp.
    // From slider 2 at 0 to slider 6 at 1, delta is 0.25 and sliders 3, 4 and 5 get 0.25, 0.5 and
    // 0.75. Neighbouring sliders need no ramp.
    if (lastDragIndex >= 0 && std::abs(index - lastDragIndex) > 1)
    {
        const auto lower = juce::jmin(index, lastDragIndex);
        const auto higher = juce::jmax(index, lastDragIndex);
        // The ramp runs from left to right, so for a drag to the left the new value becomes its
        // start.
        const auto lowerValue = lower == lastDragIndex ? lastDragValue : newValue;
        const auto higherValue = lower == lastDragIndex ? newValue : lastDragValue;
        const auto delta = 1.0f / static_cast<float>(higher - lower);
        float alpha = 0.0f;

        // The higher end is left out because it already has its value, from this event or an
        // earlier one.
        for (int i = lower; i < higher; ++i)
        {
            if (auto* between = sliders[i])
                between->setValue(lowerValue + (higherValue - lowerValue) * alpha, n);

            alpha += delta;
        }
    }

    lastDragIndex = index;
    lastDragValue = newValue;
}

void SliderPack::mouseUp(const juce::MouseEvent&)
{
    auto* d = data.get();

    if (!isEnabled() || d == nullptr)
        return;

    currentlyDragged = false;

    if (drawingLine)
    {
        applyLine();
        return;
    }

    if (callbackOnMouseUp)
    {
        // There is one entry per slider, changed or not, so the positions in the array match the
        // slider indices.
        juce::Array<float> values;

        for (auto* s : sliders)
            values.add(static_cast<float>(s->getValue()));

        d->setFromFloatArray(values, juce::sendNotificationAsync, true);
    }

    repaint();
}

// Sets each slider whose column the line touches to the line's height at the column's centre; the
// others hand over their present value.
void SliderPack::applyLine()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    const auto h = static_cast<float>(getHeight());
    const auto line = rightClickLine;
    juce::Array<float> values;

    for (auto* s : sliders)
    {
        const auto b = s->getBounds().toFloat().withY(0.0f).withHeight(h);
        const auto inColumn = [&b](juce::Point<float> p)
        { return p.x >= b.getX() && p.x < b.getRight() && p.y >= 0.0f && p.y < b.getBottom(); };

        // The ends are tested apart from the borders, because a short line can lie wholly inside
        // one column and cross none of them.
        const bool touched = inColumn(line.getStart()) || inColumn(line.getEnd()) ||
                             line.intersects({b.getTopLeft(), b.getTopRight()}) ||
                             line.intersects({b.getTopRight(), b.getBottomRight()}) ||
                             line.intersects({b.getBottomLeft(), b.getBottomRight()}) ||
                             line.intersects({b.getTopLeft(), b.getBottomLeft()});

        if (!touched)
        {
            values.add(static_cast<float>(s->getValue()));
            continue;
        }

        const auto cx = b.getX() + b.getWidth() * 0.5f;
        juce::Point<float> meet;
        // The result is not checked: a line that stops short of the centre does not meet it, and
        // JUCE then gives the point where the two would meet if extended. valueAtHeight() clamps a
        // point that falls outside the pack.
        line.intersects({cx, 0.0f, cx, h}, meet);
        values.add(static_cast<float>(slider_pack_editor_helpers::valueAtHeight(*s, meet.y, h)));
    }

    d->setFromFloatArray(values, juce::sendNotificationAsync, true);

    // The deferred event may have no updater to deliver it.
    setValuesFromData();
    rightClickLine = {};
    drawingLine = false;
    repaint();
}

void SliderPack::mouseDoubleClick(const juce::MouseEvent& e)
{
    auto* d = data.get();

    // In step mode mouseDown() has already handled both clicks as toggles, so no default is set.
    if (!isEnabled() || stepSequencerMode || d == nullptr || getWidth() <= 0)
        return;

    if (e.mods.isShiftDown())
    {
        for (int i = 0; i < sliders.size(); ++i)
            d->setValue(i, d->getDefaultValue(), juce::sendNotification, false);
    }
    else
    {
        const auto x = e.getEventRelativeTo(this).position.x;
        const auto index = static_cast<int>(x / static_cast<float>(getWidth()) * static_cast<float>(sliders.size()));
        d->setValue(index, d->getDefaultValue(), juce::sendNotification, false);
    }

    // The sliders are read back at once, without waiting for the notifications.
    setValuesFromData();
}

//==============================================================================
void SliderPack::paint(juce::Graphics& g)
{
    if (auto* l = dynamic_cast<LookAndFeelMethods*>(laf))
        l->drawSliderPackBackground(g, *this);
}

void SliderPack::paintOverChildren(juce::Graphics& g)
{
    auto* d = data.get();

    // The counts differ when displayedIndexChanged() has grown the alphas for an index that has no
    // slider yet. Nothing is drawn over the sliders until a rebuild brings both lists in line.
    if (d == nullptr || displayAlphas.size() != sliders.size())
        return;

    auto& l = getMethods();

    // The timer does the fading, so a flash is drawn only while it runs; an alpha left over from
    // before would otherwise stand still.
    if (isTimerRunning() && d->isFlashActive())
    {
        for (int i = 0; i < sliders.size(); ++i)
        {
            const auto alpha = displayAlphas[i];

            if (alpha <= 0.0f)
                continue;

            auto* s = sliders[i];
            const auto y = static_cast<int>(s->getPositionOfValue(s->getValue()));
            const auto half = s->getHeight() / 2;

            juce::Rectangle<int> bar;

            // A range that goes below 0 is filled between the slider's middle and the value, any
            // other from the value to the bottom. At height 100 and y = 30 that is 20 pixels, from
            // 30 to 50, or 70 pixels, from 30 to 100.
            if (s->getMinimum() < 0.0)
                bar = {s->getX(), juce::jmin(y, half), s->getWidth(), std::abs(y - half)};
            else
                bar = {s->getX(), y, s->getWidth(), s->getBottom() - y};

            l.drawSliderPackFlashOverlay(g, *this, i, bar, alpha);
        }
    }

    if (rightClickLine.getLength() > 0.0f)
    {
        l.drawSliderPackRightClickLine(g, *this, rightClickLine);
    }
    else if ((currentlyDragged || shiftHover) && d->isValueOverlayShown())
    {
        const auto step = d->getStepSize();
        // A step of 0.01 has the logarithm -2 and gives 2 decimals, a step of 1 gives none, and
        // larger steps are held at 0. A step of 0 has no logarithm, so 2 is used.
        const auto decimals = step > 0.0 ? juce::jmax(0, -juce::roundToInt(std::log10(step))) : 2;
        const auto text = " #" + juce::String(currentlyDraggedSlider) + ": " +
                          juce::String(currentlyDraggedSliderValue, decimals) + suffix + " ";
        l.drawSliderPackTextPopup(g, *this, text);
    }
}

//==============================================================================
void SliderPack::sliderValueChanged(juce::Slider* s)
{
    const auto index = sliders.indexOf(s);
    auto* d = data.get();

    // A slider that is not in the list, such as one that rebuildSliders() is still setting up, is
    // ignored.
    if (d == nullptr || index < 0)
        return;

    const auto value = stepSequencerMode ? stepSequencerValue : s->getValue();
    d->setValue(index, static_cast<float>(value),
                callbackOnMouseUp ? juce::dontSendNotification : juce::sendNotificationSync, !callbackOnMouseUp);
}

void SliderPack::valueChanged(SliderPackData*, int)
{
    // Sliders may be touched only on the message thread. From elsewhere the refresh is deferred,
    // and triggers that arrive before it runs are merged into one.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refreshChangedValues();
    else
        valueRefresher.triggerAsyncUpdate();
}

void SliderPack::numSlidersChanged(SliderPackData*)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        rebuildPending = true;
        startTimer(30);
        return;
    }

    // The flag is raised before the trigger, so the update that follows is sure to see it. The
    // timer is then started by that update, on the message thread.
    rebuildRequested = true;
    valueRefresher.triggerAsyncUpdate();
}

void SliderPack::displayedIndexChanged(SliderPackData*, int index)
{
    SafeAsyncCall::callAsyncIfAlive<SliderPack>(*this, [](SliderPack& p) { p.setValuesFromData(); });

    SafeAsyncCall::call<SliderPack>(*this,
                                    [index](SliderPack& p)
                                    {
                                        // The same index twice does not restart the flash. A
                                        // negative index is still stored below, so a later return
                                        // to the old index counts as a change and flashes again.
                                        if (index == p.displayedIndex)
                                            return;

                                        p.displayedIndex = index;

                                        if (index < 0)
                                            return;

                                        // The data may report an index that the list does not
                                        // reach yet, for example before a pending rebuild.
                                        while (p.displayAlphas.size() <= index)
                                            p.displayAlphas.add(0.0f);

                                        // timerCallback() takes off 0.05 every 30 ms, so the flash
                                        // fades in about 8 ticks, roughly a quarter of a second.
                                        p.displayAlphas.set(index, 0.4f);
                                        p.startTimer(30);
                                    });
}

void SliderPack::timerCallback()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    // The rebuild comes first because it sets the alphas to 0; the fade below then finds nothing
    // to lower and the timer stays stopped.
    if (rebuildPending)
    {
        rebuildSliders();
        rebuildPending = false;
        stopTimer();
    }

    if (d->isFlashActive())
    {
        bool anyLowered = false;

        for (auto& a : displayAlphas)
        {
            if (a > 0.0f)
            {
                // Rounding can take the last step slightly below 0; paintOverChildren() skips such
                // values.
                a -= 0.05f;
                anyLowered = true;
            }
        }

        // The timer stops one tick after the last change, so the final repaint shows the pack
        // without the flash.
        if (anyLowered)
            repaint();
        else
            stopTimer();
    }
}

} // namespace runa
