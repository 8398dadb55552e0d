// Untrusted picture files (documentation pages and their cache, downloads,
// dialog assets, style-sheet images): the bytes through the checked picture
// reader, then as an ".svg" picture through the vector reader, drawn, and as
// SVG text through the interface's renderer. Nothing crashes, hangs or reads
// outside the bytes; a picture has a size within the reader's limit.

#include "core/gui/CheckedImageReader.h"
#include "core/gui/GraphicsUtilities.h"
#include "markdown/MarkdownParser.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // made once and kept to the end: shutting the toolkit down at exit races its singletons
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);
    constexpr auto maxSide = runa::CheckedImageReader::maxSide;

    const auto img = runa::CheckedImageReader::load(data, size);
    FUZZ_CHECK(!img.isValid() || (img.getWidth() > 0 && img.getHeight() > 0 &&
                                  (std::uint64_t)img.getWidth() * (std::uint64_t)img.getHeight() <=
                                      (std::uint64_t)maxSide * maxSide));

    if (auto d = runa::MarkdownParser::readVectorPicture(data, size, true))
    {
        const auto drawn = runa::MarkdownParser::renderDrawableAtWidth(d.get(), 64.0f);
        FUZZ_CHECK(!drawn.isValid() || drawn.getWidth() <= 64);
    }

    runa::GraphicsUtilities::renderSvgToImage(fuzztext::toText(data, size), 16, 16);
    return 0;
}
