#include "ui/floating_tiles/FloatingTileContent.h"

#include "frontend/MainController.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

namespace floatingtilecontent_detail
{

const juce::Identifier& getColourKey(int index)
{
    static const juce::Identifier keys[] = {"bgColour", "textColour", "itemColour1", "itemColour2", "itemColour3"};
    return keys[index];
}

const juce::Identifier& getBaseKey(int index)
{
    static const juce::Identifier keys[] = {"Type",       "Title", "StyleData", "ColourData",
                                            "LayoutData", "Font",  "FontSize"};
    return keys[index];
}

bool isColourIndex(int index) noexcept
{
    return juce::isPositiveAndBelow(index, (int)FloatingTileContent::numColourIds);
}

/** A stored colour value: hexadecimal text, decimal text or an integer; anything else gives false. */
bool readColour(const juce::var& v, juce::Colour& result)
{
    if (v.isString())
    {
        const auto text = v.toString();

        if (text.containsAnyOf("ABCDEFabcdefx"))
        {
            juce::uint32 value = 0;

            for (auto p = text.getCharPointer(); !p.isEmpty();)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());

                if (digit >= 0)
                    value = (value << 4) | (juce::uint32)digit;
            }

            result = juce::Colour(value);
            return true;
        }

        result = juce::Colour((juce::uint32)(juce::uint64)text.getLargeIntValue());
        return true;
    }

    if (v.isInt() || v.isInt64())
    {
        result = juce::Colour((juce::uint32)(juce::uint64)(juce::int64)v);
        return true;
    }

    return false;
}

} // namespace floatingtilecontent_detail

//==============================================================================

FloatingTileContent::ColourHolder::ColourHolder() = default;

juce::String FloatingTileContent::ColourHolder::colourToText(juce::Colour c)
{
    auto text = juce::String::toHexString((juce::int64)c.getARGB());

    if (text.length() >= 2 && !text.containsAnyOf("abcdef"))
        text = "0x" + text;

    return text;
}

juce::var FloatingTileContent::ColourHolder::toDynamicObject() const
{
    juce::var object(new juce::DynamicObject());

    for (int i = 0; i < numColourIds; ++i)
        storePropertyInObject(object, i, colourToText(colours[i]), colourToText(defaultColours[i]));

    return object;
}

void FloatingTileContent::ColourHolder::fromDynamicObject(const juce::var& object)
{
    for (int i = 0; i < numColourIds; ++i)
    {
        juce::Colour c;

        if (floatingtilecontent_detail::readColour(getPropertyWithDefault(object, i), c))
            colours[i] = c;
    }
}

juce::var FloatingTileContent::ColourHolder::getDefaultProperty(int index) const
{
    if (floatingtilecontent_detail::isColourIndex(index))
        return colourToText(defaultColours[index]);

    return {};
}

juce::Identifier FloatingTileContent::ColourHolder::getDefaultablePropertyId(int index) const
{
    if (floatingtilecontent_detail::isColourIndex(index))
        return floatingtilecontent_detail::getColourKey(index);

    return {};
}

juce::Colour FloatingTileContent::ColourHolder::getColour(int index) const
{
    return floatingtilecontent_detail::isColourIndex(index) ? colours[index] : juce::Colour();
}

void FloatingTileContent::ColourHolder::setColour(int index, juce::Colour c)
{
    if (floatingtilecontent_detail::isColourIndex(index))
        colours[index] = c;
}

juce::Colour FloatingTileContent::ColourHolder::getDefaultColour(int index) const
{
    return floatingtilecontent_detail::isColourIndex(index) ? defaultColours[index] : juce::Colour();
}

void FloatingTileContent::ColourHolder::setDefaultColour(int index, juce::Colour c)
{
    if (floatingtilecontent_detail::isColourIndex(index))
        defaultColours[index] = c;
}

//==============================================================================

FloatingTileContent::FloatingTileContent(FloatingTile* parent)
    : styleData(new juce::DynamicObject()), parentTile(parent)
{
    for (int i = 0; i < numColourIds; ++i)
    {
        colourHolder.setColour(i, juce::Colour());
        colourHolder.setDefaultColour(i, juce::Colour());
    }

    setStyleColour(itemColour3, juce::Colour(0x99ffffff));
}

FloatingTileContent::~FloatingTileContent() = default;

juce::var FloatingTileContent::toDynamicObject() const
{
    juce::var object(new juce::DynamicObject());

    storePropertyInObject(object, TypeKey, getTypeId().toString());
    storePropertyInObject(object, TitleKey, title, juce::String());
    storePropertyInObject(object, StyleDataKey, styleData);
    storePropertyInObject(object, FontKey, fontName);
    storePropertyInObject(object, FontSizeKey, fontSize);
    storePropertyInObject(object, ColourDataKey, colourHolder.toDynamicObject());

    return object;
}

void FloatingTileContent::fromDynamicObject(const juce::var& data)
{
    title = getPropertyWithDefault(data, TitleKey).toString();
    styleData = getPropertyWithDefault(data, StyleDataKey);
    fontName = getPropertyWithDefault(data, FontKey).toString();
    fontSize = (float)getPropertyWithDefault(data, FontSizeKey);
    colourHolder.fromDynamicObject(getPropertyWithDefault(data, ColourDataKey));
}

juce::var FloatingTileContent::getDefaultProperty(int index) const
{
    switch (index)
    {
    case TitleKey:
        return juce::String();
    case StyleDataKey:
        return juce::var(new juce::DynamicObject());
    case ColourDataKey:
        return colourHolder.toDynamicObject();
    case FontKey:
        return "Oxygen Bold";
    case FontSizeKey:
        return 14.0;
    default:
        return {};
    }
}

juce::Identifier FloatingTileContent::getDefaultablePropertyId(int index) const
{
    if (juce::isPositiveAndBelow(index, (int)numBaseProperties))
        return floatingtilecontent_detail::getBaseKey(index);

    return {};
}

FloatingTile* FloatingTileContent::getParentShell() const
{
    return parentTile.getComponent();
}

MainController* FloatingTileContent::getMainController() const
{
    if (auto* tile = getParentShell())
        return tile->getMainController();

    return nullptr;
}

juce::Font FloatingTileContent::getFont() const
{
    auto* mc = getMainController();

    if (fontName.isEmpty())
    {
        if (mc != nullptr)
            if (auto typeface = mc->getFont("Lato Bold"))
                return juce::Font(typeface).withHeight(14.0f);

        return juce::Font("Lato", 14.0f, juce::Font::bold);
    }

    if (mc != nullptr)
        return mc->getFontFromString(fontName, fontSize);

    return juce::Font(fontName, fontSize, juce::Font::plain);
}

void FloatingTileContent::setStyleColour(int index, juce::Colour c)
{
    colourHolder.setColour(index, c);
    colourHolder.setDefaultColour(index, c);
}

juce::String FloatingTileContent::getBestTitle() const
{
    if (customTitle.isNotEmpty())
        return customTitle;

    if (title.isNotEmpty())
        return title;

    return getTitle();
}

void FloatingTileContent::setCustomTitle(const juce::String& newTitle)
{
    customTitle = newTitle;

    if (auto* tile = getParentShell())
    {
        tile->repaint();

        if (auto* container = tile->getParentComponent())
        {
            container->resized();
            container->repaint();
        }
    }

    if (auto* asComponent = dynamic_cast<juce::Component*>(this))
        asComponent->repaint();
}

} // namespace runa
