/*
 * Checks the draggable filter handles laid over an equaliser's curve, first on a bare overlay and
 * then on the panel that builds one from layout JSON. OverlayFixture and PanelFixture put a
 * CurveEq into the master chain's effects. Tests write band attributes silently and then update
 * the overlay by hand, or add and remove bands and let the message loop carry the change. Gestures
 * are simulated by calling the mouse methods with built events, and drawing is judged by pixels of
 * painted images.
 */
#include "ui/display_panels/FilterDragOverlay.h"

#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChain.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/data/EditorTestEvents.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

using namespace editor_test;
using Dispatch = dispatch::DispatchType;

/** An equaliser in the master chain's effects and an overlay of 424 x 224
    on it, so the graph is 400 x 200. */
struct OverlayFixture
{
    OverlayFixture(std::initializer_list<double> bandFrequencies = {100.0, 1000.0, 10000.0})
    {
        eq = new CurveEq(&mc, "EQ");
        mc.getChain().getEffectChain()->getHandler()->add(eq, nullptr);
        eq->prepareToPlay(44100.0, 512);

        // The second argument is a gain factor, so 1.0 leaves each band flat at 0 dB.
        for (auto f : bandFrequencies)
            eq->addFilterBand(f, 1.0);

        // Created after the bands, so its handles exist at once and tests need no message loop to
        // see them.
        overlay = std::make_unique<FilterDragOverlay>(eq, true);
        overlay->setSize(424, 224);
    }

    // Attributes lie in one flat list, BandOffset slots per band: parameter p of band 2 is at 2 *
    // BandOffset + p.
    float attr(int band, int parameter) const { return eq->getAttribute(band * CurveEq::BandOffset + parameter); }

    // Sends no notification, so the handles do not follow by themselves; a test that looks at
    // positions calls updatePositions(true) afterwards.
    void set(int band, int parameter, float v)
    {
        eq->setAttribute(band * CurveEq::BandOffset + parameter, v, Dispatch::dontSendNotification);
    }

    /** Lets the "other" change reach the overlay. */
    bool settle(int expectedHandles)
    {
        return test::runMessageLoopUntil([&] { return overlay->getNumDragComponents() == expectedHandles; });
    }

    test::MasterChainController mc;
    // Owned by the effect chain, so the fixture never deletes it. A test that removes the
    // equaliser has to clear this pointer.
    CurveEq* eq = nullptr;
    // Declared last and so destroyed first, while the equaliser it works on is still alive.
    std::unique_ptr<FilterDragOverlay> overlay;
};

TEST(FilterDragOverlay, OneHandlePerBandAtItsFrequencyAndGain)
{
    OverlayFixture f;
    ASSERT_EQ(f.overlay->getNumDragComponents(), 3);
    EXPECT_EQ(f.overlay->getSelectedIndex(), 2) << "after a rebuild the last band is selected";

    // The corners of the range and two points at its middle. 20 Hz gives 12 + int(2.5) = 14 and 20
    // kHz gives 12 + int(397.5) = 409; 632.456 Hz is halfway on the log scale, 2.5 + 197.5 = 200.
    // At -30 dB the formula yields 225, below the 200 px graph, so the centre is expected at the
    // bottom edge, 212.
    struct Case
    {
        double frequency, dB;
        juce::Point<int> centre;
    };

    // x = 12 + int(2.5 + 395 * log(f / 20) / log(1000)), y = 12 + int(200 * (0.5 - dB / 48))
    for (const auto& c : {Case{20.0, 0.0, {14, 112}}, Case{20000.0, 0.0, {12 + 397, 112}},
                          Case{632.456, 24.0, {12 + 200, 12}}, Case{632.456, -30.0, {12 + 200, 212}}})
    {
        SCOPED_TRACE(juce::String(c.frequency) + " Hz " + juce::String(c.dB) + " dB");
        f.set(0, CurveEq::Freq, (float)c.frequency);
        f.set(0, CurveEq::Gain, (float)c.dB);
        f.overlay->updatePositions(true);

        EXPECT_EQ(f.overlay->getPosition(0), c.centre);
        EXPECT_EQ(f.overlay->getDragComponent(0)->getBounds(), juce::Rectangle<int>(24, 24).withCentre(c.centre));
    }

    // An index without a band yields the origin instead of reading past the handles.
    EXPECT_EQ(f.overlay->getPosition(7), juce::Point<int>()) << "no band there";
    // The inverse mappings undo the 12 px margin and the 2.5 px inset, so x = 14.5 is 20 Hz, and
    // the middle line y = 112 is 0 dB.
    EXPECT_NEAR(f.overlay->xToFrequency(12.0f + 2.5f), 20.0, 1e-6);
    EXPECT_NEAR(f.overlay->yToGain(112.0f), 0.0, 1e-9);
}

TEST(FilterDragOverlay, BackgroundClickAddsAPeakBandOrGrabsTheNearestHandle)
{
    OverlayFixture f;
    // The point 200, 50 of the graph. Its x gives (200 - 2.5) / 395 = 0.5, so 20 * sqrt(1000),
    // about 632 Hz; its y gives (0.5 - 50 / 200) * 48 = 12 dB.
    const auto click = juce::Point<float>(12.0f + 200.0f, 12.0f + 50.0f);
    f.overlay->mouseDown(mouseAt(*f.overlay, click));

    ASSERT_EQ(f.eq->getNumFilterBands(), 4) << "appended";
    EXPECT_NEAR(f.attr(3, CurveEq::Freq), 20.0 * std::pow(1000.0, 197.5 / 395.0), 0.5);
    EXPECT_NEAR(f.attr(3, CurveEq::Gain), 12.0, 0.01);
    EXPECT_EQ((int)f.attr(3, CurveEq::Type), CurveEq::Peak);
    // The band is in the equaliser at once, but its handle appears when the change message has
    // been delivered.
    EXPECT_TRUE(f.settle(4));

    // a fixed set of bands: the handle whose left edge is nearest takes the press
    f.overlay->setAllowFilterResizing(false);
    f.set(1, CurveEq::Enabled, 0.0f);
    // A press 3 px right of this edge is closest to handle 1: the 1 kHz handle starts at x = 226,
    // while the one just added near 632 Hz starts at 200.
    const auto left = (float)f.overlay->getDragComponent(1)->getX();
    f.overlay->mouseDown(mouseAt(*f.overlay, {left + 3.0f, 100.0f}));

    EXPECT_EQ(f.eq->getNumFilterBands(), 4);
    EXPECT_EQ(f.overlay->getSelectedIndex(), 1);
    EXPECT_EQ(f.attr(1, CurveEq::Enabled), 1.0f) << "a grabbed band is switched on";

    // Releasing the mouse clears the selection, which -1 stands for.
    f.overlay->mouseUp(mouseAt(*f.overlay, {left + 3.0f, 100.0f}));
    EXPECT_EQ(f.overlay->getSelectedIndex(), -1);
}

TEST(FilterDragOverlay, DeletingABandIsUndoneAtTheEndOfTheList)
{
    OverlayFixture f;
    juce::UndoManager um;
    f.overlay->setUndoManager(&um);
    f.set(0, CurveEq::Type, (float)CurveEq::LowShelf);
    f.set(0, CurveEq::Q, 2.5f);
    f.set(0, CurveEq::Enabled, 0.0f);

    // Each deletion gets a transaction of its own, so one undo() takes back one step.
    um.beginNewTransaction();
    // Action 9000 deletes the given band. Removing index 0 turns 100, 1000, 10000 into 1000,
    // 10000, so the remaining bands move down by one.
    f.overlay->popupMenuAction(9000, 0);
    ASSERT_EQ(f.eq->getNumFilterBands(), 2);
    EXPECT_NEAR(f.attr(0, CurveEq::Freq), 1000.0, 0.01);

    // Undo appends the band with all its saved values and does not restore its old index: the
    // order is now 1000, 10000, 100.
    ASSERT_TRUE(um.undo());
    ASSERT_EQ(f.eq->getNumFilterBands(), 3);
    EXPECT_NEAR(f.attr(2, CurveEq::Freq), 100.0, 0.01) << "back at the end";
    EXPECT_EQ((int)f.attr(2, CurveEq::Type), CurveEq::LowShelf);
    EXPECT_FLOAT_EQ(f.attr(2, CurveEq::Q), 2.5f);
    EXPECT_EQ(f.attr(2, CurveEq::Enabled), 0.0f);

    // Redo has to remove the re-added band at the end, index 2, and not index 0 again; otherwise
    // 1000 Hz would go and 100 Hz would stay.
    ASSERT_TRUE(um.redo());
    ASSERT_EQ(f.eq->getNumFilterBands(), 2);
    EXPECT_NEAR(f.attr(1, CurveEq::Freq), 10000.0, 0.01) << "redo removes that last band";

    um.beginNewTransaction();
    // Action 1 with band -1, the background, deletes the lot as a single step, so the one undo()
    // below brings both bands back.
    f.overlay->popupMenuAction(1, -1);
    EXPECT_EQ(f.eq->getNumFilterBands(), 0) << "delete all bands";
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(f.eq->getNumFilterBands(), 2);
}

TEST(FilterDragOverlay, ContextMenusFollowTheSettings)
{
    // Starts without bands, so the band added further down has index 0.
    OverlayFixture f({});

    // Disallowing resizing takes action 1 out of the background menu, and analyser mode 1 takes
    // out action 2. Action 3 stays in all three cases.
    struct Case
    {
        bool resizing;
        int analyserMode;
        std::vector<int> backgroundIds;
    };

    for (const auto& c : {Case{true, 0, {1, 2, 3}}, Case{false, 0, {2, 3}}, Case{true, 1, {1, 3}}})
    {
        f.overlay->setAllowFilterResizing(c.resizing);
        f.overlay->setSpectrumAnalyserMode(c.analyserMode);
        juce::PopupMenu m;
        f.overlay->fillPopupMenu(m, -1);
        std::vector<int> ids;

        // Separators and headers carry the id 0 and are left out, so the lists compare the
        // selectable entries and their order.
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back(it.getItem().itemID);

        EXPECT_EQ(ids, c.backgroundIds);
    }

    f.eq->addFilterBand(500.0, 2.0);
    f.overlay->setAllowFilterResizing(true);
    juce::PopupMenu band;
    f.overlay->fillPopupMenu(band, 0);
    std::vector<int> ids, ticked;

    for (juce::PopupMenu::MenuItemIterator it(band); it.next();)
    {
        if (it.getItem().itemID != 0)
            ids.push_back(it.getItem().itemID);

        if (it.getItem().isTicked)
            ticked.push_back(it.getItem().itemID);
    }

    EXPECT_EQ(ids, (std::vector<int>{9000, 10000, 8000, 8001, 8002, 8003, 8004, 3}));
    EXPECT_EQ(ticked, (std::vector<int>{10000, 8004})) << "enabled, and of the peak type";

    // The ids from 8000 to 8004 set the band's type and 10000 flips its enabled state, so one call
    // switches this enabled band off.
    f.overlay->popupMenuAction(8002, 0);
    EXPECT_EQ((int)f.attr(0, CurveEq::Type), CurveEq::LowShelf);
    f.overlay->popupMenuAction(10000, 0);
    EXPECT_EQ(f.attr(0, CurveEq::Enabled), 0.0f);

    juce::PopupMenu none;
    f.overlay->fillPopupMenu(none, 4);
    EXPECT_EQ(none.getNumItems(), 0) << "no menu for a band that does not exist";

    auto* rb = f.eq->getFFTBuffer();
    ASSERT_NE(rb, nullptr);
    // The state is remembered first, because the action toggles it and the test should not depend
    // on how the ring starts out.
    const bool was = rb->isActive();
    f.overlay->popupMenuAction(2, -1);
    EXPECT_NE(rb->isActive(), was);
}

TEST(FilterDragOverlay, HandleGesturesChangeQGainAndFrequencyWithinLimits)
{
    OverlayFixture f({1000.0});
    auto* h = f.overlay->getDragComponent(0);
    ASSERT_NE(h, nullptr);
    f.set(0, CurveEq::Q, 1.0f);

    // shift-drag of the full height moves the normalised Q by 1: Q 1.0 sits in the middle
    const auto start = h->getLocalBounds().getCentre().toFloat();
    // The press stores the starting Q and the drag is measured from there. Moving 112 px, half of
    // the overlay's 224, adds 0.5 to the normalised value: from the middle, 0.5, to the top of the
    // range, which is Q 9.
    h->mouseDown(mouseAt(*h, start, leftButton | shift));
    h->mouseDrag(mouseAt(*h, start + juce::Point<float>(0.0f, 112.0f), leftButton | shift, start));
    EXPECT_NEAR(f.attr(0, CurveEq::Q), 9.0, 1e-3) << "a boost: down raises Q";

    f.set(0, CurveEq::Gain, -6.0f);
    // A second press starts from the Q reached so far. With the gain at -6 dB the same downward
    // drag subtracts 0.5, from 1.0 back to 0.5, which is Q 1.
    h->mouseDown(mouseAt(*h, start, leftButton | shift));
    h->mouseDrag(mouseAt(*h, start + juce::Point<float>(0.0f, 112.0f), leftButton | shift, start));
    EXPECT_NEAR(f.attr(0, CurveEq::Q), 1.0, 1e-3) << "a cut moves the other way, from 9 back to the middle";
    h->mouseUp(mouseAt(*h, start));

    // A wheel step scales Q by 1.3 or 0.7. With a gain of 6 dB the direction is reversed, so
    // wheeling up gives 0.7. The result is limited: 7.5 * 1.3 = 9.75 stops at 8, while 0.5 * 0.7 =
    // 0.35 is still allowed.
    struct WheelCase
    {
        float startQ, deltaY, gain, expected;
    };

    for (const auto& c :
         {WheelCase{1.0f, 1.0f, 0.0f, 1.3f}, WheelCase{1.0f, -1.0f, 0.0f, 0.7f}, WheelCase{1.0f, 1.0f, 6.0f, 0.7f},
          WheelCase{7.5f, 1.0f, 0.0f, 8.0f}, WheelCase{0.5f, -1.0f, 0.0f, 0.35f}})
    {
        SCOPED_TRACE(juce::String(c.startQ) + " " + juce::String(c.deltaY));
        f.set(0, CurveEq::Q, c.startQ);
        f.set(0, CurveEq::Gain, c.gain);
        juce::MouseWheelDetails w{};
        w.deltaY = c.deltaY;
        h->mouseWheelMove(mouseAt(*h, start, 0), w);
        EXPECT_NEAR(f.attr(0, CurveEq::Q), c.expected, 1e-4);
    }

    // a drag far past the corner keeps the handle inside and the frequency in range
    f.set(0, CurveEq::Gain, 0.0f);
    // The gain was set silently, so the handle has to be moved to its band before the next drag
    // begins.
    f.overlay->updatePositions(true);
    const auto centre = h->getLocalBounds().getCentre().toFloat();
    h->mouseDown(mouseAt(*h, centre));
    // The handle is 24 px wide, so keeping it inside the overlay holds its centre at least 12 px
    // from each edge, which is just the graph's area. That keeps both frequency and gain in range.
    h->mouseDrag(mouseAt(*h, centre + juce::Point<float>(5000.0f, -5000.0f), leftButton, centre));

    EXPECT_TRUE(f.overlay->getLocalBounds().contains(h->getBounds()));
    EXPECT_LE(f.attr(0, CurveEq::Freq), 20000.0f);
    EXPECT_GE(f.attr(0, CurveEq::Freq), 20.0f);
    // The drag went upwards, so the gain has to end near the top of the 24 dB range; the exact
    // value is left open.
    EXPECT_GT(f.attr(0, CurveEq::Gain), 20.0f);
    h->mouseUp(mouseAt(*h, centre));

    f.overlay->setResetOnDoubleClick(true);
    h->mouseDoubleClick(mouseAt(*h, centre));
    EXPECT_NEAR(f.attr(0, CurveEq::Gain), 0.0, 1e-6);
    EXPECT_EQ(f.attr(0, CurveEq::Enabled), 0.0f) << "flat and off";
}

TEST(FilterDragOverlay, OverlayKeepsWorkingWhenTheEqualiserIsGone)
{
    OverlayFixture f;
    juce::UndoManager um;
    f.overlay->setUndoManager(&um);
    // Puts a deletion into the undo history, so that an action referring to the equaliser outlives
    // it.
    f.overlay->popupMenuAction(9000, 0);

    // A weak reference shows when the processor has really been deleted; after remove() the raw
    // pointer must no longer be used.
    juce::WeakReference<Processor> gone(f.eq);
    f.mc.getChain().getEffectChain()->getHandler()->remove(f.eq);
    f.eq = nullptr;
    // The deletion may be finished through the message loop, and the calls below mean something
    // only once it has happened.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return gone.get() == nullptr; }));

    um.undo();
    EXPECT_FALSE(um.canUndo()) << "the action found no equaliser, so the history is dropped";
    // From here on each entry point that would use the equaliser is called without one: a press, a
    // rebuild, a timer tick, a menu and a paint.
    f.overlay->mouseDown(mouseAt(*f.overlay, {100.0f, 100.0f}));
    f.overlay->updateFilters();
    f.overlay->timerCallback();
    juce::PopupMenu m;
    f.overlay->fillPopupMenu(m, -1);
    EXPECT_EQ(m.getNumItems(), 0);
    paintOf(*f.overlay);
}

/** 44 blocks of a 491 Hz sine at half scale through the equaliser, then the
    display tick that refreshes its spectrum. */
void feedSine(CurveEq& eq)
{
    juce::AudioSampleBuffer b(2, 512);

    // 44 * 512 = 22528 samples, about half a second at 44.1 kHz and enough to fill the ring of
    // 8192 samples more than twice.
    for (int i = 0; i < 44; ++i)
    {
        // The phase runs on across blocks through i * 512 + s, so block borders add no clicks to
        // the spectrum. A step of 0.07 radians is 0.07 * 44100 / (2 * pi), about 491 Hz. Both
        // channels get the same signal.
        for (int s = 0; s < 512; ++s)
            b.setSample(0, s, std::sin((float)(i * 512 + s) * 0.07f) * 0.5f), b.setSample(1, s, b.getSample(0, s));

        eq.applyEffect(b, 0, 512);
    }

    // Sent synchronously, so the refresh has been triggered before the caller paints.
    eq.getFFTBuffer()->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
}

TEST(FilterDragOverlay, SpectrumOfTheSignalIsDrawnUnderTheCurve)
{
    OverlayFixture f;
    auto* rb = f.eq->getFFTBuffer();
    ASSERT_EQ(rb->getPropertyObject()->getClassIndex(), 3001) << "the equaliser's ring has its spectrum properties";
    EXPECT_EQ(rb->getWriteBuffer().getNumSamples(), 8192);
    EXPECT_EQ(rb->getSamplerate(), 44100.0) << "laid out for the equaliser's rate";

    // The ring is switched on before the signal is fed and stays on for the first picture; the
    // second picture is painted with it off.
    rb->setActive(true);
    feedSine(*f.eq);
    const auto on = paintOf(*f.overlay);

    rb->setActive(false);
    const auto off = paintOf(*f.overlay);

    // the graph starts at 12, 12 and is 400 x 200
    const auto xOf = [](float hz) { return 12 + juce::roundToInt(FFTDisplayBase::getXForFrequency(hz, 400.0f)); };
    // The difference between the two pictures cancels the curve, grid and handles, which leaves
    // the spectrum's own contribution at that pixel.
    const auto brighter = [&](int x, int y)
    { return on.getPixelAt(x, y).getBrightness() - off.getPixelAt(x, y).getBrightness(); };

    EXPECT_GT(brighter(xOf(491.0f), 150), 0.1f) << "the sine's peak";
    EXPECT_NEAR(brighter(xOf(15000.0f), 150), 0.0f, 0.02f) << "nothing far above it";
    EXPECT_NEAR(brighter(xOf(491.0f), 30), 0.0f, 0.02f) << "the peak stays below -10 dB";
}

/** The overlay panel on an equaliser of three bands, read from layout JSON. */
struct PanelFixture
{
    PanelFixture()
    {
        eq = new CurveEq(&mc, "EQ");
        mc.getChain().getEffectChain()->getHandler()->add(eq, nullptr);
        eq->prepareToPlay(44100.0, 512);
        eq->addFilterBand(120.0, 2.0);
        eq->addFilterBand(900.0, 0.5);
        eq->addFilterBand(6000.0, 1.5);

        tile = std::make_unique<FloatingTile>(&mc, nullptr, juce::var());
        tile->setSize(424, 244);
    }

    // Sets the content again on each call and then applies the JSON. The panel is used without a
    // null check, so an unregistered panel id would crash here.
    FilterDragOverlay::Panel* show(const juce::String& json)
    {
        tile->setNewContent(FilterDragOverlay::Panel::getPanelId());
        auto* panel = dynamic_cast<FilterDragOverlay::Panel*>(tile->getCurrentPanel());
        panel->fromDynamicObject(juce::JSON::parse(json));
        return panel;
    }

    test::MasterChainController mc;
    CurveEq* eq = nullptr;
    std::unique_ptr<FloatingTile> tile;
};

TEST(DraggableFilterPanel, ReadsAndWritesItsSettings)
{
    PanelFixture f;

    // The first case gives the defaults. The second asks for a gain range of 100 and gets 36, the
    // upper limit, and its analyser mode 2 hides the spectrum. The third turns undo on and
    // resizing off.
    struct Case
    {
        const char* json;
        double gainRange;
        int analyser;
        bool spectrumVisible, undo, resizing;
    };

    for (const auto& c : {Case{R"({"ProcessorId": "EQ"})", 24.0, 0, true, false, true},
                          Case{R"({"ProcessorId": "EQ", "GainRange": 100, "AllowDynamicSpectrumAnalyser": 2})", 36.0, 2,
                               false, false, true},
                          Case{R"({"ProcessorId": "EQ", "UseUndoManager": true, "AllowFilterResizing": false,
                   "AllowDynamicSpectrumAnalyser": 1})",
                               24.0, 1, true, true, false}})
    {
        SCOPED_TRACE(c.json);
        auto* panel = f.show(c.json);
        auto* o = panel->getOverlay();
        ASSERT_NE(o, nullptr);

        EXPECT_EQ(o->getNumDragComponents(), 3) << "three bands, three handles";
        EXPECT_EQ(o->getGainRange(), c.gainRange);
        EXPECT_EQ(o->getSpectrumAnalyserMode(), c.analyser);
        EXPECT_EQ(o->getFFTDisplay().isVisible(), c.spectrumVisible);
        // Undo counts as on when the overlay holds the controller's own undo manager, so the
        // comparison of pointers is itself compared with the expected flag.
        EXPECT_EQ(o->getUndoManager() == f.mc.getControlUndoManager(), c.undo);
        EXPECT_EQ(o->isAllowingFilterResizing(), c.resizing);

        const auto written = panel->toDynamicObject();

        for (const char* key : {"AllowFilterResizing", "AllowDynamicSpectrumAnalyser", "UseUndoManager",
                                "ResetOnDoubleClick", "GainRange", "AllowContextMenu"})
            EXPECT_TRUE(written.hasProperty(key)) << key;

        EXPECT_EQ((double)written["GainRange"], c.gainRange);
        EXPECT_EQ((bool)written["UseUndoManager"], c.undo);
    }

    juce::StringArray ids;
    f.show("{}")->fillModuleIds(ids);
    EXPECT_EQ(ids, juce::StringArray({"EQ"}));
    // A module of this name exists but is no equaliser, so the panel stays without an overlay.
    EXPECT_EQ(f.show(R"({"ProcessorId": "Master Chain"})")->getOverlay(), nullptr) << "not an equaliser";
}

TEST(DraggableFilterPanel, RendersHandlesOverTheCurve)
{
    PanelFixture f;
    auto* panel = f.show(R"({"ProcessorId": "EQ", "ColourData": {"bgColour": "ff202020"}})");
    auto* o = panel->getOverlay();
    ASSERT_NE(o, nullptr);
    o->setSize(424, 224);
    f.eq->getFFTBuffer()->setActive(true);
    feedSine(*f.eq);

    // Taken after feedSine(), because the bands need processed blocks before their coefficients
    // are settled.
    o->updateCoefficients();
    // Selecting band 1 leaves handle 0, whose pixels are read below, drawn as an unselected one.
    o->setSelectedFilterBand(1, juce::dontSendNotification);

    const auto image = paintOf(*o);
    writePicture(image, "draggable-filter-panel.png");

    // The handle's centre is 12 px from its edges, so the first sample lies 6 px left of the
    // centre, on the outline, and the second 4 px left and 4 px up, within the fill.
    const auto handle = o->getDragComponent(0)->getBounds();
    const auto outline = image.getPixelAt(handle.getX() + 6, handle.getCentreY());
    const auto inside = image.getPixelAt(handle.getX() + 8, handle.getY() + 8);
    EXPECT_GT(outline.getBrightness(), 0.5f) << "the handle's outline in the text colour";
    EXPECT_LT(inside.getBrightness(), 0.3f) << "filled with the contrasting colour";
    // 2, 2 lies in the 12 px border around the graph, where neither curve nor spectrum is drawn.
    EXPECT_TRUE(coloursNear(image.getPixelAt(2, 2), juce::Colour(0xff202020))) << "the panel's background";
}

TEST(FilterDragOverlay, FactoryServesTheFiveBandTypes)
{
    FilterDragOverlay::Factory f;
    EXPECT_EQ(f.getId(), "FilterIcons");

    // A type is found by its display name and also by its id, as the last entry shows.
    for (const juce::String name : {"Low Pass", "High Pass", "Low Shelf", "High Shelf", "Peak", "low-pass"})
        EXPECT_FALSE(f.createPath(name).isEmpty()) << name;

    // An unknown name gives an empty path, which callers can test for.
    EXPECT_TRUE(f.createPath("Reso Low").isEmpty());
    EXPECT_EQ(f.getIds(), juce::StringArray({"low-pass", "high-pass", "low-shelf", "high-shelf", "peak"}));
}

} // namespace
} // namespace runa
