#include "dialogs/Factory.h"

#include "css/ComponentSelectors.h"
#include "dialogs/Container.h"

namespace runa::multipage
{

namespace
{

template <typename T>
Factory::CreateFunction creator()
{
    return [](Dialog& d, int w, const juce::var& obj) -> Dialog::PageBase* { return new T(d, w, obj); };
}

const char* const UIElements = "UI Elements";
const char* const Layout = "Layout";
const char* const Actions = "Actions";
const char* const Constants = "Constants";

constexpr const char* LeafStyle = "width: 100%; height: 40px;";

} // namespace

Factory::Factory()
{
    const auto placeholder = creator<factory::TypePlaceholder>();

    const std::pair<const char*, const char*> types[] = {{"Branch", Layout},
                                                         {"FileSelector", UIElements},
                                                         {"Choice", UIElements},
                                                         {"ColourChooser", UIElements},
                                                         {"Column", Layout},
                                                         {"Spacer", Layout},
                                                         {"Image", Layout},
                                                         {"HtmlElement", Layout},
                                                         {"List", Layout},
                                                         {"SimpleText", Layout},
                                                         {"MarkdownText", Layout},
                                                         {"Placeholder", Layout},
                                                         {"Button", UIElements},
                                                         {"TextInput", UIElements},
                                                         {"Skip", Actions},
                                                         {"Launch", Actions},
                                                         {"DummyWait", Actions},
                                                         {"LambdaTask", Actions},
                                                         {"DownloadTask", Actions},
                                                         {"UnzipTask", Actions},
                                                         {"CommandLineTask", Actions},
                                                         {"RlacDecoder", Actions},
                                                         {"AppDataFileWriter", Actions},
                                                         {"RelativeFileLoader", Constants},
                                                         {"HttpRequest", Actions},
                                                         {"CodeEditor", UIElements},
                                                         {"FileAction", Actions},
                                                         {"ProjectInfo", Constants},
                                                         {"PluginDirectories", Constants},
                                                         {"PersistentSettings", Constants},
                                                         {"CopyAsset", Actions},
                                                         {"CopySiblingFile", Actions},
                                                         {"OperatingSystem", Constants},
                                                         {"EventLogger", Layout},
                                                         {"FileLogger", Constants},
                                                         {"JavascriptFunction", Actions},
                                                         {"Table", UIElements},
                                                         {"TagList", UIElements},
                                                         {"DirectoryScanner", Constants},
                                                         {"ClipboardLoader", Actions},
                                                         {"CoallascatedTask", Actions}};

    const std::pair<const char*, CreateFunction> built[] = {{"Branch", creator<factory::Branch>()},
                                                            {"Column", creator<factory::Column>()},
                                                            {"List", creator<factory::List>()},
                                                            {"SimpleText", creator<factory::SimpleText>()},
                                                            {"Placeholder", creator<factory::Placeholder>()},
                                                            {"Button", creator<factory::Button>()},
                                                            {"TextInput", creator<factory::TextInput>()}};

    for (const auto& [id, category] : types)
    {
        auto f = placeholder;

        for (const auto& [builtId, c] : built)
            if (juce::String(builtId) == id)
                f = c;

        items.push_back({id, category, f});
    }
}

Factory::~Factory() = default;

const Factory::Item* Factory::find(const juce::Identifier& type) const
{
    for (const auto& item : items)
        if (item.id == type)
            return &item;

    return nullptr;
}

Dialog::PageInfo::Ptr Factory::create(const juce::var& infoObject) const
{
    Dialog::PageInfo::Ptr info = new Dialog::PageInfo();
    info->data = infoObject;

    const auto type = infoObject.getProperty("Type", "").toString();

    if (type.isEmpty())
        return nullptr;

    if (const auto* item = find(type))
        info->creator = item->create;

    return info;
}

Dialog::PageBase* Factory::create(Dialog& d, int width, const juce::var& infoObject) const
{
    if (infoObject.getDynamicObject() == nullptr)
        return nullptr;

    if (auto info = create(infoObject))
        return info->create(d, width);

    return nullptr;
}

juce::StringArray Factory::getIdList() const
{
    juce::StringArray ids;

    for (const auto& item : items)
        ids.add(item.id.toString());

    return ids;
}

juce::StringArray Factory::getCategoryList() const
{
    juce::StringArray list;

    for (const auto* category : {UIElements, Layout, Actions, Constants})
    {
        list.add("**" + juce::String(category) + "**");

        for (const auto& item : items)
            if (item.category == category)
                list.add(item.id.toString());
    }

    return list;
}

juce::Colour Factory::getCategoryColour(const juce::Identifier& type) const
{
    const auto name = getCategoryName(type);

    if (name == UIElements)
        return juce::Colour(0xffbe6093);

    if (name == Actions)
        return juce::Colour(0xff9cc05b);

    if (name == Layout)
        return juce::Colour(0xff7eb7c5);

    return juce::Colour(0x00000000);
}

bool Factory::isUIElementOrAction(const juce::Identifier& type) const
{
    const auto* item = find(type);
    return item != nullptr && (item->category == UIElements || item->category == Actions);
}

juce::String Factory::getCategoryName(const juce::Identifier& type) const
{
    const auto* item = find(type);
    return item != nullptr ? item->category : type.toString();
}

//==============================================================================

PlaceholderContentBase::PlaceholderContentBase(Dialog& d, const juce::var& obj) : dialog(d), infoObject(obj) {}

PlaceholderContentBase::~PlaceholderContentBase() = default;

namespace factory
{

TypePlaceholder::TypePlaceholder(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet(LeafStyle);
}

void TypePlaceholder::paint(juce::Graphics& g)
{
    const auto [font, colour] = Dialog::getDefaultFontAndColour(this);
    auto b = getLocalBounds().toFloat().reduced(1.0f);

    g.setColour(colour.withAlpha(0.25f));
    g.drawRoundedRectangle(b, 3.0f, 1.0f);

    const auto text = infoObject.getProperty("Text", "").toString();
    const auto type = infoObject.getProperty("Type", "").toString();

    g.setColour(colour.withAlpha(0.6f));
    g.setFont(font.withHeight(13.0f));
    g.drawText(text.isNotEmpty() ? type + ": " + text : type, b.reduced(8.0f, 0.0f), juce::Justification::centredLeft);
}

Placeholder::Placeholder(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet(LeafStyle);
}

Placeholder::~Placeholder() = default;

void Placeholder::postInit()
{
    PageBase::postInit();
    content.reset(rootDialog.createContentForType(infoObject));

    if (content != nullptr)
    {
        addAndMakeVisible(*content);
        content->postInit();
    }

    resized();
}

void Placeholder::resized()
{
    if (content != nullptr)
        content->setBounds(getLocalBounds());
}

SimpleText::SimpleText(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet(LeafStyle);
}

void SimpleText::paint(juce::Graphics& g)
{
    const auto [font, colour] = Dialog::getDefaultFontAndColour(this);
    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(getStringFromInfoObject("Text"), getLocalBounds(), juce::Justification::centredLeft, 2);
}

TextInput::TextInput(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet(LeafStyle);
    addAndMakeVisible(editor);
    editor.onTextChange = [this] { writeValue(editor.getText()); };
}

void TextInput::postInit()
{
    PageBase::postInit();
    const auto [font, colour] = Dialog::getDefaultFontAndColour(this);
    editor.setTextToShowWhenEmpty(infoObject.getProperty("EmptyText", "").toString(), colour.withAlpha(0.4f));
    editor.setEnabled(static_cast<bool>(infoObject.getProperty("Enabled", true)));
    editor.setTooltip(infoObject.getProperty("Tooltip", "").toString());
    loadValue();
}

void TextInput::loadValue()
{
    editor.setText(readValue().toString(), juce::dontSendNotification);
}

juce::Result TextInput::checkGlobalState(const juce::var&)
{
    if (static_cast<bool>(infoObject.getProperty("Required", false)) && editor.getText().trim().isEmpty())
        return juce::Result::fail("You need to enter a value for " + infoObject.getProperty("Text", "").toString());

    return juce::Result::ok();
}

void TextInput::paint(juce::Graphics& g)
{
    const auto [font, colour] = Dialog::getDefaultFontAndColour(this);
    g.setColour(colour);
    g.setFont(font);
    g.drawText(infoObject.getProperty("Text", "").toString(), getLocalBounds().removeFromLeft(getWidth() / 3),
               juce::Justification::centredLeft);
}

void TextInput::resized()
{
    editor.setBounds(getLocalBounds().withTrimmedLeft(getWidth() / 3).reduced(0, 4));
}

Button::Button(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setDefaultStyleSheet(LeafStyle);
    addAndMakeVisible(button);
    button.onClick = [this]
    {
        if (button.getClickingTogglesState())
            writeValue(button.getToggleState());
        else
            writeValue(true);
    };
}

void Button::postInit()
{
    PageBase::postInit();
    button.setButtonText(infoObject.getProperty("Text", "").toString());
    button.setClickingTogglesState(infoObject.getProperty("ButtonType", "").toString() == "Toggle");
    button.setTooltip(infoObject.getProperty("Tooltip", "").toString());
    button.setEnabled(static_cast<bool>(infoObject.getProperty("Enabled", true)));
    loadValue();
}

void Button::loadValue()
{
    if (button.getClickingTogglesState())
        button.setToggleState(static_cast<bool>(readValue()), juce::dontSendNotification);
}

void Button::resized()
{
    button.setBounds(getLocalBounds().withWidth(juce::jmin(getWidth(), 160)).reduced(0, 2));
}

} // namespace factory
} // namespace runa::multipage
