/*
 * Reads a documentation panel's settings from a layout object and feeds them to a markdown
 * preview. fromDynamicObject() fills the fields and the style first and calls createPreview()
 * last, since that is where they are handed over. createPreview() needs a main controller and a
 * documentation holder; without either it returns with no preview, and a later call tries again.
 * Saving goes the other way, through toDynamicObject(), using the same property indexes and
 * defaults.
 */
#include "ui/display_panels/MarkdownPreviewPanel.h"

#include "frontend/MainController.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "markdown/RunaMarkdownPreview.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

MarkdownPreviewPanel::MarkdownPreviewPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0x00000000));
    setStyleColour(textColour, juce::Colour(0xffffffff));
    setStyleColour(itemColour1, juce::Colour(0xff90ffb1));
    setStyleColour(itemColour2, juce::Colour(0xff708090));
    setStyleColour(itemColour3, juce::Colour(0xff222222));
}

MarkdownPreviewPanel::~MarkdownPreviewPanel() = default;

juce::var MarkdownPreviewPanel::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();
    // Hands over each value together with its default from getDefaultProperty(), so the defaults
    // are kept in one place.
    const auto store = [&](int index, const juce::var& value)
    { storePropertyInObject(object, index, value, getDefaultProperty(index)); };

    store(ShowBack, showBack);
    store(ShowSearch, showSearch);
    store(ShowToc, showToc);
    store(BoldFontName, boldFontName);
    store(FixTocWidth, tocWidth);
    store(StartURL, startURL);
    store(ServerUpdateURL, serverUpdateURL);
    store(CustomContent, customContent);
    return object;
}

void MarkdownPreviewPanel::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);

    serverUpdateURL = getPropertyWithDefault(data, ServerUpdateURL).toString();
    showSearch = (bool)getPropertyWithDefault(data, ShowSearch);
    showBack = (bool)getPropertyWithDefault(data, ShowBack);
    showToc = (bool)getPropertyWithDefault(data, ShowToc);
    startURL = getPropertyWithDefault(data, StartURL).toString();
    customContent = getPropertyWithDefault(data, CustomContent).toString();
    boldFontName = getPropertyWithDefault(data, BoldFontName).toString();

    // getFont: the named font at the panel's size, else the bold built-in one at 14
    style.f = getFont();
    style.fontSize = style.f.getHeight();

    // With no main controller to resolve the name, the bold font is built directly from it. Both
    // ways use the size taken from the normal font above, so bold and plain text match in height.
    if (boldFontName.isNotEmpty())
    {
        auto* mc = getMainController();
        style.useSpecialBoldFont = true;
        style.boldFont = mc != nullptr ? mc->getFontFromString(boldFontName, style.fontSize)
                                       : juce::Font(boldFontName, style.fontSize, juce::Font::bold);
    }

    style.backgroundColour = getStyleColour(bgColour);
    style.textColour = getStyleColour(textColour);
    style.headlineColour = getStyleColour(itemColour1);
    style.linkColour = getStyleColour(itemColour2);

    // Must be read before createPreview(), which passes the width on.
    tocWidth = getIntPropertyWithDefault(data, FixTocWidth);
    createPreview();
}

juce::var MarkdownPreviewPanel::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ShowToc:
    case ShowSearch:
    case ShowBack:
        return true;
    case BoldFontName:
    case ServerUpdateURL:
    case CustomContent:
        return "";
    case FixTocWidth:
        return -1;
    case StartURL:
        return "/";
    // This panel's indexes start at numBaseProperties, so lower ones belong to the base class and
    // are answered there.
    default:
        return FloatingTileContent::getDefaultProperty(index);
    }
}

juce::Identifier MarkdownPreviewPanel::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case ShowToc:
        return "ShowToc";
    case ShowSearch:
        return "ShowSearch";
    case ShowBack:
        return "ShowBack";
    case BoldFontName:
        return "BoldFontName";
    case FixTocWidth:
        return "FixTocWidth";
    case StartURL:
        return "StartURL";
    case ServerUpdateURL:
        return "ServerUpdateURL";
    case CustomContent:
        return "CustomContent";
    default:
        return FloatingTileContent::getDefaultablePropertyId(index);
    }
}

// The header bit is set when either search or back is wanted, as both depend on it here. With the
// bit values given at the declaration, back alone gives 0x08 + 0x80 + 0x02 = 0x8a, and all three
// give 0xce.
int MarkdownPreviewPanel::makeViewOptions(bool search, bool back, bool toc) noexcept
{
    int options = 0x08;

    if (search || back)
        options |= MarkdownPreview::PartHeader;

    if (search)
        options |= MarkdownPreview::PartSearch;

    if (back)
        options |= MarkdownPreview::PartBackForward;

    if (toc)
        options |= MarkdownPreview::PartToc;

    return options;
}

void MarkdownPreviewPanel::createPreview()
{
    auto* mc = getMainController();

    // An existing preview is kept, which makes repeated calls harmless to its state.
    if (preview != nullptr || mc == nullptr)
        return;

    auto* holder = mc->getProjectDocHolder();

    if (holder == nullptr)
        return;

    preview = std::make_unique<RunaMarkdownPreview>(*holder);
    addAndMakeVisible(*preview);

    viewOptions = makeViewOptions(showSearch, showBack, showToc);
    preview->setShownParts(viewOptions);
    preview->setTocWidth(tocWidth);
    preview->setTocBackgroundColour(getStyleColour(itemColour3));
    // The style goes to the renderer and to the preview itself, and both before any content is
    // loaded.
    preview->getRenderer().setStyleData(style);
    preview->setStyleData(style);
    mc->setCurrentMarkdownPreview(preview.get());

    // Custom text wins over the start URL; in that case the database is not rebuilt.
    if (customContent.isNotEmpty())
    {
        preview->setNewText(customContent, true);
    }
    else
    {
        holder->rebuildDatabase();
        preview->gotoLink(MarkdownLink(holder->getDocumentationRootFolder(), startURL));
    }

    // Both ran to no effect while there was no preview, so they are called again now to apply the
    // server URL and the bounds.
    visibilityChanged();
    resized();
}

// Passes the server URL on only while the panel is visible, the holder is a project holder and the
// text looks like a web address. Otherwise the holder's base URL stays as it is.
void MarkdownPreviewPanel::visibilityChanged()
{
    if (preview == nullptr || !isVisible())
        return;

    if (auto* project = dynamic_cast<ProjectDocDatabaseHolder*>(&preview->getHolder()))
        if (juce::URL::isProbablyAWebsiteURL(serverUpdateURL))
            project->setDocumentationBaseUrl(juce::URL(serverUpdateURL));
}

void MarkdownPreviewPanel::paint(juce::Graphics& g)
{
    g.fillAll(getStyleColour(bgColour));
}

void MarkdownPreviewPanel::resized()
{
    if (preview != nullptr)
        preview->setBounds(getParentContentBounds());
}

} // namespace runa
