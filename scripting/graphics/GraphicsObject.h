#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/graphics/DrawActions.h"

namespace runa
{

/** The Graphics object a paint routine or a look-and-feel function draws on:
    each call converts its arguments once and records one action into the
    object's handler; nothing is drawn at the call. */
class ScriptingObjects::GraphicsObject : public ConstScriptingObject
{
public:
    /** A parent whose paint routines may draw its loaded images by name. */
    class ImageProvider
    {
    public:
        virtual ~ImageProvider();

        /** The image loaded under that name, or a null image. */
        virtual juce::Image getLoadedImage(const juce::String& prettyName) const = 0;
    };

    GraphicsObject(ProcessorWithScriptingContent* p, ConstScriptingObject* parent);
    ~GraphicsObject() override;

    juce::Identifier objectTypeId() const override { return "Graphics"; }
    bool wrappedObjectExists() const override { return true; }

    DrawActions::Handler& getDrawHandler() noexcept { return drawActionHandler; }

    /** The error text of the last checked area or point conversion. */
    const juce::Result& getConversionResult() const noexcept { return conversionResult; }

    void fillAll(const juce::var& colour);
    void setColour(const juce::var& colour);
    void setGradientFill(const juce::var& gradientData);
    void setOpacity(const juce::var& alpha);
    void setFont(const juce::var& fontName, const juce::var& fontSize);
    void setFontWithSpacing(const juce::var& fontName, const juce::var& fontSize, const juce::var& spacing);
    float getStringWidth(const juce::var& text);

    void fillRect(const juce::var& area);
    void drawRect(const juce::var& area, const juce::var& borderSize);
    void fillRoundedRectangle(const juce::var& area, const juce::var& cornerData);
    void drawRoundedRectangle(const juce::var& area, const juce::var& cornerData, const juce::var& borderSize);
    void fillEllipse(const juce::var& area);
    void drawEllipse(const juce::var& area, const juce::var& lineThickness);
    void drawLine(const juce::var& x1, const juce::var& x2, const juce::var& y1, const juce::var& y2,
                  const juce::var& lineThickness);
    void drawHorizontalLine(const juce::var& y, const juce::var& x1, const juce::var& x2);
    void drawVerticalLine(const juce::var& x, const juce::var& y1, const juce::var& y2);
    void fillTriangle(const juce::var& area, const juce::var& angle);
    void drawTriangle(const juce::var& area, const juce::var& angle, const juce::var& lineThickness);

    void drawAlignedText(const juce::var& text, const juce::var& area, const juce::var& alignment);
    void drawFittedText(const juce::var& text, const juce::var& area, const juce::var& alignment,
                        const juce::var& maxLines, const juce::var& scale);
    void drawText(const juce::var& text, const juce::var& area);
    void drawAlignedTextShadow(const juce::var& text, const juce::var& area, const juce::var& alignment,
                               const juce::var& shadowData);
    void drawMultiLineText(const juce::var& text, const juce::var& xy, const juce::var& maxWidth,
                           const juce::var& alignment, const juce::var& leading);

    void drawImage(const juce::var& imageName, const juce::var& area, const juce::var& xOffset,
                   const juce::var& yOffset);
    void fillPath(const juce::var& path, const juce::var& area);
    void drawPath(const juce::var& path, const juce::var& area, const juce::var& strokeType);

    void drawDropShadow(const juce::var& area, const juce::var& colour, const juce::var& radius);
    void drawDropShadowFromPath(const juce::var& path, const juce::var& area, const juce::var& colour,
                                const juce::var& radius, const juce::var& offset);
    void addDropShadowFromAlpha(const juce::var& colour, const juce::var& radius);

    void rotate(const juce::var& angle, const juce::var& centre);
    void flip(const juce::var& horizontally, const juce::var& totalArea);

    void beginLayer(const juce::var& drawOnParent);
    void beginBlendLayer(const juce::var& blendMode, const juce::var& alpha);
    void endLayer();

    /* Effects on the innermost open layer; without one they record nothing. */
    void gaussianBlur(const juce::var& blurAmount);
    void boxBlur(const juce::var& blurAmount);
    void desaturate();
    void applyHSL(const juce::var& hue, const juce::var& saturation, const juce::var& lightness);
    void applyGamma(const juce::var& gamma);
    void applyGradientMap(const juce::var& darkColour, const juce::var& brightColour);
    void applySharpness(const juce::var& delta);
    void applySepia();
    void applyVignette(const juce::var& amount, const juce::var& radius, const juce::var& falloff);
    void applyMask(const juce::var& path, const juce::var& area, const juce::var& invert);

    /** Records a noise overlay: a floating-point amount over the parent
        component's area, or an object with "alpha", "monochromatic",
        "scaleFactor" (-1: the display scale) and "area". */
    void addNoise(const juce::var& noiseAmount);

    /** Records the renderer's own markdown action; anything else records nothing. */
    void drawMarkdownText(const juce::var& markdownRenderer);

    void drawRepaintMarker(const juce::var& label);

    /** Records the SVG object fitted into the bounds at the opacity. */
    void drawSVG(const juce::var& svgObject, const juce::var& bounds, const juce::var& opacity);

    /** Records the FFT object's current spectrum image (shared) into the area. */
    void drawFFTSpectrum(const juce::var& fftObject, const juce::var& area);

    /** Records the shader filling the area; false and nothing recorded for
        anything but a shader. */
    bool applyShader(const juce::var& shader, const juce::var& area);

    /** The triangle of fillTriangle: pointing up at angle 0, filling the area. */
    static juce::Path createTriangle(juce::Rectangle<float> area, float angle);

private:
    void add(DrawActions::ActionBase* a) { drawActionHandler.addDrawAction(a); }
    /** Adds the effect to the open layer, else gives the message. */
    void addEffect(DrawActions::PostActionBase* a, const char* messageWithoutLayer);
    juce::Justification justification(const juce::var& alignment);
    /** An area converted with the result kept in conversionResult. */
    juce::Rectangle<float> checkedArea(const juce::var& v);

    juce::Font currentFont;
    juce::String currentFontName;
    float currentKerning = 0.0f;
    float currentFontHeight = 13.0f;
    juce::Result conversionResult = juce::Result::ok();
    juce::WeakReference<ConstScriptingObject> parent;
    DrawActions::Handler drawActionHandler;
};

} // namespace runa
