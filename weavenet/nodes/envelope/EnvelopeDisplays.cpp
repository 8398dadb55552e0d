/*
 * Lays out and updates two envelope editors, both built on a frame that owns the two output
 * handles. ahdsr_display follows a data slot: a new source goes through showData() to the graph, a
 * choice in the box is written to the slot's Index property, and timerCallback() polls the colour,
 * the parents' alphas and the buffer count. env_display has no slot; its visualiser reads the
 * envelope through callbacks and turns it into a preview curve with a marker. The slot and its
 * data are held by weak references, so each use has to handle null.
 */
#include "weavenet/nodes/envelope/EnvelopeDisplays.h"

#include "core/util/StoredNumber.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/node/WeavenetExtraComponent.h"

#include <array>

namespace weavenet
{
namespace envelope
{
namespace dynamic
{

envelope_display_base::envelope_display_base(EnvelopeType* e, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<EnvelopeType, mothernode>(e, dynamic_cast<mothernode*>(e), u),
      cvHandle(e != nullptr ? &e->getParameter() : nullptr, EnvelopeType::CV),
      gtHandle(e != nullptr ? &e->getParameter() : nullptr, EnvelopeType::GT)
{
    for (auto* h : {&cvHandle, &gtHandle})
    {
        h->setTextFunction(getOutputLabel);
        addAndMakeVisible(h);
    }
}

//==============================================================================
ahdsr_display::ahdsr_display(EnvelopeType* e, data::pimpl::dynamic_base* s, runa::PooledUIUpdater* updater)
    : envelope_display_base(e, updater), slot(s)
{
    graph.setLookAndFeel(&laf);
    sources.setLookAndFeel(&laf);
    sources.addListener(this);
    addAndMakeVisible(graph);
    addAndMakeVisible(sources);

    if (s != nullptr)
    {
        s->sourceWatcher.addSourceListener(this);
        showData(s->getCurrentData());
    }

    // The component has no parent yet, so this list may be short; timerCallback() compares the
    // count with listedSources on later ticks and fills it again.
    rebuildSourceList();
    setSize(200, 100);
}

ahdsr_display::~ahdsr_display()
{
    stop();

    // The slot may have been deleted before the display; the weak reference is then null and there
    // is nothing to unregister from.
    if (auto* s = slot.get())
        s->sourceWatcher.removeSourceListener(this);

    // Cleared before the members are destroyed, so that a callback still queued by
    // sourceHasChanged() finds null and returns.
    masterReference.clear();
    graph.setComplexDataUIBase(nullptr);
    graph.setLookAndFeel(nullptr);
    sources.setLookAndFeel(nullptr);
}

// Null, or data that is not a ring buffer, detaches the graph from its previous buffer.
void ahdsr_display::showData(runa::ComplexDataUIBase* d)
{
    auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(d);
    shownData = d;

    if (rb != nullptr)
    {
        // the envelope's property object shows its nine display values
        runa::SimpleRingBuffer::refreshPropertyObject(rb);
        graph.setComplexDataUIBase(rb);
        // Synchronous, so the listeners have run by the time showData() returns; it comes last
        // because the graph must already hold the buffer.
        rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, 0);
    }
    else
    {
        graph.setComplexDataUIBase(nullptr);
    }
}

void ahdsr_display::sourceHasChanged(runa::ComplexDataUIBase*, runa::ComplexDataUIBase* newSource)
{
    // Captured by value below: the queued lambda runs on the message thread in both cases and
    // could not tell by itself whether the data was already shown.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (onMessageThread)
        showData(newSource);

    // Both objects can be deleted before the message loop reaches the lambda. A deleted display
    // ends it; a deleted source reads as null, and showData() then empties the graph.
    juce::WeakReference<ahdsr_display> safe(this);
    juce::WeakReference<runa::ComplexDataUIBase> source(newSource);

    juce::MessageManager::callAsync(
        [safe, source, onMessageThread]
        {
            auto* d = safe.get();

            if (d == nullptr)
                return;

            if (!onMessageThread)
                d->showData(source.get());

            d->graph.refresh();
            d->rebuildSourceList();
            d->repaint();
        });
}

// Gives 0 outside a node, without a network or without a data holder, which leaves "Embedded" as
// the sole entry.
int ahdsr_display::getNumExternalSources() const
{
    if (auto* n = ExtraComponentHelpers::findNode(this))
        if (auto* network = n->getRootNetwork())
            if (auto* h = network->getExternalDataHolder())
                return juce::jmax(0, h->getNumDataObjects(kolt::ExternalData::DataType::DisplayBuffer));

    return 0;
}

void ahdsr_display::rebuildSourceList()
{
    const int n = getNumExternalSources();
    listedSources = n;
    // Sent without notification, like the selection below, so that refilling the box does not
    // reach comboBoxChanged() and write the Index property.
    sources.clear(juce::dontSendNotification);
    sources.addItem("Embedded", 1);

    // Item ids are the buffer index plus 2, because a ComboBox reserves id 0 for "nothing
    // selected" and id 1 is "Embedded".
    for (int i = 0; i < n; ++i)
        sources.addItem("#" + juce::String(i + 1), i + 2);

    auto* s = slot.get();
    const int index = s != nullptr ? runa::StoredNumber::toInt(s->getDataTree()[PropertyIds::Index]) : -1;
    // With two buffers, index 1 selects id 3, "#2"; index -1 or 2 is out of range and selects id
    // 1. The stored property stays as it is.
    sources.setSelectedId(juce::isPositiveAndBelow(index, n) ? index + 2 : 1, juce::dontSendNotification);
}

void ahdsr_display::comboBoxChanged(juce::ComboBox* box)
{
    auto* s = slot.get();
    const int id = box->getSelectedId();

    // An id of 0 means that no item is selected.
    if (s == nullptr || id < 1 || !s->getDataTree().isValid())
        return;

    auto* n = ExtraComponentHelpers::findNode(this);
    // Reverses the id mapping of rebuildSourceList(): id 1 stores -1 and id 3 stores 1. Without a
    // node the change is made without undo.
    s->getDataTree().setProperty(PropertyIds::Index, id - 2, n != nullptr ? n->getUndoManager() : nullptr);
}

void ahdsr_display::timerCallback()
{
    const auto c = ExtraComponentHelpers::getNodeColour(this, juce::Colour(DefaultColour));

    // Compared first, so that an unchanged colour costs no repaint on each tick.
    if (c != colour)
    {
        colour = c;
        graph.setColour(runa::AhdsrGraph::envelopeLineColour, c);
        sources.setColour(juce::ComboBox::textColourId, c);
        sources.setColour(juce::ComboBox::arrowColourId, c);
        repaint();
    }

    float alpha = 1.0f;

    // Starts at the parent, leaving out the display's own alpha: parents at 0.5 and 0.8 give 0.4.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        alpha *= p->getAlpha();

    if (alpha != parentAlpha)
    {
        parentAlpha = alpha;
        graph.repaint();
    }

    if (getNumExternalSources() != listedSources)
        rebuildSourceList();
}

void ahdsr_display::resized()
{
    // The jmin() calls keep sizes from going negative in a small component. At 200 x 100, h1 is 90
    // and the graph is 90 x 90; the handles are 32 high at y 0 and 58, and the box gets the 26
    // between them, less 2 at the top and bottom.
    const int w = getWidth();
    const int h1 = getHeight() - juce::jmin(getHeight(), BottomMargin);
    const int c = juce::jmin(w, ColumnWidth);
    const int cvHeight = juce::jmin(h1, HandleHeight);
    const int gtHeight = juce::jmin(h1 - cvHeight, HandleHeight);

    graph.setBounds(0, 0, w - c - juce::jmin(w - c, Gap), h1);
    cvHandle.setBounds(w - c, 0, c, cvHeight);
    gtHandle.setBounds(w - c, h1 - gtHeight, c, gtHeight);
    sources.setBounds(juce::Rectangle<int>(w - c, cvHeight, c, h1 - gtHeight - cvHeight).reduced(0, 2));

    juce::Path p;
    // Needs the graph's new bounds. The half pixel inset keeps the one pixel wide stroke within
    // them.
    p.addRectangle(graph.getBounds().toFloat().reduced(0.5f));
    const float dashes[] = {3.0f, 2.0f};
    outline.clear();
    // The result is the shape of the dashes, 3 long with gaps of 2, which is why
    // paintOverChildren() fills the path and does not stroke it.
    juce::PathStrokeType(1.0f).createDashedStroke(outline, p, dashes, 2);
}

void ahdsr_display::paint(juce::Graphics&) {}

// The outline lies on the edge of the graph, a child component, so drawing it in paint() would put
// it underneath.
void ahdsr_display::paintOverChildren(juce::Graphics& g)
{
    auto* s = slot.get();
    const int index =
        s != nullptr ? runa::StoredNumber::toInt(s->getDataTree().getProperty(PropertyIds::Index, -1)) : -1;

    // The node's own buffer, or no slot: a faint outline in the node's colour and no number.
    if (index == -1)
    {
        g.setColour(colour.withAlpha(0.3f));
        g.fillPath(outline);
        return;
    }

    // a buffer of the network: the outline in white and its number
    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.fillPath(outline);
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    g.drawText("#" + juce::String(index + 1), graph.getBounds().reduced(5), juce::Justification::topRight, true);
}

//==============================================================================
env_display::visualiser::visualiser(Source s, runa::PooledUIUpdater* updater)
    : simple_visualiser(updater), source(std::move(s))
{
}

void env_display::visualiser::rebuildPaths(juce::Path& originalPath, juce::Path& processedPath)
{
    using Preview = pimpl::simple_ar_base::PropertyObject;
    constexpr int N = Preview::PreviewLength;
    std::array<float, N> curve{};

    // A missing callback reads as 0, so the curve can be rendered without an envelope.
    const auto value = [this](int i) { return source.displayValue ? source.displayValue(i) : 0.0; };
    Preview::renderPreview(curve.data(), N, value(pimpl::simple_ar_base::AttackTimeValue),
                           value(pimpl::simple_ar_base::ReleaseTimeValue),
                           value(pimpl::simple_ar_base::AttackCurveValue));

    // Two sub-paths without lines draw nothing but stretch the path's bounds over the full range,
    // N wide and 1 high.
    originalPath.startNewSubPath(0.0f, 0.0f);
    originalPath.startNewSubPath(static_cast<float>(N), 1.0f);
    // Flipped because y grows downwards: a value of 1 is drawn at the top.
    processedPath.startNewSubPath(0.0f, 1.0f - curve[0]);

    for (int i = 1; i < N; ++i)
        processedPath.lineTo(static_cast<float>(i), 1.0f - curve[static_cast<size_t>(i)]);

    const float cv = source.value ? source.value() : 0.0f;
    const bool gate = source.gate && source.gate();
    markerIndex = -1;

    if (cv > 0.0f)
    {
        // the rise: the first point at the value; the fall: the last one
        int peak = 0;

        // The comparison with >= moves the peak to the last of several equal maxima, so a plateau
        // counts as part of the rise.
        for (int i = 1; i < N; ++i)
            if (curve[static_cast<size_t>(i)] >= curve[static_cast<size_t>(peak)])
                peak = i;

        if (cv > 0.999f)
            markerIndex = peak;
        else if (gate)
        {
            // A value occurs on both slopes, and the gate tells which one is meant. For a curve of
            // 0, 0.5, 1, 0.6, 0.2 and a value of 0.5, the peak is 2; an open gate gives index 1, a
            // closed one index 3.
            for (int i = 0; i <= peak && markerIndex < 0; ++i)
                if (curve[static_cast<size_t>(i)] >= cv)
                    markerIndex = i;
        }
        else
        {
            for (int i = peak; i < N; ++i)
                if (curve[static_cast<size_t>(i)] >= cv)
                    markerIndex = i;
        }

        // Stays -1 when no point on the searched slope reaches the value; otherwise the marker is
        // a vertical line over the full height.
        if (markerIndex >= 0)
        {
            processedPath.startNewSubPath(static_cast<float>(markerIndex), 0.0f);
            processedPath.lineTo(static_cast<float>(markerIndex), 1.0f);
        }
    }
}

env_display::env_display(EnvelopeType* e, Source s, runa::PooledUIUpdater* updater)
    : envelope_display_base(e, updater), view(std::move(s), updater)
{
    addAndMakeVisible(view);
    setSize(300, 84);
}

void env_display::resized()
{
    // At 300 x 84, h1 is 74, the view takes 200 x 74 and the column starts at x 210 with a width
    // of 90. The handles are 32 high at y 0 and 42, so the second ends exactly at h1.
    const int w = getWidth();
    const int h1 = getHeight() - juce::jmin(getHeight(), BottomMargin);
    const int c = juce::jmin(w, ColumnWidth);
    const int gap = juce::jmin(c, Gap);
    const int columnX = w - c + gap, columnWidth = c - gap;
    const int cvHeight = juce::jmin(h1, HandleHeight);
    const int rest = h1 - cvHeight;

    view.setBounds(0, 0, w - c, h1);
    cvHandle.setBounds(columnX, 0, columnWidth, cvHeight);
    gtHandle.setBounds(columnX, cvHeight + juce::jmin(rest, Gap), columnWidth,
                       juce::jmin(rest - juce::jmin(rest, Gap), HandleHeight));
}

} // namespace dynamic
} // namespace envelope
} // namespace weavenet
