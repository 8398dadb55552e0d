/*
 * Keeps one dynamic object, tileData, in step with the component's properties, so that getTileData
 * hands out the whole tile configuration in one value. Property changes arrive in
 * setPropertyChecked, which copies the relevant ones into that object and then passes every change
 * on to the base class. Scripts can also replace the object as a whole through setContentData, and
 * later property changes then write into the replacement.
 */
#include "scripting/components/ScriptFloatingTile.h"

#include "scripting/components/ScriptWebView.h"
#include "scripting/wrappers/FloatingTileWrapper.h"
#include "ui/floating_tiles/FloatingTileContent.h"

namespace runa
{

namespace script_floating_tile_cpp
{

juce::var setContentData(ApiClass* o, juce::var data)
{
    static_cast<ScriptingApi::Content::ScriptFloatingTile*>(o)->setContentData(data);
    return {};
}

} // namespace script_floating_tile_cpp

ScriptingApi::Content::ScriptFloatingTile::ScriptFloatingTile(ProcessorWithScriptingContent* p, Content* c,
                                                              const juce::Identifier& n, int xPos, int yPos, int w,
                                                              int h)
    : ScriptComponent(p, c, n)
{
    // The ids follow the order of the Properties enum, which continues at
    // ScriptComponent::numProperties; a new property needs the same place in both, because the
    // code switches between id and index through getIdFor and getIndexOf.
    for (const auto* id : {"itemColour3", "updateAfterInit", "ContentType", "Font", "FontSize", "Data"})
        addPropertyId(id);

    addPriorityProperty(getIdFor(ContentType));

    // A width or height of zero or less falls back to the default size: w = 0 gives 200, w = 150
    // stays 150.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {itemColour3, 0},
                                                  {updateAfterInit, true},
                                                  {ContentType, "Empty"},
                                                  {Font, "Default"},
                                                  {FontSize, 14.0},
                                                  {Data, "{\n}"}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    // The base constructor cannot reach this class's override of the virtual method, so it is
    // called here, once the ids exist.
    applyTypeDeactivations();
    addFunction(RUNA_API_NAME("setContentData"), script_floating_tile_cpp::setContentData);
}

ScriptingApi::Content::ScriptFloatingTile::~ScriptFloatingTile()
{
    // Weak references to this tile turn null here, while tileData and the base class are still
    // intact.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptFloatingTile::applyTypeDeactivations()
{
    for (int index : ScriptWebView::getEmbeddedViewDeactivations())
        deactivate(getIdFor(index));
}

// Replaces whatever is not an object, such as the initial undefined value or a string passed to
// setContentData, with a new empty object. The var owns it by reference count, so the returned
// reference holds only until tileData is reassigned.
juce::DynamicObject& ScriptingApi::Content::ScriptFloatingTile::getOrCreateTileData()
{
    if (tileData.getDynamicObject() == nullptr)
        tileData = new juce::DynamicObject();

    return *tileData.getDynamicObject();
}

void ScriptingApi::Content::ScriptFloatingTile::setPropertyChecked(const juce::Identifier& id,
                                                                   const juce::var& newValue, bool notify)
{
    const int index = getIndexOf(id);

    switch (index)
    {
    case ContentType:
        getOrCreateTileData().setProperty("Type", newValue.toString());
        break;
    case Data:
    {
        // The text is merged key by key: {"A":1,"B":2} with a Data text of {"B":3} becomes
        // {"A":1,"B":3}. Keys absent from the text stay, and a nested object is replaced as a
        // whole. Text that doesn't parse to an object changes nothing in the tile data.
        const auto parsed = juce::JSON::parse(newValue.toString());

        if (auto* o = parsed.getDynamicObject())
        {
            auto& data = getOrCreateTileData();

            for (const auto& nv : o->getProperties())
                data.setProperty(nv.name, nv.value);
        }
        break;
    }
    case ScriptComponent::bgColour:
    case ScriptComponent::textColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case itemColour3:
    {
        auto& data = getOrCreateTileData();
        // This var shares the nested object with the tile data instead of copying it, so setting a
        // colour below needs no write back.
        auto colours = data.getProperty("ColourData");

        if (colours.getDynamicObject() == nullptr)
        {
            colours = new juce::DynamicObject();
            data.setProperty("ColourData", colours);
        }

        // Only itemColour is renamed; the other colours are stored under their own property id.
        const char* key = index == ScriptComponent::itemColour ? "itemColour1" : id.getCharPointer().getAddress();
        colours.getDynamicObject()->setProperty(key, newValue);
        break;
    }
    case Font:
    case FontSize:
        getOrCreateTileData().setProperty(id, newValue);
        break;
    default:
        break;
    }

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

juce::StringArray ScriptingApi::Content::ScriptFloatingTile::getPropertyOptions(const juce::Identifier& id) const
{
    if (getIndexOf(id) != ContentType)
        return ScriptComponent::getPropertyOptions(id);

    // the registry's front-end types never change: listed once
    static const juce::StringArray types = []
    {
        FloatingTileContent::Factory factory;
        factory.registerFrontendPanelTypes();

        juce::StringArray ids;

        for (const auto& type : factory.getIdList())
            ids.add(type.toString());

        return ids;
    }();

    return types;
}

void ScriptingApi::Content::ScriptFloatingTile::setContentData(const juce::var& data)
{
    // Assigning a var shares the object it holds, so later property changes also show in the
    // object the caller passed in.
    tileData = data;

    if (auto* o = data.getDynamicObject())
    {
        setPropertyValueAt(ContentType, "", false);
        setPropertyValueAt(ContentType, o->getProperty("Type"), true);
    }
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptFloatingTile::makeWrapper(ScriptContentComponent* content,
                                                                                      int index)
{
    return new ScriptCreatedComponentWrappers::FloatingTileWrapper(content, index);
}

} // namespace runa
