/*
 * Decodes the compressed text in the constructor, then builds the drawable in a message posted to
 * the message thread, where draw also uses it. Decoding or parsing failures leave the drawable
 * null, and draw then does nothing.
 */
#include "scripting/graphics/SVGObject.h"

#include "core/gui/CheckedSvgReader.h"
#include "core/util/MemoryBlockText.h"
#include "scripting/graphics/ScriptShader.h"

namespace runa
{

ScriptingObjects::SVGObject::SVGObject(ProcessorWithScriptingContent* p, const juce::var& svgData)
    : ConstScriptingObject(p, 0)
{
    auto text = decodeText(svgData.toString());

    if (text.isEmpty())
        return;

    // The object may be gone before the message runs, so the callback holds a weak reference and
    // its own copy of the text.
    juce::WeakReference<SVGObject> weakThis(this);
    juce::MessageManager::callAsync(
        [weakThis, text]()
        {
            if (auto* s = weakThis.get())
                if (auto d = createDrawable(text))
                    s->drawable = std::move(d);
        });
}

ScriptingObjects::SVGObject::~SVGObject()
{
    // Clears the weak references first, so a callback still waiting finds null.
    masterReference.clear();
}

juce::String ScriptingObjects::SVGObject::decodeText(const juce::String& data)
{
    juce::MemoryBlock frame;

    if (!MemoryBlockText::decode(data, frame))
        return {};

    juce::String text;
    ScriptShader::expandText(frame, text);
    return text;
}

std::unique_ptr<juce::Drawable> ScriptingObjects::SVGObject::createDrawable(const juce::String& svgText)
{
    return CheckedSvgReader::createDrawable(svgText);
}

void ScriptingObjects::SVGObject::draw(juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    if (drawable == nullptr)
        return;

    // Refits only when the area changes; repeated draws into one area reuse the transform.
    if (area != fittedBounds)
    {
        drawable->setTransformToFit(area, juce::RectanglePlacement(juce::RectanglePlacement::centred));
        fittedBounds = area;
    }

    drawable->draw(g, opacity);
}

} // namespace runa
