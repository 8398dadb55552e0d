/*
 * Polls the main controller for MIDI input on a timer and paints the answer as a light in one of
 * two colours, with an optional label. The layout's data object supplies the label, the switches
 * and a shape as text; loading decodes the shape, then fits it to the panel and repaints. The
 * fitted path replaces the decoded one, so a later resize scales what the last one left. Only the
 * text is written back when the layout is saved.
 */
#include "ui/display_panels/ActivityLedPanel.h"

#include "core/gui/GraphicsUtilities.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"

namespace runa
{

namespace
{

// a drawn shape; more is no shape a layout means
constexpr int maxShapeBytes = 1 << 20;

} // namespace

ActivityLedPanel::ActivityLedPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0x00000000));
    setStyleColour(itemColour1, juce::Colour(0xff008000));
    setStyleColour(itemColour2, juce::Colour(0xff000000));
    startTimer(100);
}

juce::Path ActivityLedPanel::decodeShape(const juce::String& text)
{
    juce::Path p;
    const auto dot = text.indexOfChar('.');

    // No dot, nothing before it, or a sign or space in the count gives an empty path.
    if (dot <= 0 || !text.substring(0, dot).containsOnly("0123456789"))
        return p;

    // the count is checked against the text before anything is allocated for it
    const auto count = StoredNumber::toInt64(text.substring(0, dot));
    // Four characters hold three bytes, and the 3 allows for rounding. With 16 characters after
    // the dot the limit is 15, so a count of 12 passes and 5000 is refused.
    const auto maxFromText = ((juce::int64)(text.length() - dot - 1) * 3) / 4 + 3;

    if (count <= 0 || count > maxShapeBytes || count > maxFromText)
        return p;

    juce::MemoryBlock bytes;

    // The whole text is passed, since JUCE's own format starts with the count and the dot.
    if (!bytes.fromBase64Encoding(text) || (juce::int64)bytes.getSize() != count)
        return p;

    p.loadPathFromData(bytes.getData(), bytes.getSize());
    return p;
}

juce::var ActivityLedPanel::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();

    // every key is written, defaults too
    storePropertyInObject(object, ShowMidiLabel, showLabel, {});
    storePropertyInObject(object, MidiLabel, label, {});
    storePropertyInObject(object, UseMidiPath, useShape, {});
    storePropertyInObject(object, Base64MidiPath, shapeData, {});
    return object;
}

void ActivityLedPanel::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);

    showLabel = (bool)getPropertyWithDefault(data, ShowMidiLabel);
    label = getPropertyWithDefault(data, MidiLabel).toString();
    useShape = (bool)getPropertyWithDefault(data, UseMidiPath);
    shapeData = getPropertyWithDefault(data, Base64MidiPath).toString();
    // Decoded afresh before resized, which needs the new path to fit it to the current size.
    shape = decodeShape(shapeData);
    resized();
    repaint();
}

juce::var ActivityLedPanel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ShowMidiLabel:
        return true;
    case MidiLabel:
        return "MIDI";
    case UseMidiPath:
        return false;
    case Base64MidiPath:
        return "";
    default:
        return FloatingTileContent::getDefaultProperty(index);
    }
}

juce::Identifier ActivityLedPanel::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case ShowMidiLabel:
        return "ShowMidiLabel";
    case MidiLabel:
        return "MidiLabel";
    case UseMidiPath:
        return "UseMidiPath";
    case Base64MidiPath:
        return "Base64MidiPath";
    default:
        // Indices past this panel's own properties get a null identifier and do not reach the base
        // class.
        return index < numBaseProperties ? FloatingTileContent::getDefaultablePropertyId(index) : juce::Identifier();
    }
}

void ActivityLedPanel::timerCallback()
{
    // Without a controller the light keeps its last state.
    if (auto* mc = getMainController())
        on = mc->checkAndResetMidiInputFlag();

    repaint();
}

void ActivityLedPanel::paint(juce::Graphics& g)
{
    g.fillAll(getStyleColour(bgColour));
    g.setColour(getStyleColour(on ? itemColour1 : itemColour2));

    if (showLabel)
    {
        g.setFont(getFont());
        g.drawText(label, 0, 0, getWidth(), getHeight(), juce::Justification::centredLeft, false);
    }

    // The round light sits at the right end, as wide as the panel is high: at 100 by 20 it starts
    // at x = 80. A chosen shape that failed to decode draws nothing.
    if (useShape)
        g.fillPath(shape);
    else
        g.fillEllipse((float)(getWidth() - getHeight()), 0.0f, (float)getHeight(), (float)getHeight());
}

void ActivityLedPanel::resized()
{
    // An empty path has no bounds to scale from. One pixel stays free on each side, and jmax keeps
    // tiny panels from giving a negative size.
    if (!shape.isEmpty())
        GraphicsUtilities::scalePathToFit(shape,
                                          juce::Rectangle<float>(1.0f, 1.0f, (float)juce::jmax(0, getWidth() - 2),
                                                                 (float)juce::jmax(0, getHeight() - 2)));
}

} // namespace runa
