#include "dialogs/Factory.h"

#include "css/ComponentSelectors.h"
#include "dialogs/BackgroundTask.h"
#include "dialogs/CodeEditor.h"
#include "dialogs/Constants.h"
#include "dialogs/Container.h"
#include "dialogs/DownloadTask.h"
#include "dialogs/FileAction.h"
#include "dialogs/FileSelector.h"
#include "dialogs/HtmlElement.h"
#include "dialogs/LabelledComponent.h"
#include "dialogs/MarkdownText.h"
#include "dialogs/Table.h"
#include "dialogs/UnzipTask.h"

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

    const std::pair<const char*, CreateFunction> built[] = {
        {"Branch", creator<factory::Branch>()},
        {"FileSelector", creator<factory::FileSelector>()},
        {"Choice", creator<factory::Choice>()},
        {"ColourChooser", creator<factory::ColourChooser>()},
        {"Column", creator<factory::Column>()},
        {"Spacer", creator<factory::Spacer>()},
        {"Image", creator<factory::Image>()},
        {"HtmlElement", creator<factory::HtmlElement>()},
        {"List", creator<factory::List>()},
        {"SimpleText", creator<factory::SimpleText>()},
        {"MarkdownText", creator<factory::MarkdownText>()},
        {"Placeholder", creator<factory::Placeholder>()},
        {"Button", creator<factory::Button>()},
        {"TextInput", creator<factory::TextInput>()},
        {"CodeEditor", creator<factory::CodeEditor>()},
        {"EventLogger", creator<factory::EventLogger>()},
        {"Table", creator<factory::Table>()},
        {"TagList", creator<factory::TagList>()},
        {"Skip", creator<factory::Skip>()},
        {"JavascriptFunction", creator<factory::JavascriptFunction>()},
        {"AppDataFileWriter", creator<factory::AppDataFileWriter>()},
        {"RelativeFileLoader", creator<factory::RelativeFileLoader>()},
        {"FileAction", creator<factory::FileAction>()},
        {"Launch", creator<factory::Launch>()},
        {"LambdaTask", creator<factory::LambdaTask>()},
        {"CommandLineTask", creator<factory::CommandLineTask>()},
        {"CoallascatedTask", creator<factory::CoallascatedTask>()},
        {"DummyWait", creator<factory::DummyWait>()},
        {"PluginDirectories", creator<factory::PluginDirectories>()},
        {"OperatingSystem", creator<factory::OperatingSystem>()},
        {"FileLogger", creator<factory::FileLogger>()},
        {"DirectoryScanner", creator<factory::DirectoryScanner>()},
        {"ProjectInfo", creator<factory::ProjectInfo>()},
        {"PersistentSettings", creator<factory::PersistentSettings>()},
        {"UnzipTask", creator<factory::UnzipTask>()},
        {"CopyAsset", creator<factory::CopyAsset>()},
        {"CopySiblingFile", creator<factory::CopySiblingFile>()},
        {"RlacDecoder", creator<factory::RlacDecoder>()},
        {"HttpRequest", creator<factory::HttpRequest>()},
        {"DownloadTask", creator<factory::DownloadTask>()}};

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

} // namespace factory
} // namespace runa::multipage
