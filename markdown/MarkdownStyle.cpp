#include "markdown/MarkdownStyle.h"

#include <algorithm>

namespace runa
{

MarkdownStyle::MarkdownStyle() : f(13.0f), boldFont() {}

juce::Font MarkdownStyle::getBoldFont() const
{
    return useSpecialBoldFont ? boldFont : f.boldened();
}

float MarkdownStyle::getHeadlineFactor(int level) const noexcept
{
    return headlineFactors[std::clamp(level, 1, 4) - 1];
}

} // namespace runa
