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
    juce::Rectangle<float> getFittedBounds() const noexcept { return fittedBounds; }

    /** The drawable of an SVG document, or null for text that is not a
        readable one: nested deeper than maxNestingDepth, or with "use"
        links that form a cycle, chain on too long or are too many. */
    static std::unique_ptr<juce::Drawable> createDrawable(const juce::String& svgText);

    /** The SVG text of the compressed form, empty when it cannot be read. */
    static juce::String decodeText(const juce::String& data);

    static constexpr int maxNestingDepth = 256;

    /** Documents with more "use" links than this are not read. */
    static constexpr int maxLinks = 1024;

private:
    std::unique_ptr<juce::Drawable> drawable;
    juce::Rectangle<float> fittedBounds;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SVGObject)
};

} // namespace runa
