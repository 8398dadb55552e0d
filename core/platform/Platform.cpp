#include "core/platform/Platform.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace runa
{

juce::File Platform::getSpecialFolder(SpecialFolder folder)
{
    using F = juce::File;

    switch (folder)
    {
    case SpecialFolder::UserApplicationData:
        return F::getSpecialLocation(F::userApplicationDataDirectory);
    case SpecialFolder::CommonApplicationData:
        return F::getSpecialLocation(F::commonApplicationDataDirectory);
    case SpecialFolder::UserDocuments:
        return F::getSpecialLocation(F::userDocumentsDirectory);
    case SpecialFolder::UserDesktop:
        return F::getSpecialLocation(F::userDesktopDirectory);
    case SpecialFolder::ProgramFiles:
    {
        // Installed content goes where the user can write it: XDG's data home.
        auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});

        if (F::isAbsolutePath(xdg))
            return F(xdg);

        return F::getSpecialLocation(F::userHomeDirectory).getChildFile(".local/share");
    }
    case SpecialFolder::Temporary:
        return F::getSpecialLocation(F::tempDirectory);
    }

    return {};
}

juce::String Platform::getUserName()
{
    return juce::SystemStats::getLogonName();
}

std::FILE* Platform::openFileUtf8(const char* utf8Path, const char* mode)
{
    if (utf8Path == nullptr || mode == nullptr)
        return nullptr;

    // POSIX paths are bytes; UTF-8 passes through unchanged. A folder is not
    // a file here, as on Windows (fopen would open it and fail every read).
    struct stat info;
    if (::stat(utf8Path, &info) == 0 && S_ISDIR(info.st_mode))
        return nullptr;

    return std::fopen(utf8Path, mode);
}

juce::String Platform::readRegistryString(const juce::String&, const juce::String&)
{
    return {};
}

bool Platform::isDrivePath(const juce::String& path)
{
    return path.length() >= 3 && juce::CharacterFunctions::isLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

bool Platform::isAbsolutePath(const juce::String& path)
{
    if (path.startsWithChar('{'))
        return false;

    return path.substring(1).startsWith(":\\") || path.startsWithChar('/') || juce::File::isAbsolutePath(path);
}

} // namespace runa
