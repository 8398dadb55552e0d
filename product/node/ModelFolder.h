#pragma once

#include <string>

namespace juce
{
class File;
} // namespace juce

namespace project
{

/** Where the node looks for its model banks: "Quarn Weald/QuarnOrvel" in the
    user's application-data folder when it holds "violin.qob", else the same
    folder under the machine-wide application-data folder (taken without
    testing). The two application-data folders come from the platform layer
    unless a test or tool replaces them for the whole process. */
class ModelFolder
{
public:
    /** The folder's full path as UTF-8 text. */
    static std::string choose();

    /** Replaces the user's and the machine's application-data folders for
        every later choose(). */
    static void setApplicationDataFolders(const juce::File& userApplicationData,
                                          const juce::File& commonApplicationData);

    /** Back to the platform's folders. */
    static void resetApplicationDataFolders();

    ModelFolder() = delete;
};

} // namespace project
