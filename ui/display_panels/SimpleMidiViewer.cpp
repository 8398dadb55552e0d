/*
 * Draws the notes of the current sequence as rectangles with a vertical line at the playing
 * position. The rectangles are scaled to the component, so they are rebuilt on resize as well as
 * on sequence changes, and a 50 ms timer repaints to move the line. During a drag the player is
 * stopped and dragPosition replaces its position; on release a player that was running starts
 * again at the drop point.
 */
#include "ui/display_panels/SimpleMidiViewer.h"

#include "ui/display_panels/MidiOverlayFactory.h"

#include <cmath>

namespace runa
{

SimpleMidiViewer::SimpleMidiViewer(MidiPlayer* player) : MidiPlayerBaseType(player)
{
    setColour(MidiOverlayFactory::backgroundColour, juce::Colour(0x1a000000));
    setColour(MidiOverlayFactory::itemColour1, juce::Colour(0x99000000));
    setColour(MidiOverlayFactory::itemColour2, juce::Colour(0xffffffff));
    setColour(MidiOverlayFactory::itemColour3, juce::Colour(0x80000000));
    rebuildRectangles();
    startTimer(50);
}

SimpleMidiViewer::~SimpleMidiViewer()
{
    stopTimer();
}

double SimpleMidiViewer::getNormalisedPosition(MidiPlayer* p)
{
    if (p == nullptr)
        return 0.0;

    const double pos = static_cast<double>(p->getAttribute(MidiPlayer::CurrentPosition));
    // Keeps the fraction within one pass: 2.75 becomes 0.75. The finite check comes first because
    // fmod of infinity is not a number.
    return std::isfinite(pos) ? std::fmod(pos, 1.0) : 0.0;
}

void SimpleMidiViewer::rebuildRectangles()
{
    auto* p = getPlayer();

    if (auto seq = p != nullptr ? p->getCurrentSequence() : nullptr)
        noteRectangles = seq->getRectangleList(getLocalBounds().toFloat());
    else
        noteRectangles.clear();

    repaint();
}

void SimpleMidiViewer::paint(juce::Graphics& g)
{
    g.fillAll(findColour(MidiOverlayFactory::backgroundColour));

    for (const auto& r : noteRectangles)
    {
        g.setColour(findColour(MidiOverlayFactory::itemColour1));
        g.fillRect(r);
        g.setColour(findColour(MidiOverlayFactory::itemColour3));
        g.drawRect(r, 1.0f);
    }

    // -1 marks that no drag is active, so the line follows the player.
    const double position = dragPosition != -1.0 ? dragPosition : getNormalisedPosition(getPlayer());
    const auto x = static_cast<float>(juce::roundToInt(getWidth() * position));
    g.setColour(findColour(MidiOverlayFactory::itemColour2));
    g.drawVerticalLine(static_cast<int>(x), 0.0f, static_cast<float>(getHeight()));
}

void SimpleMidiViewer::setDragPosition(const juce::MouseEvent& e)
{
    dragPosition = getWidth() > 0 ? static_cast<double>(e.position.x) / getWidth() : 0.0;
    repaint();
}

void SimpleMidiViewer::mouseDown(const juce::MouseEvent& e)
{
    auto* p = getPlayer();
    // Read before stop, which would hide that the player was running.
    wasPlaying = p != nullptr && p->getPlayState() == MidiPlayer::PlayState::Play;

    if (p != nullptr)
        p->stop(0);

    setDragPosition(e);
}

void SimpleMidiViewer::mouseDrag(const juce::MouseEvent& e)
{
    setDragPosition(e);
}

void SimpleMidiViewer::mouseUp(const juce::MouseEvent& e)
{
    setDragPosition(e);

    // A player that was not running before the press stays stopped, and its position is not set.
    if (auto* p = getPlayer(); p != nullptr && wasPlaying)
    {
        p->play(0);
        p->setAttribute(MidiPlayer::CurrentPosition, static_cast<float>(dragPosition),
                        dispatch::DispatchType::sendNotification);
    }

    dragPosition = -1.0;
}

} // namespace runa
