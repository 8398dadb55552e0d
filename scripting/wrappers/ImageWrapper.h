#pragma once

#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"
#include "ui/frontend/MouseCallbackComponent.h"

namespace runa
{

class ImageComponentWithMouseCallback;

namespace ScriptCreatedComponentWrappers
{

/** Shows a script image with its alpha, offset and scale, and its popup
    menu and callback level like a panel's. */
class ImageWrapper : public ScriptCreatedComponentWrapper, public MouseCallbackComponent::Listener
{
public:
    ImageWrapper(ScriptContentComponent* content, int index);
    ~ImageWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override;

    void mouseCallback(const juce::var&) override {}
    void fileDropCallback(const juce::var&) override {}

    ImageComponentWithMouseCallback* getImageComponent() const;

private:
    void updateImage();
    void updateCallbacks();
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
