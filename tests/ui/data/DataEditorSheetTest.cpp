/*
 * Paints table editors, slider packs and meters in different states onto one sheet and writes it
 * as a picture to look at. Each component goes through place, which renders it alone, copies it to
 * its spot and reports whether it painted anything; that report is the only automatic check. Data
 * objects are filled first and then handed to the editors, and mouse presses are left without a
 * release so that the picture shows the editors in the middle of an edit.
 */
#include "ui/data/SliderPack.h"
#include "ui/data/TableEditor.h"
#include "ui/data/VuMeter.h"

#include "tests/ui/data/EditorTestEvents.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

using namespace editor_test;

/** Draws c into the sheet at (x, y) and answers whether it left any pixel there. */
bool place(juce::Image& sheet, juce::Component& c, int x, int y)
{
    // The check uses the component's own transparent image. The sheet is already filled with an
    // opaque colour, so it could not show whether the component left a pixel.
    const auto img = paintOf(c);
    juce::Graphics g(sheet);
    g.drawImageAt(img, x, y);
    return !coveredArea(img).isEmpty();
}

TEST(DataEditorSheet, EveryEditorDrawsItsParts)
{
    juce::Image sheet(juce::Image::ARGB, 860, 560, true);
    juce::Graphics(sheet).fillAll(juce::Colour(0xFF2B2B2B));

    SampleLookupTable::Ptr table = new SampleLookupTable();
    juce::Array<Table::CurvePoint> points;
    points.add({0.0f, 0.1f, 0.5f});
    points.add({0.3f, 0.9f, 0.2f});
    points.add({0.6f, 0.4f, 0.5f});
    points.add({1.0f, 0.8f, 0.8f});
    table->replacePoints(points);
    // Sent synchronously, because the test runs no message loop that would deliver it later.
    table->getUpdater().sendDisplayValueMessage(0.45f, juce::sendNotificationSync, true);

    TableEditor normal(nullptr, table.get());
    normal.setSize(400, 200);
    auto* handle = normal.getHandle(1);
    // The position is the handle's centre in editor coordinates. getEventRelativeTo converts it
    // and makes the handle the event's component, so the editor receives it as a press on that
    // child.
    normal.mouseDown(mouseAt(normal, handle->getBounds().getCentre().toFloat()).getEventRelativeTo(handle));
    EXPECT_TRUE(place(sheet, normal, 20, 20));

    // This editor shares the table with the first one and differs in design and colours alone.
    TableEditor flat(nullptr, table.get());
    flat.setSize(400, 200);
    flat.setUseFlatDesign(true);
    flat.setColour(TableEditor::bgColour, juce::Colour(0xFF1A2A3A));
    flat.setColour(TableEditor::fillColour, juce::Colour(0x4490BBB8));
    flat.setColour(TableEditor::lineColour, juce::Colour(0xFF90BBB8));
    EXPECT_TRUE(place(sheet, flat, 440, 20));

    TableEditor withOverlay(nullptr, table.get());
    withOverlay.setSize(280, 140);
    auto* third = withOverlay.getHandle(2);
    withOverlay.mouseDown(mouseAt(withOverlay, third->getBounds().getCentre().toFloat()).getEventRelativeTo(third));
    // The editor takes ownership of the overlay, so it is reached through getTouchOverlay() from
    // here on. Its bounds fill the right 100 px of the 280 px width.
    withOverlay.setTouchOverlay(std::make_unique<TableEditor::TouchOverlay>(&withOverlay));
    withOverlay.getTouchOverlay()->setBounds(180, 0, 100, 140);
    EXPECT_TRUE(place(sheet, withOverlay, 560, 410));

    SliderPackData::Ptr data = new SliderPackData();
    data->setNumSliders(24);
    // The sine keeps the values between 0.05 and 0.95, so no bar is quite empty or full.
    for (int i = 0; i < 24; ++i)
        data->setValue(i, 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.4f));

    SliderPack pack(data.get());
    pack.setSize(400, 150);
    // Calling the listener callback directly marks index 7 without a message from the data.
    pack.displayedIndexChanged(data.get(), 7);
    pack.mouseDown(mouseAt(pack, {205, 60}));
    EXPECT_TRUE(place(sheet, pack, 20, 240));

    SliderPackData::Ptr bipolar = new SliderPackData();
    bipolar->setNumSliders(16);
    // The range is set before the values because the sine also goes below zero.
    bipolar->setRange(-1.0, 1.0, 0.01);
    for (int i = 0; i < 16; ++i)
        bipolar->setValue(i, std::sin(static_cast<float>(i) * 0.5f));

    SliderPack line(bipolar.get());
    line.setSize(400, 150);
    line.mouseDown(mouseAt(line, {20, 20}, rightButton));
    // The start point has to be passed here: without it mouseAt takes the current position as the
    // start, and the event would not count as a drag.
    line.mouseDrag(mouseAt(line, {380, 130}, rightButton, {20, 20}));
    EXPECT_TRUE(place(sheet, line, 440, 240));

    const juce::Colour led(0xFF90BBB8);
    // One meter to draw: its type, its two peak values, and its position and size on the sheet.
    // Types 0 and 2 get wide areas, 1 and 3 tall ones.
    struct Meter
    {
        int type;
        float left, right;
        juce::Rectangle<int> area;
    };

    for (const auto& m : {Meter{0, 0.7f, 0.0f, {20, 410, 180, 24}}, Meter{1, 0.6f, 0.0f, {220, 410, 30, 130}},
                          Meter{2, 0.5f, 0.05f, {280, 410, 180, 30}}, Meter{3, 1.0f, 0.01f, {480, 410, 40, 130}}})
    {
        VuMeter meter(0.0f, 0.0f, m.type);
        meter.setSize(m.area.getWidth(), m.area.getHeight());
        meter.setColour(VuMeter::ledColour, led);
        meter.setColour(VuMeter::outlineColour, juce::Colours::white.withAlpha(0.3f));
        meter.setType(m.type);
        meter.setPeak(m.left, m.right);
        EXPECT_TRUE(place(sheet, meter, m.area.getX(), m.area.getY())) << m.type;
    }

    writePicture(sheet, "data_editors.png");
}

} // namespace
} // namespace runa
