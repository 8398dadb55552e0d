// Paints the framework's looks into one picture to be looked at: runa_look_gallery <file.png>.
// Needs a display (Xvfb will do); exits with 1 without one or when the picture could not be written
// (which then leaves what was there), with 2 on a wrong command line.

#include "frontend/CustomFontRegistry.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/plugin/FrontendFactory.h"
#include "tools/ArgumentText.h"
#include "tools/OutputFile.h"
#include "tools/SignalCleanup.h"
#include "ui/laf/ChainBarPathFactory.h"
#include "ui/laf/FilmstripLookAndFeel.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/TableHeaderLookAndFeel.h"
#include "ui/widgets/NumberTag.h"

#include <dlfcn.h>

#include <cstring>
#include <iostream>
#include <memory>

namespace
{

using namespace runa;

/** Xvfb has no window manager: Xlib's default handler would end the program on the errors about its missing
    atoms that a desktop window causes. */
void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);

    // Opening the library again later in the process gives this same loaded copy, so the handler
    // also holds for code that loads libX11 after this. The handle stays open because closing it
    // could unload the library and lose the handler. Without the library or the symbol nothing is
    // set.
    if (auto* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

/** The plug-in's embedded fonts, as its start-up loads them, so the looks draw with their typefaces. */
bool loadEmbeddedFonts(CustomFontRegistry& fonts)
{
    // The registry has to be filled before makeOnce is given it. A false result is no reason to
    // stop: main warns and goes on.
    fonts.restore(getEmbeddedCustomFonts());
    return GlobalTypefaces::makeOnce(fonts);
}

// Works from an off-screen snapshot, so the component needs its size set beforehand but no window.
// The point is relative to the current origin of g.
void drawAt(juce::Graphics& g, juce::Component& c, int x, int y)
{
    g.drawImageAt(c.createComponentSnapshot(c.getLocalBounds()), x, y);
}

// Gives one menu with each kind of row: header, ticked, plain, separator, shortcut and disabled.
// The item IDs start at 1 because a menu result of 0 means that nothing was chosen.
juce::PopupMenu makeMenu()
{
    juce::PopupMenu m;
    m.addSectionHeader("Articulation");
    m.addItem(1, "Legato", true, true);
    m.addItem(2, "Bow position");
    m.addSeparator();
    juce::PopupMenu::Item reset("Reset");
    reset.itemID = 3;
    reset.shortcutKeyDescription = "Ctrl+R";
    m.addItem(reset);
    m.addItem(4, "Pizzicato", false);
    return m;
}

/** Opens a real menu and paints its window at the point. */
void paintOpenMenu(juce::Graphics& g, int x, int y)
{
    auto& desktop = juce::Desktop::getInstance();
    // The menu does not hand out its window, so it is found by counting: with n components before,
    // an opened menu makes n + 1 and is taken from the last index, n.
    const auto before = desktop.getNumComponents();
    makeMenu().showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({100, 100, 1, 1}).withMinimumWidth(200));
    // painted at once: without a window manager the process is never in front, and the menu would close

    if (desktop.getNumComponents() > before)
        if (auto* window = desktop.getComponent(desktop.getNumComponents() - 1))
            drawAt(g, *window, x, y);

    // Dismissing only starts the closing, and the rest of it arrives as messages. The 50
    // milliseconds of dispatching let those run before the painting goes on.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

// Paints the bare knob in seven states, then one through the slider drawing call. The last bare
// knob starts at x + 6 * 56 = x + 336 and ends at x + 384, so the framed one at x + 400 clears it.
void paintKnobs(juce::Graphics& g, GlobalRunaLookAndFeel& laf, int x, int y)
{
    struct State
    {
        double proportion;
        bool bipolar, hover, down, enabled;
    };

    // In order: at the minimum, turned up, hovered, pressed, bipolar at its centre, bipolar above
    // it, and disabled. The loop below has the count 7 written out, so a new row needs that
    // changed too.
    const State states[] = {{0.0, false, false, false, true}, {0.7, false, false, false, true},
                            {0.7, false, true, false, true},  {0.7, false, true, true, true},
                            {0.5, true, false, false, true},  {0.85, true, false, false, true},
                            {0.4, false, false, false, false}};

    for (int i = 0; i < 7; ++i)
    {
        const auto& s = states[i];
        laf.drawVectorKnob(g, juce::Rectangle<float>((float)(x + i * 56), (float)y, 48.0f, 48.0f), s.proportion,
                           s.bipolar, s.hover, s.down, s.enabled, (float)s.proportion);
    }

    // a framed knob with its name, as controls draw it
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setName("Pressure");
    knob.setRange(0.0, 1.0);
    knob.setValue(0.6, juce::dontSendNotification);
    knob.setBounds(0, 0, 128, 48);
    GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(knob);
    // Undoes the origin shift when the function returns, so callers can go on in picture
    // coordinates.
    juce::Graphics::ScopedSaveState st(g);
    g.setOrigin(x + 400, y);
    // The three zeros are the position and the two rotary angles that a slider normally passes, so
    // here only the slider object itself carries the value 0.6.
    laf.drawRotarySlider(g, 0, 0, 128, 48, 0.0f, 0.0f, 0.0f, knob);
}

// Renders its own strip with the vector look, then draws sliders from it through the filmstrip
// look, so the two can be compared without an image file.
void paintFilmstrip(juce::Graphics& g, GlobalRunaLookAndFeel& vector, int x, int y)
{
    constexpr int frames = 64, size = 48;
    juce::Image strip(juce::Image::ARGB, size, size * frames, true);
    {
        // The context ends with this block, so its drawing is finished before the strip is used.
        // Frame i lies at y = i * 48 and shows i / 63, which puts exactly 0 in the first frame and
        // exactly 1 in the last.
        juce::Graphics sg(strip);
        for (int i = 0; i < frames; ++i)
            vector.drawVectorKnob(sg, {0.0f, (float)(i * size), (float)size, (float)size}, i / (double)(frames - 1),
                                  false, false, false, true, i / (float)(frames - 1));
    }

    FilmstripLookAndFeel film;
    film.setFilmstripImage(strip, frames, true);

    for (int i = 0; i < 4; ++i)
    {
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange(0.0, 1.0);
        // The values are 0, 1/3, 2/3 and 1, the proportions that frames 0, 21, 42 and 63 were
        // drawn for. The last slider is also disabled.
        s.setValue(i / 3.0, juce::dontSendNotification);
        s.setEnabled(i != 3);
        s.setBounds(0, 0, size, size);
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(x + i * 56, y);
        film.drawRotarySlider(g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, s);
    }
}

// Shows a toggle off, on, and off under the mouse. The hover is passed as a flag to the drawing
// call, so no real mouse is needed.
void paintToggles(juce::Graphics& g, GlobalRunaLookAndFeel& laf, int x, int y)
{
    for (int i = 0; i < 3; ++i)
    {
        juce::ToggleButton b(i == 0 ? "Mute" : (i == 1 ? "Legato" : "Hovered"));
        GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(b);
        b.setBounds(0, 0, 128, 32);
        b.setToggleState(i == 1, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(x + i * 136, y);
        laf.drawToggleButton(g, b, i == 2, false);
    }
}

void paintPresetRows(juce::Graphics& g, int x, int y)
{
    DefaultPresetBrowserLookAndFeel laf;
    laf.font = juce::Font(14.0f);
    juce::Component column;
    const char* names[] = {"Cello sul tasto", "Viola pizzicato", "Double bass"};

    juce::Graphics::ScopedSaveState st(g);
    g.setOrigin(x, y);
    laf.drawPresetBrowserColumnBackground(g, column, 2, {0, 0, 300, 100}, {});

    // The rows are 28 high and start at 4, 34 and 64, so the last ends at 92, inside the
    // background's 100.
    for (int i = 0; i < 3; ++i)
    {
        // setOrigin adds to the current origin, so each row needs its own saved state. Without it
        // the third row would land at 4 + 34 + 64 = 102 instead of 64.
        juce::Graphics::ScopedSaveState row(g);
        g.setOrigin(0, 4 + i * 30);
        laf.drawPresetBrowserListItem(g, column, 2, i, names[i], {0, 0, 300, 28}, i == 0, true, false);
    }
}

} // namespace

int main(int argc, char** argv)
{
    runa::SignalCleanup::install();
    const char* usage = "usage: runa_look_gallery <file.png>\n";
    juce::String name;

    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::cout << usage;
        return 0;
    }

    // The argument count is tested first, so argv[1] is read only when it is there. A file whose
    // name begins with a dash has to be given with a path, such as ./-a.png.
    if (argc != 2 || !runa::ArgumentText::read(argv[1], name) || name.isEmpty() || name.startsWith("-"))
    {
        if (argc == 2 && name.startsWith("-"))
            std::cerr << "error: unknown option \"" << name << "\"\n";

        std::cerr << usage;
        return 2;
    }

    // a folder that takes no file fails before the painting
    runa::OutputFile file(juce::File::getCurrentWorkingDirectory().getChildFile(name));
    juce::String error;

    if (!file.create(error))
    {
        std::cerr << "error: " << error << "\n";
        return 1;
    }

    tolerateXErrors();
    // Declared before the components and looks so that it is destroyed after them. A variable
    // called juce does not hide the namespace, as a name before :: is looked up among namespaces
    // and types only.
    juce::ScopedJuceInitialiser_GUI juce;

    // windows and menus need one (Xvfb will do)
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "runa_look_gallery needs a display\n";
        return 1;
    }

    CustomFontRegistry fonts;

    if (!loadEmbeddedFonts(fonts))
        std::cerr << "the embedded fonts are missing: drawing with the default typeface\n";

    GlobalRunaLookAndFeel global;
    // Components without a look of their own, such as the menu, the combo box and the alert
    // window, now draw with this one.
    juce::LookAndFeel::setDefaultLookAndFeel(&global);

    juce::Image img(juce::Image::ARGB, 700, 510, true);
    {
        // The block ends the context before the picture is encoded, and destroys the components
        // before the default look is taken away.
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xFF2B2B2B));

        paintOpenMenu(g, 10, 10);

        juce::ComboBox box;
        GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(box);
        box.addItem("Cello", 1);
        box.setSelectedId(1, juce::dontSendNotification);
        box.setBounds(0, 0, 160, 28);
        drawAt(g, box, 10, 150);

        // The progress bar keeps a reference to this variable, so it is declared before the alert
        // window and outlives it.
        double progress = 0.45;
        juce::AlertWindow alert("Loading samples", "Reading the bank of the cello model.",
                                juce::MessageBoxIconType::NoIcon);
        AlertWindowLookAndFeel::setAlertWindowColours(alert);
        alert.addProgressBarComponent(progress);
        alert.addButton("OK", 1);
        alert.addButton("Cancel", 0);
        // Set after the parts are added, because adding them makes the alert window lay itself out
        // and choose its own size.
        alert.setSize(360, 170);
        drawAt(g, alert, 230, 10);

        paintKnobs(g, global, 10, 200);
        paintFilmstrip(g, global, 10, 260);
        paintToggles(g, global, 260, 270);

        RuPropertyPanelLookAndFeel propertyLook;
        juce::PropertyPanel panel;
        panel.setLookAndFeel(&propertyLook);
        juce::Value on(true), text("Cello"), amount(0.3);
        // The panel takes ownership of these components in addSection, so they are not deleted
        // here.
        juce::Array<juce::PropertyComponent*> props;
        props.add(new juce::BooleanPropertyComponent(on, "Legato", "On"));
        props.add(new juce::TextPropertyComponent(text, "Instrument", 40, false));
        props.add(new juce::SliderPropertyComponent(amount, "Vibrato", 0.0, 1.0, 0.01));
        panel.addSection("Playing", props);
        panel.setSize(300, 120);
        drawAt(g, panel, 10, 330);
        panel.setLookAndFeel(nullptr);

        TableHeaderLookAndFeel headerLook;
        juce::TableHeaderComponent header;
        header.setLookAndFeel(&headerLook);
        // Column IDs must be unique and not 0. The widths 180 + 70 + 100 add up to the header's
        // 350.
        header.addColumn("File name", 1, 180);
        header.addColumn("Size", 2, 70);
        header.addColumn("Date", 3, 100);
        header.setSize(350, 22);
        drawAt(g, header, 330, 330);
        header.setLookAndFeel(nullptr);

        paintPresetRows(g, 330, 370);

        ChainBarPathFactory icons;
        const char* names[] = {"midi", "gain", "fx", "envelope", "script"};
        for (int i = 0; i < 5; ++i)
        {
            RunaShapeButton b(names[i], nullptr, icons);
            b.setSize(24, 24);
            b.setToggleModeWithColourChange(true);
            // Even indexes are switched on: midi, fx and script are on, gain and envelope off.
            b.setToggleStateAndUpdateIcon(i % 2 == 0, true);
            drawAt(g, b, 10 + i * 34, 470);
        }

        // number tags over 40-pixel slots, as controls lay them
        // (two digits need a wider tag than 14: the text is cut, not shortened with an ellipsis)
        const int numbers[] = {1, 7, 12, 12, 0};
        const float sizes[] = {14.0f, 14.0f, 14.0f, 22.0f, 14.0f};
        for (int i = 0; i < 5; ++i)
        {
            // Only gives the tag a 40-pixel parent and is never painted; the grey square in the
            // picture comes from fillRect. The tag is declared later, so it is destroyed before
            // its parent.
            juce::Component slot;
            slot.setSize(40, 40);
            NumberTag tag(3.0f, sizes[i], juce::Colours::black);
            tag.setNumber(numbers[i]);
            tag.setBounds(slot.getLocalBounds());
            slot.addAndMakeVisible(tag);
            juce::Graphics::ScopedSaveState st(g);
            g.setColour(juce::Colour(0xFF505050));
            g.fillRect(200 + i * 48, 462, 40, 40);
            drawAt(g, tag, 200 + i * 48, 462);
        }
    }

    // The default look must be cleared while the object it points to still exists.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);

    // The stream lives only for this statement. Its destructor syncs and closes the file, which
    // has to happen before the commit so that a late error is still counted.
    if (auto out = file.createStream())
        juce::PNGImageFormat().writeImageToStream(img, *out);

    runa::SignalCleanup::holdUntilExit();

    if (!file.commit(error))
    {
        std::cerr << "error: " << error << "\n";
        return 1;
    }

    std::cout << "wrote " << file.getTarget().getFullPathName() << "\n";
    return 0;
}
