/*
 * Composes the about text from the stored options and draws it over a plain background or an
 * image. Restoring the options through fromDynamicObject() ends in rebuild(), which loads the
 * image and writes the text; until then the text is empty. paint() draws only what rebuild()
 * prepared, so a changed option, font or text colour shows after another rebuild.
 */
#include "ui/floating_tiles/AboutPagePanel.h"

#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/PoolReference.h"

namespace runa
{

AboutPagePanel::AboutPagePanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    text.setJustification(juce::Justification::left);
    text.setWordWrap(juce::AttributedString::byWord);
    setStyleColour(bgColour, juce::Colours::black);
    setStyleColour(textColour, juce::Colours::white);
    setStyleColour(itemColour1, juce::Colours::white);
}

juce::var AboutPagePanel::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();

    // every key is written, defaults too
    storePropertyInObject(object, CopyrightNotice, copyright, {});
    storePropertyInObject(object, ShowVersion, showVersion, {});
    storePropertyInObject(object, BuildDate, showBuildDate, {});
    storePropertyInObject(object, WebsiteURL, website, {});
    storePropertyInObject(object, ShowProductName, showProductName, {});
    storePropertyInObject(object, UseCustomImage, useCustomImage, {});
    return object;
}

void AboutPagePanel::fromDynamicObject(const juce::var& data)
{
    // The base class goes first and rebuild() last, because the rebuild reads the font and style
    // colours of the base class as well as the fields set here.
    FloatingTileContent::fromDynamicObject(data);

    copyright = getPropertyWithDefault(data, CopyrightNotice).toString();
    showVersion = (bool)getPropertyWithDefault(data, ShowVersion);
    showBuildDate = (bool)getPropertyWithDefault(data, BuildDate);
    website = getPropertyWithDefault(data, WebsiteURL).toString();
    showProductName = (bool)getPropertyWithDefault(data, ShowProductName);
    useCustomImage = (bool)getPropertyWithDefault(data, UseCustomImage);
    rebuild();
}

juce::var AboutPagePanel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ShowProductName:
    case ShowVersion:
    case BuildDate:
        return true;
    case UseCustomImage:
        return false;
    case CopyrightNotice:
    case WebsiteURL:
        return "";
    default:
        return FloatingTileContent::getDefaultProperty(index);
    }
}

juce::Identifier AboutPagePanel::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case ShowProductName:
        return "ShowProductName";
    case UseCustomImage:
        return "UseCustomImage";
    case CopyrightNotice:
        return "CopyrightNotice";
    case ShowVersion:
        return "ShowVersion";
    case BuildDate:
        return "BuildDate";
    case WebsiteURL:
        return "WebsiteURL";
    default:
        // The ids of this class start at numBaseProperties, so lower indices belong to the base
        // class and an index past the last id gets a null identifier.
        return index < numBaseProperties ? FloatingTileContent::getDefaultablePropertyId(index) : juce::Identifier();
    }
}

void AboutPagePanel::rebuild()
{
    text.clear();
    // Dropping the old image first means that a switched-off option or a failed load leaves an
    // invalid image, which paint() skips.
    customImage = {};

    auto* mc = getMainController();

    if (useCustomImage && mc != nullptr)
    {
        const PoolReference ref(mc, "{PROJECT_FOLDER}about.png", FileHandlerBase::Images);

        if (auto image = mc->getExpansionHandler().loadImageReference(ref); image.getData() != nullptr)
            customImage = *image.getData();
    }

    // Font and colour are stored with each run of text as it is appended, not looked up when
    // drawing.
    const auto f = getFont();
    const auto t = getStyleColour(textColour);
    const auto append = [&](const juce::String& s) { text.append(s, f, t); };

    if (showProductName)
        text.append(getProductName() + "\n\n", f.withHeight(18.0f), getStyleColour(itemColour1));

    if (showVersion)
    {
        append("Version: ");
        append(getProductVersion() + "\n\n");
    }

    append("\nBuilt with Runa Version ");
    append(getFrameworkVersion() + "\n");

    if (showBuildDate)
    {
        append("Build Time: ");
        // The flags ask for the date without the time of day.
        append(juce::Time::getCompilationDate().toString(true, false, false, true) + "\n\n");
    }

    if (copyright.isNotEmpty())
        append(copyright + "\n\n");

    if (website.isNotEmpty())
        append(website + "\n");

    repaint();
}

juce::Rectangle<float> AboutPagePanel::getTextArea() const
{
    if (!useCustomImage)
        return getLocalBounds().toFloat();

    const auto h = getHeight();
    // A panel 300 wide and 400 high gives f = 150 and a text area at y = 260, 280 wide and 130
    // high. At a height of 100 the strip is the whole panel, and the area runs from y = 10 for 80.
    // The limits at 0 keep tiny panels from giving negative sizes.
    const auto f = juce::jmin(h, 150);
    return {10.0f, (float)(h - f + 10), (float)juce::jmax(0, getWidth() - 20), (float)juce::jmax(0, f - 20)};
}

void AboutPagePanel::paint(juce::Graphics& g)
{
    g.fillAll(getStyleColour(bgColour));

    // The image is scaled to fit with its proportions kept, so background can remain visible
    // beside it.
    if (useCustomImage && customImage.isValid())
        g.drawImageWithin(customImage, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);

    text.draw(g, getTextArea());
}

} // namespace runa
