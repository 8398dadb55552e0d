/*
 * Routes the drawing hooks of JUCE widgets and of the framework's own editors, meters, browser and
 * keyboard through one look class, so that a script can take over single parts. The static put
 * helpers write a component's colour, id, parent type and module id into the dynamic object that
 * describes it to a script. Which script object answers is decided by the virtual
 * getScriptedLookAndFeel, so the derived class changes the source by overriding that alone and
 * inherits the hooks unchanged. The font getters for text buttons, alerts, popup menus and combo
 * boxes share getScriptedFont, which keeps those texts in one typeface.
 */
#pragma once

#include "scripting/graphics/ScriptedLookAndFeel.h"

#include "resources/dialogs/MessageWithIcon.h"
#include "scripting/graphics/ScriptTableListModel.h"
#include "ui/data/AhdsrGraph.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/RunaAudioThumbnail.h"
#include "ui/data/SliderPack.h"
#include "ui/data/TableEditor.h"
#include "ui/display_panels/FilterDragOverlay.h"
#include "ui/display_panels/MatrixPeakMeter.h"
#include "ui/display_panels/WaterfallComponent.h"
#include "ui/frontend/CustomKeyboard.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"
#include "ui/widgets/NumberTag.h"

namespace runa
{

/** The framework's look, with each control hook handed to a script draw
    function when one is registered. This one asks the main controller for
    its current script look-and-feel at every call. */
class ScriptingObjects::ScriptedLookAndFeel::Laf : public GlobalRunaLookAndFeel,
                                                   public LafBase,
                                                   public ControlledObject,
                                                   public TableEditor::LookAndFeelMethods,
                                                   public FilterGraph::LookAndFeelMethods,
                                                   public FilterDragOverlay::LookAndFeelMethods,
                                                   public RingBufferComponentBase::LookAndFeelMethods,
                                                   public SliderPack::LookAndFeelMethods,
                                                   public ScriptTableListModel::LookAndFeelMethods,
                                                   public MatrixPeakMeter::LookAndFeelMethods,
                                                   public WaterfallComponent::LookAndFeelMethods,
                                                   public MessageWithIcon::LookAndFeelMethods,
                                                   public PresetBrowserLookAndFeelMethods,
                                                   public RunaAudioThumbnail::LookAndFeelMethods,
                                                   public NumberTag::LookAndFeelMethods,
                                                   public AhdsrGraph::LookAndFeelMethods,
                                                   public CustomKeyboardLookAndFeelBase
{
public:
    explicit Laf(MainController* mc);
    ~Laf() override;

    ScriptedLookAndFeel* getScriptedLookAndFeel() const override;

    /** The owner's global font, else "Lato Bold" at 14. */
    juce::Font getScriptedFont() const;

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& s, int x, int y, int width, int height, bool isVertical,
                       int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int) override { return getScriptedFont(); }
    void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown) override;

    juce::Font getAlertWindowTitleFont() override { return getScriptedFont(); }
    juce::Font getAlertWindowMessageFont() override { return getScriptedFont(); }
    juce::Font getAlertWindowFont() override { return getScriptedFont(); }
    juce::Font getPopupMenuFont() override { return getScriptedFont(); }

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& cb) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override { return getScriptedFont(); }
    void positionComboBoxText(juce::ComboBox& cb, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& cb, juce::Label& label) override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& s) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;

    void paintEditorBackground(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                               double rulerPosition) override;
    void paintCurve(juce::Graphics& g, TableEditor& te, const juce::Path& p, juce::Rectangle<float> area,
                    float lineThickness) override;
    void paintHandle(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> handleArea, bool isEdge, bool isHovered,
                     bool isDragged) override;
    void paintRuler(juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                    double rulerPosition) override;

    void drawTableRowBackground(juce::Graphics& g, const ScriptTableListModel::LookAndFeelData& d, int rowNumber,
                                int width, int height, bool rowIsSelected, bool rowIsHovered) override;
    void drawTableCell(juce::Graphics& g, const ScriptTableListModel::LookAndFeelData& d, const juce::String& text,
                       int rowNumber, int columnId, int width, int height, bool rowIsSelected, bool cellIsClicked,
                       bool cellIsHovered) override;
    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& h) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& h, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    void drawSliderPackBackground(juce::Graphics& g, SliderPack& s) override;
    void drawSliderPackFlashOverlay(juce::Graphics& g, SliderPack& s, int sliderIndex,
                                    juce::Rectangle<int> sliderBounds, float intensity) override;
    void drawSliderPackRightClickLine(juce::Graphics& g, SliderPack& s, juce::Line<float> lineToDraw) override;
    void drawSliderPackTextPopup(juce::Graphics& g, SliderPack& s, const juce::String& textToDraw) override;

    void drawFilterBackground(juce::Graphics& g, FilterGraph& graph) override;
    void drawFilterPath(juce::Graphics& g, FilterGraph& graph, const juce::Path& p) override;
    void drawFilterGridLines(juce::Graphics& g, FilterGraph& graph, const juce::Path& grid) override;
    void drawFilterDragHandle(juce::Graphics& g, FilterDragOverlay& o, int index, juce::Rectangle<float> handleBounds,
                              const FilterDragOverlay::DragData& d) override;

    void drawAnalyserBackground(juce::Graphics& g, RingBufferComponentBase& ac, juce::Rectangle<float> area) override;
    void drawAnalyserPath(juce::Graphics& g, RingBufferComponentBase& ac, const juce::Path& p) override;
    void drawAnalyserGrid(juce::Graphics& g, RingBufferComponentBase& ac, const juce::Path& grid) override;

    void drawMatrixPeakMeter(juce::Graphics& g, const float* peaks, const float* maxPeaks, int numChannels,
                             bool isVertical, float segmentSize, float paddingSize, juce::Component* meter) override;

    void drawWavetableBackground(juce::Graphics& g, WaterfallComponent& wc, bool isEmpty) override;
    void drawWavetablePath(juce::Graphics& g, WaterfallComponent& wc, const juce::Path& p, int tableIndex,
                           bool isStereo, int currentIndex, int numTables) override;

    // popup menus and alert windows
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    /** An array sets width and height (fewer than two elements: the default
        size), a number the height; anything else gives the default size. */
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& w, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& layout) override;
    MarkdownStyle getMessageStyle() override;
    /** A null image when the script sets the object's "type" to -1. */
    juce::Image createIcon(int iconType) override;

    // the preset browser
    juce::Path createPresetBrowserIcons(const juce::String& id) override;
    void drawPresetBrowserBackground(juce::Graphics& g, juce::Component& browser) override;
    void drawPresetBrowserColumnBackground(juce::Graphics& g, juce::Component& column, int columnIndex,
                                           juce::Rectangle<int> listArea, const juce::String& emptyText) override;
    void drawPresetBrowserTag(juce::Graphics& g, juce::Component& tag, bool hover, bool blinking, bool value,
                              bool selected, const juce::String& text, juce::Rectangle<int> area) override;
    void drawPresetBrowserDialog(juce::Graphics& g, juce::Component& dialog, juce::Rectangle<int> area,
                                 juce::Rectangle<int> labelArea, const juce::String& title,
                                 const juce::String& text) override;
    void drawPresetBrowserListItem(juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex,
                                   const juce::String& itemName, juce::Rectangle<int> area, bool selected,
                                   bool deleteMode, bool hover) override;
    void drawPresetBrowserSearchBar(juce::Graphics& g, juce::Component& searchBar, juce::Rectangle<int> area) override;

    /** The framework's search icon turned by pi and fitted into (6, 5, 18, 18). */
    static juce::Path createSearchIcon();

    // audio thumbnails, envelopes and the keyboard
    void drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                 juce::Rectangle<int> area) override;
    void drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                           const juce::Path& path) override;
    void drawThumbnailText(juce::Graphics& g, RunaAudioThumbnail& th, const juce::String& text,
                           juce::Rectangle<float> area) override;
    void drawThumbnailRange(juce::Graphics& g, juce::Component& display, juce::Rectangle<float> area, int rangeIndex,
                            juce::Colour rangeColour, bool enabled) override;
    void drawThumbnailRuler(juce::Graphics& g, RunaAudioThumbnail& th, int xPosition) override;
    /** Read back key by key, the defaults for missing keys; gain and
        down-sample factor that are not finite become 0. */
    RunaAudioThumbnail::RenderOptions
    getThumbnailRenderOptions(RunaAudioThumbnail& th, const RunaAudioThumbnail::RenderOptions& defaultOptions) override;

    void drawAhdsrBackground(juce::Graphics& g, AhdsrGraph& graph) override;
    void drawAhdsrPath(juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p, bool isActive) override;
    void drawAhdsrBall(juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> ballPoint) override;

    void drawKeyboardBackground(juce::Graphics& g, juce::Component* c, int width, int height) override;
    void drawWhiteNote(CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g, int x,
                       int y, int w, int h, bool isDown, bool isOver, const juce::Colour& lineColour,
                       const juce::Colour& textColour) override;
    void drawBlackNote(CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g, int x,
                       int y, int w, int h, bool isDown, bool isOver, const juce::Colour& noteFillColour) override;

    /** The macro badge: "area", "macroIndex" (the number - 1) and the four
        colours of the tag; with an owner every number but -1 goes to the
        script, which draws it when it registered "drawNumberTag". */
    void drawNumberTag(juce::Graphics& g, juce::Component& c, juce::Colour& colour, juce::Rectangle<int> area,
                       int offset, int size, int number) override;

    /** The component's colour as a non-negative 64-bit number, 0 when unset. */
    static void putComponentColour(juce::DynamicObject& obj, const juce::Identifier& key, const juce::Component& c,
                                   int colourId);

    /** The widget's id, else that of the nearest enclosing floating tile. */
    static void putComponentId(juce::DynamicObject& obj, const juce::Component& c);

    /** The type of the panel the nearest enclosing floating tile shows. */
    static void putParentType(juce::DynamicObject& obj, const juce::Component& c);

    /** The id of the module bound to the nearest enclosing module-bound
        panel (empty while it has none); no key outside such a panel. */
    static void putProcessorId(juce::DynamicObject& obj, const juce::Component& c);

    /** The value's 0..1 proportion in the slider's range and skew. */
    static double normalise(const juce::Slider& s, double value);

private:
    // the table header as the table list model draws it by default, made when first needed
    std::unique_ptr<ScriptTableListModel::DefaultLookAndFeel> tableHeaderDefaults;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Laf)
};

/** A look assigned to single components: it draws through the script
    look-and-feel it was made for, without keeping it alive. */
class ScriptingObjects::ScriptedLookAndFeel::LocalLaf : public Laf
{
public:
    // Laf has no default constructor, so the definition must hand a MainController to the base
    // before the weak reference is set up. While the base constructor runs, a virtual call to
    // getScriptedLookAndFeel still reaches Laf's own version, because the LocalLaf part does not
    // exist yet; nothing in that constructor can rely on the local owner. The parameter has the
    // same name as the member: inside the constructor, plain "owner" means the raw pointer and
    // this->owner the weak reference. Passing a pointer here does not transfer ownership. The
    // constructor is explicit, so a ScriptedLookAndFeel pointer never turns into a look by
    // accident.
    explicit LocalLaf(ScriptedLookAndFeel* owner);
    // Members go before the base: after this body the weak reference is destroyed, and then Laf's
    // destructor runs. From that point a call to getScriptedLookAndFeel resolves to Laf's version
    // again, so cleanup that needs the local owner belongs in this body, with a null check, since
    // the script object may be gone first. JUCE components refer to their look without owning it,
    // so a component that uses this one must be given another look, or nullptr, before the object
    // is deleted.
    ~LocalLaf() override;

    // The one point where this class departs from Laf: the inherited hooks ask here instead of
    // asking the main controller, so two components with different local looks can draw through
    // different script objects at the same time. The result is null once the script object has
    // been deleted, and a caller has to test it before use. In that state getScriptedFont, for
    // example, gives "Lato Bold" at 14, and so do the font getters that forward to it. The raw
    // pointer does not extend the object's life, so fetch it anew for each call and don't store
    // it.
    ScriptedLookAndFeel* getScriptedLookAndFeel() const override { return owner.get(); }

private:
    // Weak because a component's look can outlive the script object: with a raw pointer the next
    // repaint would follow a dangling address, and with a counted one the look would keep the
    // script object alive for as long as the look exists. JUCE sets the shared reference to null
    // when the target is destroyed, so get() then returns nullptr. The class declares no way to
    // assign another owner later; a look whose owner has gone is not bound again, and a new script
    // object needs a new LocalLaf. The weak reference tells whether the object still exists but
    // does not hold it during a draw call.
    juce::WeakReference<ScriptedLookAndFeel> owner;
};

} // namespace runa
