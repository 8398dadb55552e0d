/*
 * Draws slider packs, tables, audio thumbnails and preset browser parts from CSS style sheets. The
 * constructor registers the component, writes its selectors and attaches listeners that turn
 * property changes into variables of its sheet. The draw methods look up a sheet in the shared
 * root; most hand over to the default look when there is none, while some return false or leave
 * the drawing to another call. Paths and positions reach a sheet as text variables, which must be
 * set before the sheet is drawn. Child sheets keep their own variables, so changes are copied to
 * them.
 */
#include "scripting/graphics/CSSLaf.h"
#include "css/ComponentSelectors.h"
#include "scripting/graphics/ScriptConversions.h"
#include "ui/data/AudioDisplayComponent.h"

namespace runa
{

using namespace simple_css;

namespace
{
juce::Rectangle<float> localArea(juce::Component& c)
{
    return c.getLocalBounds().toFloat();
}

// Runs of spaces yield no empty entries: "a  b" gives a and b, and an empty text gives an empty
// list.
juce::StringArray splitClasses(const juce::String& text)
{
    auto parts = juce::StringArray::fromTokens(text, " ", "");
    parts.removeEmptyStrings();
    return parts;
}

// a sheet's variables are a script object, so a copy is a deep clone
juce::DynamicObject::Ptr cloneVariables(const juce::DynamicObject::Ptr& v)
{
    auto* copy = new juce::DynamicObject();

    for (const auto& nv : v->getProperties())
        copy->setProperty(nv.name, nv.value);

    return copy;
}
} // namespace

ScriptingObjects::ScriptedLookAndFeel::CSSLaf::CSSLaf(ScriptedLookAndFeel* o, CSSRootComponent& r, juce::Component& c,
                                                      juce::ValueTree cp, juce::ValueTree sp)
    : StyleSheetLookAndFeel(r), owner(o), component(&c), componentProperties(cp), styleSheetProperties(sp)
{
    // Registration and selectors come before the first lookup below, which depends on both.
    // Without an owner the component is not registered.
    if (o != nullptr)
        root.css.registerComponent(&c, o->getStyleSheets(), o->getStyleSheetName());

    juce::StringArray selectors;
    // Class names are passed on as written, with no dot added: the id Knob1 with the classes ".big
    // .red" gives #Knob1, .big and .red.
    selectors.add("#" + componentProperties.getProperty("id").toString());
    selectors.addArray(splitClasses(styleSheetProperties.getProperty("class").toString()));
    writeSelectorsToProperties(c, selectors);

    auto sheet = root.css.getForComponent(&c);

    // A component without a sheet gets neither a cursor nor listeners, so later property changes
    // do not reach onVariable or onColour.
    if (sheet == nullptr)
        return;

    const auto cursor = sheet->getMouseCursor();

    // Only a cursor other than the default is applied, so a sheet that names none leaves the
    // component's own cursor alone.
    if (cursor != juce::MouseCursor())
        c.setMouseCursor(cursor);

    // One handler serves both trees: the additional properties of the whole look and feel, and the
    // style sheet properties of this component.
    auto variable = [this](const juce::Identifier& id, const juce::var& v) { onVariable(id, v); };

    if (o != nullptr)
        ownerPropertyListener.setCallback(o->getAdditionalProperties(), {}, valuetree::AsyncMode::Asynchronously,
                                          variable);

    componentPropertyListener.setCallback(styleSheetProperties, {}, valuetree::AsyncMode::Asynchronously, variable);
    // Colours have their own handler because they arrive as numbers or text and must be turned
    // into CSS colour text first.
    colourListener.setCallback(componentProperties, {"bgColour", "itemColour", "itemColour2", "textColour"},
                               valuetree::AsyncMode::Asynchronously,
                               [this](const juce::Identifier& id, const juce::var& v) { onColour(id, v); });
}

ScriptingObjects::ScriptedLookAndFeel::CSSLaf::~CSSLaf() = default;

// The listeners call asynchronously, when the component may already be deleted or taken out of its
// CSS root; either case gives null. A sheet returned from here therefore also tells the caller
// that the component exists.
StyleSheet::Ptr ScriptingObjects::ScriptedLookAndFeel::CSSLaf::getOwnSheet() const
{
    auto* c = component.getComponent();

    if (c == nullptr || CSSRootComponent::find(c) == nullptr)
        return nullptr;

    return root.css.getForComponent(c);
}

// Merges source into target, with source winning on equal names: {a: 1, b: 2} into {b: 5, c: 3}
// gives {a: 1, b: 2, c: 3}. Nothing is removed from the target. Passing the same sheet twice is a
// no-op, which also avoids writing to the set being iterated.
void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::copyVariables(const StyleSheet::Ptr& source,
                                                                  const StyleSheet::Ptr& target)
{
    if (source == nullptr || target == nullptr || source == target || source->variables == nullptr)
        return;

    if (target->variables == nullptr)
    {
        // A new object and not the same pointer, or a variable set later on one sheet would show
        // up in the other as well.
        target->variables = cloneVariables(source->variables);
        return;
    }

    for (const auto& nv : source->variables->getProperties())
        target->variables->setProperty(nv.name, nv.value);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::onVariable(const juce::Identifier& id, const juce::var& value)
{
    auto sheet = getOwnSheet();

    if (sheet == nullptr)
        return;

    // Not null here, as getOwnSheet returns no sheet once the component is gone.
    auto* c = component.getComponent();

    // A class change can select another sheet, so it is handled as a new lookup and not stored as
    // a variable.
    if (id == juce::Identifier("class"))
    {
        juce::Array<juce::var> classes;

        for (const auto& s : splitClasses(value.toString()))
            classes.add(s);

        c->getProperties().set("class", classes);
        // Has to sit between the new classes and the next lookup, which could otherwise return the
        // sheet cached for the old classes. The variables gathered so far are then carried over to
        // the sheet found for the new ones.
        root.css.clearCache(c);
        copyVariables(sheet, root.css.getForComponent(c));
    }
    else
        sheet->setPropertyVariable(id, value.toString());

    c->repaint();
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::onColour(const juce::Identifier& id, const juce::var& value)
{
    auto sheet = getOwnSheet();

    if (sheet == nullptr)
        return;

    auto* c = component.getComponent();
    const auto colour = juce::Colour(ScriptConversions::colourFromVar(value));
    // The text has eight hex digits with alpha first: opaque 0xFF336699 becomes "#FF336699".
    sheet->setPropertyVariable(id, "#" + colour.toDisplayString(true).toUpperCase());

    // The parts of a slider pack or list box are drawn from sheets of their own, so the new colour
    // has to be copied on. The own sheet is updated first, because copyVariables takes what it
    // holds at that moment.
    if (auto* pack = dynamic_cast<SliderPack*>(c))
    {
        for (int i = 0; i < pack->getNumSliders(); ++i)
            if (auto* s = pack->getSlider(i))
                copyVariables(sheet, root.css.getForComponent(s));
    }
    else if (dynamic_cast<juce::ListBox*>(c) != nullptr)
    {
        copyVariables(sheet, root.css.getForSelector(Selector(ElementType::TableRow), c));
        copyVariables(sheet, root.css.getForSelector(Selector(ElementType::Scrollbar), c));
    }

    c->repaint();
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSheet(juce::Graphics& g, juce::Component& c,
                                                              const StyleSheet::Ptr& sheet, juce::Rectangle<float> area,
                                                              int state)
{
    // The renderer and the state watcher get the same flags before anything is drawn, so both work
    // from one state. A state of 0 stands for no pseudo class.
    Renderer r(&c, &root.stateWatcher);
    r.setPseudoClassState(state, true);
    root.stateWatcher.checkChanges(&c, sheet, state);
    r.drawBackground(g, area, sheet);
}

// Sheet variables hold text, so the binary path data is encoded. JUCE's own Base64 form is used,
// which puts the byte count in front; a reader has to decode it with the matching MemoryBlock
// method.
juce::String ScriptingObjects::ScriptedLookAndFeel::CSSLaf::pathToVariable(const juce::Path& p)
{
    juce::MemoryOutputStream out;
    p.writePathToStream(out);
    return out.getMemoryBlock().toBase64Encoding();
}

// Returns a box of exactly the text's size, placed inside the area less its margin. In a remaining
// area of 100 by 40, a centred text of 30 by 14 gets x = 50 - 15 = 35 and y = 20 - 7 = 13. The box
// is not clipped: a centred text 120 wide starts at x = -10.
juce::Rectangle<float> ScriptingObjects::ScriptedLookAndFeel::CSSLaf::getTextArea(const StyleSheet::Ptr& sheet,
                                                                                  juce::Rectangle<float> area,
                                                                                  const juce::String& text)
{
    const auto font = sheet->getFont(0, area);
    const auto w = font.getStringWidthFloat(text);
    const auto h = font.getHeight();
    area = sheet->getArea(area, {"margin", 0});

    // Centring is tested first, then right or bottom; with none of these flags the box stays at
    // the left or top edge.
    const auto j = sheet->getJustification(0);
    float x = area.getX();
    float y = area.getY();

    if (j.testFlags(juce::Justification::horizontallyCentred))
        x = area.getCentreX() - w * 0.5f;
    else if (j.testFlags(juce::Justification::right))
        x = area.getRight() - w;

    if (j.testFlags(juce::Justification::verticallyCentred))
        y = area.getCentreY() - h * 0.5f;
    else if (j.testFlags(juce::Justification::bottom))
        y = area.getBottom() - h;

    return {x, y, w, h};
}

// Finds the label sheet by way of styled but measures and renders on drawn. On false nothing has
// been painted, so the caller can still use the default look.
bool ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawTextForComponent(juce::Graphics& g, juce::Component& drawn,
                                                                         juce::Component& styled,
                                                                         const juce::String& text)
{
    auto sheet = root.css.getForSelector(Selector(ElementType::Label), &styled);

    if (sheet == nullptr)
        return false;

    // Background and text share the tight box around the text, so the sheet's background does not
    // fill the whole component.
    const auto area = getTextArea(sheet, localArea(drawn), text);
    Renderer r(&drawn, &root.stateWatcher);
    root.stateWatcher.checkChanges(&drawn, sheet, r.getPseudoClassState());
    r.drawBackground(g, area, sheet);
    r.renderText(g, area, text, sheet, PseudoElementType::None, juce::Justification::centred, true);
    return true;
}

bool ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPlayhead(juce::Graphics& g, juce::Component& c, float x,
                                                                 juce::Rectangle<float> area)
{
    auto sheet = root.css.getForSelector(Selector(SelectorType::Class, "playhead"), &c);

    if (sheet == nullptr)
        return false;

    // Stored as text with four decimals, 0.25 as "0.2500", and set before drawing so that this
    // paint already shows the new position.
    sheet->setPropertyVariable("playhead", juce::String(x, 4));
    drawSheet(g, c, sheet, area, getPseudoState(c));
    return true;
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSliderPackBackground(juce::Graphics& g, SliderPack& s)
{
    auto sheet = root.css.getForComponent(&s);

    if (sheet == nullptr)
    {
        SliderPack::LookAndFeelMethods::drawSliderPackBackground(g, s);
        return;
    }

    // Setup for sliders that carry no class yet. Once the first slider has its class the block is
    // skipped, so later paints do not repeat it; a pack whose first slider is new goes through it
    // again.
    if (s.getNumSliders() > 0 && getClassSelectors(*s.getSlider(0)).isEmpty())
    {
        for (int i = 0; i < s.getNumSliders(); ++i)
        {
            auto* slider = s.getSlider(i);
            // The class must be written before the lookup in the next step, since the sheet is
            // chosen by it.
            writeClassSelectors(*slider, {Selector(SelectorType::Class, "packslider")}, true);
            copyVariables(sheet, root.css.getForComponent(slider));
        }

        // The text popup is drawn from this label sheet, so it needs the pack's variables too.
        copyVariables(sheet, root.css.getForSelector(Selector(ElementType::Label), &s));
    }

    drawSheet(g, s, sheet, localArea(s), getPseudoState(s));
}

// Paints nothing itself. The intensity is left as a variable on the slider's sheet for the
// slider's own drawing to use; without a slider or a sheet the call does nothing.
void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSliderPackFlashOverlay(juce::Graphics&, SliderPack& s,
                                                                               int sliderIndex, juce::Rectangle<int>,
                                                                               float intensity)
{
    if (auto* slider = s.getSlider(sliderIndex))
        if (auto sheet = root.css.getForComponent(slider))
            sheet->setPropertyVariable("flash", juce::String(intensity, 4));
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSliderPackRightClickLine(juce::Graphics& g, SliderPack& s,
                                                                                 juce::Line<float> lineToDraw)
{
    auto sheet = root.css.getForSelector(Selector(SelectorType::Class, "sliderpackline"), &s);

    if (sheet == nullptr)
    {
        SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine(g, s, lineToDraw);
        return;
    }

    const auto b = localArea(s);
    juce::Path p;
    // The two empty sub-paths at opposite corners stretch the path's bounds over the whole
    // component. Without them the bounds would cover the line alone and say nothing about where it
    // lies in the pack.
    p.startNewSubPath(b.getTopLeft());
    p.startNewSubPath(b.getBottomRight());
    // The thickness comes from the sheet's border size, and the line is added as a filled shape,
    // not as a stroke.
    p.addLineSegment(lineToDraw, sheet->getPixelValue(b, {"border-size", 0}));
    sheet->setPropertyVariable("linePath", pathToVariable(p));
    drawSheet(g, s, sheet, b, getPseudoState(s));
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSliderPackTextPopup(juce::Graphics& g, SliderPack& s,
                                                                            const juce::String& textToDraw)
{
    // A missing label sheet is the only case that leads to the default popup.
    if (!drawTextForComponent(g, s, s, textToDraw))
        SliderPack::LookAndFeelMethods::drawSliderPackTextPopup(g, s, textToDraw);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::paintCurve(juce::Graphics& g, TableEditor& te, const juce::Path& p,
                                                               juce::Rectangle<float> area, float lineThickness)
{
    auto sheet = root.css.getForComponent(&te);

    if (sheet == nullptr)
    {
        TableEditor::LookAndFeelMethods::paintCurve(g, te, p, area, lineThickness);
        return;
    }

    // The curve travels as a variable and the sheet is drawn over the whole editor; the area and
    // the line thickness passed in matter to the default look only.
    sheet->setPropertyVariable("tablePath", pathToVariable(p));
    drawSheet(g, te, sheet, localArea(te), getPseudoState(te));
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::paintHandle(juce::Graphics& g, TableEditor& te,
                                                                juce::Rectangle<float> handleArea, bool isEdge,
                                                                bool isHovered, bool isDragged)
{
    auto sheet = root.css.getForSelector(Selector(SelectorType::Class, "tablepoint"), &te);

    if (sheet == nullptr)
    {
        TableEditor::LookAndFeelMethods::paintHandle(g, te, handleArea, isEdge, isHovered, isDragged);
        return;
    }

    // Built from the arguments and not from the editor's own state, since hover and drag concern
    // this one handle. A handle that is hovered and dragged gets both flags; isEdge is used by the
    // default look alone.
    const int state = (isHovered ? PseudoClassType::Hover : 0) | (isDragged ? PseudoClassType::Active : 0);
    drawSheet(g, te, sheet, handleArea, state);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::paintRuler(juce::Graphics& g, TableEditor& te,
                                                               juce::Rectangle<float> area, float lineThickness,
                                                               double rulerPosition)
{
    // The line thickness is left to the sheet; it only counts when the default ruler is drawn.
    if (!drawPlayhead(g, te, static_cast<float>(rulerPosition), area))
        TableEditor::LookAndFeelMethods::paintRuler(g, te, area, lineThickness, rulerPosition);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::paintValueLabel(juce::Graphics& g, TableEditor& te,
                                                                    const juce::Font& f, const juce::String& text,
                                                                    juce::Rectangle<float> labelArea)
{
    // With a label sheet, the font and the position come from the sheet, and f and labelArea are
    // not used.
    if (!drawTextForComponent(g, te, te, text))
        TableEditor::LookAndFeelMethods::paintValueLabel(g, te, f, text, labelArea);
}

//==============================================================================
namespace
{
// The sheet for background and waveform is looked up on the surrounding display, not on the
// thumbnail. A thumbnail outside such a display gives null and gets the default look.
juce::Component* enclosingDisplay(RunaAudioThumbnail& th)
{
    return th.findParentComponentOfClass<AudioDisplayComponent>();
}
} // namespace

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                            bool areaIsEnabled,
                                                                            juce::Rectangle<int> area)
{
    auto* display = enclosingDisplay(th);

    // With a sheet nothing is painted here, because drawThumbnailPath draws that same sheet,
    // background included.
    if (display == nullptr || root.css.getForComponent(display) == nullptr)
        RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailBackground(g, th, areaIsEnabled, area);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                      bool areaIsEnabled, const juce::Path& path)
{
    auto* display = enclosingDisplay(th);
    auto sheet = display != nullptr ? root.css.getForComponent(display) : nullptr;

    if (sheet == nullptr)
    {
        RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailPath(g, th, areaIsEnabled, path);
        return;
    }

    sheet->setPropertyVariable("waveformPath", pathToVariable(path));
    // The display's own state is kept, and a part of the waveform that is not enabled adds the
    // disabled flag, so a sheet can style the two differently.
    const int state = getPseudoState(*display) | (areaIsEnabled ? 0 : PseudoClassType::Disabled);
    // The sheet fills the bounds of the path, not those of the whole thumbnail.
    drawSheet(g, *display, sheet, path.getBounds(), state);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawThumbnailText(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                      const juce::String& text,
                                                                      juce::Rectangle<float> area)
{
    // Unlike the waveform, the text takes its label sheet from the thumbnail itself.
    if (!drawTextForComponent(g, th, th, text))
        RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailText(g, th, text, area);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawThumbnailRuler(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                       int xPosition)
{
    // Turns pixels into a share of the width: 50 in a thumbnail 200 wide gives 0.25. A width of
    // zero gives 0 and avoids the division.
    const auto x = th.getWidth() > 0 ? static_cast<float>(xPosition) / static_cast<float>(th.getWidth()) : 0.0f;

    if (!drawPlayhead(g, th, x, localArea(th)))
        RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailRuler(g, th, xPosition);
}

//==============================================================================
void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSheetWithText(juce::Graphics& g, juce::Component& c,
                                                                      const StyleSheet::Ptr& sheet,
                                                                      juce::Rectangle<float> area, int state,
                                                                      const juce::String& text)
{
    // The same steps as drawSheet, with the text rendered last so that it lies on top of the
    // background. Empty text skips that step.
    Renderer r(&c, &root.stateWatcher);
    r.setPseudoClassState(state, true);
    root.stateWatcher.checkChanges(&c, sheet, state);
    r.drawBackground(g, area, sheet);

    if (text.isNotEmpty())
        r.renderText(g, area, text, sheet, PseudoElementType::None, juce::Justification::centred, true);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPresetBrowserBackground(juce::Graphics& g,
                                                                                juce::Component& browser)
{
    if (auto sheet = root.css.getForComponent(&browser))
        drawSheet(g, browser, sheet, localArea(browser), 0);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserBackground(g, browser);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPresetBrowserColumnBackground(juce::Graphics& g,
                                                                                      juce::Component& column,
                                                                                      int columnIndex,
                                                                                      juce::Rectangle<int> listArea,
                                                                                      const juce::String& emptyText)
{
    // A column with entries can pass an empty text and gets the background only. The column index
    // and the list area are used by the default look alone.
    if (auto sheet = root.css.getForComponent(&column))
        drawSheetWithText(g, column, sheet, localArea(column), 0, emptyText);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserColumnBackground(g, column, columnIndex, listArea, emptyText);
}

// Takes the font from the tag-button sheet as seen from this object's component, whichever font is
// asked for. The fontForTitle flag counts only in the fallback, whose height is fixed at 14.
juce::Font ScriptingObjects::ScriptedLookAndFeel::CSSLaf::getFont(bool fontForTitle)
{
    if (auto* c = component.getComponent())
        if (auto sheet = root.css.getForSelector(Selector(SelectorType::Class, "tag-button"), c))
            return sheet->getFont(0, localArea(*c));

    return PresetBrowserLookAndFeelMethods::getFont(fontForTitle).withHeight(14.0f);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPresetBrowserTag(juce::Graphics& g, juce::Component& tag,
                                                                         bool hover, bool blinking, bool value,
                                                                         bool selected, const juce::String& text,
                                                                         juce::Rectangle<int> area)
{
    auto sheet = root.css.getForComponent(&tag);

    if (sheet == nullptr)
    {
        PresetBrowserLookAndFeelMethods::drawPresetBrowserTag(g, tag, hover, blinking, value, selected, text, area);
        return;
    }

    // Four independent flags are mapped to pseudo classes: a tag that is on and selected gets
    // Active and Checked, and blinking is shown as Focus.
    const int state = (hover ? PseudoClassType::Hover : 0) | (blinking ? PseudoClassType::Focus : 0) |
                      (value ? PseudoClassType::Active : 0) | (selected ? PseudoClassType::Checked : 0);
    drawSheetWithText(g, tag, sheet, area.toFloat(), state, text);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPresetBrowserDialog(juce::Graphics& g, juce::Component& dialog,
                                                                            juce::Rectangle<int> area,
                                                                            juce::Rectangle<int> labelArea,
                                                                            const juce::String& title,
                                                                            const juce::String& text)
{
    auto sheet = root.css.getForComponent(&dialog);

    if (sheet == nullptr)
    {
        PresetBrowserLookAndFeelMethods::drawPresetBrowserDialog(g, dialog, area, labelArea, title, text);
        return;
    }

    drawSheet(g, dialog, sheet, area.toFloat(), 0);
    // The title and the text are laid out inside the padding, while the background fills the full
    // area.
    auto inner = sheet->getArea(area.toFloat(), {"padding", 0});

    if (auto titleSheet = root.css.getForSelector(Selector(SelectorType::ID, "modal-title"), &dialog))
    {
        // The title takes a strip one font height tall, but never more than there is.
        // removeFromTop shrinks inner, so the text gets the rest: with 200 by 100 inside and a
        // title font of 20, the text is left with 200 by 80. Without a title sheet it gets the
        // full height.
        const auto h = juce::jmin(inner.getHeight(), titleSheet->getFont(0, inner).getHeight());
        drawSheetWithText(g, dialog, titleSheet, inner.removeFromTop(h), 0, title);
    }

    if (auto textSheet = root.css.getForSelector(Selector(SelectorType::ID, "modal-text"), &dialog))
        drawSheetWithText(g, dialog, textSheet, inner, 0, text);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPresetBrowserListItem(
    juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex, const juce::String& itemName,
    juce::Rectangle<int> area, bool selected, bool deleteMode, bool hover)
{
    // Rows are not components here, so their sheet is looked up through the column and shared by
    // its rows; only the state and the text tell them apart. The delete mode is passed to the
    // default look only.
    auto sheet = root.css.getForSelector(Selector(ElementType::TableRow), &column);

    if (sheet == nullptr)
    {
        PresetBrowserLookAndFeelMethods::drawPresetBrowserListItem(g, column, columnIndex, rowIndex, itemName, area,
                                                                   selected, deleteMode, hover);
        return;
    }

    const int state = (hover ? PseudoClassType::Hover : 0) | (selected ? PseudoClassType::Checked : 0);
    drawSheetWithText(g, column, sheet, area.toFloat(), state, itemName);
}

void ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawPresetBrowserSearchBar(juce::Graphics& g,
                                                                               juce::Component& searchBar,
                                                                               juce::Rectangle<int> area)
{
    // Only decides whether the default bar is drawn. A search bar with a sheet gets no painting
    // from this method.
    if (root.css.getForComponent(&searchBar) == nullptr)
        PresetBrowserLookAndFeelMethods::drawPresetBrowserSearchBar(g, searchBar, area);
}

// Returns false with nothing painted when there is no edge sheet, so the caller can tell whether
// the edge was drawn.
bool ScriptingObjects::ScriptedLookAndFeel::CSSLaf::drawSampleAreaEdge(
    juce::Graphics& g, AudioDisplayComponent::SampleArea::AreaEdge& edge, bool isLeftEdge, bool isMouseOver,
    bool isDragging)
{
    auto sheet = root.css.getForSelector(Selector(SelectorType::Class, "waveformedge"), &edge);

    if (sheet == nullptr)
        return false;

    // The side is expressed as First or Last. Dragging also counts as hovering, so the look holds
    // when the mouse leaves the edge during a drag: a left edge in that case gets First, Hover and
    // Active.
    const int state = (isLeftEdge ? PseudoClassType::First : PseudoClassType::Last) |
                      (isMouseOver || isDragging ? PseudoClassType::Hover : 0) |
                      (isDragging ? PseudoClassType::Active : 0);
    drawSheet(g, edge, sheet, localArea(edge), state);
    return true;
}

} // namespace runa
