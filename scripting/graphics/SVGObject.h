#pragma once

#include "scripting/api/ScriptingObjects.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A vector drawing made from the compressed text form of an SVG document.
    The drawable is built on the message thread after construction, so the
    object draws nothing until that has run; unreadable text never draws. */
class ScriptingObjects::SVGObject : public ConstScriptingObject
{
public:
    SVGObject(ProcessorWithScriptingContent* p, const juce::var& svgData);
    ~SVGObject() override;

    juce::Identifier objectTypeId() const override { return "SVG"; }
    juce::String debugNameText() const override { return "SVG"; }
    bool wrappedObjectExists() const override { return true; }

    /** Fits the drawable into the area when it differs from the last one,
        then draws it at the opacity. Message thread only. */
    void draw(juce::Graphics& g, juce::Rectangle<float> area, float opacity);

    /** Message thread only. */
    bool hasDrawable() const noexcept { return drawable != nullptr; }

    /** The drawable of an SVG document through CheckedSvgReader, or null
        for text that is not a readable one. */
    static std::unique_ptr<juce::Drawable> createDrawable(const juce::String& svgText);

    /** The SVG text of the compressed form, empty when it cannot be read. */
    static juce::String decodeText(const juce::String& data);

private:
    std::unique_ptr<juce::Drawable> drawable;
    juce::Rectangle<float> fittedBounds;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SVGObject)
};

} // namespace runa
