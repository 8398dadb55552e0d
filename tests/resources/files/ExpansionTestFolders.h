#pragma once

// Expansions switched on in a test controller, as the "FilesOnly" mode does,
// and expansion folders written below its expansions folder.

#include "frontend/MainController.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"

#include <juce_core/juce_core.h>

namespace runa::test
{

/** Plain file-based expansions for every folder found, expansions enabled. */
inline void enableFileExpansions(MainController& mc)
{
    auto& handler = mc.getExpansionHandler();
    handler.setEnabled(true);
    handler.setCreateFunction([&mc](const juce::File& folder) { return new Expansion(&mc, folder); });
}

/** A folder below the expansions folder whose info file names it; nothing is
    scanned. */
inline juce::File writeExpansionFolder(MainController& mc, const juce::String& folderName, const juce::String& name)
{
    auto folder = mc.getExpansionHandler().getExpansionFolder().getChildFile(folderName);
    folder.createDirectory();
    folder.getChildFile("expansion_info.xml")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ExpansionInfo Name=\"" + name + "\"/>\n");
    return folder;
}

/** Writes a file below a folder, with its parent folders. */
inline juce::File writeFileBelow(const juce::File& folder, const juce::String& relativePath,
                                 const juce::String& content = "data")
{
    auto f = folder.getChildFile(relativePath);
    f.getParentDirectory().createDirectory();
    f.replaceWithText(content);
    return f;
}

} // namespace runa::test
