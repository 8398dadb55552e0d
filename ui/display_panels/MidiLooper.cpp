/*
 * Offers a row of loop controls above a piano roll of the player's current sequence. The combo box
 * changes the length of that sequence, and the buttons add an empty loop, clear the current one or
 * undo through the player's undo manager. A timer repaints while the player runs, and each paint
 * rebuilds the notes, the recorded notes lying over them and the position line from the player, so
 * nothing drawn is cached here.
 */
#include "ui/display_panels/MidiLooper.h"

#include "frontend/MainController.h"
#include "ui/display_panels/MidiOverlayFactory.h"
#include "ui/display_panels/SimpleMidiViewer.h"

namespace runa
{

namespace midi_looper_cpp
{
/** The sequence's notes placed inside the area (the list is only scaled). */
juce::RectangleList<float> notesIn(const RunaMidiSequence& s, juce::Rectangle<float> area)
{
    auto list = s.getRectangleList(area);
    list.offsetAll(area.getPosition());
    return list;
}
} // namespace midi_looper_cpp

MidiLooper::MidiLooper(MidiPlayer* player) : MidiPlayerBaseType(player)
{
    setColour(MidiOverlayFactory::backgroundColour, juce::Colour(0x4c000000));
    setColour(MidiOverlayFactory::itemColour1, juce::Colour(0xffffffff));
    setColour(MidiOverlayFactory::itemColour2, juce::Colour(0xffff0000));
    setColour(MidiOverlayFactory::textColour, juce::Colour(0xffffffff));

    // The item ids double as the lengths that setLength receives, so a new entry needs its number
    // of bars as its id.
    loopLength.addItem("1 Bar", 1);
    loopLength.addItem("2 Bars", 2);
    loopLength.addItem("4 Bars", 4);
    // Selected silently and before the listener is added, so opening the looper does not resize
    // the sequence already loaded.
    loopLength.setSelectedId(1, juce::dontSendNotification);

    if (auto* mc = getPlayer() != nullptr ? getPlayer()->getMainController() : nullptr)
        mc->styleComboBox(loopLength);

    loopLength.addListener(this);
    addAndMakeVisible(loopLength);

    for (auto* b : {&addButton, &clearButton, &undoButton})
    {
        b->setLookAndFeel(&buttonLaf);
        b->addListener(this);
        addAndMakeVisible(b);
    }

    startTimer(30);
}

MidiLooper::~MidiLooper()
{
    stopTimer();

    // The buttons must let go of buttonLaf before it is destroyed along with the other members.
    for (auto* b : {&addButton, &clearButton, &undoButton})
        b->setLookAndFeel(nullptr);
}

// The top row takes up to 32 pixels: a height of 92 leaves 60 for the roll, and a component of 32
// or less leaves an empty area. resized uses the same split, so both have to change together.
juce::Rectangle<float> MidiLooper::getRollArea() const
{
    auto area = getLocalBounds();
    area.removeFromTop(juce::jmin(getHeight(), 32));
    return area.toFloat();
}

void MidiLooper::resized()
{
    auto top = getLocalBounds().removeFromTop(juce::jmin(getHeight(), 32));
    loopLength.setBounds(top.removeFromLeft(juce::jmin(top.getWidth(), 128)));

    for (auto* b : {&addButton, &clearButton, &undoButton})
        b->setBounds(top.removeFromLeft(juce::jmin(top.getWidth(), 70)));
}

// A stopped player or a missing sequence has no moving line to draw, so those ticks cost no
// repaint.
void MidiLooper::timerCallback()
{
    if (auto* p = getPlayer();
        p != nullptr && p->getPlayState() != MidiPlayer::PlayState::Stop && p->getCurrentSequence() != nullptr)
        repaint();
}

// A bar here means four quarter notes whatever the time signature, and the result is converted to
// bars of the sequence's own signature. One bar stays 1.0 in 4/4 but becomes 4 * 4 * 0.25 / 3 =
// 1.33 in 3/4, which is still four quarters.
void MidiLooper::setLength(RunaMidiSequence& s, int numBarsOf4)
{
    const auto sig = s.getTimeSignature();
    const double quarters = numBarsOf4 * 4.0;
    auto newSig = sig;
    newSig.numBars = quarters * sig.denominator * 0.25 / sig.nominator;
    s.setLengthFromTimeSignature(newSig);
}

void MidiLooper::comboBoxChanged(juce::ComboBox* c)
{
    auto* p = getPlayer();

    if (auto seq = p != nullptr ? p->getCurrentSequence() : nullptr)
    {
        setLength(*seq, c->getSelectedId());
        p->sendSequenceUpdateMessage(dispatch::DispatchType::sendNotificationAsync);
    }
}

void MidiLooper::buttonClicked(juce::Button* b)
{
    auto* p = getPlayer();

    if (p == nullptr)
        return;

    if (b == &addButton)
    {
        // The new loop gets an empty track and its length before the player sees it. The number
        // goes up with each click and is not reset by clearing, so names from one looper do not
        // repeat; an empty selection counts as one bar.
        RunaMidiSequence::Ptr s(new RunaMidiSequence());
        s->setId("Loop " + juce::String(nextLoopNumber++));
        s->createEmptyTrack();
        setLength(*s, juce::jmax(1, loopLength.getSelectedId()));
        p->addSequence(s, true);
    }
    else if (b == &clearButton)
        p->clearCurrentSequence();
    else if (b == &undoButton)
    {
        if (auto* um = p->getUndoManager())
            um->undo();
    }
}

// Keeps a recorded note only if the sequence's notes cover its rectangle completely; those that
// stick out are dropped whole, not clipped. Without a player or sequence notes the result is
// empty.
juce::RectangleList<float> MidiLooper::getVisibleRecordedNotes(const RunaMidiSequence& seq,
                                                               const juce::RectangleList<float>& notes) const
{
    juce::RectangleList<float> visible;
    auto* p = getPlayer();

    if (p == nullptr || notes.isEmpty())
        return visible;

    RunaMidiSequence recorded;
    // The scratch sequence takes the time signature of the real one, so that both are scaled to
    // the same length and their rectangles can be compared.
    recorded.setLengthFromTimeSignature(seq.getTimeSignature());
    recorded.createEmptyTrack();

    // A tempo of zero or less cannot be used to place events in time, so 120 stands in for it.
    const double bpm = p->getMainController()->getBpm() > 0.0 ? p->getMainController()->getBpm() : 120.0;
    recorded.setEvents(p->getRecordedEvents(), bpm, p->getSampleRate(), RunaMidiSequence::TimestampFormat::Ticks);

    for (const auto& r : midi_looper_cpp::notesIn(recorded, getRollArea()))
    {
        bool inside = false;

        if (notes.getNumRectangles() == 1)
            inside = notes.getRectangle(0).contains(r);
        else
        {
            // Taking every sequence note away from the recorded one lets several notes cover it
            // together: a recording from x 10 to 30 over notes 10 to 20 and 20 to 30 at the same
            // pitch leaves nothing and is kept. If the second ended at 25, the piece from 25 to 30
            // would remain and the note would be dropped.
            juce::RectangleList<float> rest(r);

            for (const auto& n : notes)
                rest.subtract(n);

            inside = rest.isEmpty();
        }

        if (inside)
            visible.addWithoutMerging(r);
    }

    return visible;
}

void MidiLooper::paint(juce::Graphics& g)
{
    g.fillAll(findColour(MidiOverlayFactory::backgroundColour));

    auto* p = getPlayer();

    if (auto seq = p != nullptr ? p->getCurrentSequence() : nullptr)
    {
        const auto notes = midi_looper_cpp::notesIn(*seq, getRollArea());
        g.setColour(findColour(MidiOverlayFactory::itemColour1));

        for (const auto& r : notes)
            g.fillRect(r);

        // Drawn after the sequence's notes, since the recorded ones lie on top of them and would
        // otherwise be hidden.
        g.setColour(findColour(MidiOverlayFactory::itemColour2));

        for (const auto& r : getVisibleRecordedNotes(*seq, notes))
            g.fillRect(r);
    }

    // The normalised position is scaled to the full width, the same width the roll uses: 0.25 in a
    // looper 400 wide puts the line at x = 100.
    const auto x = static_cast<float>(getWidth() * SimpleMidiViewer::getNormalisedPosition(p));
    g.setColour(findColour(MidiOverlayFactory::itemColour1));
    g.drawLine(x, getRollArea().getY(), x, static_cast<float>(getHeight()), 2.0f);
}

} // namespace runa
