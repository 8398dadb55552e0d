#pragma once

#include "resources/pools/PoolItemRef.h"
#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** One image of the project's image pool, with opacity, offset, scale and a
    blend mode that its widget applies. */
class ScriptingApi::Content::ScriptImage : public ScriptComponent
{
public:
    enum Properties
    {
        alpha = ScriptComponent::numProperties,
        fileName,
        offset,
        scale,
        blendMode,
        allowCallbacks,
        popupMenuItems,
        popupOnRightClick,
        numAllProperties
    };

    ScriptImage(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                int height);
    ~ScriptImage() override;

    juce::Identifier getObjectName() const override { return "ScriptImage"; }

    /** An image shows no value in the debugger. */
    juce::String debugValueText() const override { return {}; }

    static const juce::StringArray& getBlendModeNames();

    /** An empty name clears the image. */
    void setImageFile(const juce::String& newFileName);
    void setAlpha(double newAlpha);

    /** The position of `blendMode` in the blend mode names, -1 for another name. */
    int getBlendModeIndex() const noexcept { return blendModeIndex; }

    /** What the widget draws: the pooled image, or with a blend mode the
        blended one; the missing-image placeholder at the component's size
        when there is none. */
    juce::Image getCurrentImage() const;
    bool hasImage() const;

    /** `popupMenuItems` as lines, empty ones dropped. */
    juce::StringArray getPopupItems() const;

    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;

protected:
    void applyTypeDeactivations() override;

private:
    void updateBlendedImage();

    juce::Image blendedImage;
    PoolItemRef<juce::Image> image;
    int blendModeIndex = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptImage)
};

} // namespace runa
