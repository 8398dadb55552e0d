/*
 * Defines a button component: its properties and defaults, the choices offered for them, its texts
 * and its popup data. The constructor adds the property ids, adjusts which ones are active, sets
 * the defaults and only then initialises the filmstrip property, which may fall back to its
 * default. Popup data arrives through the script function registered at the end and is kept for
 * the widget to read.
 */
#include "scripting/components/ScriptButton.h"

#include "core/util/StoredNumber.h"
#include "scripting/graphics/ScriptConversions.h"

#include "scripting/wrappers/ButtonWrapper.h"

namespace runa
{

namespace script_button_cpp
{

// A malformed position makes the method throw, and the exception passes through here to the caller
// of the script function.
juce::var setPopupData(ApiClass* o, juce::var data, juce::var position)
{
    static_cast<ScriptingApi::Content::ScriptButton*>(o)->setPopupData(data, position);
    return {};
}

} // namespace script_button_cpp

ScriptingApi::Content::ScriptButton::ScriptButton(ProcessorWithScriptingContent* p, Content* c,
                                                  const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    // The order must follow the Properties enum, since the defaults are set by enum index:
    // filmstripImage takes numProperties, numStrips the next number, and so on. A new property has
    // to go at the same place in both lists.
    static const juce::Identifier ids[] = {"filmstripImage",  "numStrips",       "isVertical",
                                           "scaleFactor",     "radioGroup",      "isMomentary",
                                           "enableMidiLearn", "setValueOnClick", "mouseCursor"};

    for (const auto& id : ids)
        addPropertyId(id);

    applyTypeDeactivations();

    // A size of zero or less selects the fallback, so w = 0 and h = 40 give a button of 128 by 40.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 128},
                                                  {ScriptComponent::height, h > 0 ? h : 28},
                                                  {filmstripImage, ""},
                                                  {numStrips, "2"},
                                                  {isVertical, true},
                                                  {scaleFactor, 1.0},
                                                  {radioGroup, 0},
                                                  {isMomentary, 0},
                                                  {enableMidiLearn, true},
                                                  {setValueOnClick, false},
                                                  {mouseCursor, "ParentCursor"}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    initPropertyFromTreeOrDefault(filmstripImage);
    addFunction(RUNA_API_NAME("setPopupData"), script_button_cpp::setPopupData);
}

ScriptingApi::Content::ScriptButton::~ScriptButton()
{
    masterReference.clear();
}

// Unlike the complex-data components this does not clear the list first, so the other entries of
// the base class stay in force.
void ScriptingApi::Content::ScriptButton::applyTypeDeactivations()
{
    deactivate(getIdFor(ScriptComponent::max));
    deactivate(getIdFor(ScriptComponent::min));
    activate(getIdFor(ScriptComponent::isPluginParameter));
}

const juce::StringArray& ScriptingApi::Content::ScriptButton::getCursorNames()
{
    // Built once at the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const juce::StringArray names = ScriptConversions::getCursorNames();
    return names;
}

juce::StringArray ScriptingApi::Content::ScriptButton::getPropertyOptions(const juce::Identifier& id) const
{
    // Switching on the index works because the enum continues the base numbering; base properties
    // and unknown ids reach the default branch.
    switch (getIndexOf(id))
    {
    case filmstripImage:
        return {"Load new File", "Use default skin"};
    case mouseCursor:
        return getCursorNames();
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

ValueToTextConverter ScriptingApi::Content::ScriptButton::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.itemList = {"Off", "On"};
    return c;
}

void ScriptingApi::Content::ScriptButton::resetValueToDefault()
{
    setValue(StoredNumber::toInt(getPropertyValueAt(ScriptComponent::defaultValue)));
}

void ScriptingApi::Content::ScriptButton::setPopupData(const juce::var& data, const juce::var& position)
{
    popupData = data;
    // Cleared before the check, so after a failed call the new data is stored with an empty area
    // and not with the previous one.
    popupPosition = {};
    const auto* a = position.getArray();

    // Only the count is checked, and each entry is converted to a whole number: [10, 20, 300, 200]
    // gives x 10, y 20, width 300 and height 200. Three entries, or a value that is no array, lead
    // to the throw below.
    if (a != nullptr && a->size() == 4)
    {
        popupPosition = {StoredNumber::toInt((*a)[0]), StoredNumber::toInt((*a)[1]), StoredNumber::toInt((*a)[2]),
                         StoredNumber::toInt((*a)[3])};
        return;
    }

    throw juce::String("position must be an array with this structure: [x, y, w, h]");
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptButton::makeWrapper(ScriptContentComponent* content,
                                                                                int index)
{
    return new ScriptCreatedComponentWrappers::ButtonWrapper(content, index);
}

} // namespace runa
