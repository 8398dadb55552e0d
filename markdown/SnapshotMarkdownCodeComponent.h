#pragma once

#include "markdown/MarkdownCodeComponentBase.h"

namespace runa
{

/** A code block shown as a picture: a "floating-tile" block shows what the
    image providers give for its layout's type, fetched once. */
class SnapshotMarkdownCodeComponent : public MarkdownCodeComponentBase
{
public:
    /** Takes the font size of the parser's style. */
    SnapshotMarkdownCodeComponent(int language, const juce::String& code, float width, MarkdownParser* parser);

    /** The picture link, for a floating-tile block. */
    void addImageLinks(juce::Array<MarkdownLink>& links) override;

    /** The HTML of the language without its code. */
    juce::String generateHtml() const override;

    /** The picture's height, at least 50. */
    int getPreferredHeight() const override;

    const MarkdownLink& getPictureLink() const noexcept { return pictureLink; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    MarkdownLink pictureLink;
    mutable juce::Image picture;
};

} // namespace runa
