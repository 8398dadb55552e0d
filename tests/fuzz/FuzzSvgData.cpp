// Untrusted SVG input of script SVG objects: the compressed text form, the
// zstd frame it holds and the SVG text itself. Nothing crashes, hangs or
// allocates past the frame limit; what yields a drawable draws.

#include "core/util/MemoryBlockText.h"
#include "scripting/graphics/SVGObject.h"
#include "scripting/graphics/ScriptShader.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{

void drawOnce(const juce::String& svgText)
{
    if (auto d = runa::ScriptingObjects::SVGObject::createDrawable(svgText))
    {
        juce::Image img(juce::Image::ARGB, 16, 16, true);
        juce::Graphics g(img);
        d->setTransformToFit({0.0f, 0.0f, 16.0f, 16.0f}, juce::RectanglePlacement::centred);
        d->draw(g, 1.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Shader = runa::ScriptingObjects::ScriptShader;
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);
    const auto text = fuzztext::toText(data, size);

    // the text form as a script passes it
    drawOnce(runa::ScriptingObjects::SVGObject::decodeText(text));

    // the bytes as a zstd frame
    juce::String expanded;
    Shader::expandText(juce::MemoryBlock(data, size), expanded);
    drawOnce(expanded);

    // the bytes as the document, and that document through the whole form
    drawOnce(text);
    const auto frame = Shader::compressText(text);
    drawOnce(
        runa::ScriptingObjects::SVGObject::decodeText(runa::MemoryBlockText::encode(frame.getData(), frame.getSize())));
    return 0;
}
