#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A settings file the program refused to read, kept beside its place under
    a name of its own before anything replaces it, so that what the user
    wrote in it is never lost: "<name>.unreadable", numbered when a file of
    that name is there already. */
struct UnreadableFile
{
    /** The name the file would be kept under now. */
    static juce::File getKeptFile(const juce::File& file)
    {
        return file.getSiblingFile(file.getFileName() + ".unreadable").getNonexistentSibling();
    }

    /** Moves the file there: the file it is kept as, or an empty File when
        it could not be moved. */
    static juce::File keepAside(const juce::File& file)
    {
        const auto kept = getKeptFile(file);
        return file.moveFileTo(kept) ? kept : juce::File();
    }
};

} // namespace runa
