/*
 * Implements what floating panels share: their saved properties, colours, font, title and link to
 * the holding tile, and the factory that makes a panel from its type id. Reading goes through
 * getDefaultProperty() and getDefaultablePropertyId(), which derived panels extend, so a missing
 * key falls back on the panel's own default. createPanel() takes the "Type" of the JSON and asks
 * the tile's factory for the panel. The factory keeps ids, menu options and create functions in
 * parallel lists, and the menu options also select the icons.
 */
#include "ui/floating_tiles/FloatingTileContent.h"

#include "core/gui/PathFactory.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/sampler/ModulatorSampler.h"
#include "ui/display_panels/ActivityLedPanel.h"
#include "ui/display_panels/AhdsrEnvelopePanel.h"
#include "ui/display_panels/AudioAnalyserComponent.h"
#include "ui/display_panels/ComplexDataEditorPanel.h"
#include "ui/display_panels/CustomSettingsWindowPanel.h"
#include "ui/display_panels/ExpansionEditBar.h"
#include "ui/display_panels/FilterDragOverlay.h"
#include "ui/display_panels/FilterGraphPanel.h"
#include "ui/display_panels/GlobalConnectorPanel.h"
#include "ui/display_panels/MPEPanel.h"
#include "ui/display_panels/MarkdownPreviewPanel.h"
#include "ui/display_panels/MatrixPeakMeter.h"
#include "ui/display_panels/MidiChannelPanel.h"
#include "ui/display_panels/MidiOverlayPanel.h"
#include "ui/display_panels/MidiSourcePanel.h"
#include "ui/display_panels/PlotterPanel.h"
#include "ui/display_panels/WaterfallComponent.h"
#include "ui/display_panels/WaveformComponentPanel.h"
#include "ui/floating_tiles/AboutPagePanel.h"
#include "ui/floating_tiles/ComponentWithBackendConnection.h"
#include "ui/floating_tiles/EmptyComponent.h"
#include "ui/floating_tiles/ExternalFileTableBase.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/FrontendMacroPanel.h"
#include "ui/floating_tiles/InterfaceContentPanel.h"
#include "ui/floating_tiles/MidiKeyboardPanel.h"
#include "ui/floating_tiles/MidiLearnPanel.h"
#include "ui/floating_tiles/Note.h"
#include "ui/floating_tiles/PerformanceLabelPanel.h"
#include "ui/floating_tiles/PresetBrowserPanel.h"
#include "ui/floating_tiles/RLottieDevPanel.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/SampleMapBrowser.h"
#include "ui/floating_tiles/SpacerPanel.h"
#include "ui/floating_tiles/TooltipPanel.h"
#include "ui/floating_tiles/VisibilityToggleBar.h"

#include <mutex>

namespace runa
{

namespace floatingtilecontent_detail
{

// The names follow the order of the colour ids and become the JSON keys, so the two have to change
// together. The index isn't checked here; ColourHolder tests it with isColourIndex() first.
const juce::Identifier& getColourKey(int index)
{
    static const juce::Identifier keys[] = {"bgColour", "textColour", "itemColour1", "itemColour2", "itemColour3"};
    return keys[index];
}

// Indexed by the base property keys, in their order; getDefaultablePropertyId() checks the range
// before calling.
const juce::Identifier& getBaseKey(int index)
{
    static const juce::Identifier keys[] = {"Type",       "Title", "StyleData", "ColourData",
                                            "LayoutData", "Font",  "FontSize"};
    return keys[index];
}

bool isColourIndex(int index) noexcept
{
    return juce::isPositiveAndBelow(index, (int)FloatingTileContent::numColourIds);
}

/** A stored colour value: hexadecimal text, decimal text or an integer; anything else gives false. */
bool readColour(const juce::var& v, juce::Colour& result)
{
    if (v.isString())
    {
        const auto text = v.toString();

        // A hex letter or an "x" decides the base: "0x10" is read as 16, but "10" as decimal ten.
        // colourToText() writes its texts to suit this test.
        if (text.containsAnyOf("ABCDEFabcdefx"))
        {
            juce::uint32 value = 0;

            for (auto p = text.getCharPointer(); !p.isEmpty();)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());

                // Characters that aren't hex digits are skipped, which drops the "x" of a "0x"
                // prefix; the zero before it adds nothing. With more than eight digits the leading
                // ones are shifted out and the last eight remain.
                if (digit >= 0)
                    value = (value << 4) | (juce::uint32)digit;
            }

            result = juce::Colour(value);
            return true;
        }

        result = juce::Colour((juce::uint32)(juce::uint64)StoredNumber::toInt64(text));
        return true;
    }

    if (v.isInt() || v.isInt64())
    {
        // Going through 64 bits and then cutting to 32 keeps the ARGB bits of a value stored as a
        // negative integer: -1 becomes 0xffffffff, opaque white.
        result = juce::Colour((juce::uint32)(juce::uint64)StoredNumber::toInt64(v));
        return true;
    }

    return false;
}

} // namespace floatingtilecontent_detail

//==============================================================================

FloatingTileContent::ColourHolder::ColourHolder() = default;

juce::String FloatingTileContent::ColourHolder::colourToText(juce::Colour c)
{
    auto text = juce::String::toHexString((juce::int64)c.getARGB());

    // Text without a hex letter would be read back as decimal, so it gets a prefix: 0x99000000
    // prints as "99000000" and is stored as "0x99000000", while "ff112233" stays as it is. A
    // single digit needs none, as it means the same in both bases; transparent black is stored as
    // "0".
    if (text.length() >= 2 && !text.containsAnyOf("abcdef"))
        text = "0x" + text;

    return text;
}

juce::var FloatingTileContent::ColourHolder::toDynamicObject() const
{
    juce::var object(new juce::DynamicObject());

    // The colour and its default go through the same conversion, so equal colours give equal
    // texts.
    for (int i = 0; i < numColourIds; ++i)
        storePropertyInObject(object, i, colourToText(colours[i]), colourToText(defaultColours[i]));

    return object;
}

void FloatingTileContent::ColourHolder::fromDynamicObject(const juce::var& object)
{
    for (int i = 0; i < numColourIds; ++i)
    {
        juce::Colour c;

        // An unreadable value leaves the current colour in place, so one bad entry doesn't disturb
        // the others.
        if (floatingtilecontent_detail::readColour(getPropertyWithDefault(object, i), c))
            colours[i] = c;
    }
}

juce::var FloatingTileContent::ColourHolder::getDefaultProperty(int index) const
{
    if (floatingtilecontent_detail::isColourIndex(index))
        return colourToText(defaultColours[index]);

    return {};
}

juce::Identifier FloatingTileContent::ColourHolder::getDefaultablePropertyId(int index) const
{
    if (floatingtilecontent_detail::isColourIndex(index))
        return floatingtilecontent_detail::getColourKey(index);

    return {};
}

juce::Colour FloatingTileContent::ColourHolder::getColour(int index) const
{
    // An index out of range reads as transparent black, and the setters ignore it.
    return floatingtilecontent_detail::isColourIndex(index) ? colours[index] : juce::Colour();
}

void FloatingTileContent::ColourHolder::setColour(int index, juce::Colour c)
{
    if (floatingtilecontent_detail::isColourIndex(index))
        colours[index] = c;
}

juce::Colour FloatingTileContent::ColourHolder::getDefaultColour(int index) const
{
    return floatingtilecontent_detail::isColourIndex(index) ? defaultColours[index] : juce::Colour();
}

void FloatingTileContent::ColourHolder::setDefaultColour(int index, juce::Colour c)
{
    if (floatingtilecontent_detail::isColourIndex(index))
        defaultColours[index] = c;
}

//==============================================================================

FloatingTileContent::FloatingTileContent(FloatingTile* parent)
    : styleData(new juce::DynamicObject()), parentTile(parent)
{
    for (int i = 0; i < numColourIds; ++i)
    {
        colourHolder.setColour(i, juce::Colour());
        colourHolder.setDefaultColour(i, juce::Colour());
    }

    // Setting the value and its default together keeps this colour from counting as a change when
    // the panel is saved.
    setStyleColour(itemColour3, juce::Colour(0x99ffffff));
}

FloatingTileContent::~FloatingTileContent() = default;

juce::var FloatingTileContent::toDynamicObject() const
{
    juce::var object(new juce::DynamicObject());

    // The id comes from the virtual getTypeId(), and createPanel() looks it up again when the JSON
    // is loaded.
    storePropertyInObject(object, TypeKey, getTypeId().toString());
    storePropertyInObject(object, TitleKey, title, juce::String());
    storePropertyInObject(object, StyleDataKey, styleData);
    storePropertyInObject(object, FontKey, fontName);
    storePropertyInObject(object, FontSizeKey, fontSize);

    // written whenever the panel has a tile; one read from JSON without
    // "LayoutData" has no layout object and writes a void value
    if (auto* tile = getParentShell())
        storePropertyInObject(object, LayoutDataKey, tile->getLayoutData().toDynamicObject());

    storePropertyInObject(object, ColourDataKey, colourHolder.toDynamicObject());

    return object;
}

// Properties missing from the data go back to their defaults instead of keeping earlier values; a
// missing "FontSize", for instance, gives 14. "Type" isn't read, because the panel was already
// created for it.
void FloatingTileContent::fromDynamicObject(const juce::var& data)
{
    title = getPropertyWithDefault(data, TitleKey).toString();
    styleData = getPropertyWithDefault(data, StyleDataKey);
    fontName = getPropertyWithDefault(data, FontKey).toString();
    fontSize = getFloatPropertyWithDefault(data, FontSizeKey);
    colourHolder.fromDynamicObject(getPropertyWithDefault(data, ColourDataKey));

    // The layout belongs to the tile and not to the panel, but it is saved in the panel's JSON.
    // Its default is a void value, which is what the layout data receives when the key is missing.
    if (auto* tile = getParentShell())
        tile->getLayoutData().fromDynamicObject(getPropertyWithDefault(data, LayoutDataKey));
}

juce::var FloatingTileContent::getDefaultProperty(int index) const
{
    switch (index)
    {
    case TitleKey:
        return juce::String();
    case StyleDataKey:
        // A new object for each call, so that panels don't end up sharing and changing one default
        // style object.
        return juce::var(new juce::DynamicObject());
    case ColourDataKey:
        // Built from the current colours, so data without "ColourData" leaves the panel's colours
        // as they are.
        return colourHolder.toDynamicObject();
    case FontKey:
        return "Oxygen Bold";
    case FontSizeKey:
        return 14.0;
    // The type and the layout data have no default and give a void value, like an unknown index.
    default:
        return {};
    }
}

juce::Identifier FloatingTileContent::getDefaultablePropertyId(int index) const
{
    // Derived panels number their own properties from numBaseProperties upwards and pass the lower
    // ones on to this method.
    if (juce::isPositiveAndBelow(index, (int)numBaseProperties))
        return floatingtilecontent_detail::getBaseKey(index);

    return {};
}

FloatingTile* FloatingTileContent::getParentShell() const
{
    // Gives null once the tile has been deleted, or when the panel was made without one, so
    // callers test the result.
    return parentTile.getComponent();
}

MainController* FloatingTileContent::getMainController() const
{
    if (auto* tile = getParentShell())
        return tile->getMainController();

    return nullptr;
}

juce::Font FloatingTileContent::getFont() const
{
    auto* mc = getMainController();

    // An empty name means the built-in bold face at a height of 14, whatever fontSize says. The
    // controller's typeface is tried first, and a font of the system is the fallback.
    if (fontName.isEmpty())
    {
        if (mc != nullptr)
            if (auto typeface = mc->getFont("Lato Bold"))
                return juce::Font(typeface).withHeight(14.0f);

        return juce::Font("Lato", 14.0f, juce::Font::bold);
    }

    if (mc != nullptr)
        return mc->getFontFromString(fontName, fontSize);

    return juce::Font(fontName, fontSize, juce::Font::plain);
}

void FloatingTileContent::setStyleColour(int index, juce::Colour c)
{
    // Both are set so that a colour chosen in a constructor acts as the panel's default. To change
    // a colour and have it differ from the default, only setColour() on the holder is needed.
    colourHolder.setColour(index, c);
    colourHolder.setDefaultColour(index, c);
}

juce::String FloatingTileContent::getBestTitle() const
{
    // The order of precedence is the custom title, the saved title, the panel's own title, and at
    // last the title of a container's first child.
    if (customTitle.isNotEmpty())
        return customTitle;

    if (title.isNotEmpty())
        return title;

    const auto own = getTitle();

    if (own.isNotEmpty())
        return own;

    // The call repeats down through the first children, so tabs that hold a row that holds a
    // keyboard take the keyboard's title if nothing above it has one. Later children aren't asked,
    // and an empty container gives an empty title.
    if (auto* c = dynamic_cast<const FloatingTileContainer*>(this))
        if (auto* first = c->getComponent(0))
            if (auto* p = first->getCurrentPanel())
                return p->getBestTitle();

    return {};
}

juce::Rectangle<int> FloatingTileContent::getParentContentBounds() const
{
    if (auto* tile = getParentShell())
        return tile->getContentBounds();

    return {};
}

BackendRootWindow* FloatingTileContent::findAuthoringWindow()
{
    auto* tile = getParentShell();

    if (tile == nullptr)
        return nullptr;

    // The search starts above the root tile, so nested tiles aren't visited. The nearest component
    // with a backend connection ends it, even if the window it returns is null.
    for (auto* c = tile->getRootFloatingTile()->getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* w = dynamic_cast<ComponentWithBackendConnection*>(c))
            return w->getBackendRootWindow();

    return nullptr;
}

const BackendRootWindow* FloatingTileContent::findAuthoringWindow() const
{
    // Casting const away is acceptable because the other overload only walks up the parents and
    // changes no member.
    return const_cast<FloatingTileContent*>(this)->findAuthoringWindow();
}

int FloatingTileContent::getFixedSizeForOrientation() const
{
    auto* tile = getParentShell();

    if (tile == nullptr)
        return 0;

    // Only the size along the parent's direction counts: a panel with a fixed width of 200 and a
    // fixed height of 30 gives 200 in a horizontal parent and 30 in a vertical one. Elsewhere, as
    // in tabs or at the root, the result is 0.
    switch (tile->getParentType())
    {
    case FloatingTile::ParentType::Horizontal:
        return getFixedWidth();
    case FloatingTile::ParentType::Vertical:
        return getFixedHeight();
    default:
        return 0;
    }
}

void FloatingTileContent::setParentShell(FloatingTile* newParent)
{
    parentTile = newParent;
}

// Returns a new panel in every case, which the caller has to take over. Data that isn't an object,
// or a null parent, gives an EmptyComponent, and so does an object without a "Type".
FloatingTileContent* FloatingTileContent::createPanel(const juce::var& data, FloatingTile* parent)
{
    if (data.getDynamicObject() == nullptr || parent == nullptr)
        return new EmptyComponent(parent);

    auto id = data.getProperty("Type", juce::var()).toString();

    if (id.isEmpty())
        id = EmptyComponent::getPanelId().toString();

    auto* p = parent->getPanelFactory().createFromId(id, parent);
    // The factory gives null if it has no types registered; an id it doesn't know is handled
    // inside createFromId().
    return p != nullptr ? p : new EmptyComponent(parent);
}

//==============================================================================

namespace floatingtilecontent_detail
{

// Lets one class serve many ids: T is built from the tile and the id. The id is captured by value
// because the stored function outlives this call.
template <typename T>
void registerPlaceholder(FloatingTileContent::Factory& f, const char* id, int option)
{
    const juce::Identifier typeId(id);
    f.registerType(typeId, option, [typeId](FloatingTile* p) -> FloatingTileContent* { return new T(p, typeId); });
}

// Each inner list is one stroke, given as x and y pairs in a unit square.
juce::Path lines(std::initializer_list<std::initializer_list<float>> strokes, float thickness = 0.12f)
{
    return PathFactory::createLineIcon(strokes, thickness);
}

juce::Path bars(bool horizontal)
{
    juce::Path p;

    for (int i = 0; i < 3; ++i)
    {
        // Bars 0.28 thick start at 0, 0.36 and 0.72, so the last one ends at exactly 1.
        const auto o = 0.36f * (float)i;

        if (horizontal)
            p.addRoundedRectangle(0.0f, o, 1.0f, 0.28f, 0.06f);
        else
            p.addRoundedRectangle(o, 0.0f, 0.28f, 1.0f, 0.06f);
    }

    return p;
}

std::vector<FloatingTileContent::Factory::CreateFunctionList>& extraRegistrations()
{
    // Being local to the function, the list is constructed on first use, so registrations made
    // during static initialisation find it ready.
    static std::vector<FloatingTileContent::Factory::CreateFunctionList> list;
    return list;
}

} // namespace floatingtilecontent_detail

// The three lists share one index, so they grow together here. Ids aren't checked for duplicates;
// lookups find the first entry, so a later one with the same id has no effect on them.
void FloatingTileContent::Factory::registerType(const juce::Identifier& id, int menuOption, CreateFunction f)
{
    ids.add(id);
    options.add(menuOption);
    functions.push_back(std::move(f));
}

void FloatingTileContent::Factory::registerLayoutPanelTypes()
{
    using namespace floatingtilecontent_detail;

    // These come first in the full list, and createFromId() uses the first entry for an id it
    // doesn't know, so the order matters.
    registerType<SpacerPanel>(2);
    registerType<VisibilityToggleBar>(3);
    registerType<HorizontalTile>(5);
    registerType<VerticalTile>(6);
    registerType<FloatingTabComponent>(7);
}

void FloatingTileContent::Factory::registerFrontendPanelTypes()
{
    using namespace floatingtilecontent_detail;

    registerType<EmptyComponent>(1);

    // Panels that later work replaces keep their ids and options here.
    const std::pair<const char*, int> frontend[] = {
        {"PresetBrowser", 15},    {"AboutPagePanel", 60},       {"Keyboard", 12},
        {"PerformanceLabel", 51}, {"MidiOverlayPanel", 13},     {"ActivityLed", 52},
        {"CustomSettings", 56},   {"MidiSources", 58},          {"MidiChannelList", 59},
        {"TooltipPanel", 57},     {"MidiLearnPanel", 11},       {"FrontendMacroPanel", 14},
        {"Plotter", 29},          {"AudioAnalyser", 30},        {"Waveform", 62},
        {"FilterDisplay", 67},    {"DraggableFilterPanel", 68}, {"WavetableWaterfall", 69},
        {"MPEPanel", 70},         {"AHDSRGraph", 63},           {"MarkdownPanel", 66},
        {"MatrixPeakMeter", 53}};

    // The table sets the order and the menu options, and the branches pick the class whose own id
    // matches. A new panel needs a row here and a branch below; a row without a matching branch
    // becomes a PlaceholderPanel under that id.
    for (const auto& [id, option] : frontend)
    {
        if (PlotterPanel::getPanelId() == juce::Identifier(id))
            registerType<PlotterPanel>(option);
        else if (MatrixPeakMeter::getPanelId() == juce::Identifier(id))
            registerType<MatrixPeakMeter>(option);
        else if (WaveformComponent::Panel::getPanelId() == juce::Identifier(id))
            registerType<WaveformComponent::Panel>(option);
        else if (WaterfallComponent::Panel::getPanelId() == juce::Identifier(id))
            registerType<WaterfallComponent::Panel>(option);
        else if (MidiOverlayPanel::getPanelId() == juce::Identifier(id))
            registerType<MidiOverlayPanel>(option);
        else if (MarkdownPreviewPanel::getPanelId() == juce::Identifier(id))
            registerType<MarkdownPreviewPanel>(option);
        else if (FilterGraph::Panel::getPanelId() == juce::Identifier(id))
            registerType<FilterGraph::Panel>(option);
        else if (MPEPanel::getPanelId() == juce::Identifier(id))
            registerType<MPEPanel>(option);
        else if (ActivityLedPanel::getPanelId() == juce::Identifier(id))
            registerType<ActivityLedPanel>(option);
        else if (PresetBrowserPanel::getPanelId() == juce::Identifier(id))
            registerType<PresetBrowserPanel>(option);
        else if (AboutPagePanel::getPanelId() == juce::Identifier(id))
            registerType<AboutPagePanel>(option);
        else if (PerformanceLabelPanel::getPanelId() == juce::Identifier(id))
            registerType<PerformanceLabelPanel>(option);
        else if (TooltipPanel::getPanelId() == juce::Identifier(id))
            registerType<TooltipPanel>(option);
        else if (FilterDragOverlay::Panel::getPanelId() == juce::Identifier(id))
            registerType<FilterDragOverlay::Panel>(option);
        else if (AhdsrEnvelope::Panel::getPanelId() == juce::Identifier(id))
            registerType<AhdsrEnvelope::Panel>(option);
        else if (AudioAnalyserComponent::Panel::getPanelId() == juce::Identifier(id))
            registerType<AudioAnalyserComponent::Panel>(option);
        else if (MidiKeyboardPanel::getPanelId() == juce::Identifier(id))
            registerType<MidiKeyboardPanel>(option);
        else if (CustomSettingsWindowPanel::getPanelId() == juce::Identifier(id))
            registerType<CustomSettingsWindowPanel>(option);
        else if (MidiChannelPanel::getPanelId() == juce::Identifier(id))
            registerType<MidiChannelPanel>(option);
        else if (MidiSourcePanel::getPanelId() == juce::Identifier(id))
            registerType<MidiSourcePanel>(option);
        else if (MidiLearnPanel::getPanelId() == juce::Identifier(id))
            registerType<MidiLearnPanel>(option);
        else if (FrontendMacroPanel::getPanelId() == juce::Identifier(id))
            registerType<FrontendMacroPanel>(option);
        else
            registerPlaceholder<PlaceholderPanel>(*this, id, option);
    }
}

void FloatingTileContent::Factory::registerAllPanelTypes()
{
    // every tile holds the same list: it is made once (again when a later
    // layer adds registrations) and copied, as making it names each type anew
    static std::mutex lock;
    // Allocated once and not deleted, so the shared list stays valid for tiles created late in the
    // program's shutdown.
    static auto* all = new Factory();
    static size_t extrasIn = 0;

    // Held while the list is built as well, which includes running the extra registrations. They
    // must not call registerAllPanelTypes() themselves, since this mutex can't be locked twice by
    // one thread.
    const std::lock_guard<std::mutex> sl(lock);
    const auto numExtras = floatingtilecontent_detail::extraRegistrations().size();

    // True on the first call, and again when the number of extras has changed: with a list built
    // from two extras, adding a third makes the next call rebuild it.
    if (all->ids.isEmpty() || extrasIn != numExtras)
    {
        *all = Factory();
        all->registerEveryType();
        extrasIn = numExtras;
    }

    // Entries are appended to what this factory already has, in the same order in all three lists,
    // so the shared index stays correct.
    ids.addArray(all->ids);
    options.addArray(all->options);
    functions.insert(functions.end(), all->functions.begin(), all->functions.end());
}

void FloatingTileContent::Factory::registerEveryType()
{
    using namespace floatingtilecontent_detail;

    // Layout types go in first and the extras last. As the first match wins, an extra can add a
    // new id but not replace one registered before it.
    registerLayoutPanelTypes();

    registerType<Note>(8);
    registerType<RLottieDevPanel>(33);
    registerType<ExpansionEditBar>(42);
    // The file tables go by the name of their pool as type id, so they are registered with an
    // explicit function.
    registerType(PoolHelpers::getPoolName<juce::Image>(), 46,
                 [](FloatingTile* p) -> FloatingTileContent* { return new ImageFileTable(p); });
    registerType(PoolHelpers::getPoolName<SharedFileReference<juce::MidiFile>>(), 50,
                 [](FloatingTile* p) -> FloatingTileContent* { return new MidiFileTable(p); });
    registerType(PoolHelpers::getPoolName<juce::AudioSampleBuffer>(), 47,
                 [](FloatingTile* p) -> FloatingTileContent* { return new AudioFileTable(p); });
    registerType(PoolHelpers::getPoolName<juce::ValueTree>(), 49,
                 [](FloatingTile* p) -> FloatingTileContent* { return new SampleMapFileTable(p); });

    registerFrontendPanelTypes();

    registerType<InterfaceContentPanel>(26);
    registerType<SampleMapBrowser>(61);
    registerType<GlobalConnectorPanel<ModulatorSampler>>(16);
    registerType<TableEditorPanel>(27);
    registerType<SliderPackPanel>(28);

    for (const auto& f : floatingtilecontent_detail::extraRegistrations())
        f(*this);
}

void FloatingTileContent::Factory::addExtraRegistration(CreateFunctionList f)
{
    // Factories that are already filled don't change; the function takes effect when a factory is
    // next filled. It runs again with each rebuild of the shared list, so it should do nothing but
    // register types.
    floatingtilecontent_detail::extraRegistrations().push_back(std::move(f));
}

FloatingTileContent* FloatingTileContent::Factory::createFromId(const juce::Identifier& id, FloatingTile* parent) const
{
    if (functions.empty())
        return nullptr;

    const auto index = ids.indexOf(id);
    // An unknown id has index -1, which is raised to 0 and so makes the first registered type.
    // Null is returned above only if nothing is registered.
    return functions[(size_t)juce::jmax(0, index)](parent);
}

int FloatingTileContent::Factory::getOptionForPanel(const FloatingTile* tile) const
{
    auto* p = tile != nullptr ? tile->getCurrentPanel() : nullptr;

    if (p == nullptr)
        return 1;

    return getOptionForId(p->getTypeId());
}

int FloatingTileContent::Factory::getOptionForId(const juce::Identifier& id) const
{
    const auto index = ids.indexOf(id);
    // 0 stands for an unknown id, as no type above is registered with that option.
    return index >= 0 ? options[index] : 0;
}

// The shapes are drawn in a unit square, from 0 to 1 in both directions, with y pointing down. An
// option without a case gives an empty path, which createIconDrawable() turns into no icon.
juce::Path FloatingTileContent::Factory::getIconPath(int menuOption)
{
    using namespace floatingtilecontent_detail;

    juce::Path p;

    switch (menuOption)
    {
    case 2: // spacer: a span between two stops
        return lines({{0.0f, 0.2f, 0.0f, 0.8f}, {1.0f, 0.2f, 1.0f, 0.8f}, {0.15f, 0.5f, 0.85f, 0.5f}});
    case 3: // toggle bar: three dots in a row
        for (int i = 0; i < 3; ++i)
            p.addEllipse(0.36f * (float)i, 0.36f, 0.28f, 0.28f);
        return p;
    case 5:
        return bars(true);
    case 6:
        return bars(false);
    case 7: // tabs
        p.addRectangle(0.0f, 0.3f, 1.0f, 0.7f);
        p.addRectangle(0.0f, 0.0f, 0.4f, 0.25f);
        p.addRectangle(0.5f, 0.1f, 0.4f, 0.15f);
        return p;
    case 8: // note: a page with lines
        return lines({{0.1f, 0.0f, 0.9f, 0.0f, 0.9f, 1.0f, 0.1f, 1.0f, 0.1f, 0.0f},
                      {0.25f, 0.3f, 0.75f, 0.3f},
                      {0.25f, 0.5f, 0.75f, 0.5f},
                      {0.25f, 0.7f, 0.6f, 0.7f}},
                     0.08f);
    case 9: // a grid
        // The remainder picks the column and the quotient the row: i = 2 gives column 0, row 1.
        // Cells of 0.45 at steps of 0.55 end at exactly 1.
        for (int i = 0; i < 4; ++i)
            p.addRectangle(0.55f * (float)(i % 2), 0.55f * (float)(i / 2), 0.45f, 0.45f);
        return p;
    case 10:
    case 82: // a disc
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
        return p;
    case 15: // a list
        for (int i = 0; i < 3; ++i)
        {
            p.addEllipse(0.0f, 0.36f * (float)i + 0.04f, 0.2f, 0.2f);
            p.addRectangle(0.3f, 0.36f * (float)i + 0.06f, 0.7f, 0.16f);
        }
        return p;
    case 16:
    case 21: // keys
        // Four bars 0.22 wide at steps of 0.26; the last starts at 0.78 and ends at 1.
        for (int i = 0; i < 4; ++i)
            p.addRectangle(0.26f * (float)i, 0.0f, 0.22f, 1.0f);
        return p;
    case 17: // play
        p.addTriangle(0.1f, 0.0f, 1.0f, 0.5f, 0.1f, 1.0f);
        return p;
    case 18: // star
        p.addStar({0.5f, 0.5f}, 5, 0.2f, 0.5f);
        return p;
    case 19: // diamond
        p.addQuadrilateral(0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f);
        return p;
    case 22:
    case 64:
    case 78: // braces
        return lines({{0.35f, 0.0f, 0.2f, 0.1f, 0.2f, 0.4f, 0.05f, 0.5f, 0.2f, 0.6f, 0.2f, 0.9f, 0.35f, 1.0f},
                      {0.65f, 0.0f, 0.8f, 0.1f, 0.8f, 0.4f, 0.95f, 0.5f, 0.8f, 0.6f, 0.8f, 0.9f, 0.65f, 1.0f}},
                     0.08f);
    case 27: // a table's curve in a frame
        return lines({{0.0f, 1.0f, 0.3f, 0.4f, 0.6f, 0.6f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}}, 0.08f);
    case 28: // slider pack
        for (int i = 0; i < 5; ++i)
        {
            // The remainder runs 0, 3, 1, 4, 2, which gives uneven heights of 0.3, 0.72, 0.44,
            // 0.86 and 0.58. Starting each bar at 1 - h stands it on the bottom edge.
            const float h = 0.3f + 0.14f * (float)((i * 3) % 5);
            p.addRectangle(0.21f * (float)i, 1.0f - h, 0.16f, h);
        }
        return p;
    case 29:
    case 81: // a plot
        return lines({{0.0f, 0.5f, 0.15f, 0.1f, 0.35f, 0.1f, 0.5f, 0.5f, 0.65f, 0.9f, 0.85f, 0.9f, 1.0f, 0.5f}}, 0.1f);
    case 36:
    case 37:
    case 38: // a module's box
        p.addRoundedRectangle(0.0f, 0.15f, 1.0f, 0.7f, 0.15f);
        // With even-odd filling the ellipse added next is cut out as a hole; non-zero winding
        // could fill it along with the box.
        p.setUsingNonZeroWinding(false);
        p.addEllipse(0.4f, 0.4f, 0.2f, 0.2f);
        return p;
    case 66: // markdown
        return lines({{0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.5f, 0.6f, 0.0f, 0.6f, 1.0f},
                      {0.85f, 0.2f, 0.85f, 1.0f},
                      {0.7f, 0.8f, 0.85f, 1.0f, 1.0f, 0.8f}},
                     0.08f);
    case 84: // plus
        return lines({{0.5f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f, 0.5f}}, 0.16f);
    case 10001: // a ring
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
        p.setUsingNonZeroWinding(false);
        p.addEllipse(0.25f, 0.25f, 0.5f, 0.5f);
        return p;
    default:
        return {};
    }
}

std::unique_ptr<juce::Drawable> FloatingTileContent::Factory::createIconDrawable(int menuOption)
{
    const auto path = getIconPath(menuOption);

    // Callers have to expect null here; addToPopupMenu() passes it on, and the item then shows no
    // image.
    if (path.isEmpty())
        return nullptr;

    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath(path);
    d->setFill(juce::Colours::white.withAlpha(0.7f));
    return d;
}

void FloatingTileContent::Factory::addToPopupMenu(juce::PopupMenu& m, int menuOption, const juce::String& text,
                                                  bool isEnabled, bool isTicked)
{
    juce::PopupMenu::Item item(text);
    // The option is also the menu's result when the item is picked. It has to be non-zero, because
    // JUCE reports 0 for a menu that was dismissed.
    item.itemID = menuOption;
    item.isEnabled = isEnabled;
    item.isTicked = isTicked;
    item.image = createIconDrawable(menuOption);
    m.addItem(std::move(item));
}

void FloatingTileContent::setCustomTitle(const juce::String& newTitle)
{
    // Kept apart from the saved title: it comes first in getBestTitle(), but toDynamicObject()
    // above doesn't write it.
    customTitle = newTitle;

    if (auto* tile = getParentShell())
    {
        tile->repaint();

        if (auto* container = tile->getParentComponent())
        {
            // Called directly because the parent's size hasn't changed, so JUCE wouldn't call it,
            // while the new title may need different space there.
            container->resized();
            container->repaint();
        }
    }

    // This class isn't a component itself, so the cast finds out whether the actual panel is one
    // that can be repainted.
    if (auto* asComponent = dynamic_cast<juce::Component*>(this))
        asComponent->repaint();
}

} // namespace runa
