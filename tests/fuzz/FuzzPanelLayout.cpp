// Untrusted panel layout JSON and markdown page text: a panel reads any
// JSON without failing, what it writes reads back to the same state, a whole
// tile tree loads, lays out, saves and loads again to the same JSON, a
// markdown style reads any JSON and what it writes reads back the same, and a
// page with any links parses and lays out. The JSON is read as tiles read
// theirs (void for text nested deeper than a tile tree may be).

#include "markdown/MarkdownRenderer.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContent.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct FuzzPanel : public runa::FloatingTileContent
{
    FuzzPanel() : FloatingTileContent(nullptr) {}
    juce::Identifier getTypeId() const override { return "FuzzPanel"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);
    const auto json = runa::FloatingTile::parseJSON(text);

    FuzzPanel panel;
    panel.fromDynamicObject(json);

    // also as the colour object alone
    juce::var wrapped(new juce::DynamicObject());
    wrapped.getDynamicObject()->setProperty("ColourData", json);
    FuzzPanel colours;
    colours.fromDynamicObject(wrapped);

    for (auto* p : {&panel, &colours})
    {
        FuzzPanel again;
        again.fromDynamicObject(p->toDynamicObject());

        for (int i = 0; i < runa::FloatingTileContent::numColourIds; ++i)
            FUZZ_CHECK(again.getStyleColour(i) == p->getStyleColour(i));

        FUZZ_CHECK(again.getStoredTitle() == p->getStoredTitle());
        FUZZ_CHECK(again.getFontName() == p->getFontName());
    }

    // the text as a whole tile tree; text that is refused changes nothing
    {
        runa::FloatingTile tile;
        tile.setSize(300, 200);

        if (tile.loadFromJSON(text))
        {
            tile.setSize(310, 190);
            const auto saved = tile.exportAsJSON();
            runa::FloatingTile again;
            FUZZ_CHECK(again.loadFromJSON(saved));
            FUZZ_CHECK(again.exportAsJSON() == saved);
        }
        else
        {
            FUZZ_CHECK(tile.isEmpty());
        }
    }

    const runa::MarkdownLink link({}, text);
    float width = 300.0f;
    runa::MarkdownParser::getImageWidthFromLink(link, width);
    FUZZ_CHECK(!(width > 300.0f));

    runa::MarkdownStyle style;
    FUZZ_CHECK(style.fromJSON(json, [](const juce::String& n) { return juce::Font(n, 12.0f, 0); }));
    FUZZ_CHECK(std::isfinite(style.fontSize));
    runa::MarkdownStyle back;
    back.fromJSON(style.toJSON(true), {});
    FUZZ_CHECK(back.fontSize == style.fontSize);
    FUZZ_CHECK(back.textColour == style.textColour && back.tableLineColour == style.tableLineColour);

    runa::MarkdownRenderer page(text + "\n![x](" + text.substring(0, 64) + ")\n");
    page.setStyleData(style);
    page.getHeightForWidth(200.0f);

    return 0;
}
