#include "dialogs/MarkdownText.h"

#include "css/ComponentSelectors.h"
#include "markdown/SimpleMarkdownDisplay.h"

namespace runa::multipage::factory
{

namespace
{

bool isNameCharacter(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_';
}

juce::String replaceNames(const juce::String& text, const juce::var& values, juce::StringArray& open)
{
    if (!text.containsChar('$'))
        return text;

    juce::String result;
    auto p = text.getCharPointer();

    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        if (c != '$')
        {
            result << juce::String::charToString(c);
            continue;
        }

        // the last character of the text always stays
        if (p.isEmpty())
        {
            result << "$";
            break;
        }

        juce::String name;

        while (!p.isEmpty() && isNameCharacter(*p))
            name << juce::String::charToString(p.getAndAdvance());

        if (name.isEmpty() || open.contains(name) || open.size() >= MarkdownText::MaxReplaceDepth)
            continue;

        const auto value = values.getProperty(juce::Identifier(name), {}).toString();

        if (value.isEmpty())
            continue;

        open.add(name);
        result << replaceNames(value, values, open);
        open.removeString(name);
    }

    return result;
}

} // namespace

juce::Image AssetImageProvider::getImage(const MarkdownLink& link, float width)
{
    if (state == nullptr)
        return {};

    const auto id = link.toString(MarkdownLink::Format::Path).substring(1);
    MarkdownParser::getImageWidthFromLink(link, width);

    for (auto* a : state->assets)
    {
        if (a->type != static_cast<int>(Asset::Type::Image) || a->id != id)
            continue;

        const auto img = a->toImage();

        if (!img.isValid())
            return {};

        // scaled to the width, up as well as down
        const int w = juce::jmax(1, juce::roundToInt(width));
        const int h = juce::jmax(
            1, juce::roundToInt(static_cast<float>(img.getHeight()) * width / static_cast<float>(img.getWidth())));
        return img.rescaled(w, h, juce::Graphics::mediumResamplingQuality);
    }

    return {};
}

//==============================================================================

const juce::Identifier& MarkdownText::getStaticId()
{
    static const juce::Identifier id("MarkdownText");
    return id;
}

MarkdownText::MarkdownText(Dialog& d, int w, const juce::var& obj)
    : PageBase(d, w, obj), width(w), display(std::make_unique<SimpleMarkdownDisplay>())
{
    simple_css::writeClassSelectors(*this, {simple_css::Selector(simple_css::SelectorType::Class, "markdown")}, true);
    display->getRenderer().setImageProvider(new AssetImageProvider(&display->getRenderer(), &d.getState()));
    display->setResizeToFit(true);
    setDefaultStyleSheet("width: 100%; height: auto;");
    simple_css::writeInlineStyleDefault(*display, "width: 100%;");
    addFlexItem(*display);
    forwardInlineStyleToChildren(*this);
    setSize(w, 0);
}

MarkdownText::~MarkdownText() = default;

juce::String MarkdownText::replaceVariables(const juce::String& text, const State& state)
{
    juce::StringArray open;
    return replaceNames(text, state.globalState, open);
}

void MarkdownText::postInit()
{
    PageBase::postInit();

    if (auto* root = simple_css::CSSRootComponent::find(this))
        display->getRenderer().setStyle(root->css.getMarkdownStyle(display.get()));

    auto text = infoObject.getProperty("Text", "").toString();

    if (text.contains("${"))
        text = rootDialog.getState().loadText(text, true);

    text = replaceVariables(text, rootDialog.getState());
    display->setSize(width, 0);
    display->setText(text);
}

void MarkdownText::resized()
{
    PageBase::resized();
    display->resized();
}

//==============================================================================

Dialog::PageBase::DefaultProperties TagList::getDefaultProperties() const
{
    return getTextElementDefaults();
}

Dialog::PageBase::DefaultProperties MarkdownText::getDefaultProperties() const
{
    return getTextElementDefaults();
}

TagList::TagList(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet("display:flex;width:100%;height:auto;flex-wrap:wrap;");
    simple_css::writeClassSelectors(*this, {simple_css::Selector(simple_css::SelectorType::Class, "tag-list")}, true);
}

TagList::~TagList()
{
    for (auto* b : buttons)
        b->removeListener(this);
}

void TagList::postInit()
{
    PageBase::postInit();

    for (auto* b : buttons)
        removeChildComponent(b);

    buttons.clear();

    for (const auto& item : getItems())
    {
        auto* b = buttons.add(new juce::TextButton(item));
        b->setClickingTogglesState(true);
        simple_css::writeClassSelectors(*b, {simple_css::Selector(simple_css::SelectorType::Class, "tag-button")},
                                        false);
        b->addListener(this);
        addFlexItem(*b);
    }

    loadValue();
    resized();
}

void TagList::loadValue()
{
    const auto value = getValueFromGlobalState(juce::Array<juce::var>());

    for (auto* b : buttons)
        b->setToggleState(value.isArray() && value.getArray()->contains(b->getButtonText()),
                          juce::dontSendNotification);
}

void TagList::buttonClicked(juce::Button*)
{
    juce::Array<juce::var> selected;

    for (auto* b : buttons)
        if (b->getToggleState())
            selected.add(b->getButtonText());

    writeState(selected);
    callOnValueChange("click");
}

} // namespace runa::multipage::factory
