/*
 * Draws the on-screen MIDI keyboard and turns mouse input into notes. CustomKeyboard hands the
 * controller's keyboard state to its JUCE base class and also listens to that state, so a change
 * message from it repaints the keys. Keys are painted from one of two sources: a complete set of
 * loaded images, or the look and feel object, which has a shaded and a flat style. The keyboard
 * owns that object and has to detach it before it is destroyed.
 */
#include "ui/frontend/CustomKeyboard.h"

#include "core/gui/CustomKeyboardState.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/PoolReference.h"

namespace runa
{

namespace
{

// The pressed colour goes over fill and outline, so a translucent one tints the key and one with
// alpha 0 leaves it unchanged.
void drawFlatKey(juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour fill, juce::Colour outline,
                 bool isDown, juce::Colour pressed)
{
    g.setColour(fill);
    g.fillRoundedRectangle(r, radius);
    g.setColour(outline);
    g.drawRoundedRectangle(r, radius, 1.0f);

    if (isDown)
    {
        g.setColour(pressed);
        g.fillRoundedRectangle(r, radius);
    }
}

} // namespace

CustomKeyboardLookAndFeelBase::~CustomKeyboardLookAndFeelBase() = default;
KeyboardBase::~KeyboardBase() = default;

void CustomKeyboardLookAndFeelBase::drawKeyboardBackground(juce::Graphics& g, juce::Component*, int width, int height)
{
    if (flatStyle)
        return;

    // Both gradients run sideways, as their two points share y = 80, and they reach alpha 0 five
    // pixels in from the edge. The 16 pixel wide fills therefore show a shadow only in their outer
    // five pixels.
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0x7d000000), 0.0f, 80.0f, juce::Colour(0x00008000), 5.0f, 80.0f, false));
    g.fillRect(0, 0, 16, height);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x7d000000), float(width), 80.0f, juce::Colour(0x00008000),
                                           float(width - 5), 80.0f, false));
    g.fillRect(width - 16, 0, 16, height);
}

void CustomKeyboardLookAndFeelBase::drawWhiteNote(CustomKeyboardState* state, juce::Component*, int note,
                                                  juce::Graphics& g, int x, int y, int w, int h, bool isDown,
                                                  bool isOver, const juce::Colour&, const juce::Colour&)
{
    if (flatStyle)
    {
        // A 14 x 72 key at (0, 0) gives radius 1, inner 70 and t 4, so the body is 10 wide and
        // runs from y = 5 to y = 71. For very low keys t shrinks with inner, which keeps the
        // height from going negative.
        const auto radius = float(juce::roundToInt(w * 0.05f));
        const auto inner = juce::jmax(0, h - 2);
        const auto t = juce::jmin(4, inner);
        const juce::Rectangle<float> r(float(x + 2), float(y + t + 1), float(juce::jmax(0, w - 4)), float(inner - t));
        // overColour serves as the outline here; neither hover nor the colours held by the state
        // are drawn in this style.
        drawFlatKey(g, r, radius, bgColour, overColour, isDown, activityColour);
        return;
    }

    // The body starts l above the key, so its rounded top corners fall outside the key area and
    // only the bottom ones show. With w = 20 and h = 100 it spans y - 2 to y + 95, or to y + 100
    // while pressed, which makes a pressed key look longer.
    const auto l = w * 0.1f;
    const auto m = isDown ? h : h - h / 20;
    const juce::Rectangle<float> r(float(x + 1), float(y) - l, float(w - 2), float(m) + l);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffeeeeee), 0.0f, 0.0f,
                                           juce::Colour(isDown ? 0xffaaaaaa : 0xffcccccc), 0.0f, float(y + m), false));
    g.fillRoundedRectangle(r, l);

    if (isOver)
    {
        g.setColour(overColour);
        g.fillRoundedRectangle(r, l);
    }

    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.2f), 0.0f, 0.0f,
                                           juce::Colours::transparentBlack, 0.0f, 8.0f, false));
    g.fillRect(x, y, w, 8);
    g.setColour(juce::Colour(0xff646464));
    g.drawLine(float(x), float(y), float(x + w), float(y), 2.0f);

    // Painted last, so the key's own colour lies over shading and hover; its alpha decides how
    // much of them stays visible.
    if (state != nullptr && state->isColourDefinedForKey(note))
    {
        g.setColour(state->getColourForSingleKey(note));
        g.fillRoundedRectangle(r, l);
    }
}

void CustomKeyboardLookAndFeelBase::drawBlackNote(CustomKeyboardState* state, juce::Component*, int note,
                                                  juce::Graphics& g, int x, int y, int w, int h, bool isDown,
                                                  bool isOver, const juce::Colour&)
{
    if (flatStyle)
    {
        const auto radius = float(juce::roundToInt(w * 0.09f));
        const juce::Rectangle<float> r(float(x + 1), float(y + 1), float(juce::jmax(0, w - 2)),
                                       float(juce::jmax(0, h - 2)));
        drawFlatKey(g, r, radius, itemColour1, overColour, isDown, activityColour);
        return;
    }

    const auto l = w * 0.1f;
    // With w = 10 and h = 51, l is 1, bodyH is 45 and the lower edge b is y + 44. The lighter face
    // is inset by s = 2.2 at the sides and v = 9.18 at top and bottom. Pressing cuts v to 0.05, so
    // the face fills nearly the whole height and the key looks pushed in.
    const auto bodyH = (h - l) * 0.9f;
    const juce::Rectangle<float> body(float(x), float(y) - l, float(w), bodyH);
    const auto b = float(y) - l + bodyH;
    const auto s = w * 0.22f;
    const auto v = isDown ? 0.05f : h * 0.18f;

    g.setColour(juce::Colour(0xff333333));
    g.fillRoundedRectangle(body, l);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff333333), 0.0f, 0.0f,
                                           juce::Colour(isDown ? 0xff333333 : 0xff505050), 0.0f, float(h), false));
    // On a key that is very low for its width the two insets exceed the body, so the size stops at
    // 0.
    g.fillRect(juce::Rectangle<float>(x + s, y - l + v, juce::jmax(0.0f, w - 2 * s), juce::jmax(0.0f, bodyH - 2 * v)));

    if (isOver)
    {
        g.setColour(overColour);
        g.fillRoundedRectangle(body, l);
    }

    // The trapezoid between the face and the lower edge is the lit front of the key. It is v high,
    // so it almost vanishes while the key is pressed.
    juce::Path p;
    p.startNewSubPath(float(x), b);
    p.lineTo(x + s, b - v);
    p.lineTo(x + w - s, b - v);
    p.lineTo(float(x + w), b);
    p.closeSubPath();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x36ffffff), 0.0f, p.getBounds().getY(),
                                           juce::Colour(0x00ffffff), 0.0f, b, false));
    g.fillPath(p);

    if (state != nullptr && state->isColourDefinedForKey(note))
    {
        g.setColour(state->getColourForSingleKey(note));
        g.fillRoundedRectangle(body, l);
    }
}

//==============================================================================
CustomKeyboard::CustomKeyboard(MainController* m)
    : juce::MidiKeyboardComponent(m->getKeyboardState(), horizontalKeyboard), mc(m), state(m->getKeyboardState())
{
    setKeyPressBaseOctave(5);
    state.addChangeListener(this);
    // The base class fills its background with this colour, which therefore shows between the
    // keys.
    setColour(whiteNoteColourId, juce::Colours::black);

    // the look of this keyboard's own controller, not of whichever was made last
    laf.reset(createAlertWindowLookAndFeel(mc));

    // The controller's look and feel need not know how to draw keys. Without this fallback
    // getKeyboardLaf() would return null for such an object and the keys would stay unpainted.
    if (dynamic_cast<CustomKeyboardLookAndFeelBase*>(laf.get()) == nullptr)
        laf = std::make_unique<CustomKeyboardLookAndFeel>();

    setLookAndFeel(laf.get());
    setOpaque(true);
    setKeyWidth(14.0f);
    setScrollButtonsVisible(false);
    setAvailableRange(9, 127);
}

CustomKeyboard::~CustomKeyboard()
{
    // laf is a member and goes before the Component base class does, so the component must not
    // still point to it.
    setLookAndFeel(nullptr);
    state.removeChangeListener(this);
}

CustomKeyboardLookAndFeelBase* CustomKeyboard::getKeyboardLaf()
{
    // juce::LookAndFeel and the key drawing interface are unrelated types, so this casts across
    // the object and gives null if it lacks the interface. Callers check for that.
    return dynamic_cast<CustomKeyboardLookAndFeelBase*>(&getLookAndFeel());
}

void CustomKeyboard::setKeyWidthInPixels(double w)
{
    // Compared as float, the type the base class works with, so a double that rounds to the
    // current width causes no new layout.
    if (float(w) != getKeyWidth())
        setKeyWidth(float(w));
}

void CustomKeyboard::setShowOctaveLabels(bool b)
{
    showOctaveLabels = b;
    repaint();
}

void CustomKeyboard::setKeyRange(int first, int last)
{
    // setKeyRange(110, 140) stores 100 and 128, which the getters report, while the base class
    // gets 100 to 127, the highest MIDI note.
    firstKey = juce::jlimit(0, 100, first);
    lastKey = juce::jlimit(10, 128, last);
    setAvailableRange(juce::jlimit(0, 127, firstKey), juce::jlimit(0, 127, lastKey));
}

void CustomKeyboard::setKeyStyle(bool, bool flat)
{
    // The style is kept in the look and feel, from where drawsFlatKeys() and the drawing methods
    // read it.
    if (auto* l = getKeyboardLaf())
        l->flatStyle = flat;

    if (flat)
        setColour(whiteNoteColourId, juce::Colours::transparentBlack);

    // An opaque component has to cover its whole area. Flat keys leave gaps over a transparent
    // background, so the parent must be painted behind them.
    setOpaque(!flat);
    repaint();
}

bool CustomKeyboard::drawsFlatKeys() const
{
    auto* l = dynamic_cast<const CustomKeyboardLookAndFeelBase*>(&getLookAndFeel());
    return l != nullptr && l->flatStyle;
}

void CustomKeyboard::setDrawKeyImages(bool on)
{
    useCustomGraphics = on;

    if (!on)
        return;

    // set() appends when the index is past the end, so starting from empty arrays each round adds
    // one image to each. The index is then the note within the octave: 0 for C, 11 for B.
    upImages.clearQuick();
    downImages.clearQuick();
    const juce::String base = "{PROJECT_FOLDER}";
    auto& handler = mc->getExpansionHandler();

    // The set counts only when complete. One image of the 24 that fails to load clears
    // useCustomGraphics, which ends both loops and leaves the drawing to the look and feel.
    for (int i = 0; i < 12 && useCustomGraphics; ++i)
    {
        for (auto* kind : {"up_", "down_"})
        {
            const PoolReference ref(mc, base + "keyboard/" + kind + juce::String(i) + ".png",
                                    FileHandlerBase::SubDirectory::Images);
            auto image = handler.loadImageReference(ref);

            if (!image.isValid() || image.getData() == nullptr || !image.getData()->isValid())
            {
                useCustomGraphics = false;
                break;
            }

            (juce::String(kind) == "up_" ? upImages : downImages).set(i, image);
        }
    }

    repaint();
}

void CustomKeyboard::buttonClicked(juce::Button* b)
{
    // A button with any other name moves down. From firstKey 12, OctaveUp gives 24 and a range of
    // 24 to 43, which is 20 keys.
    firstKey += b->getName() == "OctaveUp" ? 12 : -12;
    setAvailableRange(juce::jlimit(0, 127, firstKey), juce::jlimit(0, 127, firstKey + 19));
}

void CustomKeyboard::mouseDown(const juce::MouseEvent& e)
{
    // The interceptor is asked first in both modes; by returning true it keeps the click from
    // playing a note.
    if (mouseInterceptor && mouseInterceptor(e, true))
        return;

    if (!latching)
    {
        juce::MidiKeyboardComponent::mouseDown(e);
        return;
    }

    const auto note = getNoteAndVelocityAtPosition(e.position).note;

    // A position that hits no key gives note -1.
    if (note < 0)
        return;

    // While latching, a click toggles the note at full velocity, wherever on the key it lands.
    // mouseUp() then passes nothing on, so the note holds until the next click on it.
    if (state.isNoteOnForChannels(getMidiChannelsToDisplay(), note))
        state.noteOff(getMidiChannel(), note, 1.0f);
    else
        state.noteOn(getMidiChannel(), note, 1.0f);
}

void CustomKeyboard::mouseUp(const juce::MouseEvent& e)
{
    if (mouseInterceptor && mouseInterceptor(e, false))
        return;

    if (!latching)
        juce::MidiKeyboardComponent::mouseUp(e);
}

void CustomKeyboard::mouseDrag(const juce::MouseEvent& e)
{
    if (!latching)
        juce::MidiKeyboardComponent::mouseDrag(e);
}

void CustomKeyboard::paint(juce::Graphics& g)
{
    if (!useCustomGraphics)
        if (auto* l = getKeyboardLaf())
            l->drawKeyboardBackground(g, this, getWidth(), getHeight());

    juce::MidiKeyboardComponent::paint(g);
}

void CustomKeyboard::drawKeyImage(int note, juce::Graphics& g, juce::Rectangle<int> area, bool isDown)
{
    // An index past the end of a juce::Array yields a default-constructed element, which the check
    // below has to catch before getData() is dereferenced.
    const auto image = (isDown ? downImages : upImages)[note % 12];

    if (image.isValid() && image.getData() != nullptr)
    {
        // drawImage() applies the opacity of the current colour, so a translucent colour set
        // earlier would fade the key.
        g.setOpacity(1.0f);
        g.drawImage(*image.getData(), area.toFloat());
    }
}

juce::String CustomKeyboard::getNoteText(int noteNumber)
{
    // The octave comes out as note / 12 - 2, so note 0 is "C-2" and note 127 is "G8".
    return juce::MidiMessage::getMidiNoteName(noteNumber, true, true, 3);
}

void CustomKeyboard::drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                   juce::Colour lineColour, juce::Colour textColour)
{
    const auto r = area.toNearestInt();
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (useCustomGraphics)
        drawKeyImage(note, g, r, isDown);
    else if (auto* l = getKeyboardLaf())
        l->drawWhiteNote(&state, this, note, g, x, y, w, h, isDown, isOver, lineColour, textColour);

    // Only the C keys carry a label. It is drawn after the key, over an image as well, in the
    // lowest quarter: for h = 80 that is y = 60 to 80.
    if (showOctaveLabels && note % 12 == 0)
    {
        g.setColour(juce::Colour(0xff555555));
        g.setFont(getCurrentBoldFont(w / 1.5f));
        g.drawText(getNoteText(note), x, h * 3 / 4, w, h / 4, juce::Justification::centred, true);
    }
}

void CustomKeyboard::drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                   juce::Colour noteFillColour)
{
    const auto r = area.toNearestInt();

    if (useCustomGraphics)
        drawKeyImage(note, g, r, isDown);
    else if (auto* l = getKeyboardLaf())
        l->drawBlackNote(&state, this, note, g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), isDown, isOver,
                         noteFillColour);
}

} // namespace runa
