#include "dialogs/Constants.h"

#include "core/platform/Platform.h"
#include "dialogs/FileAction.h"
#include "resources/support/XmlFileReader.h"

namespace runa::multipage::factory
{

Constants::Constants(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setSize(width, 0);
}

void Constants::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(b.reduced(juce::jmin(3.0f, b.getWidth() * 0.5f), juce::jmin(3.0f, b.getHeight() * 0.5f)),
                           5.0f);
    g.setColour(Dialog::getDefaultFontAndColour(this).second.withAlpha(0.5f));
    g.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    g.drawText("Constants: " + getDescription(), b, juce::Justification::centred, true);
}

void Constants::setConstant(const juce::Identifier& name, const juce::var& value)
{
    auto& state = rootDialog.getState();
    state.logMessage(MessageType::ValueChange,
                     "Load constant " + name.toString() + " = " + juce::JSON::toString(value, true));

    if (auto* o = state.globalState.getDynamicObject())
        o->setProperty(name, value);
}

//==============================================================================

void PluginDirectories::loadConstants()
{
    if (Platform::getOperatingSystem() == Platform::OperatingSystem::Windows)
    {
        const auto base = juce::File::getSpecialLocation(juce::File::globalApplicationsDirectory);
        setConstant("vstDirectory", base.getChildFile("VSTPlugins").getFullPathName());
        setConstant("vst3Directory", base.getChildFile("Common Files").getChildFile("VST3").getFullPathName());
        setConstant("aaxDirectory", base.getChildFile("Common Files/Avid/Audio/Plug-Ins").getFullPathName());
        return;
    }

    // the user's own plug-in folders: no AAX here
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    setConstant("vstDirectory", home.getChildFile(".vst").getFullPathName());
    setConstant("vst3Directory", home.getChildFile(".vst3").getFullPathName());
    setConstant("aaxDirectory", "");
}

void OperatingSystem::loadConstants()
{
    const auto os = Platform::getOperatingSystem();
    const bool win = os == Platform::OperatingSystem::Windows;
    const bool mac = os == Platform::OperatingSystem::MacOS;
    const bool lin = os == Platform::OperatingSystem::Linux;

    setConstant("WINDOWS", win);
    setConstant("MAC_OS", mac);
    setConstant("LINUX", lin);
    setConstant("NOT_WINDOWS", !win);
    setConstant("NOT_MAC_OS", !mac);
    setConstant("NOT_LINUX", !lin);
    setConstant("OS", static_cast<int>(os));
    setConstant("OS_String", win ? "WIN" : (mac ? "MAC" : "LINUX"));
    setConstant("LINK_FILENAME", Platform::getLinkFileName());
}

void FileLogger::loadConstants()
{
    const auto f =
        Platform::getAbsoluteFile(resolveStateVariables(rootDialog, infoObject.getProperty("Filename", "").toString()));

    if (f != juce::File())
        rootDialog.getState().setLogFile(f);
}

void DirectoryScanner::loadConstants()
{
    juce::Array<juce::var> list;
    const auto folder =
        Platform::getAbsoluteFile(resolveStateVariables(rootDialog, infoObject.getProperty("Source", "").toString()));

    if (folder != juce::File())
    {
        const bool folders = static_cast<bool>(infoObject.getProperty("Directory", false));
        auto wildcard = infoObject.getProperty("Wildcard", "").toString();
        const bool relative = static_cast<bool>(infoObject.getProperty("RelativePath", false));

        if (wildcard.isEmpty())
            wildcard = "*";

        auto children = folder.findChildFiles(folders ? juce::File::findDirectories : juce::File::findFiles, false,
                                              wildcard, juce::File::FollowSymlinks::no);
        children.sort();

        for (const auto& c : children)
            if (!c.isHidden())
                list.add(relative ? c.getFileName() : c.getFullPathName());
    }

    writeState(list);
}

void ProjectInfo::loadConstants()
{
    setConstant("company", rootDialog.getProjectProperty("Company"));
    setConstant("product", rootDialog.getProjectProperty("ProjectName"));
    setConstant("version", rootDialog.getProjectProperty("Version"));
}

//==============================================================================

juce::File PersistentSettings::getSettingsFile() const
{
    const auto company = rootDialog.getProjectProperty("Company").toString();
    const bool useProject = static_cast<bool>(infoObject.getProperty("UseProject", false));
    const auto project = rootDialog.getProjectProperty("ProjectName").toString();
    const auto name = infoObject.getProperty("Filename", "").toString();

    // every part stays one entry of its folder
    if (!Platform::isPlainFileName(company) || (useProject && !Platform::isPlainFileName(project)) ||
        !Platform::isPlainFileName(name))
        return {};

    auto folder = Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData).getChildFile(company);

    if (useProject)
        folder = folder.getChildFile(project);

    const bool json = static_cast<bool>(infoObject.getProperty("ParseJSON", false));
    return folder.getChildFile(name).withFileExtension(json ? ".json" : ".xml");
}

void PersistentSettings::loadConstants()
{
    const auto f = getSettingsFile();

    if (f == juce::File())
        return;

    f.getParentDirectory().createDirectory();
    defaultValues.clear();

    for (const auto& line : getItems())
    {
        const auto name = line.upToFirstOccurrenceOf(":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf(":", false, false).trim().unquoted();

        if (name.isNotEmpty())
            defaultValues.set(name, value);
    }

    values = defaultValues;

    if (static_cast<bool>(infoObject.getProperty("ParseJSON", false)))
    {
        juce::var parsed;

        if (f.existsAsFile() && State::parseJSON(f.loadFileAsString(), parsed).wasOk())
            if (auto* o = parsed.getDynamicObject())
                for (const auto& nv : o->getProperties())
                    values.set(nv.name, nv.value);
    }
    else if (f.existsAsFile())
    {
        juce::String error;

        // a broken file keeps the defaults
        if (auto xml = XmlFileReader::read(f, error))
        {
            if (static_cast<bool>(infoObject.getProperty("UseChildState", false)))
            {
                for (auto* child : xml->getChildIterator())
                    values.set(child->getTagName(), child->getStringAttribute("value"));
            }
            else
            {
                for (int i = 0; i < xml->getNumAttributes(); ++i)
                    values.set(xml->getAttributeName(i), xml->getAttributeValue(i));
            }
        }
    }

    rootDialog.getState().logMessage(MessageType::FileOperation,
                                     "Loading constants from settings file " + f.getFullPathName());

    for (const auto& nv : values)
        setConstant(nv.name, nv.value);
}

juce::Result PersistentSettings::checkGlobalState(const juce::var&)
{
    const auto f = getSettingsFile();

    if (f == juce::File())
        return juce::Result::fail("Can't write setting file");

    auto& state = rootDialog.getState();

    if (values.isEmpty())
    {
        state.logMessage(MessageType::FileOperation, "Skip writing empty setting file to " + f.getFullPathName());
        return juce::Result::ok();
    }

    const auto fileName = infoObject.getProperty("Filename", "").toString();

    for (int i = 0; i < values.size(); ++i)
    {
        const auto name = values.getName(i);
        const auto newValue = state.globalState.getProperty(name, {});
        state.logMessage(MessageType::FileOperation, "change setting " + name.toString() + " in file " + fileName +
                                                         ": " + values.getValueAt(i).toString() + " -> " +
                                                         newValue.toString());
        values.set(name, newValue);
    }

    juce::String text;

    if (static_cast<bool>(infoObject.getProperty("ParseJSON", false)))
    {
        auto* o = new juce::DynamicObject();

        for (const auto& nv : values)
            o->setProperty(nv.name, nv.value);

        text = juce::JSON::toString(juce::var(o), true, 15);
    }
    else
    {
        auto rootName = infoObject.getProperty("ID", "").toString();

        if (!juce::XmlElement::isValidXmlName(rootName))
            rootName = "Settings";

        juce::XmlElement xml(rootName);
        const bool childState = static_cast<bool>(infoObject.getProperty("UseChildState", false));

        for (const auto& nv : values)
        {
            if (!juce::XmlElement::isValidXmlName(nv.name.toString()))
                continue;

            if (childState)
                xml.createNewChildElement(nv.name.toString())->setAttribute("value", nv.value.toString());
            else
                xml.setAttribute(nv.name, nv.value.toString());
        }

        text = xml.toString(XmlFileReader::getWriteFormat());
    }

    f.getParentDirectory().createDirectory();

    if (!f.replaceWithText(text, false, false, "\n"))
        return juce::Result::fail("Can't write setting file");

    return juce::Result::ok();
}

} // namespace runa::multipage::factory
