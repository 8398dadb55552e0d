/*
 * Turns the JSON of a floating-tile block into an image link and shows the image found for it. The
 * picture is fetched when getPreferredHeight is called, and paint draws just what that call has
 * stored.
 */
#include "markdown/SnapshotMarkdownCodeComponent.h"

#include "markdown/MarkdownParser.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

namespace
{

constexpr int floatingTile = 5;

float styleFontSize(const MarkdownParser* p)
{
    return p != nullptr ? p->getStyle().fontSize : MarkdownStyle().fontSize;
}

} // namespace

SnapshotMarkdownCodeComponent::SnapshotMarkdownCodeComponent(int lang, const juce::String& code, float width,
                                                             MarkdownParser* p)
    : MarkdownCodeComponentBase(lang, code, width, styleFontSize(p), p)
{
    createEditor();
    addChildren();

    if (language == floatingTile)
    {
        const auto type = FloatingTile::parseJSON(code).getProperty("Type", "").toString();
        // A layout with Type "Keyboard" links to /images/floating-tile_Keyboard.png; the JSON
        // travels along as payload.
        pictureLink = MarkdownLink({}, "/images/floating-tile_" + type + ".png").withPayload(code);
    }
}

void SnapshotMarkdownCodeComponent::addImageLinks(juce::Array<MarkdownLink>& links)
{
    if (language == floatingTile)
        links.add(pictureLink);
}

juce::String SnapshotMarkdownCodeComponent::generateHtml() const
{
    return createHtmlForCodeBlock(language, {});
}

int SnapshotMarkdownCodeComponent::getPreferredHeight() const
{
    if (language != floatingTile)
        return 50;

    // A fetch that gives no image leaves the picture null, so the next call tries again.
    if (picture.isNull() && parser != nullptr)
        picture = parser->getImage(pictureLink, 800.0f);

    return juce::jmax(50, picture.getHeight());
}

void SnapshotMarkdownCodeComponent::paint(juce::Graphics& g)
{
    if (picture.isValid())
        g.drawImageAt(picture, 0, 0);
}

void SnapshotMarkdownCodeComponent::resized()
{
    // The base's editor stays hidden, as the picture takes its place.
    if (editor != nullptr)
        editor->setVisible(false);
}

} // namespace runa
