/*
 * Builds the closing row of a documentation page, both as a component and as HTML. The element
 * takes author and date from the page header when it is constructed, and looks up the neighbouring
 * pages when they are first asked for, so that both outputs use the same stored links. The
 * component is made on demand, gets copies of the links and is only resized after that. A click on
 * its button goes back to the parser asynchronously, through a weak reference.
 */
#include "markdown/ContentFooter.h"

#include "markdown/MarkdownDatabaseHolder.h"

namespace runa
{

// The shapes lie in a unit square; drawButtonText scales them to the icon area. A name that
// matches no shape gives an empty path, which is drawn as no icon.
juce::Path MarkdownParser::ContentFooter::Content::Factory::createPath(const juce::String& name)
{
    const auto url = name.startsWith("http") ? name : MarkdownLink::makeUrlId(MarkdownLink::cleanPath(name));
    juce::Path p;

    addId("next");

    if (url == "next")
    {
        // an arrow pointing right
        p.startNewSubPath(0.0f, 0.35f);
        p.lineTo(0.55f, 0.35f);
        p.lineTo(0.55f, 0.1f);
        p.lineTo(1.0f, 0.5f);
        p.lineTo(0.55f, 0.9f);
        p.lineTo(0.55f, 0.65f);
        p.lineTo(0.0f, 0.65f);
        p.closeSubPath();
    }

    addId("discussion");

    if (url == "discussion")
    {
        // a speech bubble
        p.addRoundedRectangle(0.0f, 0.0f, 1.0f, 0.7f, 0.15f);
        // The tail starts at 0.65, inside the bubble that ends at 0.7, so the two shapes join
        // without a gap.
        p.addTriangle(0.2f, 0.65f, 0.45f, 0.65f, 0.2f, 0.95f);
    }

    return p;
}

namespace
{

juce::Font styleFont(const MarkdownStyle& s)
{
    // The style keeps the text size apart from the font, so a font used without this step would
    // not follow fontSize.
    return s.f.withHeight(s.fontSize);
}

juce::String htmlElement(const juce::String& content, const juce::String& tag, const juce::String& attributes)
{
    return MarkdownParser::Element::createHtmlElement(content, tag, attributes);
}

} // namespace

MarkdownParser::ContentFooter::ContentFooter(MarkdownParser& p, int line, const MarkdownPageHeader& pageHeader)
    : Element(p, line), header(pageHeader)
{
    const juce::Colour grey(0xff808080);
    footerText.append("Author: ", grey);
    footerText.append(header.getFirstValue("author") + "\n", grey);
    footerText.append("Modified: ", grey);
    footerText.append(header.getFirstValue("modified"), grey);
    // Only the current page is known here. getLinks passes it to the database and replaces the
    // whole set with the answer.
    links.current = p.getLastLink();
}

MarkdownParser::ContentFooter::~ContentFooter() = default;

const MarkdownDataBase::NeighbourLinks& MarkdownParser::ContentFooter::getLinks()
{
    if (!linksFound)
    {
        // Set before the lookup, so a parser without a holder is not asked again and the links
        // keep just the current page.
        linksFound = true;

        if (auto* h = parent->getDatabaseHolder())
            links = h->getDatabase().getNeighbourLinks(links.current);
    }

    return links;
}

int MarkdownParser::ContentFooter::getRowHeight() const
{
    // The cast applies to the height before the multiplication: a font height of 18.7 gives 18 * 8
    // = 144, not 149.
    return (int)styleFont(getStyle()).getHeight() * 8;
}

// The element keeps ownership, so the returned pointer is valid as long as the element. A call
// with another width resizes the same component.
juce::Component* MarkdownParser::ContentFooter::createComponent(int maxWidth)
{
    if (footerComponent == nullptr)
    {
        const auto& l = getLinks();
        footerComponent = std::make_unique<Content>(*this, l.current, l.next, l.nextTitle);
    }

    footerComponent->setSize(maxWidth, getRowHeight());
    return footerComponent.get();
}

float MarkdownParser::ContentFooter::getHeightForWidth(float width)
{
    // gives up instead of waiting when a worker asking for heights is told to stop
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());

    if (lock.lockWasGained())
        createComponent((int)width);

    // The height does not depend on the width or on the component, so it is right even when the
    // lock was not gained and no row was made.
    return (float)getRowHeight();
}

juce::String MarkdownParser::ContentFooter::generateHtml()
{
    const auto& l = getLinks();
    // A copy, so that the fallback below does not change the stored links.
    auto discussionLink = l.discussion;

    if (!discussionLink.isValid())
    {
        juce::String address;

        if (auto* h = parent->getDatabaseHolder())
            address = h->getDatabase().discussionUrl;

        discussionLink = MarkdownLink({}, address);
    }

    const auto q = juce::String("\"");
    const auto discussion = htmlElement(
        "Join Discussion", "a", "href=" + q + escapeHtml(discussionLink.toString(MarkdownLink::Format::HtmlPath)) + q);
    const auto next =
        "Next: " + htmlElement(escapeHtml(l.nextTitle), "a",
                               "href=" + q + escapeHtml(l.next.toString(MarkdownLink::Format::HtmlPath)) + q);

    auto inner = htmlElement(discussion, "span", "class=" + q + "content-footer-left" + q) + "\n" +
                 htmlElement(next, "span", "class=" + q + "content-footer-right" + q) + "\n";

    const auto meta =
        escapeHtml(header.getFirstValue("author")) + "<br>" + escapeHtml(header.getFirstValue("modified")) + "<br>";
    inner += htmlElement(meta, "p", "class=" + q + "content-footer-metadata" + q);

    return htmlElement(inner, "div", "class=" + q + "content-footer" + q);
}

void MarkdownParser::ContentFooter::Content::ButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button&,
                                                                                     const juce::Colour&, bool over,
                                                                                     bool down)
{
    // A button that is pressed under the mouse gets both layers, which together cover about 0.19
    // (1 - 0.9 * 0.9).
    const auto grey = juce::Colour(0xff808080).withAlpha(0.1f);

    if (over)
        g.fillAll(grey);

    if (down)
        g.fillAll(grey);
}

void MarkdownParser::ContentFooter::Content::ButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b,
                                                                               bool, bool)
{
    auto area = b.getLocalBounds().toFloat();
    const bool left = b.getButtonText() == "Discussion";
    const auto iconWidth = juce::jmin(area.getWidth(), styleFontHeight * 2.0f);
    // The cut also shortens the area, so the title drawn into it below cannot run under the icon.
    auto iconArea = left ? area.removeFromLeft(iconWidth) : area.removeFromRight(iconWidth);

    // With a font height of 20 the button is 40 high, the icon strip 40 wide and the inset 5,
    // which leaves an icon of 30 by 30.
    const auto inset = area.getHeight() / 8.0f;
    iconArea = {iconArea.getX() + inset, iconArea.getY() + inset, juce::jmax(0.0f, iconArea.getWidth() - 2.0f * inset),
                juce::jmax(0.0f, iconArea.getHeight() - 2.0f * inset)};

    auto icon = factory.createPath(b.getButtonText());
    g.setColour(textColour.withAlpha(b.isEnabled() ? 1.0f : 0.1f));

    if (!icon.isEmpty() && !iconArea.isEmpty())
    {
        icon.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);
        g.fillPath(icon);
    }

    g.setFont(font);
    g.drawText("Next: " + title, area.reduced(5.0f),
               (left ? juce::Justification::centredLeft : juce::Justification::centredRight), true);
}

MarkdownParser::ContentFooter::Content::Content(ContentFooter& f, const MarkdownLink& current, const MarkdownLink& next,
                                                const juce::String& title)
    : nextButton("Next"), footer(f), currentLink(current), nextLink(next), nextTitle(title), parser(f.parent),
      textColour(f.getStyle().textColour)
{
    laf.font = styleFont(f.getStyle());
    laf.styleFontHeight = laf.font.getHeight();
    laf.textColour = textColour;
    laf.title = nextTitle;
    nextButton.setLookAndFeel(&laf);
    nextButton.addListener(this);
    nextButton.setEnabled(nextLink.isValid());
    addAndMakeVisible(nextButton);
}

MarkdownParser::ContentFooter::Content::~Content()
{
    // The look and feel is a member of this component, so the button lets go of it before the
    // members are destroyed.
    nextButton.setLookAndFeel(nullptr);
}

void MarkdownParser::ContentFooter::Content::resized()
{
    const auto fh = (int)laf.font.getHeight();
    // Two of the six font heights go to the icon, the rest to the "Next: " prefix and the margins.
    // A title 100 wide at height 20 gives a button 220 wide, or the row's width if that is less.
    const auto titleWidth = laf.font.getStringWidthFloat(nextTitle) + 6.0f * (float)fh;
    const int w = juce::jmin(getWidth(), (int)titleWidth);
    const int h = juce::jmin(getHeight(), 2 * fh);
    nextButton.setBounds(getWidth() - w, 0, w, h);
}

void MarkdownParser::ContentFooter::Content::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.1f));

    // Cut to whole pixels as in resized, so that the free strip matches the button's height. At 20
    // the button ends at 40, the line covers 50 to 52 and the text starts at 68.
    const auto fh = (float)(int)laf.font.getHeight();
    auto area = getLocalBounds().toFloat();
    area.removeFromTop(juce::jmin(area.getHeight(), 2.0f * fh));
    area.removeFromTop(juce::jmin(area.getHeight(), 10.0f));

    g.setColour(textColour.withAlpha(0.2f));
    g.fillRect(area.removeFromTop(juce::jmin(area.getHeight(), 2.0f)));

    area.removeFromTop(juce::jmin(area.getHeight(), 6.0f));
    footer.getFooterText().draw(g, area.reduced(10.0f));
}

void MarkdownParser::ContentFooter::Content::buttonClicked(juce::Button*)
{
    // The callback holds copies and not this component, so it can still run after the row has been
    // deleted.
    juce::WeakReference<MarkdownParser> weak(parser);
    const auto link = nextLink;

    juce::MessageManager::callAsync(
        [weak, link]()
        {
            if (auto* p = weak.get())
                p->gotoLink(link);
        });
}

} // namespace runa
