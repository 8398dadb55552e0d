/*
 * Turns the controller events of the current sequence into one table per controller number and
 * shows chosen tables as editor lanes over the note viewer. Loading or clearing a sequence leads
 * to rebuildCCTables, which refills the tables, while a click on the left strip opens the menu
 * that leads to toggleLane. Lanes point into the tables, so tables are refilled in place and not
 * replaced.
 */
#include "ui/display_panels/SimpleCCViewer.h"

#include "frontend/MainController.h"

namespace runa
{

namespace simple_cc_viewer_cpp
{
// Resets the table and puts its last point at x 1, y 0 before events are added.
void flatStart(Table& t)
{
    t.reset();
    t.setTablePoint(t.getNumPoints() - 1, 1.0f, 0.0f, 0.5f);
}
} // namespace simple_cc_viewer_cpp

SimpleCCViewer::SimpleCCViewer(MidiPlayer* player) : MidiPlayerBaseType(player), viewer(player)
{
    addAndMakeVisible(viewer);
    rebuildCCTables();
}

SimpleCCViewer::~SimpleCCViewer()
{
    // The editors hold pointers into the tables, so they go first.
    lanes.clear();
}

void SimpleCCViewer::rebuildCCTables()
{
    using namespace simple_cc_viewer_cpp;

    auto* p = getPlayer();
    auto seq = p != nullptr ? p->getCurrentSequence() : nullptr;

    if (seq == nullptr)
        return;

    for (auto* t : tables)
        flatStart(t->table);

    const double quarters = seq->getLengthInQuarters();
    const auto events = seq->getEventList(44100.0, 120.0, RunaMidiSequence::TimestampFormat::Ticks);

    for (const auto& e : events)
    {
        if (!e.isController())
            continue;

        CCTable* table = nullptr;

        for (auto* t : tables)
            if (t->controllerNumber == e.getControllerNumber())
                table = t;

        if (table == nullptr)
        {
            table = tables.add(new CCTable(e.getControllerNumber()));
            flatStart(table->table);
        }

        // Ticks become a fraction of the sequence length: an event two quarters into a sequence of
        // eight lands at x 0.25. A sequence of no length puts its events at 0.
        const double x =
            quarters > 0.0 ? e.getTimeStamp() / static_cast<double>(RunaMidiSequence::TicksPerQuarter) / quarters : 0.0;
        table->table.addTablePoint(static_cast<float>(x), static_cast<float>(e.getValue()) / 127.0f, 0.5f);
    }

    // The lookup data is filled once per table, after its last point is in.
    for (auto* t : tables)
        t->table.fillLookUpTable();

    for (auto* l : lanes)
        l->repaint();
}

// Matches by table address; -1 means the table has no lane.
int SimpleCCViewer::laneIndexOf(const CCTable* t) const
{
    for (int i = 0; i < lanes.size(); ++i)
        if (lanes[i]->getAttachedTable() == &t->table)
            return i;

    return -1;
}

void SimpleCCViewer::resized()
{
    const int strip = stripWidth();
    viewer.setBounds(strip, 0, getWidth() - strip, getHeight());

    if (!lanes.isEmpty())
    {
        // Whole pixels per lane: three lanes in a height of 200 get 66 each, and the last two
        // pixels stay uncovered.
        const int laneHeight = getHeight() / lanes.size();
        int y = 0;

        for (auto* l : lanes)
        {
            const int h = juce::jmin(laneHeight, getHeight() - y);
            l->setBounds(strip, y, getWidth() - strip, h);
            y += h;
        }
    }

    repaint();
}

void SimpleCCViewer::paint(juce::Graphics& g)
{
    const int strip = stripWidth();
    const auto colour = juce::Colour(0x66000000);
    g.setColour(colour);

    if (lanes.isEmpty())
    {
        g.fillRect(2, 2, juce::jmax(0, strip - 4), juce::jmax(0, getHeight() - 4));
        return;
    }

    g.setFont(getFont());
    int y = 0;

    for (auto* l : lanes)
    {
        // Follows the lane heights set in resized, so each box sits beside its lane.
        const int h = juce::jmin(l->getHeight(), getHeight() - y);
        const juce::Rectangle<int> r(1, y + 1, juce::jmax(0, strip - 2), juce::jmax(0, h - 2));
        g.drawRect(r, 1);

        int number = -1;

        for (auto* t : tables)
            if (&t->table == l->getAttachedTable())
                number = t->controllerNumber;

        g.drawText("#" + juce::String(number), r, juce::Justification::centred, true);
        y += h;
    }
}

void SimpleCCViewer::mouseDown(const juce::MouseEvent&)
{
    juce::PopupMenu m;
    m.addSectionHeader("Add MIDI CC lane");

    // Item ids are the table index plus one, because the menu reports 0 when it is dismissed.
    // Tables are only appended, so an index stays valid while the menu is open.
    for (int i = 0; i < tables.size(); ++i)
        m.addItem(i + 1, "CC #" + juce::String(tables[i]->controllerNumber), true, laneIndexOf(tables[i].get()) != -1);

    // asynchronous: the viewer may be gone when the menu closes
    juce::Component::SafePointer<SimpleCCViewer> safe(this);
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                    [safe](int result)
                    {
                        if (safe != nullptr && result > 0)
                            safe->toggleLane(result - 1);
                    });
}

void SimpleCCViewer::toggleLane(int tableIndex)
{
    auto* t = tables[tableIndex].get();

    if (t == nullptr)
        return;

    // Removing a lane deletes its editor, which takes itself off this component; the table stays
    // and can be shown again.
    if (const int existing = laneIndexOf(t); existing != -1)
        lanes.remove(existing);
    else
    {
        auto* p = getPlayer();
        auto* um = p != nullptr ? p->getMainController()->getControlUndoManager() : nullptr;
        addAndMakeVisible(lanes.add(new TableEditor(um, &t->table)));
    }

    resized();
}

} // namespace runa
