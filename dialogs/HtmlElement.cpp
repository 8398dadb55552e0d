/*
 * Provides the display elements of a dialog: empty space, text, images, an event console, elements
 * built from HTML markup, and a box that shows an element's type. Most of them edit nothing and
 * report success from their check. The markup element does the most work: its postInit() discards
 * earlier children, converts the markup, applies its styles and script, and has the factory build
 * the element tree.
 */
#include "dialogs/HtmlElement.h"

#include "css/CSSImage.h"
#include "css/ComponentSelectors.h"
#include "dialogs/EventConsole.h"
#include "dialogs/Factory.h"
#include "dialogs/HtmlConverter.h"
#include "dialogs/PropertyIds.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa::multipage::factory
{

Spacer::Spacer(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setSize(width, 0);
}

//==============================================================================

Dialog::PageBase::DefaultProperties SimpleText::getDefaultProperties() const
{
    return getTextElementDefaults();
}

SimpleText::SimpleText(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    auto* text = addTextElement({}, obj.getProperty("Text", "").toString());
    setIsInvisibleWrapper(true);
    // The wrapper is marked invisible first and the style sheet information is updated after that,
    // so the update sees the new setting.
    updateStyleSheetInfo(true);
    setSize(width, text->getHeight());
}

void SimpleText::postInit()
{
    PageBase::postInit();

    // The text display is expected as the first child, where the constructor put it; with another
    // component in front, the text would stay as it was.
    if (getNumChildComponents() > 0)
        if (auto* t = dynamic_cast<SimpleTextDisplay*>(getChildComponent(0)))
            t->setText(getStringFromInfoObject("Text"));
}

//==============================================================================

Image::Image(Dialog& d, int width, const juce::var& obj)
    : PageBase(d, width, obj), imageComponent(std::make_unique<simple_css::CSSImage>())
{
    simple_css::setCustomType(*imageComponent, simple_css::Selector(simple_css::ElementType::Image));
    setSize(width, 0);
    addFlexItem(*imageComponent);
    setDefaultStyleSheet("display:flex;gap:0px;width:100%;height:100px;");
    simple_css::writeInlineStyleDefault(*imageComponent, "width:100%;height:100%;");
}

// Defined here because the header only declares CSSImage, and deleting it through the unique_ptr
// needs the complete type.
Image::~Image() = default;

// A web address is handed over as a URL for the image component to load, while any other source is
// looked up as an asset in the dialog state and set at once.
void Image::postInit()
{
    const auto source = infoObject.getProperty("Source", "").toString();

    if (juce::URL::isProbablyAWebsiteURL(source) || source.startsWith("ftp:"))
        imageComponent->setImage(juce::URL(source));
    else
    {
        imageComponent->setImageDirect(rootDialog.getState().loadImage(source));
        imageComponent->repaint();
    }
}

//==============================================================================

EventLogger::EventLogger(Dialog& d, int width, const juce::var& obj)
    : PageBase(d, width, obj), console(std::make_unique<EventConsole>(d.getState()))
{
    addAndMakeVisible(*console);
    setDefaultStyleSheet("width: 100%; height: 200px;");
    setSize(width, 200);
}

EventLogger::~EventLogger() = default;

// The console is added as a plain child and not as a flex item, so its bounds are set by hand.
void EventLogger::resized()
{
    console->setBounds(getLocalBounds());
}

//==============================================================================

HtmlElement::HtmlElement(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet("width: 100%; height: auto;display:flex;");
}

HtmlElement::~HtmlElement()
{
    // The children are deleted while this element is still complete, before its members and base
    // class go.
    deleteOwnedChildren(children);
}

// May run repeatedly, as each run rebuilds the content. Old children leave the component tree
// before they are deleted, and markup that can't be parsed leaves the element empty.
void HtmlElement::postInit()
{
    PageBase::postInit();

    for (auto* c : children)
        removeChildComponent(c);

    deleteOwnedChildren(children);

    auto code = infoObject.getProperty("Code", "").toString();

    if (code.containsChar('$'))
        code = rootDialog.getState().loadText(code, true);

    auto xml = HtmlConverter::parseMarkup(code);

    if (xml == nullptr)
        return;

    std::unique_ptr<simple_css::StyleSheet::Collection::DataProvider> provider(rootDialog.createDataProvider());
    HtmlConverter converter;
    HtmlConverter::HeadData head;

    // Conversion has to come first, because it fills the head data that applyHead() parses and
    // runs.
    const auto obj = converter.convert(*provider, head, *xml);
    const auto r = HtmlConverter::applyHead(head, *provider, rootDialog.getState());

    // An error in the CSS or script is shown on this element, but the converted elements are still
    // built.
    if (r.failed())
    {
        rootDialog.setCurrentErrorElement(this);
        showHelp(r.getErrorMessage());
    }

    rootDialog.css.setComponentStyleSheets(this, head.collection);

    if (obj.getDynamicObject() == nullptr)
        return;

    if (auto info = Factory::getShared().create(obj))
    {
        info->useGlobalStateObject = false;

        if (auto* p = info->create(rootDialog, getWidth()))
        {
            // The array takes ownership first, then the child joins the layout, and postInit()
            // comes last so that the child can already find its parents.
            children.add(p);
            addFlexItem(*p);
            p->postInit();
        }
    }
}

// Visits a child before its own descendants. The element itself is not passed to the function.
void HtmlElement::forEachChild(const std::function<void(PageBase&)>& f)
{
    for (auto* c : children)
    {
        f(*c);
        c->forEachChild(f);
    }
}

//==============================================================================

Dialog::PageBase::DefaultProperties Type::getDefaultProperties() const
{
    return {{PropertyIds::ID, "Type"}};
}

Type::Type(Dialog& d, int width, const juce::var& obj)
    : PageBase(d, width, obj), typeName(obj.getProperty("Type", "").toString())
{
    getProperties().set("inline-style", "background-color: red; height: 38px;width: 100%;");
    // The inline style was written directly into the properties, so what the CSS cache holds for
    // this component must be dropped.
    d.css.clearCache(this);

    icon = Factory().createPath(typeName);

    // An empty path has no extent to scale. Otherwise the icon is fitted into a 20 by 20 box that
    // begins at x 76.
    if (!icon.isEmpty())
        icon.scaleToFit(76.0f, 6.0f, 20.0f, 20.0f, true);

    setSize(width, 42);
}

void Type::paint(juce::Graphics& g)
{
    PageBase::paint(g);

    const auto b = getLocalBounds().reduced(1);
    g.setColour(juce::Colours::white);
    g.setFont(getCurrentRegularFont(13.0f));
    g.drawText("Type", b, juce::Justification::centredLeft, true);

    // The name starts to the right of the icon. At 300 by 42 the left edge is 42 + 70 = 112, past
    // the icon's end at 96, and the area is 186 wide and 40 high. The limits keep the size from
    // going negative in a tiny box.
    const int left = juce::jmin(getWidth(), getHeight() + 70);
    const auto area =
        juce::Rectangle<int>(left, 1, juce::jmax(0, getWidth() - left - 2), juce::jmax(0, getHeight() - 2));
    g.setColour(Dialog::getDefaultFontAndColour(this).second);
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText(typeName, area, juce::Justification::centredLeft, true);
    g.fillPath(icon);
}

void Type::resized()
{
    PageBase::resized();

    if (helpButton == nullptr)
        return;

    // At 300 by 42 the trimmed height is 32, so a 32 pixel square is cut from the right and
    // reduced by 3 to a 26 pixel button at x 271. In a very small box the reduction shrinks too.
    auto b = getLocalBounds().withTrimmedBottom(10);
    const int side = juce::jmin(b.getWidth(), b.getHeight());
    auto square = b.removeFromRight(side);
    helpButton->setBounds(square.reduced(juce::jmin(3, square.getWidth() / 2), juce::jmin(3, square.getHeight() / 2)));
}

// The type name is fixed by the properties, so the check only writes it back to the state; a
// missing name is an error.
juce::Result Type::checkGlobalState(const juce::var&)
{
    if (typeName.isEmpty())
        return juce::Result::fail("Must define Type property");

    writeState(typeName);
    return juce::Result::ok();
}

} // namespace runa::multipage::factory
