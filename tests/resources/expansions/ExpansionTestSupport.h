#pragma once

// Helpers the expansion tests share: expansion folders written by hand, a
// package file in the sample archive format and a listener that records what
// the expansion handler tells it.

#include "resources/expansions/ExpansionHandler.h"
#include "tests/modules/sampler/ArchiveTestHelpers.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace runa::test
{

/** Writes the text into the folder's "expansion_info.xml" (creating the folder). */
inline juce::File writeInfoFile(const juce::File& folder, const juce::String& xml)
{
    folder.createDirectory();
    auto f = folder.getChildFile("expansion_info.xml");
    f.replaceWithText(xml, false, false, "\n");
    return f;
}

/** A folder below parent holding an info file that names the expansion. */
inline juce::File makeExpansionFolder(const juce::File& parent, const juce::String& folderName,
                                      const juce::String& name, const juce::String& extraAttributes = {})
{
    const auto folder = parent.getChildFile(folderName);
    writeInfoFile(folder, "<ExpansionInfo Name=\"" + name + "\"" + extraAttributes + "/>");
    return folder;
}

/** A sample archive holding only its metadata text and, when given, a header file. */
inline void writePackage(const juce::File& file, const juce::String& metadataJSON, const juce::String& header = {})
{
    file.getParentDirectory().createDirectory();

    ArchiveBuilder archive;
    archive.metadata(metadataJSON);

    if (header.isNotEmpty())
        archive.header(header);

    ASSERT_TRUE(archive.end().writeTo(file));
}

/** Records the handler's calls. */
struct RecordingExpansionListener : public ExpansionHandler::Listener
{
    void expansionListChanged(Expansion* current) override
    {
        ++numListChanges;
        lastCurrent = current;
    }

    void currentExpansionChanged(Expansion* current) override
    {
        ++numCurrentChanges;
        lastCurrent = current;
    }

    void installStarted(const juce::File& target, const juce::File&, const juce::File& samples) override
    {
        ++numInstallsStarted;
        startedTarget = target;
        startedSamples = samples;
    }

    void installFinished(Expansion* e) override
    {
        ++numInstallsFinished;
        installed = e;
    }

    void logMessage(const juce::String& message, bool isCritical) override
    {
        messages.add(message);
        criticalFlags.add(isCritical);
    }

    void reset()
    {
        numListChanges = numCurrentChanges = numInstallsStarted = numInstallsFinished = 0;
        lastCurrent = installed = nullptr;
        messages.clear();
        criticalFlags.clear();
    }

    int numListChanges = 0, numCurrentChanges = 0, numInstallsStarted = 0, numInstallsFinished = 0;
    Expansion* lastCurrent = nullptr;
    Expansion* installed = nullptr;
    juce::File startedTarget, startedSamples;
    juce::StringArray messages;
    juce::Array<bool> criticalFlags;
};

/** Lets pending asynchronous messages run. */
inline void runMessageLoop(int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

} // namespace runa::test
