#include "frontend/CustomFontEntry.h"

namespace runa
{

CustomFontEntry::CustomFontEntry(juce::Typeface::Ptr tf, const juce::Identifier& fontId)
    : typeface(std::move(tf)), id(fontId)
{
    if (typeface == nullptr)
        return;

    for (int c = FirstMeasured; c <= LastMeasured; ++c)
        advances[static_cast<size_t>(c)] = typeface->getStringWidth(juce::String::charToString(c));

    float lowercase = 0.0f;

    for (int c = 'a'; c <= 'z'; ++c)
        lowercase += advances[static_cast<size_t>(c)];

    fallbackAdvance = lowercase / static_cast<float>('z' - 'a' + 1);
}

juce::String CustomFontEntry::getName() const
{
    return id.isValid() && id.toString().isNotEmpty() ? id.toString() : getTypefaceName();
}

juce::String CustomFontEntry::getTypefaceName() const
{
    return typeface != nullptr ? typeface->getName() : juce::String();
}

bool CustomFontEntry::matches(const juce::String& fontName) const
{
    return getName() == fontName || getTypefaceName() == fontName;
}

float CustomFontEntry::getStringWidth(const juce::String& text, float height, float extraSpacing) const
{
    float sum = 0.0f;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < 31)
            sum += advances[31];
        else if (c < NumAdvances)
            sum += advances[static_cast<size_t>(c)];
        else
            sum += fallbackAdvance;

        sum += extraSpacing;
    }

    return sum * height;
}

} // namespace runa
