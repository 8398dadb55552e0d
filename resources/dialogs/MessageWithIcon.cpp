/*
 * Draws the body of modal alert windows, an icon with markdown text beside it, and a placeholder
 * for pictures that cannot be found. The constructor takes icon and style from the look-and-feel
 * it is given and fixes the component's size from them. Painting looks the look-and-feel up again
 * through the enclosing alert window, so both should be the same object for the measured size to
 * fit what is drawn.
 */
#include "resources/dialogs/MessageWithIcon.h"

#include "markdown/MarkdownRenderer.h"
#include "resources/dialogs/DialogUtilities.h"

#include <cmath>

namespace runa
{

namespace messagewithicon_detail
{

constexpr int iconWidth = 74;
constexpr int iconHeight = 82;
const juce::Colour iconColour(0xff90ffb1);

/** The sign of each built-in icon, in type order. */
const char* getIconSign(int iconType) noexcept
{
    switch (iconType)
    {
    case 0:
        return "i";
    case 1:
        return "!";
    case 2:
        return "?";
    case 3:
        return "X";
    default:
        return nullptr;
    }
}

/** A soft green sign in a ring, 74 x 82 pixels. */
juce::Image drawBuiltInIcon(const char* sign)
{
    juce::Image img(juce::Image::ARGB, iconWidth, iconHeight, true);
    juce::Graphics g(img);

    // Centred in 74 x 82, the ring spans x 7 to 67 and y 11 to 71; its 4 pixel stroke reaches 2
    // pixels further out and still stays inside the image.
    const auto ring =
        juce::Rectangle<float>(0.0f, 0.0f, 60.0f, 60.0f).withCentre({iconWidth * 0.5f, iconHeight * 0.5f});
    g.setColour(iconColour);
    g.drawEllipse(ring, 4.0f);

    g.setFont(juce::Font(40.0f, juce::Font::bold));
    g.drawText(sign, ring, juce::Justification::centred, false);
    return img;
}

} // namespace messagewithicon_detail

MessageWithIcon::LookAndFeelMethods::~LookAndFeelMethods() = default;

void MessageWithIcon::LookAndFeelMethods::paintMessage(juce::Graphics& g, MessageWithIcon& message)
{
    // Made through the virtual call on each paint, so a subclass that overrides only createIcon()
    // still gets its icon drawn here.
    auto icon = createIcon(message.getIconType());

    if (icon.isValid())
        g.drawImageAt(icon, 0, 0);

    g.setColour(juce::Colour(0xff999999));

    auto area = message.getLocalBounds().toFloat();
    // A null icon has width 0, which leaves the whole area to the text. With a 74 pixel icon in a
    // 374 pixel body the text gets 300 pixels from x = 74.
    area.removeFromLeft(juce::jmin(area.getWidth(), static_cast<float>(icon.getWidth())));
    message.getRenderer().draw(g, area);
}

MarkdownStyle MessageWithIcon::LookAndFeelMethods::getMessageStyle()
{
    MarkdownStyle s;
    s.fontSize = 14.0f;
    s.textColour = juce::Colours::white.withAlpha(0.8f);
    return s;
}

juce::Image MessageWithIcon::LookAndFeelMethods::createIcon(int iconType)
{
    if (auto* sign = messagewithicon_detail::getIconSign(iconType))
        return messagewithicon_detail::drawBuiltInIcon(sign);

    return {};
}

MessageWithIcon::MessageWithIcon(int iconType, juce::LookAndFeel* laf, const juce::String& message)
    : r(std::make_unique<MarkdownRenderer>(message)), type(iconType)
{
    image = standaloneLaf.createIcon(type);
    auto style = standaloneLaf.getMessageStyle();

    // Any look-and-feel supplies the two fonts, but one that implements LookAndFeelMethods
    // replaces the whole style, including the fonts just set.
    if (laf != nullptr)
    {
        style.f = laf->getAlertWindowFont();
        style.boldFont = laf->getAlertWindowTitleFont();

        if (auto* custom = dynamic_cast<LookAndFeelMethods*>(laf))
        {
            style = custom->getMessageStyle();
            image = custom->createIcon(type);
        }
    }

    // Has to come before the height is asked for, since the line breaks depend on the fonts.
    r->setStyleData(style);

    // Measures the raw message: 200 pixels of text give a width of 230, while 900 are capped at
    // 600 and wrap.
    const float width = juce::jmin(600.0f, style.f.getStringWidthFloat(message) + 30.0f);
    const float height = r->getHeightForWidth(width);

    // Rounding up keeps the last fraction of a pixel, and the icon sets the least height: 40
    // pixels of text beside a built-in icon give 82.
    setSize(image.getWidth() + static_cast<int>(std::ceil(width)),
            juce::jmax(static_cast<int>(std::ceil(height)), image.getHeight()));
}

MessageWithIcon::~MessageWithIcon() = default;

void MessageWithIcon::paint(juce::Graphics& g)
{
    if (auto* window = findParentComponentOfClass<juce::AlertWindow>())
    {
        if (auto* custom = dynamic_cast<LookAndFeelMethods*>(&window->getLookAndFeel()))
        {
            custom->paintMessage(g, *this);
            return;
        }
    }

    standaloneLaf.paintMessage(g, *this);
}

juce::Image createMissingImagePlaceholder(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image img(juce::Image::ARGB, width, height, true);
    juce::Graphics g(img);

    g.fillAll(juce::Colour(0xff808080));
    g.setColour(juce::Colour(0xff000000));
    g.drawRect(0, 0, width, height, 1);

    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText("Missing", juce::Rectangle<int>(1, 1, width - 2, height - 2), juce::Justification::centred, true);
    return img;
}

} // namespace runa
