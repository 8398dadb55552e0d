#include "scripting/components/ScriptImage.h"

#include "ui/raster/BlendMode.h"

namespace runa
{

namespace script_image_cpp
{

using Image = ScriptingApi::Content::ScriptImage;

juce::var setImageFile(ApiClass* o, juce::var name, juce::var)
{
    static_cast<Image*>(o)->setImageFile(name.toString());
    return {};
}

juce::var setAlpha(ApiClass* o, juce::var a)
{
    static_cast<Image*>(o)->setAlpha(static_cast<double>(a));
    return {};
}

} // namespace script_image_cpp

ScriptingApi::Content::ScriptImage::ScriptImage(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& n,
                                                int xPos, int yPos, int w, int h)
    : ScriptComponent(p, c, n)
{
    for (const auto* id :
         {"alpha", "fileName", "offset", "scale", "blendMode", "allowCallbacks", "popupMenuItems", "popupOnRightClick"})
        addPropertyId(id);

    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 50},
                                                  {ScriptComponent::height, h > 0 ? h : 50},
                                                  {ScriptComponent::saveInPreset, false},
                                                  {alpha, 1.0},
                                                  {fileName, ""},
                                                  {offset, 0},
                                                  {scale, 1.0},
                                                  {blendMode, "Normal"},
                                                  {allowCallbacks, false},
                                                  {popupMenuItems, ""},
                                                  {popupOnRightClick, true}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    addPriorityProperty(getIdFor(fileName));
    applyTypeDeactivations();
    initPropertyFromTreeOrDefault(fileName);

    addFunction("setImageFile", script_image_cpp::setImageFile);
    addFunction("setAlpha", script_image_cpp::setAlpha);
}

ScriptingApi::Content::ScriptImage::~ScriptImage()
{
    masterReference.clear();
}

const juce::StringArray& ScriptingApi::Content::ScriptImage::getBlendModeNames()
{
    return runa::getBlendModeNames();
}

void ScriptingApi::Content::ScriptImage::applyTypeDeactivations()
{
    // replaces the base list, so isPluginParameter stays active
    clearDeactivations();

    for (int index :
         {static_cast<int>(bgColour), static_cast<int>(itemColour), static_cast<int>(itemColour2),
          static_cast<int>(max), static_cast<int>(min), static_cast<int>(defaultValue), static_cast<int>(textColour),
          static_cast<int>(macroControl), static_cast<int>(automationID), static_cast<int>(linkedTo)})
        deactivate(getIdFor(index));
}

void ScriptingApi::Content::ScriptImage::setImageFile(const juce::String& newFileName)
{
    setPropertyValueAt(fileName, newFileName, false);
}

void ScriptingApi::Content::ScriptImage::setAlpha(double newAlpha)
{
    setPropertyValueAt(alpha, newAlpha, true);
}

void ScriptingApi::Content::ScriptImage::setPropertyChecked(const juce::Identifier& id, const juce::var& newValue,
                                                            bool notify)
{
    const int index = getIndexOf(id);

    if (index == fileName)
        setImageFile(newValue.toString());
    else if (index == blendMode)
        blendModeIndex = getBlendModeNames().indexOf(newValue.toString());

    ScriptComponent::setPropertyChecked(id, newValue, notify);
}

juce::StringArray ScriptingApi::Content::ScriptImage::getPropertyOptions(const juce::Identifier& id) const
{
    switch (getIndexOf(id))
    {
    case allowCallbacks:
        return ScriptPanel::getCallbackLevelNames();
    case blendMode:
        return getBlendModeNames();
    case fileName:
        return {"Load new File"};
    default:
        return ScriptComponent::getPropertyOptions(id);
    }
}

} // namespace runa
