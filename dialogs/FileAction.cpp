#include "dialogs/FileAction.h"

#include "core/platform/Platform.h"
#include "dialogs/MarkdownText.h"

namespace runa::multipage::factory
{

juce::File getProjectAppDataFolder(const Dialog& d)
{
    const auto company = d.getProjectProperty("Company").toString();
    const auto project = d.getProjectProperty("ProjectName").toString();

    if (!Platform::isPlainFileName(company) || !Platform::isPlainFileName(project))
        return {};

    return Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData)
        .getChildFile(company)
        .getChildFile(project);
}

juce::String resolveStateVariables(const Dialog& d, const juce::String& text)
{
    if (!text.containsChar('$'))
        return text;

    return MarkdownText::replaceVariables(text, d.getState());
}

//==============================================================================

AppDataFileWriter::AppDataFileWriter(Dialog& d, int width, const juce::var& obj) : ImmediateAction(d, width, obj)
{
    if (obj.getProperty("Target", "").toString() == "LinkFile")
        if (const auto folder = getProjectAppDataFolder(d); folder != juce::File())
            targetFile = folder.getChildFile(Platform::getLinkFileName());
}

juce::String AppDataFileWriter::getDescription() const
{
    return "writeAppDataFile(" + infoObject.getProperty("ID", "").toString() + ")";
}

juce::Result AppDataFileWriter::performAction()
{
    auto& state = rootDialog.getState();
    auto text = getValueFromGlobalState("").toString();

    if (text.isEmpty() || targetFile == juce::File())
        return juce::Result::fail("No link file target");

    if (text.trim().startsWith("${"))
    {
        text = state.loadText(text.trim());

        if (text == "None")
            text = {};
    }

    text = resolveStateVariables(rootDialog, text);

    if (!targetFile.existsAsFile())
        state.addWrittenFile(targetFile, true);

    if (!targetFile.getParentDirectory().isDirectory())
        targetFile.getParentDirectory().createDirectory();

    if (!targetFile.replaceWithText(text, false, false, "\n"))
        return juce::Result::fail("Couldn't write file");

    return juce::Result::ok();
}

void AppDataFileWriter::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(b.reduced(juce::jmin(3.0f, b.getWidth() * 0.5f), juce::jmin(3.0f, b.getHeight() * 0.5f)),
                           5.0f);

    const auto value = getValueFromGlobalState("").toString();
    g.setColour(Dialog::getDefaultFontAndColour(this).second.withAlpha(0.5f));
    g.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    g.drawText(targetFile.getFullPathName() + ":", b, juce::Justification::centredTop);
    g.drawText("\n" + (value.isEmpty() ? "unspecified (" + id.toString() + ")" : value), b,
               juce::Justification::centredBottom);
}

//==============================================================================

juce::StringArray RelativeFileLoader::getLocationNames()
{
    return {"userHomeDirectory",
            "userDocumentsDirectory",
            "userDesktopDirectory",
            "userMusicDirectory",
            "userMoviesDirectory",
            "userPicturesDirectory",
            "userApplicationDataDirectory",
            "commonApplicationDataDirectory",
            "commonDocumentsDirectory",
            "tempDirectory",
            "currentExecutableFile",
            "currentApplicationFile",
            "invokedExecutableFile",
            "hostApplicationPath",
            "windowsSystemDirectory",
            "globalApplicationsDirectory",
            "parentDirectory",
            "projectAppDataDirectory"};
}

juce::Result RelativeFileLoader::performAction()
{
    const auto names = getLocationNames();
    const int index = names.indexOf(infoObject.getProperty("SpecialLocation", "").toString());

    if (index < 0)
        return juce::Result::fail("Can't parse location type");

    using L = juce::File::SpecialLocationType;

    // by name: the enum has no Windows system folder on other platforms
    static const std::pair<const char*, L> locations[] = {
        {"userHomeDirectory", L::userHomeDirectory},
        {"userDocumentsDirectory", L::userDocumentsDirectory},
        {"userDesktopDirectory", L::userDesktopDirectory},
        {"userMusicDirectory", L::userMusicDirectory},
        {"userMoviesDirectory", L::userMoviesDirectory},
        {"userPicturesDirectory", L::userPicturesDirectory},
        {"userApplicationDataDirectory", L::userApplicationDataDirectory},
        {"commonApplicationDataDirectory", L::commonApplicationDataDirectory},
        {"commonDocumentsDirectory", L::commonDocumentsDirectory},
        {"tempDirectory", L::tempDirectory},
        {"currentExecutableFile", L::currentExecutableFile},
        {"currentApplicationFile", L::currentApplicationFile},
        {"invokedExecutableFile", L::invokedExecutableFile},
        {"hostApplicationPath", L::hostApplicationPath},
        {"globalApplicationsDirectory", L::globalApplicationsDirectory}};

    const auto name = names[index];
    juce::File base;

    if (name == "projectAppDataDirectory")
        base = getProjectAppDataFolder(rootDialog);
    else if (name == "parentDirectory")
        base = juce::File::getSpecialLocation(L::currentApplicationFile).getParentDirectory();
    else if (name == "windowsSystemDirectory")
        base = Platform::getSpecialFolder(Platform::SpecialFolder::SystemLibraries);
    else
        for (const auto& [n, l] : locations)
            if (name == n)
                base = juce::File::getSpecialLocation(l);

    if (base == juce::File())
        return juce::Result::fail("Can't parse location type");

    const auto relative = resolveStateVariables(rootDialog, infoObject.getProperty("RelativePath", "").toString());
    auto f = relative.isNotEmpty() ? Platform::getChildFile(base, relative) : base;

    if (static_cast<bool>(infoObject.getProperty("Required", false)) && !f.exists())
        return juce::Result::fail("Can't find " + f.getFullPathName());

    if (getValueFromGlobalState("").toString().isEmpty())
        writeState(f.getFullPathName());

    return juce::Result::ok();
}

//==============================================================================

juce::StringArray FileAction::getActionTypeNames()
{
    return {"CheckIfExists", "DeleteFile",   "CopyFile",    "MoveFile",
            "LoadAsString",  "LoadAsObject", "WriteString", "WriteObject"};
}

bool FileAction::isProtectedFolder(const juce::File& f)
{
    // the root and the folders right under it (/tmp, /usr, /home, ...)
    if (f == juce::File() || f.getParentDirectory() == f ||
        f.getParentDirectory().getParentDirectory() == f.getParentDirectory())
        return true;

    using L = juce::File::SpecialLocationType;

    // a special folder, or one that holds it
    for (auto l : {L::userHomeDirectory, L::userDocumentsDirectory, L::userDesktopDirectory, L::userMusicDirectory,
                   L::userMoviesDirectory, L::userPicturesDirectory, L::userApplicationDataDirectory,
                   L::commonApplicationDataDirectory, L::commonDocumentsDirectory, L::tempDirectory,
                   L::globalApplicationsDirectory})
    {
        const auto special = juce::File::getSpecialLocation(l);

        if (f == special || special.isAChildOf(f))
            return true;
    }

    return false;
}

juce::Result FileAction::performAction()
{
    const int type = getActionTypeNames().indexOf(infoObject.getProperty("ActionType", "").toString());

    if (type < 0)
        return juce::Result::ok();

    const bool simulate = static_cast<bool>(infoObject.getProperty("SimulateFileAction", false));
    const auto target = resolveStateVariables(rootDialog, infoObject.getProperty("Target", "").toString());
    const auto source = resolveStateVariables(rootDialog, infoObject.getProperty("Source", "").toString());
    const auto targetFile = Platform::getAbsoluteFile(target);
    const auto sourceFile = Platform::getAbsoluteFile(source);
    auto& globalState = rootDialog.getState().globalState;

    auto report = [&](const juce::String& detail)
    {
        auto line = juce::String(simulate ? "SIMULATE " : "PERFORM ") + "File Action: " + getActionTypeNames()[type];

        if (source.isNotEmpty())
            line << ", Source: " << source;

        if (target.isNotEmpty())
            line << ", Target: " << target;

        if (detail.isNotEmpty())
            line << " - " << detail;

        logAction(line);
    };

    auto setGlobal = [&](const juce::var& v)
    {
        if (auto* o = globalState.getDynamicObject(); o != nullptr && target.isNotEmpty())
            o->setProperty(target, v);
    };

    switch (static_cast<ActionType>(type))
    {
    case ActionType::CheckIfExists:
    {
        const bool exists = sourceFile.exists();
        report(exists ? "File exists" : "File doesn't exist");

        if (!simulate && target.isNotEmpty())
            setGlobal(exists);

        break;
    }
    case ActionType::DeleteFile:
        report("File to delete: " + targetFile.getFullPathName());

        if (!simulate && target.isNotEmpty() && targetFile != juce::File())
        {
            if (targetFile.isDirectory() && !targetFile.isSymbolicLink())
            {
                if (!isProtectedFolder(targetFile))
                    targetFile.deleteRecursively(false);
            }
            else
            {
                targetFile.deleteFile();
            }
        }

        break;
    case ActionType::CopyFile:
    case ActionType::MoveFile:
    {
        const bool move = type == static_cast<int>(ActionType::MoveFile);
        report({});

        if (simulate || source.isEmpty() || target.isEmpty())
            break;

        if (sourceFile == juce::File() || targetFile == juce::File())
            return juce::Result::fail("Couldn't copy file");

        const bool ok = move ? sourceFile.moveFileTo(targetFile) : sourceFile.copyFileTo(targetFile);

        if (!ok)
            return juce::Result::fail("Couldn't copy file");

        break;
    }
    case ActionType::LoadAsString:
    {
        const auto text = sourceFile.existsAsFile() ? sourceFile.loadFileAsString() : juce::String();
        report(text);

        if (!simulate && target.isNotEmpty())
            setGlobal(text);

        break;
    }
    case ActionType::LoadAsObject:
    {
        juce::var value;

        if (sourceFile.existsAsFile())
            State::parseJSON(sourceFile.loadFileAsString(), value);

        report(juce::JSON::toString(value, true));

        if (!simulate && target.isNotEmpty())
            setGlobal(value);

        break;
    }
    case ActionType::WriteString:
    case ActionType::WriteObject:
    {
        report({});

        if (simulate || source.isEmpty())
            break;

        const auto text =
            type == static_cast<int>(ActionType::WriteObject) ? juce::JSON::toString(juce::var(source)) : source;

        // replaceWithText writes a temporary sibling and swaps it in when complete
        if (targetFile == juce::File() || !targetFile.replaceWithText(text, false, false, "\n"))
            return juce::Result::fail("Couldn't write file");

        break;
    }
    case ActionType::numActionTypes:
        break;
    }

    return juce::Result::ok();
}

//==============================================================================

Launch::Launch(Dialog& d, int width, const juce::var& obj)
    : ImmediateAction(d, width, obj), target(obj.getProperty("Text", "").toString()),
      arguments(obj.getProperty("Args", "").toString())
{
}

juce::String Launch::getDescription() const
{
    return "launch(" + resolveStateVariables(rootDialog, target).quoted() + ")";
}

juce::Result Launch::performAction()
{
    const auto t = resolveStateVariables(rootDialog, target);
    const auto args = resolveStateVariables(rootDialog, arguments).trim();

    if (juce::URL::isProbablyAWebsiteURL(t))
    {
        const auto address = t.startsWithIgnoreCase("http:") || t.startsWithIgnoreCase("https:") ? t : "https://" + t;
        Platform::openUrl(address);
        return juce::Result::ok();
    }

    const auto f = Platform::getAbsoluteFile(t);

    if (f == juce::File())
        return juce::Result::ok();

    if (!f.exists())
        return juce::Result::fail("The file does not exist");

    if (f.isDirectory())
        Platform::revealToUser(f);
    else if (args.isNotEmpty())
        Platform::startProgramOrOpen(f, juce::StringArray(args));
    else
        Platform::startProgramOrOpen(f, {});

    return juce::Result::ok();
}

} // namespace runa::multipage::factory
