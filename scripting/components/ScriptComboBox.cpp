#include "scripting/components/ScriptComboBox.h"

#include "core/util/StoredNumber.h"
#include "scripting/wrappers/ComboBoxWrapper.h"

namespace runa
{

namespace script_combo_box_cpp
{

using ComboBox = ScriptingApi::Content::ScriptComboBox;

juce::var addItem(ApiClass* o, juce::var n)
{
    static_cast<ComboBox*>(o)->addItem(n.toString());
    return {};
}

juce::var getItemText(ApiClass* o)
{
    return static_cast<ComboBox*>(o)->getItemText();
}

} // namespace script_combo_box_cpp

ScriptingApi::Content::ScriptComboBox::ScriptComboBox(ProcessorWithScriptingContent* p, Content* c,
                                                      const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    for (const auto* id :
         {"items", "fontName", "fontSize", "fontStyle", "enableMidiLearn", "popupAlignment", "useCustomPopup"})
        addPropertyId(id);

    addPriorityProperty(getIdFor(items));

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 128},
                                                  {ScriptComponent::height, h > 0 ? h : 32},
                                                  {items, ""},
                                                  {popupAlignment, "bottom"},
                                                  {fontStyle, "plain"},
                                                  {fontSize, 13.0},
                                                  {fontName, "Default"},
                                                  {ScriptComponent::defaultValue, 1},
                                                  {ScriptComponent::min, 1.0},
                                                  {enableMidiLearn, false},
                                                  {useCustomPopup, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();
    initPropertyFromTreeOrDefault(items);

    addFunction(RUNA_API_NAME("addItem"), script_combo_box_cpp::addItem);
    addFunction(RUNA_API_NAME("getItemText"), script_combo_box_cpp::getItemText);
}

ScriptingApi::Content::ScriptComboBox::~ScriptComboBox()
{
    masterReference.clear();
}

void ScriptingApi::Content::ScriptComboBox::applyTypeDeactivations()
{
    deactivate(getIdFor(ScriptComponent::max));
    deactivate(getIdFor(ScriptComponent::min));
    activate(getIdFor(ScriptComponent::isPluginParameter));
}

void ScriptingApi::Content::ScriptComboBox::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                               bool notify)
{
    if (getIndexOf(id) == items)
    {
        setPropertyValueAt(items, newValue, true);
        setPropertyValueAt(ScriptComponent::max, getItemList().size(), true);
    }

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

juce::StringArray ScriptingApi::Content::ScriptComboBox::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case fontName:
        return {"Default", "Oxygen", "Source Code Pro"};
    case fontStyle:
        return juce::Font("Arial", 13.0f, juce::Font::plain).getAvailableStyles();
    case popupAlignment:
        return {"bottom", "top", "topRight", "bottomRight"};
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

juce::Array<std::pair<int, juce::var>> ScriptingApi::Content::ScriptComboBox::getLinkedPropertyPairs() const
{
    auto list = ScriptComponent::getLinkedPropertyPairs();
    list.add({items, {}});
    return list;
}

juce::StringArray ScriptingApi::Content::ScriptComboBox::getItemList() const
{
    juce::StringArray list;
    list.addTokens(getPropertyValueAt(items).toString(), "\n", "");

    for (int i = list.size(); --i >= 0;)
        if (list[i].trim().isEmpty())
            list.remove(i);

    return list;
}

ValueToTextConverter ScriptingApi::Content::ScriptComboBox::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.itemList = getItemList();
    return c;
}

void ScriptingApi::Content::ScriptComboBox::resetValueToDefault()
{
    setValue(StoredNumber::toInt(getPropertyValueAt(ScriptComponent::defaultValue)));
}

void ScriptingApi::Content::ScriptComboBox::addItem(const juce::String& itemName)
{
    auto t = getPropertyValueAt(items).toString();
    t << "\n" << itemName.substring(0, 128);
    setPropertyValueAt(items, t, true);

    const int count = StoredNumber::toInt(getPropertyValueAt(ScriptComponent::max));
    setPropertyValueAt(ScriptComponent::min, 1, false);
    setPropertyValueAt(ScriptComponent::max, count + 1, false);
}

juce::String ScriptingApi::Content::ScriptComboBox::getItemText() const
{
    auto list = getItemList();
    const bool custom = static_cast<bool>(getPropertyValueAt(useCustomPopup));

    if (custom)
        for (int i = list.size(); --i >= 0;)
            if (list[i].contains("**") || list[i].contains("___"))
                list.remove(i);

    const int v = StoredNumber::toInt(getValue());

    if (v < 0 || v > list.size())
        return "No options";

    if (v == 0)
        return {};

    const auto entry = list[v - 1];
    return custom && entry.contains("::") ? entry.fromFirstOccurrenceOf("::", false, false) : entry;
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptComboBox::makeWrapper(ScriptContentComponent* content,
                                                                                  int index)
{
    return new ScriptCreatedComponentWrappers::ComboBoxWrapper(content, index);
}

} // namespace runa
