/*
 * Keeps an ImageComponentWithMouseCallback in step with a script image. A property change is
 * sorted into one of two groups, drawing or mouse and popup, and that whole group is pushed again
 * from the stored properties. The refresh without arguments also sets the bounds, and pushes both
 * groups once there is an image. The wrapper stays registered as a mouse listener from
 * construction to destruction.
 */
#include "scripting/wrappers/ImageWrapper.h"

#include "core/util/StoredNumber.h"
#include "css/StyleSheetLookAndFeel.h"
#include "scripting/components/ScriptImage.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/frontend/ImageComponentWithMouseCallback.h"

namespace runa
{

using ScriptImageType = ScriptingApi::Content::ScriptImage;

ScriptCreatedComponentWrappers::ImageWrapper::ImageWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* ic = new ImageComponentWithMouseCallback();
    ic->setName(getScriptComponent()->getName().toString());
    ic->addMouseCallbackListener(this);
    setWidget(ic);
    applyAllProperties();

    // a sheet's hover and active states need the mouse
    if (dynamic_cast<simple_css::StyleSheetLookAndFeel*>(&ic->getLookAndFeel()) != nullptr)
    {
        ic->setInterceptsMouseClicks(true, true);
        ic->setRepaintsOnMouseActivity(true);
    }

    refreshWidget();
}

// Unregisters so that the component does not keep a pointer to a wrapper that is gone. The cast
// gives null when there is no such component, and then nothing is left to undo.
ScriptCreatedComponentWrappers::ImageWrapper::~ImageWrapper()
{
    if (auto* ic = getImageComponent())
        ic->removeMouseCallbackListener(this);
}

ImageComponentWithMouseCallback* ScriptCreatedComponentWrappers::ImageWrapper::getImageComponent() const
{
    return dynamic_cast<ImageComponentWithMouseCallback*>(getComponent());
}

// Pushes all the drawing settings even when one changed, so a new alpha of 0.5 sets image, offset
// and scale again too. The blend mode is not read here: a change of it can only show through the
// image that getCurrentImage returns.
void ScriptCreatedComponentWrappers::ImageWrapper::updateImage()
{
    auto* ic = getImageComponent();
    auto* si = dynamic_cast<ScriptImageType*>(getScriptComponent());

    if (ic == nullptr || si == nullptr)
        return;

    ic->setImage(si->getCurrentImage());
    ic->setOffset(StoredNumber::toInt(si->getPropertyValueAt(ScriptImageType::offset)));
    ic->setScale(static_cast<double>(si->getPropertyValueAt(ScriptImageType::scale)));
    ic->setAlpha(static_cast<float>(si->getPropertyValueAt(ScriptImageType::alpha)));
}

void ScriptCreatedComponentWrappers::ImageWrapper::updateCallbacks()
{
    auto* ic = getImageComponent();
    auto* si = dynamic_cast<ScriptImageType*>(getScriptComponent());

    if (ic == nullptr || si == nullptr)
        return;

    ic->setCallbackLevel(si->getPropertyValueAt(ScriptImageType::allowCallbacks).toString());
    // The image takes the clicks itself and its child components get none.
    ic->setInterceptsMouseClicks(true, false);
    ic->setPopupMenuItems(si->getPopupItems());
    ic->setPopupOnRightClick(static_cast<bool>(si->getPropertyValueAt(ScriptImageType::popupOnRightClick)));
}

void ScriptCreatedComponentWrappers::ImageWrapper::refreshWidget()
{
    auto* ic = getImageComponent();
    auto* si = dynamic_cast<ScriptImageType*>(getScriptComponent());

    if (ic == nullptr || si == nullptr)
        return;

    ic->setBounds(si->getPosition());

    // Without an image only the picture is replaced; callback level, popup settings, offset, scale
    // and alpha keep what they had.
    if (si->hasImage())
    {
        updateCallbacks();
        updateImage();
    }
    else
        ic->setImage(si->getCurrentImage());

    if (auto* cc = getContentComponent())
        cc->repaint();
}

void ScriptCreatedComponentWrappers::ImageWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    // Indices of the image's own properties and of the shared ones come from one number range, so
    // a single switch can tell them apart.
    switch (i)
    {
    case ScriptImageType::alpha:
    case ScriptImageType::fileName:
    case ScriptImageType::offset:
    case ScriptImageType::scale:
    case ScriptImageType::blendMode:
        updateImage();
        break;
    case ScriptImageType::allowCallbacks:
    case ScriptImageType::popupMenuItems:
    case ScriptImageType::popupOnRightClick:
        updateCallbacks();
        break;
    case ScriptComponent::width:
    case ScriptComponent::height:
        // the placeholder follows the size
        if (auto* si = dynamic_cast<ScriptImageType*>(getScriptComponent()); si != nullptr && !si->hasImage())
            updateImage();
        break;
    default:
        break;
    }
}

} // namespace runa
