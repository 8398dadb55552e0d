/*
 * Loads an image through the expansion handler, keeps a blended copy of it for blend modes other
 * than 0, and hands out whichever of the two applies. A new file name or blend mode enters through
 * setPropertyChecked, which updates the image state before the base class stores the value.
 * getCurrentImage relies on hasImage to choose between the loaded image, the blended copy and a
 * placeholder, so both must read blendModeIndex the same way.
 */
#include "scripting/components/ScriptImage.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "resources/dialogs/MessageWithIcon.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/PoolReference.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ImageWrapper.h"
#include "ui/raster/BlendMode.h"

namespace runa
{

namespace script_image_cpp
{

using Image = ScriptingApi::Content::ScriptImage;

// The second argument is accepted but ignored.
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

    // A width or height of zero or less becomes 50.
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
    // Called here because a virtual call made in the base constructor would not reach this
    // override.
    applyTypeDeactivations();
    // Comes after the loop above, so that the default for the file name is already set.
    initPropertyFromTreeOrDefault(fileName);

    addFunction(RUNA_API_NAME("setImageFile"), script_image_cpp::setImageFile);
    addFunction(RUNA_API_NAME("setAlpha"), script_image_cpp::setAlpha);
}

ScriptingApi::Content::ScriptImage::~ScriptImage()
{
    // Weak references turn null before any member of the image is destroyed.
    masterReference.clear();
}

const juce::StringArray& ScriptingApi::Content::ScriptImage::getBlendModeNames()
{
    // The namespace qualifier is needed: without it the name would resolve to this very method and
    // recurse without end.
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
    // The old image is let go first, so with an empty name, or without a processor or main
    // controller, image stays empty. The name is stored at the end in either case.
    image = {};

    if (newFileName.isNotEmpty())
    {
        auto* sp = getScriptProcessor();

        if (auto* mc = sp != nullptr ? sp->getMainController() : nullptr)
            image =
                mc->getExpansionHandler().loadImageReference(PoolReference(mc, newFileName, FileHandlerBase::Images));

        // Must follow the load, since the blended copy is built from the current content of image.
        updateBlendedImage();
    }

    setPropertyValueAt(fileName, newFileName, false);
}

// Builds the blended copy for modes from 1 up to the last one. Mode 0 needs no copy, because
// getCurrentImage then returns the loaded image itself. The result depends on both the image and
// the mode, so the setters of both call this method.
void ScriptingApi::Content::ScriptImage::updateBlendedImage()
{
    // an unknown mode (-1) never reaches the blend table
    if (blendModeIndex <= 0 || blendModeIndex >= static_cast<int>(BlendMode::numBlendModes))
        return;

    auto* source = image.getData();

    if (source == nullptr || source->isNull())
        return;

    // The target has the size of the source and starts out fully transparent.
    blendedImage = juce::Image(juce::Image::ARGB, source->getWidth(), source->getHeight(), true);
    blendImage(blendedImage, *source, static_cast<BlendMode>(blendModeIndex), 1.0f, {});

    // the blend keeps the cleared alpha: the result covers what the image covers
    const auto src = source->convertedToFormat(juce::Image::ARGB);
    // Thanks to the conversion each pixel has an alpha value to read; a plain RGB source counts as
    // fully opaque.
    const juce::Image::BitmapData in(src, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(blendedImage, juce::Image::BitmapData::readWrite);

    // Both bitmaps have the same size, so the bounds of out are valid for in as well.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const auto c = out.getPixelColour(x, y);
            out.setPixelColour(x, y, c.withAlpha(in.getPixelColour(x, y).getAlpha()));
        }
}

bool ScriptingApi::Content::ScriptImage::hasImage() const
{
    // Any mode other than 0 is judged by the blended copy alone. An unknown blend mode name gives
    // index -1, so the answer is false even while a file is loaded.
    if (blendModeIndex != 0)
        return blendModeIndex > 0 && blendModeIndex < static_cast<int>(BlendMode::numBlendModes) &&
               blendedImage.isValid();

    auto* data = image.getData();
    return data != nullptr && data->isValid();
}

juce::Image ScriptingApi::Content::ScriptImage::getCurrentImage() const
{
    // A true result in mode 0 means that getData returned a valid image, which is why the pointer
    // is dereferenced without another check.
    if (hasImage())
        return blendModeIndex != 0 ? blendedImage : *image.getData();

    // The placeholder measures at least one pixel each way: a component of width 0 and height 50
    // gets a 1 by 50 image.
    return createMissingImagePlaceholder(juce::jmax(1, StoredNumber::toInt(getPropertyValueAt(width))),
                                         juce::jmax(1, StoredNumber::toInt(getPropertyValueAt(height))));
}

juce::StringArray ScriptingApi::Content::ScriptImage::getPopupItems() const
{
    juce::StringArray items;
    items.addTokens(getPropertyValueAt(popupMenuItems).toString(), "\n", "");
    // Lines holding only whitespace are dropped too, so "Load\n \nSave" gives two items, Load and
    // Save. An item's index therefore counts the remaining items, not the lines of the property
    // text.
    items.removeEmptyStrings(true);
    return items;
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptImage::makeWrapper(ScriptContentComponent* content,
                                                                               int index)
{
    return new ScriptCreatedComponentWrappers::ImageWrapper(content, index);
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
    {
        // The position in the name list is later cast to BlendMode, so the list must keep the
        // order of that enum. A name not in the list gives -1, which updateBlendedImage and
        // hasImage both reject.
        blendModeIndex = getBlendModeNames().indexOf(newValue.toString());
        updateBlendedImage();
    }

    // Reached for every id, so properties without special handling here are still stored and
    // notified by the base class.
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
