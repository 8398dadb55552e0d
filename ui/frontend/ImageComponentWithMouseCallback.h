#pragma once

#include "ui/frontend/MouseCallbackComponent.h"

namespace runa
{

/** The component of a script image: shows one strip of a film-strip image,
    chosen by a vertical offset, with an opacity, and reports mouse activity
    like a panel. */
class ImageComponentWithMouseCallback : public MouseCallbackComponent
{
public:
    ImageComponentWithMouseCallback() = default;

    void setImage(const juce::Image& newImage);
    void setAlpha(float newAlpha);

    /** The top row of the strip shown. */
    void setOffset(int newOffset);

    /** Not below 0.1. */
    void setScale(double newScale);

    const juce::Image& getImage() const noexcept { return image; }
    float getAlpha() const noexcept { return alpha; }
    int getOffset() const noexcept { return offset; }
    double getScale() const noexcept { return scale; }

    /** The strip: the image's full width, as tall as the component's shape
        asks for at that width; under a style-sheet look with an "img" sheet
        for the component, the image as the sheet draws it instead. */
    void paint(juce::Graphics& g) override;

private:
    juce::Image image;
    float alpha = 1.0f;
    int offset = 0;
    double scale = 1.0;

    JUCE_DECLARE_NON_COPYABLE(ImageComponentWithMouseCallback)
};

} // namespace runa
