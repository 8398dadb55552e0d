#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace runa::test
{

/** Points the user's application-data folder (XDG_CONFIG_HOME) at a fresh
    folder for the object's lifetime. */
struct ScopedConfigHome
{
    ScopedConfigHome()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previous = old;

        setenv("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        folder.getFile().createDirectory();
    }

    ~ScopedConfigHome()
    {
        if (previous.isNotEmpty())
            setenv("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");

        folder.getFile().deleteRecursively();
    }

    juce::TemporaryFile folder;
    juce::String previous;
};

} // namespace runa::test
