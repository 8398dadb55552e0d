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

} // namespace

Factory::Factory()
{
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
        {"ClipboardLoader", creator<factory::ClipboardLoader>()},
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
        CreateFunction f;

        for (const auto& [builtId, c] : built)
            if (juce::String(builtId) == id)
                f = c;

        jassert(f != nullptr);
        items.push_back({id, category, f});
    }
}

Factory::~Factory() = default;

const Factory& Factory::getShared()
{
    // kept to the end of the process: its names outlive the toolkit's pool at exit
    static const auto* shared = new Factory();
    return *shared;
}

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

DummyContent::DummyContent(Dialog& d, const juce::var& obj)
    : PlaceholderContentBase(d, obj), contentType(obj.getProperty("ContentType", "").toString())
{
}

void DummyContent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white.withAlpha(0.1f));
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.drawRect(getLocalBounds(), 1);
    g.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    g.drawText(getText(), getLocalBounds(), juce::Justification::centred, true);
}

namespace factory
{

Placeholder::Placeholder(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    content.reset(d.createContentForType(obj));

    if (content == nullptr)
        content = std::make_unique<DummyContent>(d, obj);

    getProperties().set("inline-style", "display:flex;min-height:32px;width:100%;");
    content->getProperties().set("inline-style", "width:100%;height:100%;");
    addFlexItem(*content);
    setSize(width, 0);
}

Placeholder::~Placeholder() = default;

void Placeholder::postInit()
{
    PageBase::postInit();
    content->postInit();
}

} // namespace factory
} // namespace runa::multipage
