/*
 * Hands the painting of widgets to script functions and falls back to the built-in looks. A
 * typical paint hook asks functionDefined() for the name of the script function, fills a fresh
 * property object with the widget's area, state and colours, and passes it to callWithGraphics()
 * on the owning script look-and-feel. A true result ends the hook; a false one, or no function,
 * leads to stock drawing with the original arguments. Hooks that need a value instead of a picture
 * use callDefinedFunction() and check the type of the answer. Scripts read the property keys by
 * name, so renaming a key here breaks them.
 */
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "css/Parser.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{
//==============================================================================
ScriptingObjects::ScriptedLookAndFeel::LocalLaf::LocalLaf(ScriptedLookAndFeel* o)
    : Laf(o != nullptr ? o->getMainController() : nullptr), owner(o)
{
}

ScriptingObjects::ScriptedLookAndFeel::LocalLaf::~LocalLaf() = default;

//==============================================================================
namespace scripted_laf_draw_cpp
{

// These ids lie above the largest int, so they turn into negative numbers when passed as the int
// colourId of putComponentColour(). They find only colours that a component stored under the same
// ids; if one is changed here alone, the script reads 0 for its key.
enum ColourIds
{
    bgColour = 0xff123535,
    itemColour1 = 0xff123533,
    itemColour2 = 0xff123534,
    textColour = 0xff123536
};

// Each call makes a new object, so a script that keeps or changes one does not affect the next
// paint. The returned Ptr holds a reference from the start, and the juce::var that a hook builds
// from obj.get() adds its own, so the object outlives the hook if the script still holds it.
juce::DynamicObject::Ptr newObject()
{
    return new juce::DynamicObject();
}

// Script rectangles are built from floats, so integer bounds are converted first; floatArea() is
// the variant for areas that are floats already. A component of 120 by 30 has local bounds that
// arrive as 0, 0, 120, 30.
juce::var area(juce::Rectangle<int> r)
{
    return ScriptConversions::rectangleToVar(r.toFloat());
}

// Shared by toggle buttons, combo boxes, sliders and number tags, so a key renamed here changes
// for those hooks at once. The first item colour is called itemColour1 here, while table and
// slider pack objects call it itemColour.
void putControlColours(juce::DynamicObject& obj, const juce::Component& c)
{
    using L = ScriptingObjects::ScriptedLookAndFeel::Laf;
    L::putComponentColour(obj, "bgColour", c, bgColour);
    L::putComponentColour(obj, "itemColour1", c, itemColour1);
    L::putComponentColour(obj, "itemColour2", c, itemColour2);
    L::putComponentColour(obj, "textColour", c, textColour);
}

using TableData = ScriptTableListModel::LookAndFeelData;

// The ids do not rise with the keys: itemColour reads 0x402 and itemColour2 reads 0x401. Sorting
// them would swap two colours in every script that draws tables.
void putTableEditorColours(juce::DynamicObject& obj, const juce::Component& c)
{
    using L = ScriptingObjects::ScriptedLookAndFeel::Laf;
    L::putComponentColour(obj, "bgColour", c, 0x400);
    L::putComponentColour(obj, "itemColour", c, 0x402);
    L::putComponentColour(obj, "itemColour2", c, 0x401);
    L::putComponentColour(obj, "textColour", c, 0x403);
}

// The four keys are the ones that table editors and table lists use too, so a script can share one
// colour routine between these widgets. The ids are looked up on the slider pack itself.
void putSliderPackColours(juce::DynamicObject& obj, const juce::Component& c)
{
    using L = ScriptingObjects::ScriptedLookAndFeel::Laf;
    L::putComponentColour(obj, "bgColour", c, 0x1001200);
    L::putComponentColour(obj, "itemColour", c, 0x1001300);
    L::putComponentColour(obj, "itemColour2", c, 0x1001700);
    L::putComponentColour(obj, "textColour", c, 0x1001310);
}

// Table lists carry their colours in the look data, so they are copied as they stand, without the
// check that putComponentColour() makes. The row and cell hooks receive no component at all, which
// makes this data their source of colour.
void putTableListColours(juce::DynamicObject& obj, const TableData& d)
{
    obj.setProperty("bgColour", static_cast<juce::int64>(d.bgColour));
    obj.setProperty("itemColour", static_cast<juce::int64>(d.itemColour));
    obj.setProperty("itemColour2", static_cast<juce::int64>(d.itemColour2));
    obj.setProperty("textColour", static_cast<juce::int64>(d.textColour));
}

/** The look data of the table list that holds the header. */
TableData headerData(juce::TableHeaderComponent& h)
{
    // Climbs from the header to its table box and asks the model of that box. Either step can
    // fail, as when the header is not inside a table or the table uses another kind of model.
    if (auto* t = h.findParentComponentOfClass<juce::TableListBox>())
        if (auto* m = dynamic_cast<ScriptTableListModel*>(t->getModel()))
            return m->getLookAndFeelData();

    // Default-made data spares the callers a null test: they read colours and sort state from it
    // either way.
    return {};
}

// Takes the area unrounded: path bounds such as 10.5, 3.25, 80, 40 reach the script with their
// fractions, which a trip through an integer rectangle would lose.
juce::var floatArea(juce::Rectangle<float> r)
{
    return ScriptConversions::rectangleToVar(r);
}

/** A colour key and the colour id it reads. */
struct ColourKey
{
    // A plain pointer, which is enough for the string literals used here. Text built at run time
    // would have to outlive the putColours() call.
    const char* key;
    int colourId;
};

// Each listed key ends up in the object, since a colour that the component lacks is written as 0.
// If a key is listed twice, the later entry wins.
void putColours(juce::DynamicObject& obj, const juce::Component& c, std::initializer_list<ColourKey> keys)
{
    for (const auto& k : keys)
        ScriptingObjects::ScriptedLookAndFeel::Laf::putComponentColour(obj, k.key, c, k.colourId);
}

// Serves both the graph and its drag overlay. The overlay is a component of its own, so the
// FilterGraph ids have to be set on it as well before the drag handle hook reports anything but 0.
void putFilterColours(juce::DynamicObject& obj, const juce::Component& c)
{
    putColours(obj, c,
               {{"bgColour", FilterGraph::bgColour},
                {"itemColour1", FilterGraph::lineColour},
                {"itemColour2", FilterGraph::fillColour},
                {"itemColour3", FilterGraph::gridColour},
                {"textColour", FilterGraph::textColour}});
}

// Analysers put the fill under itemColour1 and the line under itemColour2, the reverse of the
// filter graph above, and they set no textColour. A script routine shared by both has to allow for
// that.
void putRingBufferColours(juce::DynamicObject& obj, const juce::Component& c)
{
    putColours(obj, c,
               {{"bgColour", RingBufferComponentBase::bgColour},
                {"itemColour1", RingBufferComponentBase::fillColour},
                {"itemColour2", RingBufferComponentBase::lineColour}});
}

void putWaterfallColours(juce::DynamicObject& obj, const juce::Component& c)
{
    // Braces forbid narrowing conversions, so the casts turn these ids into int explicitly for the
    // colourId field.
    putColours(obj, c,
               {{"bgColour", static_cast<int>(WaterfallComponent::backgroundColour)},
                {"itemColour", static_cast<int>(WaterfallComponent::lineColour)},
                {"itemColour2", static_cast<int>(WaterfallComponent::outlineColour)},
                {"textColour", static_cast<int>(WaterfallComponent::textColour)}});
}

/** A new script path holding a copy of p. */
juce::var pathObject(ScriptingObjects::ScriptedLookAndFeel& owner, const juce::Path& p)
{
    auto* path = new ScriptingObjects::PathObject(owner.getScriptProcessor());
    // The var takes the first reference to the new object and so owns it while the raw pointer is
    // still used to fill it.
    juce::var pathVar(path);
    // Copies the geometry. A script may keep or transform its path object, and the widget's own
    // path must neither change with it nor have to live as long.
    path->getPath() = p;
    return pathVar;
}

/** The hooks that hand over a path of a component: "id", "area" (its local
    bounds), the path under pathKey, "pathArea" when asked, then the colours. */
bool callPathFunction(ScriptingObjects::ScriptedLookAndFeel::Laf& l, juce::Graphics& g, const juce::Identifier& name,
                      juce::Component& c, const char* pathKey, const juce::Path& p, bool withPathArea,
                      void (*putWidgetColours)(juce::DynamicObject&, const juce::Component&))
{
    // Leaves before anything is built, so a look without this function pays for no path copy. The
    // owner is used below without a null test, so functionDefined() may be true only while there
    // is one.
    if (!l.functionDefined(name))
        return false;

    auto* owner = l.getScriptedLookAndFeel();
    auto obj = newObject();
    ScriptingObjects::ScriptedLookAndFeel::Laf::putComponentId(*obj, c);
    obj->setProperty("area", area(c.getLocalBounds()));
    obj->setProperty(pathKey, pathObject(*owner, p));

    // Curves get their own bounds in addition to the component's area; the two grid hooks ask to
    // leave this key out.
    if (withPathArea)
        obj->setProperty("pathArea", floatArea(p.getBounds()));

    // The function pointer picks the colour keys, so filter and analyser hooks share the steps
    // above. The result of the draw call then goes back to the hook, which paints the stock
    // version when it is false.
    putWidgetColours(*obj, c);
    return owner->callWithGraphics(g, name, juce::var(obj.get()), &c);
}

/** One value per channel; empty without values. */
juce::var floatList(const float* values, int numChannels)
{
    // Null gives an empty list, not a list of zeros, so a script can tell missing levels from
    // silence. Otherwise the array must hold at least numChannels floats: three channels with 0.5,
    // 0.25 and 0 give exactly three entries.
    juce::Array<juce::var> list;

    if (values != nullptr)
        for (int i = 0; i < numChannels; ++i)
            list.add(values[i]);

    return list;
}

} // namespace scripted_laf_draw_cpp

// The controller may be null: LocalLaf passes null when it has no owner, and
// getScriptedLookAndFeel() tests for that.
ScriptingObjects::ScriptedLookAndFeel::Laf::Laf(MainController* mc) : ControlledObject(mc) {}

ScriptingObjects::ScriptedLookAndFeel::Laf::~Laf()
{
    // Weak references to this look are nulled first, before members and base classes are torn
    // down, so that nobody reaches a half-destroyed look through one.
    masterReference.clear();
}

// Asks the controller anew on each call and keeps no pointer, so a script look-and-feel that is
// registered or removed later takes effect at the next paint. The result is null without a
// controller, without a registered object, or when that object is of another type.
ScriptingObjects::ScriptedLookAndFeel* ScriptingObjects::ScriptedLookAndFeel::Laf::getScriptedLookAndFeel() const
{
    auto* mc = const_cast<Laf*>(this)->getMainController();
    return mc != nullptr ? dynamic_cast<ScriptedLookAndFeel*>(mc->getCurrentScriptLookAndFeel()) : nullptr;
}

// The owner's getter falls back to the same default font, so the result with and without a script
// look-and-feel agrees until the script picks a font with setGlobalFont().
juce::Font ScriptingObjects::ScriptedLookAndFeel::Laf::getScriptedFont() const
{
    if (auto* owner = getScriptedLookAndFeel())
        return owner->getGlobalFont();

    return getDefaultFont(const_cast<Laf*>(this)->getMainController());
}

// Only a colour set on the component itself counts. isColourSpecified() does not look at parents
// or at the look-and-feel, so a colour that comes from there is reported as 0, the value scripts
// read as "not set".
void ScriptingObjects::ScriptedLookAndFeel::Laf::putComponentColour(juce::DynamicObject& obj,
                                                                    const juce::Identifier& key,
                                                                    const juce::Component& c, int colourId)
{
    // The 32-bit ARGB value is widened to int64 so that it stays positive: opaque white is
    // 4294967295, which a 32-bit int would turn into -1.
    if (c.isColourSpecified(colourId))
        obj.setProperty(key, static_cast<juce::int64>(c.findColour(colourId).getARGB()));
    else
        obj.setProperty(key, 0);
}

// The component's own id wins; a widget without one takes the id of the nearest enclosing floating
// tile. Tiles further out are not asked. When both ids are empty the key is left out, so a script
// must be ready for an undefined id.
void ScriptingObjects::ScriptedLookAndFeel::Laf::putComponentId(juce::DynamicObject& obj, const juce::Component& c)
{
    if (c.getComponentID().isNotEmpty())
    {
        obj.setProperty("id", c.getComponentID());
        // Leaving here keeps the tile's id from replacing the component's own.
        return;
    }

    if (auto* tile = c.findParentComponentOfClass<FloatingTile>();
        tile != nullptr && tile->getComponentID().isNotEmpty())
        obj.setProperty("id", tile->getComponentID());
}

// Lets a script draw the same kind of widget differently by the panel it sits in. The key is left
// out, not set to an empty string, when there is no enclosing tile, the tile has no current panel,
// or the panel's type id is null.
void ScriptingObjects::ScriptedLookAndFeel::Laf::putParentType(juce::DynamicObject& obj, const juce::Component& c)
{
    auto* tile = c.findParentComponentOfClass<FloatingTile>();
    auto* panel = tile != nullptr ? tile->getCurrentPanel() : nullptr;

    if (panel != nullptr && panel->getTypeId().isValid())
        obj.setProperty("parentType", panel->getTypeId().toString());
}

// There are three outcomes: the id of the module inside a connected panel, an empty string in a
// panel that has no module, and no key at all outside such a panel.
void ScriptingObjects::ScriptedLookAndFeel::Laf::putProcessorId(juce::DynamicObject& obj, const juce::Component& c)
{
    if (auto* panel = c.findParentComponentOfClass<PanelWithProcessorConnection>())
    {
        auto* module = panel->getConnectedModule();
        obj.setProperty("processorId", module != nullptr ? module->getId() : juce::String());
    }
}

// Maps a value to 0..1 along the slider's travel, skew included. In a range of 0 to 100 the value
// 25 gives 0.25; with a skew of 0.5 that becomes 0.25 to the power of 0.5, which is 0.5, the
// middle of the track.
double ScriptingObjects::ScriptedLookAndFeel::Laf::normalise(const juce::Slider& s, double value)
{
    const auto range = s.getMaximum() - s.getMinimum();

    // An empty or reversed range has no position to compute, and returning here also avoids a
    // division by zero.
    if (range <= 0.0)
        return 0.0;

    // Values outside the range end up at 0 or 1. The clamp has to come before the power, because a
    // negative base with a fractional exponent gives NaN.
    auto p = juce::jlimit(0.0, 1.0, (value - s.getMinimum()) / range);
    const auto skew = s.getSkewFactor();

    if (skew != 1.0)
        p = std::pow(p, skew);

    return p;
}

// No id is set, so a script tells scroll bars apart by area, direction or colour. The colours are
// read under JUCE's own ScrollBar ids, so an ordinary setColour() on the bar reaches the script.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawScrollbar(juce::Graphics& g, juce::ScrollBar& s, int x, int y,
                                                               int width, int height, bool isVertical, int thumbStart,
                                                               int thumbSize, bool isMouseOver, bool isMouseDown)
{
    if (functionDefined("drawScrollbar"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area({x, y, width, height}));
        obj->setProperty("handle", isVertical ? scripted_laf_draw_cpp::area({x, y + thumbStart, width, thumbSize})
                                              : scripted_laf_draw_cpp::area({x + thumbStart, y, thumbSize, height}));
        obj->setProperty("vertical", isVertical);
        obj->setProperty("over", isMouseOver);
        obj->setProperty("down", isMouseDown);
        putComponentColour(*obj, "bgColour", s, juce::ScrollBar::backgroundColourId);
        putComponentColour(*obj, "itemColour", s, juce::ScrollBar::thumbColourId);
        putComponentColour(*obj, "itemColour2", s, juce::ScrollBar::trackColourId);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawScrollbar", juce::var(obj.get()), &s))
            return;
    }

    // The qualified name picks the V3 scroll bar, whatever the classes between it and this one
    // define.
    juce::LookAndFeel_V3::drawScrollbar(g, s, x, y, width, height, isVertical, thumbStart, thumbSize, isMouseOver,
                                        isMouseDown);
}

// The script function is called drawDialogButton, but it gets the background of any text button
// that uses this look. It has to draw the text as well, because drawButtonText() paints nothing
// while the function is registered.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawButtonBackground(juce::Graphics& g, juce::Button& b,
                                                                      const juce::Colour& backgroundColour,
                                                                      bool isHighlighted, bool isDown)
{
    if (functionDefined("drawDialogButton"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, b);
        obj->setProperty("area", scripted_laf_draw_cpp::area(b.getLocalBounds()));
        obj->setProperty("text", b.getButtonText());
        obj->setProperty("enabled", b.isEnabled());
        obj->setProperty("over", isHighlighted);
        obj->setProperty("down", isDown);
        obj->setProperty("value", b.getToggleState());
        // JUCE has already chosen this colour by the button's toggle state, so it is passed on
        // instead of being looked up by id. The text colour below is a fixed white, whatever was
        // set on the component.
        obj->setProperty("bgColour", static_cast<juce::int64>(backgroundColour.getARGB()));
        obj->setProperty("textColour", static_cast<juce::int64>(juce::Colours::white.getARGB()));
        putParentType(*obj, b);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawDialogButton", juce::var(obj.get()), &b))
            return;
    }

    // Naming the base class runs its code directly. An unqualified call would be virtual, come
    // straight back to this override and never end.
    GlobalRunaLookAndFeel::drawButtonBackground(g, b, backgroundColour, isHighlighted, isDown);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawButtonText(juce::Graphics& g, juce::TextButton& b,
                                                                bool isHighlighted, bool isDown)
{
    // the dialog button function draws the text itself
    if (functionDefined("drawDialogButton"))
        return;

    GlobalRunaLookAndFeel::drawButtonText(g, b, isHighlighted, isDown);
}

// JUCE has no separate text hook for toggle buttons, so the script function is expected to draw
// the label from the text key along with the box.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawToggleButton(juce::Graphics& g, juce::ToggleButton& b,
                                                                  bool isHighlighted, bool isDown)
{
    if (functionDefined("drawToggleButton"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, b);
        obj->setProperty("area", scripted_laf_draw_cpp::area(b.getLocalBounds()));
        obj->setProperty("enabled", b.isEnabled());
        obj->setProperty("text", b.getButtonText());
        obj->setProperty("over", isHighlighted);
        obj->setProperty("down", isDown);
        obj->setProperty("value", b.getToggleState());
        scripted_laf_draw_cpp::putControlColours(*obj, b);
        putParentType(*obj, b);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawToggleButton", juce::var(obj.get()), &b))
            return;
    }

    GlobalRunaLookAndFeel::drawToggleButton(g, b, isHighlighted, isDown);
}

// The size and button rectangle in the arguments serve the fallback alone; the script gets the
// local bounds of the whole box and decides itself where an arrow goes.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawComboBox(juce::Graphics& g, int width, int height,
                                                              bool isButtonDown, int buttonX, int buttonY, int buttonW,
                                                              int buttonH, juce::ComboBox& cb)
{
    if (functionDefined("drawComboBox"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, cb);
        obj->setProperty("area", scripted_laf_draw_cpp::area(cb.getLocalBounds()));

        auto text = cb.getText();

        // A box without text shows a placeholder, and which one depends on whether there is
        // anything to choose. Three items with none selected give the "nothing selected" text; an
        // empty menu gives the "no choices" text. The script receives the final text either way.
        if (text.isEmpty())
        {
            bool hasItems = false;

            // An item counts when its id is not 0, the value JUCE reserves for "no item".
            for (int i = 0; i < cb.getNumItems(); ++i)
                hasItems |= cb.getItemId(i) != 0;

            text = hasItems ? cb.getTextWhenNothingSelected() : cb.getTextWhenNoChoicesAvailable();
        }

        obj->setProperty("text", text);
        // A selected id of 0 is JUCE's mark for no selection, so a script can use this flag to dim
        // a placeholder.
        obj->setProperty("active", cb.getSelectedId() != 0);
        // A box without items is reported as disabled even while the component itself is enabled,
        // since there is nothing to open.
        obj->setProperty("enabled", cb.isEnabled() && cb.getNumItems() > 0);
        // Child components count as well, because the label covers part of the box. An open popup
        // keeps the flag set although the mouse has moved away into the menu.
        obj->setProperty("hover", cb.isMouseOverOrDragging(true) || cb.isMouseButtonDown(true) || cb.isPopupActive());
        scripted_laf_draw_cpp::putControlColours(*obj, cb);
        putParentType(*obj, cb);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawComboBox", juce::var(obj.get()), &cb))
            return;
    }

    GlobalRunaLookAndFeel::drawComboBox(g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, cb);
}

// The script function draws the text from its text key, so JUCE's label is hidden; left visible,
// it would paint the same text a second time on top.
void ScriptingObjects::ScriptedLookAndFeel::Laf::positionComboBoxText(juce::ComboBox& cb, juce::Label& label)
{
    if (functionDefined("drawComboBox"))
    {
        label.setVisible(false);
        return;
    }

    GlobalRunaLookAndFeel::positionComboBoxText(cb, label);
}

// The placeholder is already part of the text key that drawComboBox() sends, so it is suppressed
// here for the same reason as the label.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawComboBoxTextWhenNothingSelected(juce::Graphics& g,
                                                                                     juce::ComboBox& cb,
                                                                                     juce::Label& label)
{
    if (functionDefined("drawComboBox"))
    {
        label.setVisible(false);
        return;
    }

    GlobalRunaLookAndFeel::drawComboBoxTextWhenNothingSelected(g, cb, label);
}

// One script function covers the linear styles, and the style key carries the JUCE enum value as a
// number to tell them apart. The pixel positions in the arguments are not passed on: the script
// works out positions from the normalised values and the area.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawLinearSlider(juce::Graphics& g, int x, int y, int width,
                                                                  int height, float sliderPos, float minSliderPos,
                                                                  float maxSliderPos, juce::Slider::SliderStyle style,
                                                                  juce::Slider& s)
{
    if (functionDefined("drawLinearSlider"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, s);
        obj->setProperty("enabled", s.isEnabled());
        obj->setProperty("text", s.getName());
        obj->setProperty("area", scripted_laf_draw_cpp::area(s.getLocalBounds()));
        // Formatted once and sent under two keys, so valueAsText and valueSuffixString hold the
        // same string.
        const auto valueText = s.getTextFromValue(s.getValue());
        obj->setProperty("valueAsText", valueText);
        obj->setProperty("valueSuffixString", valueText);
        obj->setProperty("suffix", s.getTextValueSuffix());
        obj->setProperty("skew", s.getSkewFactor());
        obj->setProperty("style", static_cast<int>(style));
        obj->setProperty("min", s.getMinimum());
        obj->setProperty("max", s.getMaximum());
        obj->setProperty("value", s.getValue());
        // Skew is already applied, so a script only multiplies by the length of the track: value
        // 25 in a range of 0 to 100 without skew gives 0.25, which is 50 pixels into an area 200
        // wide.
        obj->setProperty("valueNormalized", normalise(s, s.getValue()));

        // JUCE keeps separate minimum and maximum thumbs only for multi-value styles, so they are
        // read just for the two-value ones; other styles get the constants 0 and 1. With a range
        // of 0 to 100, no skew and thumbs at 20 and 80, the normalised pair is 0.2 and 0.8.
        const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
        const double lo = twoValue ? s.getMinValue() : 0.0;
        const double hi = twoValue ? s.getMaxValue() : 1.0;
        obj->setProperty("valueRangeStyleMin", lo);
        obj->setProperty("valueRangeStyleMax", hi);
        obj->setProperty("valueRangeStyleMinNormalized", normalise(s, lo));
        obj->setProperty("valueRangeStyleMaxNormalized", normalise(s, hi));
        // The argument false leaves child components out, so a press on the slider's text box is
        // not reported as a click on the slider. The hover flag below follows the same rule.
        obj->setProperty("clicked", s.isMouseButtonDown(false));
        obj->setProperty("hover", s.isMouseOver(false));
        scripted_laf_draw_cpp::putControlColours(*obj, s);
        putParentType(*obj, s);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawLinearSlider", juce::var(obj.get()), &s))
            return;
    }

    // the received positions: a two-value slider shows its range
    GlobalRunaLookAndFeel::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, s);
}

// The angles and the proportional position go to the fallback alone. A script derives its own
// angle from valueNormalized: 0.5 on an arc from -2.5 to 2.5 radians gives 0, straight up.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawRotarySlider(juce::Graphics& g, int x, int y, int width,
                                                                  int height, float sliderPosProportional,
                                                                  float rotaryStartAngle, float rotaryEndAngle,
                                                                  juce::Slider& s)
{
    if (functionDefined("drawRotarySlider"))
    {
        // The function receives the value as text and draws it itself, so the slider's own text
        // box is taken away; it would otherwise sit on top of the script's drawing. The setting
        // stays on the slider after this paint.
        s.setTextBoxStyle(juce::Slider::NoTextBox, false, -1, -1);

        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, s);
        obj->setProperty("enabled", s.isEnabled());
        obj->setProperty("text", s.getName());
        obj->setProperty("area", scripted_laf_draw_cpp::area(s.getLocalBounds()));
        const auto valueText = s.getTextFromValue(s.getValue());
        obj->setProperty("valueAsText", valueText);
        obj->setProperty("value", s.getValue());
        obj->setProperty("valueNormalized", normalise(s, s.getValue()));
        obj->setProperty("valueSuffixString", valueText);
        obj->setProperty("suffix", s.getTextValueSuffix());
        obj->setProperty("skew", s.getSkewFactor());
        obj->setProperty("min", s.getMinimum());
        obj->setProperty("max", s.getMaximum());
        obj->setProperty("clicked", s.isMouseButtonDown(false));
        obj->setProperty("hover", s.isMouseOver(false));
        scripted_laf_draw_cpp::putControlColours(*obj, s);
        putParentType(*obj, s);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawRotarySlider", juce::var(obj.get()), &s))
            return;
    }

    GlobalRunaLookAndFeel::drawRotarySlider(g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                            rotaryEndAngle, s);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::paintEditorBackground(juce::Graphics& g, TableEditor& te,
                                                                       juce::Rectangle<float> area,
                                                                       double rulerPosition)
{
    // Of the four table editor hooks, this one and the ruler hook receive the ruler position, so a
    // script can also shade the background up to the ruler.
    if (functionDefined("drawTableBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, te);
        obj->setProperty("id", te.getName());
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(area));
        obj->setProperty("position", rulerPosition);
        obj->setProperty("enabled", te.isEnabled());
        scripted_laf_draw_cpp::putTableEditorColours(*obj, te);
        putParentType(*obj, te);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTableBackground", juce::var(obj.get()), &te))
            return;
    }

    // Several widgets nest an interface of this name, so the call has to name the widget class as
    // well to reach the right stock code.
    TableEditor::LookAndFeelMethods::paintEditorBackground(g, te, area, rulerPosition);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::paintCurve(juce::Graphics& g, TableEditor& te, const juce::Path& p,
                                                            juce::Rectangle<float> area, float lineThickness)
{
    if (functionDefined("drawTablePath"))
    {
        // Fetched once, because building the path object needs the owner's script processor and
        // the draw call needs the owner again.
        auto* owner = getScriptedLookAndFeel();
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, te);
        obj->setProperty("path", scripted_laf_draw_cpp::pathObject(*owner, p));
        // This is the area that the editor passed in, not the bounds of the curve, so a script can
        // close the path down to the bottom edge for a filled shape.
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(area));
        obj->setProperty("lineThickness", lineThickness);
        obj->setProperty("enabled", te.isEnabled());
        scripted_laf_draw_cpp::putTableEditorColours(*obj, te);
        putParentType(*obj, te);

        if (owner->callWithGraphics(g, "drawTablePath", juce::var(obj.get()), &te))
            return;
    }

    TableEditor::LookAndFeelMethods::paintCurve(g, te, p, area, lineThickness);
}

// The handle's rectangle goes out as tablePoint, not as area, and the dragged state as clicked. A
// script routine shared with the other table hooks must not count on an area here.
void ScriptingObjects::ScriptedLookAndFeel::Laf::paintHandle(juce::Graphics& g, TableEditor& te,
                                                             juce::Rectangle<float> handleArea, bool isEdge,
                                                             bool isHovered, bool isDragged)
{
    if (functionDefined("drawTablePoint"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, te);
        obj->setProperty("tablePoint", scripted_laf_draw_cpp::floatArea(handleArea));
        obj->setProperty("isEdge", isEdge);
        obj->setProperty("hover", isHovered);
        obj->setProperty("clicked", isDragged);
        obj->setProperty("enabled", te.isEnabled());
        scripted_laf_draw_cpp::putTableEditorColours(*obj, te);
        putParentType(*obj, te);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTablePoint", juce::var(obj.get()), &te))
            return;
    }

    TableEditor::LookAndFeelMethods::paintHandle(g, te, handleArea, isEdge, isHovered, isDragged);
}

// The position is passed on unchanged, and turning it into an x coordinate inside the area is the
// script's task. The line thickness is the value that the stock ruler would use.
void ScriptingObjects::ScriptedLookAndFeel::Laf::paintRuler(juce::Graphics& g, TableEditor& te,
                                                            juce::Rectangle<float> area, float lineThickness,
                                                            double rulerPosition)
{
    if (functionDefined("drawTableRuler"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, te);
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(area));
        obj->setProperty("position", rulerPosition);
        obj->setProperty("lineThickness", lineThickness);
        obj->setProperty("enabled", te.isEnabled());
        scripted_laf_draw_cpp::putTableEditorColours(*obj, te);
        putParentType(*obj, te);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTableRuler", juce::var(obj.get()), &te))
            return;
    }

    TableEditor::LookAndFeelMethods::paintRuler(g, te, area, lineThickness, rulerPosition);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawTableRowBackground(juce::Graphics& g,
                                                                        const ScriptTableListModel::LookAndFeelData& d,
                                                                        int rowNumber, int width, int height,
                                                                        bool rowIsSelected, bool rowIsHovered)
{
    // The list paints its rows without handing over a component, so null goes to
    // callWithGraphics() and the object has no id.
    if (functionDefined("drawTableRowBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        scripted_laf_draw_cpp::putTableListColours(*obj, d);
        obj->setProperty("rowIndex", rowNumber);
        obj->setProperty("selected", rowIsSelected);
        obj->setProperty("hover", rowIsHovered);
        // The rectangle starts at 0, 0 because it is relative to the row, not to the table. The
        // place in the list is known from rowIndex alone.
        obj->setProperty("area", scripted_laf_draw_cpp::area({0, 0, width, height}));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTableRowBackground", juce::var(obj.get()), nullptr))
            return;
    }

    ScriptTableListModel::LookAndFeelMethods::drawTableRowBackground(g, d, rowNumber, width, height, rowIsSelected,
                                                                     rowIsHovered);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawTableCell(juce::Graphics& g,
                                                               const ScriptTableListModel::LookAndFeelData& d,
                                                               const juce::String& text, int rowNumber, int columnId,
                                                               int width, int height, bool rowIsSelected,
                                                               bool cellIsClicked, bool cellIsHovered)
{
    if (functionDefined("drawTableCell"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        scripted_laf_draw_cpp::putTableListColours(*obj, d);
        obj->setProperty("text", text);
        obj->setProperty("rowIndex", rowNumber);
        // JUCE column ids start at 1, since 0 is not allowed, while scripts count columns from 0:
        // column id 3 becomes index 2.
        obj->setProperty("columnIndex", columnId - 1);
        obj->setProperty("selected", rowIsSelected);
        obj->setProperty("clicked", cellIsClicked);
        obj->setProperty("hover", cellIsHovered);
        obj->setProperty("area", scripted_laf_draw_cpp::area({0, 0, width, height}));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTableCell", juce::var(obj.get()), nullptr))
            return;
    }

    ScriptTableListModel::LookAndFeelMethods::drawTableCell(g, d, text, rowNumber, columnId, width, height,
                                                            rowIsSelected, cellIsClicked, cellIsHovered);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawTableHeaderBackground(juce::Graphics& g,
                                                                           juce::TableHeaderComponent& h)
{
    // Read before the test because the fallback needs it too: without a script function the header
    // is filled with itemColour2 of the same data.
    const auto d = scripted_laf_draw_cpp::headerData(h);

    if (functionDefined("drawTableHeaderBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        scripted_laf_draw_cpp::putTableListColours(*obj, d);
        obj->setProperty("area", scripted_laf_draw_cpp::area(h.getLocalBounds()));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTableHeaderBackground", juce::var(obj.get()), &h))
            return;
    }

    g.fillAll(juce::Colour(d.itemColour2));
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& h,
                                                                       const juce::String& columnName, int columnId,
                                                                       int width, int height, bool isMouseOver,
                                                                       bool isMouseDown, int columnFlags)
{
    if (functionDefined("drawTableHeaderColumn"))
    {
        const auto d = scripted_laf_draw_cpp::headerData(h);
        auto obj = scripted_laf_draw_cpp::newObject();
        scripted_laf_draw_cpp::putTableListColours(*obj, d);
        obj->setProperty("text", columnName);
        // Shifted to count from 0, as in drawTableCell(), so that a header and the cells below it
        // report the same index.
        obj->setProperty("columnIndex", columnId - 1);
        obj->setProperty("hover", isMouseOver);
        obj->setProperty("down", isMouseDown);
        // Sent as stored, without the minus 1 that columnIndex gets, so a script that compares the
        // two has to allow for the shift.
        obj->setProperty("sortColumnId", d.sortColumnId);
        obj->setProperty("sortForwards", d.sortForwards);
        obj->setProperty("area", scripted_laf_draw_cpp::area({0, 0, width, height}));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawTableHeaderColumn", juce::var(obj.get()), &h))
            return;
    }

    // A separate look object draws the default columns. It is made the first time this fallback is
    // reached and kept for later paints, so a look that never gets here never creates it.
    if (tableHeaderDefaults == nullptr)
        tableHeaderDefaults = std::make_unique<ScriptTableListModel::DefaultLookAndFeel>();

    tableHeaderDefaults->drawTableHeaderColumn(g, h, columnName, columnId, width, height, isMouseOver, isMouseDown,
                                               columnFlags);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawSliderPackBackground(juce::Graphics& g, SliderPack& s)
{
    if (functionDefined("drawSliderPackBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        // Slider packs are identified by the component's name, not by the component ID that
        // putComponentId() would use.
        obj->setProperty("id", s.getName());
        scripted_laf_draw_cpp::putSliderPackColours(*obj, s);
        obj->setProperty("numSliders", s.getNumSliders());
        // A pack may have no data object, and -1 then tells the script that there is no displayed
        // slider.
        obj->setProperty("displayIndex", s.getData() != nullptr ? s.getData()->getDisplayedIndex() : -1);
        obj->setProperty("area", scripted_laf_draw_cpp::area(s.getLocalBounds()));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawSliderPackBackground", juce::var(obj.get()), &s))
            return;
    }

    SliderPack::LookAndFeelMethods::drawSliderPackBackground(g, s);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawSliderPackFlashOverlay(juce::Graphics& g, SliderPack& s,
                                                                            int sliderIndex,
                                                                            juce::Rectangle<int> sliderBounds,
                                                                            float intensity)
{
    if (functionDefined("drawSliderPackFlashOverlay"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("id", s.getName());
        scripted_laf_draw_cpp::putSliderPackColours(*obj, s);
        obj->setProperty("numSliders", s.getNumSliders());
        // Here displayIndex names the flashing slider that the caller passed in, while in the
        // background hook the same key comes from the pack's data.
        obj->setProperty("displayIndex", sliderIndex);
        obj->setProperty("value", s.getValue(sliderIndex));
        obj->setProperty("intensity", intensity);
        // Takes only the horizontal place from the slider and spans the full height of the pack: a
        // slider at 30, 60 sized 10 by 40 in a pack 100 high gives 30, 0, 10, 100.
        obj->setProperty("area",
                         scripted_laf_draw_cpp::area({sliderBounds.getX(), 0, sliderBounds.getWidth(), s.getHeight()}));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawSliderPackFlashOverlay", juce::var(obj.get()), &s))
            return;
    }

    SliderPack::LookAndFeelMethods::drawSliderPackFlashOverlay(g, s, sliderIndex, sliderBounds, intensity);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawSliderPackRightClickLine(juce::Graphics& g, SliderPack& s,
                                                                              juce::Line<float> lineToDraw)
{
    if (functionDefined("drawSliderPackRightClickLine"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("id", s.getName());
        scripted_laf_draw_cpp::putSliderPackColours(*obj, s);
        // The line arrives as four numbers, from x1, y1 to x2, y2, in the order the mouse drew it,
        // so x2 can be smaller than x1. No area is set for this function.
        obj->setProperty("x1", lineToDraw.getStartX());
        obj->setProperty("x2", lineToDraw.getEndX());
        obj->setProperty("y1", lineToDraw.getStartY());
        obj->setProperty("y2", lineToDraw.getEndY());

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawSliderPackRightClickLine", juce::var(obj.get()), &s))
            return;
    }

    SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine(g, s, lineToDraw);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawSliderPackTextPopup(juce::Graphics& g, SliderPack& s,
                                                                         const juce::String& textToDraw)
{
    if (functionDefined("drawSliderPackTextPopup"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("id", s.getName());
        scripted_laf_draw_cpp::putSliderPackColours(*obj, s);
        // Index and value belong to the slider being dragged and are asked from the pack at paint
        // time. The label below comes ready for display, so the script need not format the value.
        obj->setProperty("index", s.getCurrentlyDraggedSliderIndex());
        obj->setProperty("value", s.getCurrentlyDraggedSliderValue());
        obj->setProperty("area", scripted_laf_draw_cpp::area(s.getLocalBounds()));
        obj->setProperty("text", textToDraw);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawSliderPackTextPopup", juce::var(obj.get()), &s))
            return;
    }

    SliderPack::LookAndFeelMethods::drawSliderPackTextPopup(g, s, textToDraw);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawFilterBackground(juce::Graphics& g, FilterGraph& graph)
{
    if (functionDefined("drawFilterBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, graph);
        obj->setProperty("area", scripted_laf_draw_cpp::area(graph.getLocalBounds()));
        scripted_laf_draw_cpp::putFilterColours(*obj, graph);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawFilterBackground", juce::var(obj.get()), &graph))
            return;
    }

    FilterGraph::LookAndFeelMethods::drawFilterBackground(g, graph);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawFilterPath(juce::Graphics& g, FilterGraph& graph,
                                                                const juce::Path& p)
{
    // The helper returns false both when no function is registered and when the call painted
    // nothing, so one test covers both reasons for drawing the stock curve.
    if (!scripted_laf_draw_cpp::callPathFunction(*this, g, "drawFilterPath", graph, "path", p, true,
                                                 scripted_laf_draw_cpp::putFilterColours))
        FilterGraph::LookAndFeelMethods::drawFilterPath(g, graph, p);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawFilterGridLines(juce::Graphics& g, FilterGraph& graph,
                                                                     const juce::Path& grid)
{
    // The grid lines travel under the key grid and without pathArea, so a script cannot reuse its
    // curve function here unchanged.
    if (!scripted_laf_draw_cpp::callPathFunction(*this, g, "drawFilterGridLines", graph, "grid", grid, false,
                                                 scripted_laf_draw_cpp::putFilterColours))
        FilterGraph::LookAndFeelMethods::drawFilterGridLines(g, graph, grid);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawFilterDragHandle(juce::Graphics& g, FilterDragOverlay& o,
                                                                      int index, juce::Rectangle<float> handleBounds,
                                                                      const FilterDragOverlay::DragData& d)
{
    if (functionDefined("drawFilterDragHandle"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, o);
        // The area is the whole overlay, while handle below is the spot of this one handle. A
        // script can therefore draw guide lines across the graph as well as the handle itself.
        obj->setProperty("area", scripted_laf_draw_cpp::area(o.getLocalBounds()));
        obj->setProperty("index", index);
        obj->setProperty("handle", scripted_laf_draw_cpp::floatArea(handleBounds));
        obj->setProperty("selected", d.selected);
        // Comes from the drag data of this handle, so it does not tell whether the overlay
        // component is enabled.
        obj->setProperty("enabled", d.enabled);
        obj->setProperty("drag", d.drag);
        obj->setProperty("hover", d.hover);
        obj->setProperty("frequency", d.frequency);
        obj->setProperty("Q", d.Q);
        obj->setProperty("gain", d.gain);
        obj->setProperty("type", d.type);
        scripted_laf_draw_cpp::putFilterColours(*obj, o);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawFilterDragHandle", juce::var(obj.get()), &o))
            return;
    }

    FilterDragOverlay::LookAndFeelMethods::drawFilterDragHandle(g, o, index, handleBounds, d);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAnalyserBackground(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                        juce::Rectangle<float> area)
{
    // The parameter's type is not a juce::Component, so the cast asks whether the object is one as
    // well. If not, there is nothing to take an id or colours from, and the stock background is
    // drawn even when a function is registered.
    auto* c = dynamic_cast<juce::Component*>(&ac);

    if (c != nullptr && functionDefined("drawAnalyserBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, *c);
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(area));
        scripted_laf_draw_cpp::putRingBufferColours(*obj, *c);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawAnalyserBackground", juce::var(obj.get()), c))
            return;
    }

    RingBufferComponentBase::LookAndFeelMethods::drawAnalyserBackground(g, ac, area);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAnalyserPath(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                  const juce::Path& p)
{
    auto* c = dynamic_cast<juce::Component*>(&ac);

    // The null test has to come first: the reference to the component is formed only if the cast
    // succeeded.
    if (c == nullptr || !scripted_laf_draw_cpp::callPathFunction(*this, g, "drawAnalyserPath", *c, "path", p, true,
                                                                 scripted_laf_draw_cpp::putRingBufferColours))
        RingBufferComponentBase::LookAndFeelMethods::drawAnalyserPath(g, ac, p);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAnalyserGrid(juce::Graphics& g, RingBufferComponentBase& ac,
                                                                  const juce::Path& grid)
{
    auto* c = dynamic_cast<juce::Component*>(&ac);

    // Differs from the curve hook in the key, grid, and in leaving out pathArea; the null test
    // again protects the reference to the component.
    if (c == nullptr || !scripted_laf_draw_cpp::callPathFunction(*this, g, "drawAnalyserGrid", *c, "grid", grid, false,
                                                                 scripted_laf_draw_cpp::putRingBufferColours))
        RingBufferComponentBase::LookAndFeelMethods::drawAnalyserGrid(g, ac, grid);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawMatrixPeakMeter(juce::Graphics& g, const float* peaks,
                                                                     const float* maxPeaks, int numChannels,
                                                                     bool isVertical, float segmentSize,
                                                                     float paddingSize, juce::Component* meter)
{
    // Both pointers are needed: without a meter there is no area and no source of colours, and
    // without peaks there is nothing to show. The maximum levels are not tested, because
    // floatList() turns null into an empty list.
    if (meter != nullptr && peaks != nullptr && functionDefined("drawMatrixPeakMeter"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, *meter);
        obj->setProperty("area", scripted_laf_draw_cpp::area(meter->getLocalBounds()));
        obj->setProperty("numChannels", numChannels);
        obj->setProperty("peaks", scripted_laf_draw_cpp::floatList(peaks, numChannels));
        obj->setProperty("maxPeaks", scripted_laf_draw_cpp::floatList(maxPeaks, numChannels));
        obj->setProperty("isVertical", isVertical);
        obj->setProperty("segmentSize", segmentSize);
        obj->setProperty("paddingSize", paddingSize);
        // Lets one function serve the meters of several modules, as the script can tell them apart
        // by the id of the module.
        putProcessorId(*obj, *meter);
        // The keys are general names, so their meaning for a meter is fixed by this table:
        // itemColour is the level, itemColour2 the track behind it and textColour the mark of the
        // maximum.
        scripted_laf_draw_cpp::putColours(*obj, *meter,
                                          {{"bgColour", MatrixPeakMeter::backgroundColourId},
                                           {"itemColour", MatrixPeakMeter::peakColourId},
                                           {"itemColour2", MatrixPeakMeter::trackColourId},
                                           {"textColour", MatrixPeakMeter::maxPeakColourId}});

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawMatrixPeakMeter", juce::var(obj.get()), meter))
            return;
    }

    MatrixPeakMeter::LookAndFeelMethods::drawMatrixPeakMeter(g, peaks, maxPeaks, numChannels, isVertical, segmentSize,
                                                             paddingSize, meter);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawWavetableBackground(juce::Graphics& g, WaterfallComponent& wc,
                                                                         bool isEmpty)
{
    if (functionDefined("drawWavetableBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, wc);
        obj->setProperty("area", scripted_laf_draw_cpp::area(wc.getLocalBounds()));
        // Lets the script draw something else, such as a hint, when there is no wavetable to show.
        obj->setProperty("isEmpty", isEmpty);
        putProcessorId(*obj, wc);
        putParentType(*obj, wc);
        scripted_laf_draw_cpp::putWaterfallColours(*obj, wc);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawWavetableBackground", juce::var(obj.get()), &wc))
            return;
    }

    WaterfallComponent::LookAndFeelMethods::drawWavetableBackground(g, wc, isEmpty);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawWavetablePath(juce::Graphics& g, WaterfallComponent& wc,
                                                                   const juce::Path& p, int tableIndex, bool isStereo,
                                                                   int currentIndex, int numTables)
{
    if (functionDefined("drawWavetablePath"))
    {
        auto* owner = getScriptedLookAndFeel();
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, wc);
        // Holds the bounds of this one path, unlike the background hook, where area is the whole
        // component.
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(p.getBounds()));
        obj->setProperty("path", scripted_laf_draw_cpp::pathObject(*owner, p));
        obj->setProperty("tableIndex", tableIndex);
        obj->setProperty("isStereo", isStereo);
        // By comparing this with tableIndex a script finds out whether the path at hand is the
        // current table, and can highlight it or dim the others.
        obj->setProperty("currentTableIndex", currentIndex);
        obj->setProperty("numTables", numTables);
        putProcessorId(*obj, wc);
        putParentType(*obj, wc);
        scripted_laf_draw_cpp::putWaterfallColours(*obj, wc);

        if (owner->callWithGraphics(g, "drawWavetablePath", juce::var(obj.get()), &wc))
            return;
    }

    WaterfallComponent::LookAndFeelMethods::drawWavetablePath(g, wc, p, tableIndex, isStereo, currentIndex, numTables);
}

//==============================================================================
namespace scripted_laf_draw_cpp
{

// Widened for the same reason as in putComponentColour(): opaque black, 0xff000000, stays
// 4278190080 and does not become negative.
juce::var colourValue(juce::Colour c)
{
    return static_cast<juce::int64>(c.getARGB());
}

// The preset browser keeps its colours as members of the look, not as colour ids on a component. A
// 0 here is therefore a real transparent black and not a sign that nothing was set.
void putPresetBrowserColours(juce::DynamicObject& obj, const PresetBrowserLookAndFeelMethods& m)
{
    obj.setProperty("bgColour", colourValue(m.backgroundColour));
    obj.setProperty("itemColour", colourValue(m.highlightColour));
    obj.setProperty("itemColour2", colourValue(m.modalBackgroundColour));
    obj.setProperty("textColour", colourValue(m.textColour));
}

// The outline colour travels as textColour, and thumbnails have no itemColour2.
void putThumbnailColours(juce::DynamicObject& obj, const juce::Component& c)
{
    putColours(obj, c,
               {{"bgColour", RunaAudioThumbnail::backgroundColour},
                {"itemColour", RunaAudioThumbnail::fillColour},
                {"textColour", RunaAudioThumbnail::outlineColour}});
}

// The envelope's fill goes under itemColour, its line under itemColour2 and the outline under
// itemColour3. There is no textColour, so a script that needs one must choose its own.
void putAhdsrColours(juce::DynamicObject& obj, const juce::Component& c)
{
    putColours(obj, c,
               {{"bgColour", AhdsrGraph::backgroundColour},
                {"itemColour", AhdsrGraph::envelopeFillColour},
                {"itemColour2", AhdsrGraph::envelopeLineColour},
                {"itemColour3", AhdsrGraph::outlineColour}});
}

// Reduces the graph's position to its whole part: 2.7 gives 2. A position that is NaN or infinite
// gives -1, and the test has to come before the cast, because converting such a value to int is
// undefined.
int ahdsrState(const AhdsrGraph& graph)
{
    const auto p = graph.getCurrentPosition();
    return std::isfinite(p) ? static_cast<int>(std::floor(p)) : -1;
}

// Without a keyboard state the colour is a default juce::Colour, transparent black, which the
// script reads as 0.
juce::var keyColour(const CustomKeyboardState* state, int note)
{
    return colourValue(state != nullptr ? state->getColourForSingleKey(note) : juce::Colour());
}

juce::String typefaceName(const juce::Font& f)
{
    return f.getTypefaceName();
}

// Turns a font name from a script into a font of the given height. A void name, which is what a
// key that was never set yields, counts as "Default".
juce::Font fontFromName(const MainController* mc, const juce::var& name, float height)
{
    const auto n = name.isVoid() ? juce::String("Default") : name.toString();

    // Without a controller to resolve names, JUCE would look for a typeface really called
    // "Default", so the name of JUCE's own default typeface is put in its place.
    if (mc == nullptr)
        return juce::Font(n == "Default" ? juce::Font().getTypefaceName() : n, height, juce::Font::plain);

    return mc->getFontFromString(n, height);
}

} // namespace scripted_laf_draw_cpp

// The hook knows the size of the menu but no component, so the object carries width and height
// instead of an area and a null component goes to the call.
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    if (functionDefined("drawPopupMenuBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("width", width);
        obj->setProperty("height", height);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawPopupMenuBackground", juce::var(obj.get()), nullptr))
            return;
    }

    AlertWindowLookAndFeel::drawPopupMenuBackground(g, width, height);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPopupMenuItem(
    juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
    bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
    const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (functionDefined("drawPopupMenuItem"))
    {
        auto* owner = getScriptedLookAndFeel();
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        obj->setProperty("isSeparator", isSeparator);
        // Items and section headers go to the same script function, and this flag is how it tells
        // them apart, so both hooks have to set it.
        obj->setProperty("isSectionHeader", false);
        obj->setProperty("isActive", isActive);
        obj->setProperty("isHighlighted", isHighlighted);
        obj->setProperty("isTicked", isTicked);
        obj->setProperty("hasSubMenu", hasSubMenu);
        obj->setProperty("text", text);

        // Only an icon that is a DrawablePath can become a script path. A missing icon, or one of
        // another kind such as an image, gives a void value, so a script must test the path before
        // drawing it.
        if (auto* dp = dynamic_cast<const juce::DrawablePath*>(icon))
            obj->setProperty("path", scripted_laf_draw_cpp::pathObject(*owner, dp->getPath()));
        else
            obj->setProperty("path", juce::var());

        if (owner->callWithGraphics(g, "drawPopupMenuItem", juce::var(obj.get()), nullptr))
            return;
    }

    // The shortcut text and the text colour reach this fallback alone; they have no key in the
    // script's object.
    PopupLookAndFeel::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                        shortcutKeyText, icon, textColour);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPopupMenuSectionHeader(juce::Graphics& g,
                                                                            const juce::Rectangle<int>& area,
                                                                            const juce::String& sectionName)
{
    // Shares the script function of normal items. The state flags are set to false instead of
    // being left out, so a function written for items reads plain values here too; path is the one
    // key of an item that is not set.
    if (functionDefined("drawPopupMenuItem"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        obj->setProperty("isSeparator", false);
        obj->setProperty("isSectionHeader", true);
        obj->setProperty("isActive", false);
        obj->setProperty("isHighlighted", false);
        obj->setProperty("isTicked", false);
        obj->setProperty("hasSubMenu", false);
        obj->setProperty("text", sectionName);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawPopupMenuItem", juce::var(obj.get()), nullptr))
            return;
    }

    PopupLookAndFeel::drawPopupMenuSectionHeader(g, area, sectionName);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                                           int standardMenuItemHeight, int& idealWidth,
                                                                           int& idealHeight)
{
    if (functionDefined("getIdealPopupMenuItemSize"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("text", text);
        obj->setProperty("isSeparator", isSeparator);
        obj->setProperty("standardMenuHeight", standardMenuItemHeight);
        // callDefinedFunction() takes a pointer to its arguments, so the value needs a variable
        // that lives until the call returns.
        juce::var arg(obj.get());
        const auto result = getScriptedLookAndFeel()->callDefinedFunction("getIdealPopupMenuItemSize", &arg, 1);

        // The function may answer in two ways: an array such as [180, 24] sets width and height, a
        // single number the height alone. A shorter array fits neither form and ends at the stock
        // sizes.
        if (auto* a = result.getArray(); a != nullptr && a->size() >= 2)
        {
            idealWidth = StoredNumber::toInt(a->getReference(0));
            idealHeight = StoredNumber::toInt(a->getReference(1));
            return;
        }

        // Sets the height and leaves idealWidth as the caller passed it in. An undefined answer,
        // which is also what a script error produces, matches neither test, and the stock
        // measurement below applies.
        if (result.isInt() || result.isInt64() || result.isDouble())
        {
            idealHeight = StoredNumber::toInt(result);
            return;
        }
    }

    PopupLookAndFeel::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAlertBox(juce::Graphics& g, juce::AlertWindow& w,
                                                              const juce::Rectangle<int>& textArea,
                                                              juce::TextLayout& layout)
{
    // Scripts register this as drawAlertWindow. They get the bounds and the title of the window;
    // the text area and the text layout are used by the stock drawing alone.
    if (functionDefined("drawAlertWindow"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(w.getLocalBounds()));
        obj->setProperty("title", w.getName());
        putParentType(*obj, w);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawAlertWindow", juce::var(obj.get()), &w))
            return;
    }

    AlertWindowLookAndFeel::drawAlertBox(g, w, textArea, layout);
}

MarkdownStyle ScriptingObjects::ScriptedLookAndFeel::Laf::getMessageStyle()
{
    namespace L = scripted_laf_draw_cpp;
    // The stock style is both the starting point offered to the script and the answer whenever the
    // script gives nothing usable.
    auto style = MessageWithIcon::LookAndFeelMethods::getMessageStyle();

    if (!functionDefined("getAlertWindowMarkdownStyleData"))
        return style;

    // Because the object is filled with the current values, a script can change a few of them and
    // return the same object, and the rest then comes back as it was.
    auto obj = L::newObject();
    obj->setProperty("textColour", L::colourValue(style.textColour));
    obj->setProperty("codeColour", L::colourValue(style.codeColour));
    obj->setProperty("linkColour", L::colourValue(style.linkColour));
    obj->setProperty("headlineColour", L::colourValue(style.headlineColour));
    obj->setProperty("headlineFont", L::typefaceName(style.boldFont));
    obj->setProperty("font", L::typefaceName(style.f));
    obj->setProperty("fontSize", style.fontSize);

    juce::var arg(obj.get());
    const auto result = getScriptedLookAndFeel()->callDefinedFunction("getAlertWindowMarkdownStyleData", &arg, 1);
    auto* r = result.getDynamicObject();

    // The function has to return an object. Changes made to the argument do not count without
    // that, and after a script error the stock style stands.
    if (r == nullptr)
        return style;

    // No key falls back to its old value here, unlike in getThumbnailRenderOptions(), so an answer
    // built from scratch has to carry each of them. A missing fontSize, for one, converts from
    // void to 0.
    auto colour = [r](const char* key) { return juce::Colour(ScriptConversions::colourFromVar(r->getProperty(key))); };
    style.textColour = colour("textColour");
    style.linkColour = colour("linkColour");
    style.codeColour = colour("codeColour");
    style.headlineColour = colour("headlineColour");

    const auto* mc = getMainController();
    // A script chooses the typeface of each font but not its height, which is carried over from
    // the stock style; fontSize is a separate number.
    style.boldFont = L::fontFromName(mc, r->getProperty("headlineFont"), style.boldFont.getHeight());
    style.fontSize = static_cast<float>(static_cast<double>(r->getProperty("fontSize")));
    style.f = L::fontFromName(mc, r->getProperty("font"), style.f.getHeight());
    return style;
}

juce::Image ScriptingObjects::ScriptedLookAndFeel::Laf::createIcon(int iconType)
{
    auto base = MessageWithIcon::LookAndFeelMethods::createIcon(iconType);
    auto* owner = getScriptedLookAndFeel();

    if (owner == nullptr)
        return base;

    // Indexed by the icon number, so 1 is "Warning". Numbers outside 0 to 3 give an empty type
    // instead of reading past the end of the list.
    static const char* names[] = {"Info", "Warning", "Question", "Error"};
    auto obj = scripted_laf_draw_cpp::newObject();
    obj->setProperty("type", iconType >= 0 && iconType < 4 ? juce::String(names[iconType]) : juce::String());
    // The stock icon fixes the size of the canvas, so an icon drawn by a script takes up the same
    // room in the dialog.
    obj->setProperty("area", scripted_laf_draw_cpp::area({0, 0, base.getWidth(), base.getHeight()}));

    // An image needs at least one pixel in each direction, so an empty stock icon is returned
    // before a canvas is made.
    if (base.getWidth() <= 0 || base.getHeight() <= 0)
        return base;

    // Cleared to transparent, so that whatever the script leaves unpainted shows the dialog behind
    // it.
    juce::Image img(juce::Image::ARGB, base.getWidth(), base.getHeight(), true);
    bool drawn = false;

    {
        // The inner scope ends the Graphics object before the image is handed out, so that drawing
        // which is still pending gets completed.
        juce::Graphics g(img);
        drawn = owner->callWithGraphics(g, "drawAlertWindowIcon", juce::var(obj.get()), nullptr);
    }

    // Nothing was asked about a registered function beforehand, so this is also the way out when
    // the script has none for icons.
    if (!drawn)
        return base;

    // The script works on this same object and can answer by writing to it: a type of -1 asks for
    // no icon at all, which is returned as a null image.
    return StoredNumber::toInt(obj->getProperty("type")) == -1 ? juce::Image() : img;
}

//==============================================================================
juce::Path ScriptingObjects::ScriptedLookAndFeel::Laf::createSearchIcon()
{
    // A temporary stock object supplies the shape, so the script's own createPresetBrowserIcons
    // function is not asked for this icon.
    auto p = PresetBrowserLookAndFeelMethods().createPresetBrowserIcons("searchIcon");
    // Half a turn about the origin moves the shape to the other side of both axes. The fit that
    // follows brings it back to a fixed place, so the two steps cannot be swapped.
    p.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));
    // Places the icon inside the square from 6, 5 to 24, 23 and keeps its proportions.
    p.scaleToFit(6.0f, 5.0f, 18.0f, 18.0f, true);
    return p;
}

juce::Path ScriptingObjects::ScriptedLookAndFeel::Laf::createPresetBrowserIcons(const juce::String& id)
{
    if (functionDefined("createPresetBrowserIcons"))
    {
        // The argument is the icon's id as a plain string, not a property object as in the other
        // script calls here.
        juce::var arg(id);
        const auto result = getScriptedLookAndFeel()->callDefinedFunction("createPresetBrowserIcons", &arg, 1);

        // Any answer that is not a script path, undefined included, leads to the stock icon, so a
        // script need handle only the ids it wants to replace.
        if (auto* p = dynamic_cast<PathObject*>(result.getObject()))
            return p->getPath();
    }

    return PresetBrowserLookAndFeelMethods::createPresetBrowserIcons(id);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPresetBrowserBackground(juce::Graphics& g,
                                                                             juce::Component& browser)
{
    // This hook passes its component to the draw call, while the other preset browser hooks pass
    // null.
    if (functionDefined("drawPresetBrowserBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(browser.getLocalBounds()));
        scripted_laf_draw_cpp::putPresetBrowserColours(*obj, *this);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawPresetBrowserBackground", juce::var(obj.get()),
                                                       &browser))
            return;
    }

    PresetBrowserLookAndFeelMethods::drawPresetBrowserBackground(g, browser);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPresetBrowserColumnBackground(juce::Graphics& g,
                                                                                   juce::Component& column,
                                                                                   int columnIndex,
                                                                                   juce::Rectangle<int> listArea,
                                                                                   const juce::String& emptyText)
{
    // The column component is not passed on, so columnIndex is what tells the script which column
    // it paints. The area is that of the list, as handed in by the browser.
    if (functionDefined("drawPresetBrowserColumnBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(listArea));
        obj->setProperty("columnIndex", columnIndex);
        obj->setProperty("text", emptyText);
        scripted_laf_draw_cpp::putPresetBrowserColours(*obj, *this);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawPresetBrowserColumnBackground", juce::var(obj.get()),
                                                       nullptr))
            return;
    }

    PresetBrowserLookAndFeelMethods::drawPresetBrowserColumnBackground(g, column, columnIndex, listArea, emptyText);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPresetBrowserTag(juce::Graphics& g, juce::Component& tag,
                                                                      bool hover, bool blinking, bool value,
                                                                      bool selected, const juce::String& text,
                                                                      juce::Rectangle<int> area)
{
    if (functionDefined("drawPresetBrowserTag"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        obj->setProperty("text", text);
        obj->setProperty("hover", hover);
        obj->setProperty("blinking", blinking);
        obj->setProperty("value", value);
        obj->setProperty("selected", selected);
        scripted_laf_draw_cpp::putPresetBrowserColours(*obj, *this);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawPresetBrowserTag", juce::var(obj.get()), nullptr))
            return;
    }

    PresetBrowserLookAndFeelMethods::drawPresetBrowserTag(g, tag, hover, blinking, value, selected, text, area);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPresetBrowserDialog(juce::Graphics& g, juce::Component& dialog,
                                                                         juce::Rectangle<int> area,
                                                                         juce::Rectangle<int> labelArea,
                                                                         const juce::String& title,
                                                                         const juce::String& text)
{
    // no test for a registered function: the call itself answers that
    if (auto* owner = getScriptedLookAndFeel())
    {
        // The object is built before it is known whether the function exists, so without one this
        // costs a little work and the false result leads to the stock dialog.
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        obj->setProperty("labelArea", scripted_laf_draw_cpp::area(labelArea));
        obj->setProperty("title", title);
        obj->setProperty("text", text);
        scripted_laf_draw_cpp::putPresetBrowserColours(*obj, *this);

        if (owner->callWithGraphics(g, "drawPresetBrowserDialog", juce::var(obj.get()), nullptr))
            return;
    }

    PresetBrowserLookAndFeelMethods::drawPresetBrowserDialog(g, dialog, area, labelArea, title, text);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPresetBrowserListItem(juce::Graphics& g, juce::Component& column,
                                                                           int columnIndex, int rowIndex,
                                                                           const juce::String& itemName,
                                                                           juce::Rectangle<int> area, bool selected,
                                                                           bool deleteMode, bool hover)
{
    // Row, column and state are all a script learns about the item, since no component is passed.
    // The deleteMode flag serves the stock drawing alone.
    if (functionDefined("drawPresetBrowserListItem"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        obj->setProperty("columnIndex", columnIndex);
        obj->setProperty("rowIndex", rowIndex);
        obj->setProperty("text", itemName);
        obj->setProperty("selected", selected);
        obj->setProperty("hover", hover);
        scripted_laf_draw_cpp::putPresetBrowserColours(*obj, *this);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawPresetBrowserListItem", juce::var(obj.get()), nullptr))
            return;
    }

    PresetBrowserLookAndFeelMethods::drawPresetBrowserListItem(g, column, columnIndex, rowIndex, itemName, area,
                                                               selected, deleteMode, hover);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawPresetBrowserSearchBar(juce::Graphics& g,
                                                                            juce::Component& searchBar,
                                                                            juce::Rectangle<int> area)
{
    if (functionDefined("drawPresetBrowserSearchBar"))
    {
        auto* owner = getScriptedLookAndFeel();
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        scripted_laf_draw_cpp::putPresetBrowserColours(*obj, *this);
        // The script gets a ready path, already turned and scaled by createSearchIcon(), and only
        // has to fill it.
        obj->setProperty("icon", scripted_laf_draw_cpp::pathObject(*owner, createSearchIcon()));

        if (owner->callWithGraphics(g, "drawPresetBrowserSearchBar", juce::var(obj.get()), nullptr))
            return;
    }

    PresetBrowserLookAndFeelMethods::drawPresetBrowserSearchBar(g, searchBar, area);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                         bool areaIsEnabled, juce::Rectangle<int> area)
{
    if (functionDefined("drawThumbnailBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, th);
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        // Belongs to the part of the waveform being painted, not to the component, so it can
        // differ from th.isEnabled().
        obj->setProperty("enabled", areaIsEnabled);
        scripted_laf_draw_cpp::putThumbnailColours(*obj, th);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawThumbnailBackground", juce::var(obj.get()), &th))
            return;
    }

    RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailBackground(g, th, areaIsEnabled, area);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                   bool areaIsEnabled, const juce::Path& path)
{
    if (functionDefined("drawThumbnailPath"))
    {
        auto* owner = getScriptedLookAndFeel();
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, th);
        // Holds the bounds of the waveform path, while the background hook sends the rectangle it
        // was given.
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(path.getBounds()));
        obj->setProperty("enabled", areaIsEnabled);
        obj->setProperty("path", scripted_laf_draw_cpp::pathObject(*owner, path));
        scripted_laf_draw_cpp::putThumbnailColours(*obj, th);

        if (owner->callWithGraphics(g, "drawThumbnailPath", juce::var(obj.get()), &th))
            return;
    }

    RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailPath(g, th, areaIsEnabled, path);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawThumbnailText(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                   const juce::String& text,
                                                                   juce::Rectangle<float> area)
{
    // Neither colours nor an enabled flag are set for the text, so the script function has to
    // choose the text colour itself.
    if (functionDefined("drawThumbnailText"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, th);
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(area));
        obj->setProperty("text", text);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawThumbnailText", juce::var(obj.get()), &th))
            return;
    }

    RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailText(g, th, text, area);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawThumbnailRange(juce::Graphics& g, juce::Component& display,
                                                                    juce::Rectangle<float> area, int rangeIndex,
                                                                    juce::Colour rangeColour, bool enabled)
{
    if (functionDefined("drawThumbnailRange"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, display);
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(area));
        obj->setProperty("rangeIndex", rangeIndex);
        // The colour of this range gets its own key, because the general keys below are read from
        // ids on the display. That component need not be a thumbnail, and ids it does not set
        // arrive as 0.
        obj->setProperty("rangeColour", scripted_laf_draw_cpp::colourValue(rangeColour));
        obj->setProperty("enabled", enabled);
        scripted_laf_draw_cpp::putThumbnailColours(*obj, display);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawThumbnailRange", juce::var(obj.get()), &display))
            return;
    }

    RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailRange(g, display, area, rangeIndex, rangeColour, enabled);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawThumbnailRuler(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                    int xPosition)
{
    if (functionDefined("drawThumbnailRuler"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, th);
        obj->setProperty("area", scripted_laf_draw_cpp::area(th.getLocalBounds()));
        // A single x position within the area above, which covers the whole thumbnail; the script
        // draws the line over its height itself.
        obj->setProperty("xPosition", xPosition);
        scripted_laf_draw_cpp::putThumbnailColours(*obj, th);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawThumbnailRuler", juce::var(obj.get()), &th))
            return;
    }

    RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailRuler(g, th, xPosition);
}

// Lets a script override render options key by key. The defaults go out in the object, and any key
// missing from the answer is taken from them, so a function may return the changed argument or a
// new object with nothing but displayGain in it.
RunaAudioThumbnail::RenderOptions
ScriptingObjects::ScriptedLookAndFeel::Laf::getThumbnailRenderOptions(RunaAudioThumbnail& th,
                                                                      const RunaAudioThumbnail::RenderOptions& defaults)
{
    juce::ignoreUnused(th);

    if (!functionDefined("getThumbnailRenderOptions"))
        return defaults;

    auto obj = scripted_laf_draw_cpp::newObject();
    obj->setProperty("displayMode", defaults.displayMode);
    obj->setProperty("manualDownSampleFactor", defaults.manualDownSampleFactor);
    obj->setProperty("drawHorizontalLines", defaults.drawHorizontalLines);
    obj->setProperty("scaleVertically", defaults.scaleVertically);
    obj->setProperty("displayGain", defaults.displayGain);
    obj->setProperty("useRectList", defaults.useRectList);
    obj->setProperty("forceSymmetry", defaults.forceSymmetry);
    obj->setProperty("multithreadThreshold", defaults.multithreadThreshold);
    obj->setProperty("dynamicOptions", defaults.dynamicOptions);

    juce::var arg(obj.get());
    const auto result = getScriptedLookAndFeel()->callDefinedFunction("getThumbnailRenderOptions", &arg, 1);
    auto* r = result.getDynamicObject();

    if (r == nullptr)
        return defaults;

    // The type of the default picks the conversion, so one helper serves bool, int and float
    // options. All its returns must have the same type, so an option of another type, such as
    // double, would not compile without a new branch.
    auto read = [r](const char* key, auto fallback)
    {
        using T = decltype(fallback);
        const auto v = r->getProperty(key);

        // Void and undefined mean that the key is absent. A 0 or false is neither, and is taken as
        // the script's choice.
        if (v.isVoid() || v.isUndefined())
            return fallback;

        if constexpr (std::is_same_v<T, bool>)
            return static_cast<bool>(v);
        else if constexpr (std::is_same_v<T, int>)
            return StoredNumber::toInt(v);
        else
            return static_cast<float>(static_cast<double>(v));
    };

    RunaAudioThumbnail::RenderOptions o;
    o.displayMode = read("displayMode", defaults.displayMode);
    o.manualDownSampleFactor = read("manualDownSampleFactor", defaults.manualDownSampleFactor);
    o.drawHorizontalLines = read("drawHorizontalLines", defaults.drawHorizontalLines);
    o.scaleVertically = read("scaleVertically", defaults.scaleVertically);
    o.displayGain = read("displayGain", defaults.displayGain);
    o.useRectList = read("useRectList", defaults.useRectList);
    o.forceSymmetry = read("forceSymmetry", defaults.forceSymmetry);
    o.multithreadThreshold = read("multithreadThreshold", defaults.multithreadThreshold);
    o.dynamicOptions = read("dynamicOptions", defaults.dynamicOptions);
    // Script arithmetic can yield NaN or infinity, for example from a division by zero, so these
    // two options pass through the sanitizer before the thumbnail computes with them.
    FloatSanitizers::sanitizeFloatNumber(o.manualDownSampleFactor);
    FloatSanitizers::sanitizeFloatNumber(o.displayGain);
    return o;
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAhdsrBackground(juce::Graphics& g, AhdsrGraph& graph)
{
    if (functionDefined("drawAhdsrBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, graph);
        obj->setProperty("enabled", graph.isEnabled());
        obj->setProperty("area", scripted_laf_draw_cpp::area(graph.getBoundsInParent()));
        scripted_laf_draw_cpp::putAhdsrColours(*obj, graph);
        putParentType(*obj, graph);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawAhdsrBackground", juce::var(obj.get()), &graph))
            return;
    }

    AhdsrGraph::LookAndFeelMethods::drawAhdsrBackground(g, graph);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAhdsrPath(juce::Graphics& g, AhdsrGraph& graph,
                                                               const juce::Path& p, bool isActive)
{
    if (functionDefined("drawAhdsrPath"))
    {
        auto* owner = getScriptedLookAndFeel();
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, graph);
        obj->setProperty("enabled", graph.isEnabled());
        // Comes from the caller and describes this path, while currentState below is taken from
        // the position of the graph; a script may need both to highlight the running part.
        obj->setProperty("isActive", isActive);
        obj->setProperty("path", scripted_laf_draw_cpp::pathObject(*owner, p));
        obj->setProperty("currentState", scripted_laf_draw_cpp::ahdsrState(graph));
        obj->setProperty("area", scripted_laf_draw_cpp::floatArea(p.getBounds()));
        scripted_laf_draw_cpp::putAhdsrColours(*obj, graph);
        putParentType(*obj, graph);

        if (owner->callWithGraphics(g, "drawAhdsrPath", juce::var(obj.get()), &graph))
            return;
    }

    AhdsrGraph::LookAndFeelMethods::drawAhdsrPath(g, graph, p, isActive);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawAhdsrBall(juce::Graphics& g, AhdsrGraph& graph,
                                                               juce::Point<float> ballPoint)
{
    if (functionDefined("drawAhdsrBall"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        putComponentId(*obj, graph);
        obj->setProperty("area", scripted_laf_draw_cpp::area(graph.getLocalBounds()));
        // The point becomes an array of two numbers, so in a script position[0] is x and
        // position[1] is y.
        obj->setProperty("position", juce::Array<juce::var>{ballPoint.x, ballPoint.y});
        obj->setProperty("currentState", scripted_laf_draw_cpp::ahdsrState(graph));
        obj->setProperty("enabled", graph.isEnabled());
        scripted_laf_draw_cpp::putAhdsrColours(*obj, graph);
        putParentType(*obj, graph);

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawAhdsrBall", juce::var(obj.get()), &graph))
            return;
    }

    AhdsrGraph::LookAndFeelMethods::drawAhdsrBall(g, graph, ballPoint);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::Laf::drawKeyboardBackground(juce::Graphics& g, juce::Component* c,
                                                                        int width, int height)
{
    // The component is passed on untested, since callWithGraphics() accepts null. The object holds
    // nothing but the area, starting at 0, 0.
    if (functionDefined("drawKeyboardBackground"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area({0, 0, width, height}));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawKeyboardBackground", juce::var(obj.get()), c))
            return;
    }

    CustomKeyboardLookAndFeelBase::drawKeyboardBackground(g, c, width, height);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawWhiteNote(CustomKeyboardState* state, juce::Component* c,
                                                               int midiNoteNumber, juce::Graphics& g, int x, int y,
                                                               int w, int h, bool isDown, bool isOver,
                                                               const juce::Colour& lineColour,
                                                               const juce::Colour& textColour)
{
    // The line and text colours of the arguments are left to the fallback. The script gets
    // keyColour instead, the colour the keyboard state holds for this note.
    if (functionDefined("drawWhiteNote"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area({x, y, w, h}));
        obj->setProperty("noteNumber", midiNoteNumber);
        obj->setProperty("hover", isOver);
        obj->setProperty("down", isDown);
        obj->setProperty("keyColour", scripted_laf_draw_cpp::keyColour(state, midiNoteNumber));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawWhiteNote", juce::var(obj.get()), c))
            return;
    }

    CustomKeyboardLookAndFeelBase::drawWhiteNote(state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver, lineColour,
                                                 textColour);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawBlackNote(CustomKeyboardState* state, juce::Component* c,
                                                               int midiNoteNumber, juce::Graphics& g, int x, int y,
                                                               int w, int h, bool isDown, bool isOver,
                                                               const juce::Colour& noteFillColour)
{
    // Sends the same keys as drawWhiteNote(), so a script can register one function under both
    // names and tell the keys apart by noteNumber.
    if (functionDefined("drawBlackNote"))
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area({x, y, w, h}));
        obj->setProperty("noteNumber", midiNoteNumber);
        obj->setProperty("hover", isOver);
        obj->setProperty("down", isDown);
        obj->setProperty("keyColour", scripted_laf_draw_cpp::keyColour(state, midiNoteNumber));

        if (getScriptedLookAndFeel()->callWithGraphics(g, "drawBlackNote", juce::var(obj.get()), c))
            return;
    }

    CustomKeyboardLookAndFeelBase::drawBlackNote(state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver,
                                                 noteFillColour);
}

void ScriptingObjects::ScriptedLookAndFeel::Laf::drawNumberTag(juce::Graphics& g, juce::Component& c,
                                                               juce::Colour& colour, juce::Rectangle<int> area,
                                                               int offset, int size, int number)
{
    // asked without a name test: any owner gets the call unless the number is -1
    if (auto* owner = getScriptedLookAndFeel(); owner != nullptr && number != -1)
    {
        auto obj = scripted_laf_draw_cpp::newObject();
        obj->setProperty("area", scripted_laf_draw_cpp::area(area));
        // Tags count from 1 and macros from 0, so tag 3 reports index 2.
        obj->setProperty("macroIndex", number - 1);
        // The script sees the colours set on the component; the colour argument itself is used by
        // the stock drawing alone.
        scripted_laf_draw_cpp::putControlColours(*obj, c);

        if (owner->callWithGraphics(g, "drawNumberTag", juce::var(obj.get()), nullptr))
            return;
    }

    NumberTag::LookAndFeelMethods::drawNumberTag(g, c, colour, area, offset, size, number);
}

} // namespace runa
