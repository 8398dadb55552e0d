/*
 * Turns pointer gestures into notes with pitch bend, pressure and slide on separate channels, and
 * shows notes arriving from the shared keyboard state. Pointer handlers change the note list
 * directly and report to the state; incoming events go through a queue and are applied in
 * handleAsyncUpdate(). Both routes meet in addNote(), which drops duplicates. The first numNotes
 * entries of the list are the held notes, in no fixed order, and paint() draws them over the keys.
 */
#include "ui/frontend/MPEKeyboard.h"

#include "core/gui/CustomKeyboardState.h"
#include "frontend/MainController.h"

#include <cmath>

namespace runa
{

MPEKeyboard::MPEKeyboard(MainController* mc) : state(mc->getKeyboardState())
{
    // The qualified call selects the base class's listener list for note callbacks;
    // addMessageListener() is a separate registration, and the destructor has to undo both.
    state.juce::MidiKeyboardState::addListener(this);
    state.addMessageListener(this);
    setLookAndFeel(&defaultLaf);

    colours = {juce::Colour(0xFF000000), juce::Colours::white.withAlpha(0.5f), juce::Colours::white,
               juce::Colour(0xFF90FFB1)};
}

MPEKeyboard::~MPEKeyboard()
{
    numNotes = 0;
    state.juce::MidiKeyboardState::removeListener(this);
    state.removeMessageListener(this);
    // defaultLaf is a member and is destroyed before the Component base, so the component must let
    // go of it here.
    setLookAndFeel(nullptr);
}

void MPEKeyboard::setLowestKey(int key)
{
    lowKey = key;
    repaint();
}

void MPEKeyboard::setChannelRange(int start, int end)
{
    startChannel = start;
    // An end below the start is raised to it, so the range holds at least one channel: 5 and 3
    // become 5 to 5.
    endChannel = juce::jmax(start, end);
}

void MPEKeyboard::setColour(int index, juce::Colour c)
{
    if (juce::isPositiveAndBelow(index, (int)numColours))
        colours[(size_t)index] = c;

    repaint();
}

juce::Colour MPEKeyboard::getColour(int index) const
{
    return juce::isPositiveAndBelow(index, (int)numColours) ? colours[(size_t)index] : juce::Colour();
}

bool MPEKeyboard::isBlackKey(int noteNumber) noexcept
{
    static constexpr bool pattern[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // The second modulo brings negative numbers into 0 to 11: -1 gives 11, a white key, and 61
    // gives 1, a black one.
    return pattern[((noteNumber % 12) + 12) % 12];
}

juce::Rectangle<float> MPEKeyboard::getKeyArea(int noteNumber) const
{
    // Black and white keys are equally wide, so x depends on the index alone. With lowKey 36 and
    // 20 pixel keys, note 38 starts at x = 40 with full height, and note 37 at x = 20 with half
    // height. A note below lowKey has an empty area.
    const int index = noteNumber - lowKey;

    if (index < 0 || index > NumKeys)
        return {};

    const float w = getKeyWidthInPixels();
    const float h = isBlackKey(noteNumber) ? (float)getHeight() * 0.5f : (float)getHeight();
    return {(float)index * w, 0.0f, w, h};
}

juce::MidiMessage MPEKeyboard::stamped(juce::MidiMessage m)
{
    m.setTimeStamp(juce::Time::getMillisecondCounterHiRes());
    return m;
}

void MPEKeyboard::addNote(const Note& n)
{
    // A sourceIndex of -1 matches any source. With note 60 on channel 2 held by source 0, the same
    // note with -1 is dropped, but one from source 1 is added.
    for (int i = 0; i < numNotes; ++i)
    {
        const auto& o = notes[(size_t)i];

        if (o.noteNumber == n.noteNumber && o.channel == n.channel &&
            (o.sourceIndex == n.sourceIndex || o.sourceIndex == -1 || n.sourceIndex == -1))
            return;
    }

    // a full list overwrites the slot after the last
    notes[(size_t)numNotes] = n;

    if (numNotes < MaxNotes)
        ++numNotes;
}

//==============================================================================
void MPEKeyboard::mouseDown(const juce::MouseEvent& e)
{
    const float w = getKeyWidthInPixels();

    Note n;
    n.isFromPointer = 1;
    n.sourceIndex = e.source.getIndex();
    n.channel = nextChannel;
    // The inverse of getKeyArea(): x = 50 with 20 pixel keys and lowKey 36 gives 2 + 36 = 38.
    n.noteNumber = (int)(e.position.x / w) + lowKey;
    n.pressureValue = e.isPressureValid() ? (int)(e.pressure * 127.0f) : 0;

    const auto key = getKeyArea(n.noteNumber);
    n.startX = key.isEmpty() ? 0 : (int)key.getCentreX();
    n.startY = (int)e.position.y;
    n.currentX = n.startX;
    n.currentY = n.startY;

    // Listed before the state is told, because noteOn() calls back into handleNoteOn() and the
    // queued copy must find this entry to be recognised as a duplicate.
    addNote(n);
    state.noteOn(n.channel, n.noteNumber, (float)n.strokeValue / 127.0f);

    // Channels are dealt out in turn, since bend, pressure and slide act on a whole channel: in a
    // range of 2 to 4, channel 4 is followed by 2. Notes share a channel once more are held than
    // the range has.
    if (++nextChannel > endChannel)
        nextChannel = startChannel;

    repaint();
}

void MPEKeyboard::mouseDrag(const juce::MouseEvent& e)
{
    const float w = getKeyWidthInPixels();
    const float h = (float)juce::jmax(1, getHeight());
    const int source = e.source.getIndex();
    const auto dx = e.position.x - (float)e.getMouseDownX();
    const auto dy = e.position.y - (float)e.getMouseDownY();

    for (int i = 0; i < numNotes; ++i)
    {
        auto& n = notes[(size_t)i];

        if (n.sourceIndex != source)
            continue;

        n.currentX = (int)e.position.x;
        n.currentY = (int)e.position.y;
        // Movement counts from where the pointer went down, not from the key's centre, so a press
        // off centre starts unbent. 24 keys equal 4096 steps around the middle value 8192: 12 keys
        // to the right give 10240.
        n.glideValue = juce::jlimit(0, 16383, 8192 - (int)(dx / w / -24.0f * 4096.0f));
        // Upward movement raises the value from 64; half the component's height adds about 32,
        // giving 96.
        n.slideValue = juce::jlimit(0, 127, 64 + juce::roundToInt(-dy * 0.5f / h * 127.0f));

        if (e.isPressureValid())
        {
            n.pressureValue = juce::jlimit(0, 127, (int)(e.pressure * 127.0f));
            state.addPendingMessage(stamped(juce::MidiMessage::channelPressureChange(n.channel, n.pressureValue)));
        }

        state.addPendingMessage(stamped(juce::MidiMessage::pitchWheel(n.channel, n.glideValue)));
        state.addPendingMessage(stamped(juce::MidiMessage::controllerEvent(n.channel, 74, n.slideValue)));
    }

    repaint();
}

void MPEKeyboard::mouseUp(const juce::MouseEvent& e)
{
    const int source = e.source.getIndex();

    for (int i = 0; i < numNotes; ++i)
    {
        if (notes[(size_t)i].sourceIndex == source)
        {
            // Copied first, because the last entry overwrites this slot to close the gap. The list
            // is already updated when noteOff() calls the listeners.
            const auto n = notes[(size_t)i];
            notes[(size_t)i] = notes[(size_t)(numNotes - 1)];
            --numNotes;
            state.noteOff(n.channel, n.noteNumber, (float)n.liftValue / 127.0f);
            repaint();
            return;
        }
    }

    // a pointer without a note releases them all
    const int count = numNotes;
    numNotes = 0;

    // The entries stay readable after numNotes is reset, since the callbacks from noteOff() only
    // queue events and do not touch the list.
    for (int i = 0; i < count; ++i)
        state.noteOff(notes[(size_t)i].channel, notes[(size_t)i].noteNumber,
                      (float)notes[(size_t)i].liftValue / 127.0f);

    repaint();
}

//==============================================================================
void MPEKeyboard::pushIncoming(const juce::MidiMessage& m)
{
    // Listeners run on whichever thread changed the keyboard state, so the event is only queued
    // here and the note list is left to handleAsyncUpdate() on the message thread.
    queueUsed.store(true);
    queue.push(m);
    triggerAsyncUpdate();
}

void MPEKeyboard::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    pushIncoming(juce::MidiMessage::noteOn(channel, note, velocity));
}

void MPEKeyboard::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    pushIncoming(juce::MidiMessage::noteOff(channel, note, velocity));
}

void MPEKeyboard::handleAsyncUpdate()
{
    if (!queueUsed.exchange(false))
        return;

    juce::MidiMessage m;

    // Several triggers can merge into one callback, so the queue is emptied completely, in order
    // of arrival, before the single repaint.
    while (queue.pop(m))
        handleIncoming(m);

    repaint();
}

void MPEKeyboard::handleIncoming(const juce::MidiMessage& m)
{
    const int c = m.getChannel();

    if (c < startChannel || c > endChannel)
        return;

    const float w = getKeyWidthInPixels();

    // JUCE treats a note-on with velocity 0 as a note-off, so it goes to the next branch.
    if (m.isNoteOn())
    {
        Note n;
        n.channel = c;
        n.noteNumber = m.getNoteNumber();
        n.strokeValue = m.getVelocity();
        n.liftValue = 0;

        const auto key = getKeyArea(n.noteNumber);
        n.startX = n.currentX = (int)key.getCentreX();
        n.startY = n.currentY = (int)(key.getHeight() * 0.5f);
        addNote(n);
        return;
    }

    if (m.isNoteOff())
    {
        // Runs backwards because removal moves the last entry into slot i, and that entry has
        // already been checked.
        for (int i = numNotes - 1; i >= 0; --i)
        {
            if (notes[(size_t)i].noteNumber == m.getNoteNumber() && notes[(size_t)i].channel == c)
            {
                notes[(size_t)i] = notes[(size_t)(numNotes - 1)];
                --numNotes;
            }
        }

        return;
    }

    for (int i = 0; i < numNotes; ++i)
    {
        auto& n = notes[(size_t)i];

        if (n.channel != c)
            continue;

        if (m.isPitchWheel())
        {
            n.glideValue = m.getPitchWheelValue();
            // Mirrors the scale of mouseDrag(): 10240 with 20 pixel keys gives 2048 / 4096 * 24 *
            // 20 = 240 pixels, or 12 keys, to the right of the start.
            n.currentX = n.startX + (int)((float)(n.glideValue - 8192) / 4096.0f * 24.0f * w);
        }
        else if (m.isChannelPressure())
        {
            n.pressureValue = m.getChannelPressureValue();
        }
        else if (m.isControllerOfType(74))
        {
            n.slideValue = m.getControllerValue();
            // 0.03125 is 1 / 32, so 32 steps cover the distance from startY to the top edge: 80
            // moves the mark halfway up and 96 puts it at y = 0.
            n.currentY = n.startY - (int)((float)(n.slideValue - 64) * 0.03125f * (float)n.startY);
        }
    }
}

//==============================================================================
void MPEKeyboard::paint(juce::Graphics& g)
{
    auto* laf = dynamic_cast<MPEKeyboardLookAndFeel*>(&getLookAndFeel());

    // Any look and feel without the keyboard's drawing methods is replaced by the built-in one for
    // this paint.
    if (laf == nullptr)
        laf = &defaultLaf;

    laf->drawKeyboard(*this, g);

    for (int i = 0; i < numNotes; ++i)
        if (!getKeyArea(notes[(size_t)i].noteNumber).isEmpty())
            laf->drawNote(*this, notes[(size_t)i], g);
}

void MPEKeyboard::DefaultLookAndFeel::drawKeyboard(MPEKeyboard& k, juce::Graphics& g)
{
    const auto bg = k.getColour(bgColour);
    g.setGradientFill(juce::ColourGradient(bg.withMultipliedAlpha(1.1f), 0.0f, 0.0f, bg.withMultipliedAlpha(0.9f), 0.0f,
                                           (float)k.getHeight(), false));
    g.fillAll();

    const float w = k.getKeyWidthInPixels();

    for (int i = 0; i < NumKeys; ++i)
    {
        const int note = k.getFirstKey() + i;
        const auto area = k.getKeyArea(note);
        g.setColour(k.getColour(keyOnColour));

        if (isBlackKey(note))
        {
            // A black key is a thick vertical line, inset in proportion to the key width: with 20
            // pixel keys and an area 50 high it runs from y = 4 to 42.
            g.drawLine(area.getCentreX(), 0.2f * w, area.getCentreX(), area.getHeight() - 0.4f * w, 4.0f);
        }
        else
        {
            g.setColour(k.getColour(keyOnColour).withMultipliedAlpha(0.1f));
            g.fillRoundedRectangle(area.getX() + 4.0f, 3.0f, w - 8.0f, area.getHeight() - 6.0f, 0.2f * w);
        }
    }
}

void MPEKeyboard::DefaultLookAndFeel::drawNote(MPEKeyboard& k, const Note& n, juce::Graphics& g)
{
    const float w = k.getKeyWidthInPixels();
    const auto area = k.getKeyArea(n.noteNumber);

    // Pressure sets the opacity between 0.1 and 1.0, so a held note without pressure still shows.
    g.setColour(k.getColour(waveColour).withAlpha((float)n.pressureValue / 127.0f * 0.9f + 0.1f));
    g.fillRoundedRectangle(area.getX() + 4.0f, 3.0f, w - 8.0f, area.getHeight() - 6.0f, 0.2f * w);

    g.setColour(k.getColour(dragColour));
    g.drawLine((float)n.startX, (float)n.startY, (float)n.currentX, (float)n.currentY, 2.0f);

    g.setColour(juce::Colours::white.withAlpha((float)n.strokeValue / 127.0f));
    g.drawEllipse((float)n.currentX - 5.0f, (float)n.currentY - 5.0f, 10.0f, 10.0f, 2.0f);
}

} // namespace runa
