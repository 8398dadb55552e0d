#include "scripting/components/ScriptedViewport.h"

#include "scripting/wrappers/ViewportWrapper.h"

namespace runa
{

ScriptingApi::Content::ScriptedViewport::ScriptedViewport(ProcessorWithScriptingContent* p, Content* c,
                                                          const juce::Identifier& n, int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    for (const auto* id : {"scrollBarThickness", "autoHide", "useList", "viewPositionX", "viewPositionY", "items",
                           "fontName", "fontSize", "fontStyle", "alignment"})
        addPropertyId(id);

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::defaultValue, 0},
                                                  {scrollBarThickness, 16.0},
                                                  {autoHide, true},
                                                  {useList, false},
                                                  {viewPositionX, 0.0},
                                                  {viewPositionY, 0.0},
                                                  {items, ""},
                                                  {fontName, "Arial"},
                                                  {fontSize, 13.0},
                                                  {fontStyle, "plain"},
                                                  {alignment, "centred"}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();
    initPropertyFromTreeOrDefault(items);
}

ScriptingApi::Content::ScriptedViewport::~ScriptedViewport()
{
    masterReference.clear();
}

void ScriptingApi::Content::ScriptedViewport::applyTypeDeactivations()
{
    ScriptComponent::applyTypeDeactivations();

    for (int index : {static_cast<int>(macroControl), static_cast<int>(max), static_cast<int>(min)})
        deactivate(getIdFor(index));
}

void ScriptingApi::Content::ScriptedViewport::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                                 bool notify)
{
    switch (getIndexOf(id))
    {
    case items:
        itemList = juce::StringArray::fromLines(newValue.toString());
        break;
    case viewPositionX:
        positionBroadcaster.sendMessage(juce::sendNotificationAsync, static_cast<double>(newValue),
                                        static_cast<double>(getPropertyValueAt(viewPositionY)));
        break;
    case viewPositionY:
        positionBroadcaster.sendMessage(juce::sendNotificationAsync,
                                        static_cast<double>(getPropertyValueAt(viewPositionX)),
                                        static_cast<double>(newValue));
        break;
    default:
        break;
    }

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

juce::StringArray ScriptingApi::Content::ScriptedViewport::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case fontName:
    {
        juce::StringArray names{"Default", "Oxygen", "Source Code Pro"};
        names.addArray(juce::Font::findAllTypefaceNames());
        return names;
    }
    case fontStyle:
        return juce::Font("Arial", 13.0f, juce::Font::plain).getAvailableStyles();
    case alignment:
        return {"left",          "right",   "top",      "bottom",     "centred",    "centredTop",
                "centredBottom", "topLeft", "topRight", "bottomLeft", "bottomRight"};
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

juce::Array<std::pair<int, juce::var>> ScriptingApi::Content::ScriptedViewport::getLinkedPropertyPairs() const
{
    auto list = ScriptComponent::getLinkedPropertyPairs();
    list.add({items, {}});
    list.add({useList, {}});
    return list;
}

ValueToTextConverter ScriptingApi::Content::ScriptedViewport::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.itemList = itemList;
    c.itemList.removeEmptyStrings();
    return c;
}

void ScriptingApi::Content::ScriptedViewport::resetValueToDefault()
{
    setValue(static_cast<int>(getPropertyValueAt(ScriptComponent::defaultValue)));
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptedViewport::makeWrapper(ScriptContentComponent* content,
                                                                                    int index)
{
    return new ScriptCreatedComponentWrappers::ViewportWrapper(content, index);
}

} // namespace runa
