/*
 * Declares one look-and-feel object that answers the drawing callbacks of several unrelated
 * widgets, among them slider packs, tables, audio thumbnails, the preset browser and sample area
 * edges, on top of the style sheet class it extends. The public overrides receive the widget and
 * its current state as arguments, and the private helpers take a sheet, an area and a state, so
 * one component can be drawn in several parts. The owner and the component are held weakly and may
 * vanish while this object lives. The value trees and the listeners are its own members and last
 * exactly as long as it does.
 */
#pragma once

#include "core/valuetree/PropertyListener.h"
#include "css/StyleSheetLookAndFeel.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "ui/data/AudioDisplayComponent.h"
#include "ui/data/RunaAudioThumbnail.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

namespace runa
{

/** The look of a script component whose script look-and-feel holds style
    sheet code: everything is drawn from the sheets of the CSS root, and the
    look-and-feel's variables, the component's style-sheet properties and
    its four colours become sheet variables. */
class ScriptingObjects::ScriptedLookAndFeel::CSSLaf : public simple_css::StyleSheetLookAndFeel,
                                                      public SliderPack::LookAndFeelMethods,
                                                      public TableEditor::LookAndFeelMethods,
                                                      public RunaAudioThumbnail::LookAndFeelMethods,
                                                      public PresetBrowserLookAndFeelMethods,
                                                      public AudioDisplayComponent::SampleArea::EdgeLookAndFeelMethods,
                                                      public LafBase
{
public:
    // The trees come in by value, but a juce::ValueTree is only a handle to shared data, so a copy
    // still shows property changes made elsewhere. The owner is kept through a weak reference and
    // the component through a SafePointer, so this object extends the life of neither.
    CSSLaf(ScriptedLookAndFeel* owner, simple_css::CSSRootComponent& root, juce::Component& c,
           juce::ValueTree componentProperties, juce::ValueTree styleSheetProperties);
    ~CSSLaf() override;

    // Gives null once the owner has been deleted, because the reference is weak, so a caller has
    // to test the result before using it.
    ScriptedLookAndFeel* getScriptedLookAndFeel() const override { return owner.get(); }

    // The box itself is ignored: each combo box drawn through this object gets the popup menu
    // font, which keeps the closed box and its open list in the same type.
    juce::Font getComboBoxFont(juce::ComboBox&) override { return getPopupMenuFont(); }

    void drawSliderPackBackground(juce::Graphics& g, SliderPack& s) override;
    void drawSliderPackFlashOverlay(juce::Graphics& g, SliderPack& s, int sliderIndex,
                                    juce::Rectangle<int> sliderBounds, float intensity) override;
    void drawSliderPackRightClickLine(juce::Graphics& g, SliderPack& s, juce::Line<float> lineToDraw) override;
    void drawSliderPackTextPopup(juce::Graphics& g, SliderPack& s, const juce::String& textToDraw) override;

    // Draws nothing, so a table shows whatever already lies behind it, and only the curve,
    // handles, ruler and value label below add pixels.
    void paintEditorBackground(juce::Graphics&, TableEditor&, juce::Rectangle<float>, double) override {}
    void paintCurve(juce::Graphics& g, TableEditor& te, const juce::Path& p, juce::Rectangle<float> area,
                    float lineThickness) override;
    void paintHandle(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> handleArea, bool isEdge, bool isHovered,
                     bool isDragged) override;
    void paintRuler(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                    double rulerPosition) override;
    void paintValueLabel(juce::Graphics& g, TableEditor& te, const juce::Font& f, const juce::String& text,
                         juce::Rectangle<float> labelArea) override;

    void drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                 juce::Rectangle<int> area) override;
    void drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                           const juce::Path& path) override;
    void drawThumbnailText(juce::Graphics& g, RunaAudioThumbnail& th, const juce::String& text,
                           juce::Rectangle<float> area) override;
    // Draws nothing: a range passed here leaves no mark on the thumbnail, whatever its area or
    // colour.
    void drawThumbnailRange(juce::Graphics&, juce::Component&, juce::Rectangle<float>, int, juce::Colour, bool) override
    {
    }
    void drawThumbnailRuler(juce::Graphics& g, RunaAudioThumbnail& th, int xPosition) override;

    // The preset browser callbacks get a plain juce::Component, so what they know of a column, row
    // or tag comes from the other arguments; anything more needs a cast.
    void drawPresetBrowserBackground(juce::Graphics& g, juce::Component& browser) override;
    void drawPresetBrowserColumnBackground(juce::Graphics& g, juce::Component& column, int columnIndex,
                                           juce::Rectangle<int> listArea, const juce::String& emptyText) override;
    juce::Font getFont(bool fontForTitle) override;
    void drawPresetBrowserTag(juce::Graphics& g, juce::Component& tag, bool hover, bool blinking, bool value,
                              bool selected, const juce::String& text, juce::Rectangle<int> area) override;
    void drawPresetBrowserDialog(juce::Graphics& g, juce::Component& dialog, juce::Rectangle<int> area,
                                 juce::Rectangle<int> labelArea, const juce::String& title,
                                 const juce::String& text) override;
    void drawPresetBrowserListItem(juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex,
                                   const juce::String& itemName, juce::Rectangle<int> area, bool selected,
                                   bool deleteMode, bool hover) override;
    void drawPresetBrowserSearchBar(juce::Graphics& g, juce::Component& searchBar, juce::Rectangle<int> area) override;

    /** The ".waveformedge" sheet of the edge; false without one. */
    bool drawSampleAreaEdge(juce::Graphics& g, AudioDisplayComponent::SampleArea::AreaEdge& edge, bool isLeftEdge,
                            bool isMouseOver, bool isDragging) override;

    /** Draws the text in the "label" sheet of the styled component over the
        drawn one; false when there is no such sheet. */
    bool drawTextForComponent(juce::Graphics& g, juce::Component& drawn, juce::Component& styled,
                              const juce::String& text);

    /** The box the text takes under the sheet inside the area, after its
        margin and its alignment. */
    static juce::Rectangle<float> getTextArea(const simple_css::StyleSheet::Ptr& sheet, juce::Rectangle<float> area,
                                              const juce::String& text);

    /** The path in the form sheet variables carry it. */
    static juce::String pathToVariable(const juce::Path& p);

    /** Gives the target the source's variables (a copy when it has none yet). */
    static void copyVariables(const simple_css::StyleSheet::Ptr& source, const simple_css::StyleSheet::Ptr& target);

private:
    // Has the same signature as onColour, so the compiler cannot tell when a listener is bound to
    // the wrong one of the two.
    void onVariable(const juce::Identifier& id, const juce::var& value);
    void onColour(const juce::Identifier& id, const juce::var& value);
    simple_css::StyleSheet::Ptr getOwnSheet() const;
    bool drawPlayhead(juce::Graphics& g, juce::Component& c, float x, juce::Rectangle<float> area);
    // The caller supplies the sheet instead of having it looked up from the component, so the same
    // component can be drawn with a different sheet for each of its parts.
    void drawSheet(juce::Graphics& g, juce::Component& c, const simple_css::StyleSheet::Ptr& sheet,
                   juce::Rectangle<float> area, int state);
    /** The sheet's background over the area, then the text in it. */
    void drawSheetWithText(juce::Graphics& g, juce::Component& c, const simple_css::StyleSheet::Ptr& sheet,
                           juce::Rectangle<float> area, int state, const juce::String& text);

    juce::WeakReference<ScriptedLookAndFeel> owner;
    // Turns null when the component is deleted. A look-and-feel can outlive the component it was
    // made for, so each use has to test it first.
    juce::Component::SafePointer<juce::Component> component;
    juce::ValueTree componentProperties;
    juce::ValueTree styleSheetProperties;
    // The listeners are declared after the trees and the weak references, so they are destroyed
    // before them. Moved further up, a listener would still exist while the members its callback
    // may need are already gone.
    valuetree::PropertyListener ownerPropertyListener;
    valuetree::PropertyListener componentPropertyListener;
    valuetree::PropertyListener colourListener;
};

} // namespace runa
