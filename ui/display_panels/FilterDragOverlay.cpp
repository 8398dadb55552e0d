/*
 * Lets the user edit the bands of a CurveEq by dragging numbered handles over its filter curves
 * and spectrum. Mouse input on a handle or on the overlay is turned from pixels into frequency and
 * gain and written through setEqAttribute(), as an undoable step if an undo manager is set. The
 * equaliser holds the band values; its change callback otherChange() brings handles and graph back
 * in line, while a timer polls the coefficients and repaints the spectrum. Handles are tied to
 * band indices and are rebuilt when the number of bands changes. The equaliser is looked up
 * through getEq(), which can return null.
 */
#include "ui/display_panels/FilterDragOverlay.h"

#include "frontend/MainController.h"
#include "modules/effects/CurveEq.h"
#include "ui/frontend/MacroControlledObject.h"

#include <cmath>

namespace runa
{

namespace filter_drag_overlay_detail
{

constexpr int HandleSize = 24;

// Maps 20 Hz to 20 kHz logarithmically onto the width, less 2.5 pixels at either end. With w =
// 305, 200 Hz is a third of the way up the three decades and lands at 2.5 + 100 = 102.5.
float freqToX(double f, float w)
{
    return 2.5f + (w - 5.0f) * (float)(std::log(f / 20.0) / std::log(20000.0 / 20.0));
}

// The inverse of freqToX(). It does not clamp, so an x outside the curve gives a frequency outside
// 20 Hz to 20 kHz and callers that need the range must limit it.
double xToFreq(float x, float w)
{
    return 20.0 * std::pow(20000.0 / 20.0, (double)(x - 2.5f) / (double)(w - 5.0f));
}

// Puts +r dB at the top, 0 dB in the middle and -r dB at the bottom; values beyond the range stick
// to the edge. With h = 200 and r = 24, a gain of +12 dB gives 0.5 - 0.25 = 0.25, so y is 50. The
// range r must not be 0.
float gainToY(double g, float h, double r)
{
    return h * (float)juce::jlimit(0.0, 1.0, 0.5 - g / (2.0 * r));
}

double yToGain(float y, float h, double r)
{
    // A graph that has not been laid out has no height to divide by, so it reads as 0 dB.
    if (h == 0.0f)
        return 0.0;

    return r * (1.0 - 2.0 * juce::jlimit(0.0, 1.0, (double)(y / h)));
}

/** The skew that puts Q 1.0 in the middle of 0.3 .. 9.0. */
double qSkew()
{
    // Q 1.0 lies 0.7 above the lower end of a span of 8.7. Raising 0.7 / 8.7 to this power, about
    // 0.275, gives exactly 0.5.
    return std::log(0.5) / std::log(0.7 / 8.7);
}

double normaliseQ(double q)
{
    // The clamp comes before the power, because a Q below 0.3 would otherwise give a negative base
    // and no valid result.
    return std::pow(juce::jlimit(0.0, 1.0, (q - 0.3) / 8.7), qSkew());
}

double denormaliseQ(double v)
{
    // Expects v between 0 and 1 and reverses the skew: 0.5 gives 1.0 again, and 1 gives 9.0.
    return 0.3 + 8.7 * std::pow(v, 1.0 / qSkew());
}

juce::Path lines(std::initializer_list<float> xy)
{
    return PathFactory::createLineIcon({xy}, 0.08f);
}

} // namespace filter_drag_overlay_detail

//==============================================================================
FilterDragOverlay::LookAndFeelMethods::~LookAndFeelMethods() = default;
FilterDragOverlay::Listener::~Listener() = default;

void FilterDragOverlay::LookAndFeelMethods::drawFilterDragHandle(juce::Graphics& g, FilterDragOverlay& o, int index,
                                                                 juce::Rectangle<float> area, const DragData& d)
{
    const auto c = o.findColour(textColour);
    // The inset is 6 pixels but never more than half the area, so a tiny handle shrinks to nothing
    // rather than turning inside out. A handle of 24 pixels gets a box of 12; the number is drawn
    // in the full area to have more room.
    const auto inner =
        area.reduced(juce::jmin(6.0f, area.getWidth() * 0.5f), juce::jmin(6.0f, area.getHeight() * 0.5f));

    g.setColour(c.contrasting(1.0f).withAlpha(0.3f));
    g.fillRoundedRectangle(inner, 3.0f);
    g.setColour(c.withAlpha(d.enabled ? 1.0f : 0.3f));
    g.drawRoundedRectangle(inner, 3.0f, d.selected ? 2.0f : 1.0f);
    g.setFont(o.getFont());
    g.drawText(juce::String(index), area, juce::Justification::centred, false);
}

//==============================================================================
juce::Path FilterDragOverlay::Factory::createPath(const juce::String& name)
{
    using filter_drag_overlay_detail::lines;

    // Menu captions can be passed as they are: "Low Shelf" becomes "low-shelf". A name that
    // matches none of the shapes returns an empty path. The points are x and y pairs between 0 and
    // 1, with y growing downwards.
    const auto url = name.toLowerCase().replaceCharacter(' ', '-');
    juce::Path p;

    addId("low-pass");
    if (url == "low-pass")
        p = lines({0.0f, 0.3f, 0.55f, 0.3f, 0.75f, 0.2f, 1.0f, 0.9f});

    addId("high-pass");
    if (url == "high-pass")
        p = lines({0.0f, 0.9f, 0.25f, 0.2f, 0.45f, 0.3f, 1.0f, 0.3f});

    addId("low-shelf");
    if (url == "low-shelf")
        p = lines({0.0f, 0.2f, 0.3f, 0.2f, 0.6f, 0.7f, 1.0f, 0.7f});

    addId("high-shelf");
    if (url == "high-shelf")
        p = lines({0.0f, 0.7f, 0.4f, 0.7f, 0.7f, 0.2f, 1.0f, 0.2f});

    addId("peak");
    if (url == "peak")
        p = lines({0.0f, 0.8f, 0.3f, 0.75f, 0.5f, 0.1f, 0.7f, 0.75f, 1.0f, 0.8f});

    return p;
}

//==============================================================================
FilterDragOverlay::FilterResizeAction::FilterResizeAction(CurveEq* e, int i, bool add, double f, double g)
    : eq(e), index(i), isAdd(add), frequency(f), gain(g)
{
}

// Runs for the first step and again for a redo. Returning false tells the undo manager that the
// equaliser is no longer there.
bool FilterDragOverlay::FilterResizeAction::perform()
{
    auto* e = dynamic_cast<CurveEq*>(eq.get());

    if (e == nullptr)
        return false;

    if (isAdd)
    {
        // The new band is appended, so the count before the call is its index. It is taken afresh
        // on each run because the number of bands may differ at a redo.
        index = e->getNumFilterBands();
        e->addFilterBand(frequency, gain, -1);
        return true;
    }

    if (juce::isPositiveAndBelow(index, e->getNumFilterBands()))
    {
        // The band's settings are read before it is removed, as undo() has nothing else to restore
        // them from. Gain is read in decibels and kept as a factor, the form that addFilterBand()
        // is given.
        const int a = index * CurveEq::BandOffset;
        frequency = e->getAttribute(a + CurveEq::Freq);
        gain = CurveEq::decibelsToGain(e->getAttribute(a + CurveEq::Gain));
        q = e->getAttribute(a + CurveEq::Q);
        type = (int)e->getAttribute(a + CurveEq::Type);
        enabled = e->getAttribute(a + CurveEq::Enabled) >= 0.5f;
        e->removeFilterBand(index);
    }

    return true;
}

bool FilterDragOverlay::FilterResizeAction::undo()
{
    auto* e = dynamic_cast<CurveEq*>(eq.get());

    if (e == nullptr)
        return false;

    if (isAdd)
    {
        e->removeFilterBand(index);
        return true;
    }

    // the band comes back at the end of the list
    index = e->getNumFilterBands();
    // Adding a band sets only its frequency and gain; the other saved settings follow as
    // attributes. The index was updated above so that a redo removes this band and not the one now
    // at the old place.
    e->addFilterBand(frequency, gain, -1);

    // The index is valid only if the equaliser really gained a band.
    if (juce::isPositiveAndBelow(index, e->getNumFilterBands()))
    {
        const int a = index * CurveEq::BandOffset;
        const auto n = dispatch::DispatchType::sendNotificationAsync;
        e->setAttribute(a + CurveEq::Type, (float)type, n);
        e->setAttribute(a + CurveEq::Q, (float)q, n);
        e->setAttribute(a + CurveEq::Enabled, enabled ? 1.0f : 0.0f, n);
    }

    return true;
}

//==============================================================================
FilterDragOverlay::FFTDisplay::FFTDisplay(FilterDragOverlay& o) : overlay(o)
{
    setColour(fillColour, juce::Colours::white.withAlpha(0.6f));

    if (auto* e = o.getEq())
        setComplexDataUIBase(e->getFFTBuffer());
}

FilterDragOverlay::FFTDisplay::~FFTDisplay()
{
    // Detaches the display from the equaliser's buffer before it is destroyed.
    setComplexDataUIBase(nullptr);
}

void FilterDragOverlay::FFTDisplay::paint(juce::Graphics& g)
{
    auto* e = overlay.getEq();

    // Nothing is drawn while the analyser is switched off or the equaliser is bypassed, so no
    // frozen spectrum stays on screen.
    if (e != nullptr && rb != nullptr && rb->isActive() && !e->isBypassed())
        drawSpectrum(g);
}

juce::Colour FilterDragOverlay::FFTDisplay::getColourForAnalyserBase(int colourId)
{
    switch (colourId)
    {
    case bgColour:
        // Transparent, so that the overlay's own background shows behind the spectrum.
        return juce::Colours::transparentBlack;
    case fillColour:
        return findColour(fillColour);
    case lineColour:
        return juce::Colours::white.withAlpha(0.2f);
    default:
        return juce::Colour(0xff0000ff);
    }
}

double FilterDragOverlay::FFTDisplay::getSampleRate() const
{
    auto* e = overlay.getEq();
    return e != nullptr ? e->getSampleRate() : 44100.0;
}

//==============================================================================
FilterDragOverlay::FilterDragComponent::FilterDragComponent(FilterDragOverlay& o, int i) : parent(o), index(i) {}

void FilterDragOverlay::FilterDragComponent::setSelected(bool shouldBeSelected)
{
    selected = shouldBeSelected;
    // Hover and button state are read from the mouse again here, since a change of selection can
    // come without an enter or exit event.
    over = isMouseOver(true);
    down = isMouseButtonDown(true);
    repaint();
}

void FilterDragOverlay::FilterDragComponent::mouseEnter(const juce::MouseEvent&)
{
    over = true;
    // The overlay draws the handles in paintOverChildren(), so it is the overlay that has to
    // repaint, not the handle.
    parent.repaint();
}

void FilterDragOverlay::FilterDragComponent::mouseExit(const juce::MouseEvent&)
{
    over = false;
    parent.repaint();
}

// A left press selects the band, switches it on and starts a drag. A right press opens the band's
// menu or, if menus are not allowed, toggles the band.
void FilterDragOverlay::FilterDragComponent::mouseDown(const juce::MouseEvent& e)
{
    auto* eq = parent.getEq();

    if (eq == nullptr || !juce::isPositiveAndBelow(index, eq->getNumFilterBands()))
        return;

    // The starting point for a shift drag, which works from this Q and the distance from the press
    // instead of adding up small steps.
    qAtMouseDown = parent.getAttr(index, CurveEq::Q);

    if (e.mods.isPopupMenu())
    {
        if (parent.allowContextMenu)
        {
            // The handle drops its hover state and is marked as having a menu open, so it is not
            // drawn as hovered or dragged meanwhile. The callback in showMenu() clears the mark.
            down = over = false;
            menuActive = true;
            parent.repaint();
            parent.showMenu(this, index);
            return;
        }

        parent.setEqAttribute(CurveEq::Enabled, index, 1.0f - parent.getAttr(index, CurveEq::Enabled));
    }
    else
    {
        down = true;
        parent.setSelectedFilterBand(index, juce::sendNotificationSync);
        dragger.startDraggingComponent(this, e);
        parent.setEqAttribute(CurveEq::Enabled, index, 1.0f);
    }

    parent.repaint();
    parent.updateEnabledStates();
}

void FilterDragOverlay::FilterDragComponent::mouseDrag(const juce::MouseEvent& e)
{
    using namespace filter_drag_overlay_detail;

    if (parent.getEq() == nullptr || e.mods.isPopupMenu())
        return;

    // With shift held, vertical movement changes Q and the handle stays put. Down raises Q for a
    // boost and up raises it for a cut. In an overlay 200 high, 50 pixels down on a boosted band
    // with Q 1.0 moves the normalised value from 0.5 to 0.75, which is a Q of about 3.36.
    if (e.mods.isShiftDown())
    {
        const auto h = (double)juce::jmax(1, parent.getHeight());
        const auto d = (double)e.getDistanceFromDragStartY() / h;
        const bool boost = parent.getAttr(index, CurveEq::Gain) >= 0.0f;
        const auto v = juce::jlimit(0.0, 1.0, normaliseQ(qAtMouseDown) + (boost ? d : -d));
        parent.setEqAttribute(CurveEq::Q, index, (float)denormaliseQ(v));
        return;
    }

    qAtMouseDown = parent.getAttr(index, CurveEq::Q);
    down = over = true;

    if (!dragging)
    {
        if (!parent.allowFilterResizing)
            parent.setEqAttribute(CurveEq::Enabled, index, 1.0f);

        dragger.startDraggingComponent(this, e.getEventRelativeTo(this));
        dragging = true;
    }

    // The handle moves first and the values are then read from its new centre, so the limits of
    // the constrainer also apply to frequency and gain.
    dragger.dragComponent(this, e.getEventRelativeTo(this), constrainer);

    const auto centre = getBounds().getCentre().toFloat();
    // xToFrequency() can run past the ends of the scale, so the frequency is limited here;
    // yToGain() limits its own result.
    const auto f = juce::jlimit(20.0, 20000.0, parent.xToFrequency(centre.x));
    parent.setEqAttribute(CurveEq::Freq, index, (float)f);
    parent.setEqAttribute(CurveEq::Gain, index, (float)parent.yToGain(centre.y));
}

void FilterDragOverlay::FilterDragComponent::mouseUp(const juce::MouseEvent&)
{
    down = false;
    dragging = false;
    // Clears the selection, which also lets updatePositions() move the handles again without being
    // forced.
    parent.setSelectedFilterBand(-1, juce::sendNotificationSync);
}

void FilterDragOverlay::FilterDragComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    // Outside a floating tile the wheel changes Q only with ctrl held; otherwise the event goes to
    // the parent, so a scrolling view around the overlay still gets it.
    if (!e.mods.isCtrlDown() && !parent.isInFloatingTile)
    {
        if (auto* p = getParentComponent())
            p->mouseWheelMove(e.getEventRelativeTo(p), w);

        return;
    }

    if (parent.getEq() == nullptr)
        return;

    auto delta = w.deltaY * 4.0f;

    // A factor above 1 means a boost, where the wheel direction is reversed. A deltaY of 0.05
    // becomes 0.2: Q is multiplied by 1.2 on a cut or a flat band, and by 0.8 on a boosted one.
    if (CurveEq::decibelsToGain(parent.getAttr(index, CurveEq::Gain)) > 1.0)
        delta = -delta;

    // One wheel event changes Q by at most 30 percent, however fast the wheel turns. The limit
    // also keeps the factor positive.
    const auto factor = juce::jlimit(0.7f, 1.3f, 1.0f + delta);
    const auto q = juce::jlimit(0.1f, 8.0f, parent.getAttr(index, CurveEq::Q) * factor);
    parent.setEqAttribute(CurveEq::Q, index, q);
}

void FilterDragOverlay::FilterDragComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    if (parent.getEq() == nullptr)
        return;

    if (parent.resetOnDoubleClick)
    {
        parent.setEqAttribute(CurveEq::Gain, index, 0.0f);
        parent.setEqAttribute(CurveEq::Enabled, index, 0.0f);
    }
    else if (!parent.allowFilterResizing)
    {
        parent.setEqAttribute(CurveEq::Enabled, index, 1.0f - parent.getAttr(index, CurveEq::Enabled));
    }

    parent.updateEnabledStates();
}

//==============================================================================
juce::String FilterDragOverlay::getTypeName(int type)
{
    static const char* const names[] = {"LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low"};
    return juce::isPositiveAndBelow(type, 6) ? juce::String(names[type]) : juce::String();
}

// Needs a valid equaliser, as e is used at once. The FFTDisplay constructor calls getEq() on this
// overlay, so the eq member has to be initialised before fftDisplay.
FilterDragOverlay::FilterDragOverlay(CurveEq* e, bool floatingTile)
    : Processor::OtherListener(e, 0), font(juce::Font("Lato", 11.0f, juce::Font::bold)), isInFloatingTile(floatingTile),
      eq(e), fftDisplay(*this), filterGraph(e->getNumFilterBands(), FilterGraph::AroundZero)
{
    setLookAndFeel(&popupLaf);

    if (!isInFloatingTile)
        setColour(textColour, juce::Colours::white);

    if (auto* mc = e->getMainController())
        if (auto typeface = mc->getFont("Lato Bold"))
            font = juce::Font(typeface).withHeight(11.0f);

    // Has to exist before updateFilters(), which creates the handles and gives them this pointer,
    // and before resized(), which uses it unchecked.
    constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();

    addAndMakeVisible(fftDisplay);
    addAndMakeVisible(filterGraph);
    filterGraph.setUseFlatDesign(true);
    filterGraph.setOpaque(false);
    filterGraph.setColour(FilterGraph::bgColour, juce::Colours::transparentBlack);
    // The graph and the spectrum lie over the overlay, so they let clicks through to it.
    fftDisplay.setInterceptsMouseClicks(false, false);
    filterGraph.setInterceptsMouseClicks(false, false);

    // the graph starts with one entry per band; updateFilters() makes them
    filterGraph.clearBands();
    updateFilters();
    updateCoefficients();
    updatePositions(true);
    // Coefficients and spectrum are refreshed every 50 ms, about 20 times a second.
    startTimer(50);
}

FilterDragOverlay::~FilterDragOverlay()
{
    stopTimer();
    // The handles hold a plain pointer to the constrainer, so they go first. The look and feel is
    // reset at the end because popupLaf belongs to this object.
    dragComponents.clear();
    constrainer = nullptr;
    listeners.clear();
    setLookAndFeel(nullptr);
}

CurveEq* FilterDragOverlay::getEq() const
{
    return dynamic_cast<CurveEq*>(eq.get());
}

float FilterDragOverlay::getAttr(int bandIndex, int parameter) const
{
    auto* e = getEq();
    // The attributes of all bands form one flat list with BandOffset entries per band. The index
    // is not checked here, so callers pass an existing band.
    return e != nullptr ? e->getAttribute(bandIndex * CurveEq::BandOffset + parameter) : 0.0f;
}

double FilterDragOverlay::xToFrequency(float overlayX) const
{
    // Takes overlay coordinates. The graph is inset by offset on all sides, so that is taken off
    // before the position is mapped to the graph's width.
    return filter_drag_overlay_detail::xToFreq(overlayX - (float)offset, (float)filterGraph.getWidth());
}

double FilterDragOverlay::yToGain(float overlayY) const
{
    return filter_drag_overlay_detail::yToGain(overlayY - (float)offset, (float)filterGraph.getHeight(), gainRange);
}

// Like yToGain(), but y is counted from the top of the graph, so no offset is taken off.
double FilterDragOverlay::getGain(int y) const
{
    return filter_drag_overlay_detail::yToGain((float)y, (float)filterGraph.getHeight(), gainRange);
}

// Returns the centre of the handle in overlay coordinates; updatePositions() takes off half the
// handle size to get its bounds.
juce::Point<int> FilterDragOverlay::getPosition(int index) const
{
    using namespace filter_drag_overlay_detail;

    auto* e = getEq();

    if (e == nullptr || !juce::isPositiveAndBelow(index, e->getNumFilterBands()))
        return {};

    const auto w = (float)filterGraph.getWidth();
    const auto h = (float)filterGraph.getHeight();
    const int x = offset + (int)freqToX(getAttr(index, CurveEq::Freq), w);
    const int y = offset + (int)gainToY(getAttr(index, CurveEq::Gain), h, gainRange);
    return {x, y};
}

void FilterDragOverlay::setSpectrumAnalyserMode(int mode)
{
    spectrumAnalyserMode = mode;
    // Mode 2 hides the spectrum. In mode 0 the background menu also offers a switch for the
    // analyser.
    fftDisplay.setVisible(mode != 2);
}

void FilterDragOverlay::setGainRange(double range)
{
    // The scale runs from -range to +range decibels. The range has to be above 0, because
    // gainToY() divides by it. The handles are placed again, as the same gain now belongs to
    // another height.
    gainRange = range;
    updatePositions(true);
}

void FilterDragOverlay::addListener(Listener* l)
{
    // A listener that is already registered is not added twice, so it gets one call per event.
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void FilterDragOverlay::removeListener(Listener* l)
{
    // Entries whose listener has been deleted are cleared out along the way.
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

void FilterDragOverlay::setSelectedFilterBand(int index, juce::NotificationType n)
{
    selectedIndex = index;

    for (auto* c : dragComponents)
        c->setSelected(c->getIndex() == index);

    // Clearing the selection is silent: neither the listeners nor the broadcaster hear about -1.
    if (index == -1)
        return;

    // Listeners are called at once whatever n says; n applies only to the broadcaster message
    // below. Deleted listeners read as null and are skipped.
    for (auto& l : listeners)
        if (auto* target = l.get())
            target->bandSelected(index);

    if (auto* e = getEq())
        e->getEqBroadcaster().sendMessage(n, juce::String("BandSelected"), juce::var(index));
}

void FilterDragOverlay::setEqAttribute(int parameter, int bandIndex, float value)
{
    auto* e = getEq();

    // A wrong band index would reach another band's attribute or none at all, since the number
    // below is simply band times BandOffset plus parameter.
    if (e == nullptr || !juce::isPositiveAndBelow(bandIndex, e->getNumFilterBands()))
        return;

    const int a = bandIndex * CurveEq::BandOffset + parameter;

    // The undo manager takes ownership of the action. The old value is read here, before the
    // change, so that undo can go back to it.
    if (undoManager != nullptr)
        undoManager->perform(new MacroControlledObject::UndoableControlEvent(e, a, e->getAttribute(a), value));
    else
        e->setAttribute(a, value, dispatch::DispatchType::sendNotificationAsync);
}

void FilterDragOverlay::updateFilters()
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    numFilters = e->getNumFilterBands();

    // Only the number of bands is compared. If it is unchanged the handles stay, and with them a
    // drag in progress; callers update positions and enabled states themselves.
    if (numFilters == dragComponents.size())
    {
        if (numFilters == 0)
            filterGraph.repaint();

        return;
    }

    filterGraph.clearBands();
    // Handles carry a fixed band index, so after a change in number they are all made again rather
    // than patched.
    dragComponents.clear();

    for (int i = 0; i < numFilters; ++i)
    {
        filterGraph.addEqBand(2);
        filterGraph.setFilterEnabled(i, getAttr(i, CurveEq::Enabled) >= 0.5f);
        addFilterDragComponent(i);
    }

    updateCoefficients();
}

void FilterDragOverlay::updateCoefficients()
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    for (int i = 0; i < e->getNumFilterBands(); ++i)
    {
        FilterDataObject::CoefficientData d;
        // The curve is drawn from the equaliser's own coefficients, one stage per band, so the
        // graph needs no filter maths of its own.
        d.obj = e->getCoefficients(i);
        d.numStages = 1;
        filterGraph.setCoefficients(i, e->getSampleRate(), d);
    }
}

void FilterDragOverlay::updateEnabledStates()
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    {
        // The read lock keeps the band objects in place while their flags are read. It is released
        // at the end of the block, before the repaint.
        const ReadWriteSpinLock::ScopedReadLock sl(e->getBandLock());

        for (int i = 0; i < e->getNumFilterBands(); ++i)
            if (auto* b = e->getFilterBand(i))
                filterGraph.setFilterEnabled(i, b->enabled.load());
    }

    filterGraph.repaint();
}

void FilterDragOverlay::updatePositions(bool force)
{
    // An unforced call does nothing while a band is selected, so it cannot pull a handle away from
    // under the mouse.
    if (!force && selectedIndex != -1)
        return;

    const int half = filter_drag_overlay_detail::HandleSize / 2;

    for (auto* c : dragComponents)
    {
        // getPosition() gives (0, 0) for a band that no longer exists
        const auto p = getPosition(c->getIndex());
        c->setBounds(p.x - half, p.y - half, 2 * half, 2 * half);
    }
}

void FilterDragOverlay::addFilterDragComponent(int index)
{
    auto* c = dragComponents.add(new FilterDragComponent(*this, index));
    c->setConstrainer(constrainer.get());
    addAndMakeVisible(c);
    // Each added handle becomes the selected one, so after a rebuild the last band is selected
    // until the mouse is released or another band is chosen.
    setSelectedFilterBand(index, juce::dontSendNotification);
    updatePositions(true);
}

// Removes the band directly, without the undo manager, and tells the listeners afterwards. The
// handles follow through otherChange().
void FilterDragOverlay::removeFilter(int index)
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    e->removeFilterBand(index);

    for (auto& l : listeners)
        if (auto* target = l.get())
            target->bandRemoved(index);
}

// Runs after changes to the equaliser from any source, including undo and this overlay's own
// edits. Positions are forced because the values may have changed during a selection.
void FilterDragOverlay::otherChange(Processor*)
{
    updateEnabledStates();
    updateFilters();
    updatePositions(true);
}

void FilterDragOverlay::timerCallback()
{
    updateCoefficients();
    fftDisplay.repaint();
}

void FilterDragOverlay::fillPopupMenu(juce::PopupMenu& m, int bandIndex)
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    // The index -1 stands for the background menu, whose item numbers 1 to 3 are read by
    // popupMenuAction().
    if (bandIndex == -1)
    {
        if (allowFilterResizing)
            m.addItem(1, "Delete all bands");

        if (spectrumAnalyserMode == 0)
        {
            auto* rb = e->getFFTBuffer();
            m.addItem(2, "Enable Spectrum Analyser", true, rb != nullptr && rb->isActive());
        }

        m.addItem(3, "Cancel");
        return;
    }

    if (!juce::isPositiveAndBelow(bandIndex, e->getNumFilterBands()))
        return;

    if (allowFilterResizing)
        m.addItem(9000, "Delete Band");

    m.addItem(10000, "Enable Band", true, getAttr(bandIndex, CurveEq::Enabled) >= 0.5f);
    m.addSeparator();
    m.addSectionHeader("Select Type");

    Factory f;
    const int type = (int)getAttr(bandIndex, CurveEq::Type);
    const char* const items[] = {"Low Pass", "High Pass", "Low Shelf", "High Shelf", "Peak"};

    for (int i = 0; i < 5; ++i)
    {
        juce::PopupMenu::Item item(items[i]);
        // The type is coded as 8000 plus its number, and popupMenuAction() subtracts 8000 again,
        // so High Shelf is 8003 and sets type 3. The order of the captions therefore has to match
        // the values of the Type attribute.
        item.itemID = 8000 + i;
        item.isTicked = type == i;
        auto icon = std::make_unique<juce::DrawablePath>();
        icon->setPath(f.createPath(items[i]));
        icon->setFill(juce::Colours::white);
        item.image = std::move(icon);
        m.addItem(std::move(item));
    }

    m.addSeparator();
    m.addItem(3, "Cancel");
}

void FilterDragOverlay::popupMenuAction(int result, int bandIndex)
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    if (bandIndex == -1)
    {
        if (result == 1)
        {
            // The first band is removed until none is left, because the rest move down after each
            // removal. With three bands, index 0 is removed three times; counting upwards would
            // skip bands.
            while (e->getNumFilterBands() > 0)
            {
                if (undoManager != nullptr)
                    undoManager->perform(new FilterResizeAction(e, 0, false));
                else
                    e->removeFilterBand(0);
            }
        }
        else if (result == 2)
        {
            if (auto* rb = e->getFFTBuffer())
            {
                rb->setActive(!rb->isActive());
                e->getEqBroadcaster().sendMessage(juce::sendNotificationSync, juce::String("FFTEnabled"),
                                                  juce::var(rb->isActive()));
            }
        }

        return;
    }

    // The menu is asynchronous, so the band may have gone since it opened. A result of 0 means the
    // menu was dismissed and 3 is Cancel.
    if (!juce::isPositiveAndBelow(bandIndex, e->getNumFilterBands()) || result == 0 || result == 3)
        return;

    if (result == 9000)
    {
        if (undoManager != nullptr)
            undoManager->perform(new FilterResizeAction(e, bandIndex, false));
        else
            e->removeFilterBand(bandIndex);
    }
    else if (result == 10000)
    {
        // The flag is 0 or 1, so subtracting it from 1 flips it.
        setEqAttribute(CurveEq::Enabled, bandIndex, 1.0f - getAttr(bandIndex, CurveEq::Enabled));
    }
    else
    {
        setEqAttribute(CurveEq::Type, bandIndex, (float)(result - 8000));
    }
}

void FilterDragOverlay::showMenu(juce::Component* target, int bandIndex)
{
    juce::PopupMenu m;
    m.setLookAndFeel(&popupLaf);
    fillPopupMenu(m, bandIndex);

    // The menu returns at once and the answer comes later, when the overlay or the handle may have
    // been deleted; both are therefore held by safe pointers.
    juce::Component::SafePointer<FilterDragOverlay> safe(this);
    juce::Component::SafePointer<juce::Component> handle(target);

    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(target),
                    [safe, handle, bandIndex](int result)
                    {
                        if (safe == nullptr)
                            return;

                        if (result != 0)
                            safe->popupMenuAction(result, bandIndex);

                        // The handle is checked after the action, which may have removed its band.
                        // For the background menu the target is the overlay itself, so the cast
                        // gives null and there is no state to reset.
                        if (auto* c = dynamic_cast<FilterDragComponent*>(handle.getComponent()))
                        {
                            c->menuActive = false;
                            c->over = c->isMouseOver(false);
                        }

                        safe->repaint();
                    });
}

void FilterDragOverlay::mouseDown(const juce::MouseEvent& e)
{
    auto* equaliser = getEq();

    if (equaliser == nullptr)
        return;

    if (e.mods.isPopupMenu())
    {
        if (allowContextMenu)
            showMenu(this, -1);

        return;
    }

    // With resizing allowed, a left click on the background adds a band at that point. The height
    // is read in decibels and converted to a factor: a click on the 0 dB line gives a gain of 1.
    if (allowFilterResizing)
    {
        const auto f = xToFrequency((float)e.x);
        const auto gain = CurveEq::decibelsToGain(yToGain((float)e.y));

        if (undoManager != nullptr)
            undoManager->perform(new FilterResizeAction(equaliser, -1, true, f, gain));
        else
            equaliser->addFilterBand(f, gain, -1);

        return;
    }

    int nearest = std::numeric_limits<int>::max();

    for (auto* c : dragComponents)
        nearest = juce::jmin(nearest, std::abs(c->getX() - e.getMouseDownX()));

    for (auto* c : dragComponents)
    {
        if (std::abs(c->getX() - e.getMouseDownX()) == nearest)
        {
            setSelectedFilterBand(c->getIndex(), juce::sendNotificationSync);
            c->mouseDown(e.getEventRelativeTo(c));
        }
    }
}

void FilterDragOverlay::mouseDrag(const juce::MouseEvent& e)
{
    // With no selection the index is -1, for which the array returns null, so the drag is ignored.
    // Otherwise the event is passed on in the handle's own coordinates.
    if (auto* c = dragComponents[selectedIndex])
        c->mouseDrag(e.getEventRelativeTo(c));
}

void FilterDragOverlay::mouseUp(const juce::MouseEvent&)
{
    setSelectedFilterBand(-1, juce::sendNotificationSync);
}

void FilterDragOverlay::mouseMove(const juce::MouseEvent& e)
{
    // The gain has one decimal and the frequency is cut to whole hertz, as in "6.0 dB / 1000 Hz".
    setTooltip(juce::String(yToGain((float)e.y), 1) + " dB / " + juce::String((int)xToFrequency((float)e.x)) + " Hz");
}

void FilterDragOverlay::paint(juce::Graphics& g)
{
    if (isInFloatingTile)
    {
        g.fillAll(findColour(bgColour));
        return;
    }

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff383838), 0.0f, 0.0f, juce::Colour(0xff202020), 0.0f,
                                           (float)getHeight(), false));
    g.fillAll();
}

FilterDragOverlay::DragData FilterDragOverlay::makeDragData(const FilterDragComponent& c) const
{
    DragData d;
    const int i = c.getIndex();
    d.selected = c.selected;
    d.enabled = getAttr(i, CurveEq::Enabled) >= 0.5f;
    // While its menu is open a handle counts as neither dragged nor hovered.
    d.drag = c.dragging && !c.menuActive;
    d.hover = c.over && !c.menuActive;
    d.frequency = getAttr(i, CurveEq::Freq);
    d.Q = getAttr(i, CurveEq::Q);
    // The floor of -100 dB keeps a very low or infinite negative gain out of the drawing code.
    d.gain = juce::jmax(-100.0f, getAttr(i, CurveEq::Gain));
    d.type = getTypeName((int)getAttr(i, CurveEq::Type));
    return d;
}

// Draws the handles here rather than in paint(), so they lie above the spectrum and the curves.
void FilterDragOverlay::paintOverChildren(juce::Graphics& g)
{
    auto* e = getEq();

    if (e == nullptr)
        return;

    // A look and feel that implements LookAndFeelMethods draws the handles itself; otherwise the
    // default one does.
    auto* l = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel());

    if (l == nullptr)
        l = &defaultLaf;

    // The first handle that is selected, hovered or dragged is drawn last, so it stays readable
    // where handles overlap.
    FilterDragComponent* top = nullptr;

    for (auto* c : dragComponents)
    {
        if (c->selected || ((c->over || c->dragging) && !c->menuActive))
        {
            top = c;
            break;
        }
    }

    auto draw = [&](FilterDragComponent* c)
    {
        // After a removal a handle can outlive its band until updateFilters() runs, so it is
        // skipped rather than drawn with another band's values.
        if (juce::isPositiveAndBelow(c->getIndex(), e->getNumFilterBands()))
            l->drawFilterDragHandle(g, *this, c->getIndex(), c->getBounds().toFloat(), makeDragData(*c));
    };

    for (auto* c : dragComponents)
        if (c != top)
            draw(c);

    if (top != nullptr)
        draw(top);
}

void FilterDragOverlay::resized()
{
    const int s = filter_drag_overlay_detail::HandleSize;
    // The amount that has to stay visible equals the handle size, so a dragged handle cannot leave
    // the overlay even in part.
    constrainer->setMinimumOnscreenAmounts(s, s, s, s);
    fftDisplay.setBounds(getLocalBounds().reduced(offset));
    filterGraph.setBounds(getLocalBounds().reduced(offset));
    updatePositions(true);
}

void FilterDragOverlay::lookAndFeelChanged()
{
    auto& l = getLookAndFeel();

    // The children are given the look and feel only if it has the drawing methods they need.
    if (dynamic_cast<FilterGraph::LookAndFeelMethods*>(&l) != nullptr)
        filterGraph.setLookAndFeel(&l);

    if (dynamic_cast<RingBufferComponentBase::LookAndFeelMethods*>(&l) != nullptr)
        fftDisplay.setLookAndFeel(&l);
}

//==============================================================================
FilterDragOverlay::Panel::Panel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(FloatingTileContent::bgColour, juce::Colour(0xff222222));
    setStyleColour(FloatingTileContent::textColour, juce::Colours::white);
    setStyleColour(itemColour1, juce::Colours::white.withAlpha(0.2f));
    setStyleColour(itemColour2, juce::Colours::white.withAlpha(0.8f));
    setStyleColour(itemColour3, juce::Colours::white.withAlpha(0.3f));
}

void FilterDragOverlay::Panel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<CurveEq>(ids);
}

// Returns null if the connected module is not a CurveEq, so the tile has no content. The style
// colours are copied once, when the overlay is created.
juce::Component* FilterDragOverlay::Panel::createContent(int)
{
    auto* e = dynamic_cast<CurveEq*>(getConnectedModule());

    if (e == nullptr)
        return nullptr;

    auto* o = new FilterDragOverlay(e, true);
    o->setColour(FilterDragOverlay::bgColour, getStyleColour(FloatingTileContent::bgColour));
    o->setColour(FilterDragOverlay::textColour, getStyleColour(FloatingTileContent::textColour));
    o->getFilterGraph().setColour(FilterGraph::fillColour, getStyleColour(itemColour1));
    o->getFilterGraph().setColour(FilterGraph::lineColour, getStyleColour(itemColour2));
    o->getFFTDisplay().setColour(RingBufferComponentBase::fillColour, getStyleColour(itemColour3));
    // An opaque component must fill its whole area, so the flag is set only if the background
    // colour has no transparency.
    o->setOpaque(getStyleColour(FloatingTileContent::bgColour).isOpaque());
    o->setFont(getFont());
    return o;
}

juce::var FilterDragOverlay::Panel::toDynamicObject() const
{
    auto object = PanelWithProcessorConnection::toDynamicObject();

    // The settings live in the overlay, not in the panel, so without one only the base class data
    // is stored. The undo manager is saved as a yes or no.
    if (auto* o = getOverlay())
    {
        storePropertyInObject(object, AllowFilterResizingKey, o->isAllowingFilterResizing());
        storePropertyInObject(object, AllowDynamicSpectrumAnalyserKey, o->getSpectrumAnalyserMode());
        storePropertyInObject(object, UseUndoManagerKey, o->getUndoManager() != nullptr);
        storePropertyInObject(object, ResetOnDoubleClickKey, o->isResettingOnDoubleClick());
        storePropertyInObject(object, GainRangeKey, o->getGainRange());
        storePropertyInObject(object, AllowContextMenuKey, o->isAllowingContextMenu());
    }

    return object;
}

void FilterDragOverlay::Panel::fromDynamicObject(const juce::var& data)
{
    PanelWithProcessorConnection::fromDynamicObject(data);

    auto* o = getOverlay();

    // The values below are applied to the overlay itself, so without one they are dropped.
    if (o == nullptr)
        return;

    if ((bool)getPropertyWithDefault(data, UseUndoManagerKey))
        if (auto* mc = getMainController())
            o->setUndoManager(mc->getControlUndoManager());

    o->setAllowContextMenu((bool)getPropertyWithDefault(data, AllowContextMenuKey));

    const auto range = (double)getPropertyWithDefault(data, GainRangeKey);
    o->setGainRange(juce::jlimit(1.0, 36.0, range));
    o->getFilterGraph().setGainRange((float)range);

    o->setResetOnDoubleClick((bool)getPropertyWithDefault(data, ResetOnDoubleClickKey));
    o->setAllowFilterResizing((bool)getPropertyWithDefault(data, AllowFilterResizingKey));
    o->setSpectrumAnalyserMode(getIntPropertyWithDefault(data, AllowDynamicSpectrumAnalyserKey));
}

// These values apply when the stored data lacks a key. A new key needs a case here and one in
// getDefaultablePropertyId(); other indices go to the base class.
juce::var FilterDragOverlay::Panel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case AllowFilterResizingKey:
    case AllowContextMenuKey:
        return true;
    case AllowDynamicSpectrumAnalyserKey:
        return 0;
    case UseUndoManagerKey:
    case ResetOnDoubleClickKey:
        return false;
    case GainRangeKey:
        return 24.0;
    default:
        return PanelWithProcessorConnection::getDefaultProperty(index);
    }
}

juce::Identifier FilterDragOverlay::Panel::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case AllowFilterResizingKey:
        return "AllowFilterResizing";
    case AllowDynamicSpectrumAnalyserKey:
        return "AllowDynamicSpectrumAnalyser";
    case UseUndoManagerKey:
        return "UseUndoManager";
    case ResetOnDoubleClickKey:
        return "ResetOnDoubleClick";
    case AllowContextMenuKey:
        return "AllowContextMenu";
    case GainRangeKey:
        return "GainRange";
    default:
        return PanelWithProcessorConnection::getDefaultablePropertyId(index);
    }
}

} // namespace runa
