/*
 * Stands in for the project that the exporter and importer dialogs query. The folders lie below
 * one temporary directory, which exists from construction to destruction, and the project's sample
 * maps are trees kept in memory. Public fields are the inputs: a test sets them, usually before it
 * builds a dialog, and the overrides hand them out. Traffic the other way is recorded in messages
 * and choices, in call order, while chosenFile and chosenFolder supply the answers of the
 * choosers.
 */
#pragma once

// A project for the sample-archive dialogs: folders in a temporary sandbox,
// sample maps held in memory, and message boxes and file choosers recorded
// instead of shown.

#include "frontend/dialogs/SampleArchiveContext.h"
#include "tests/core/gui/GuiTestHelpers.h"

#include <juce_core/juce_core.h>

namespace runa
{
namespace test
{

class SampleArchiveTestContext : public SampleArchiveContext
{
public:
    struct Message
    {
        juce::String title, text;
        MessageIcon icon;
    };

    struct Choice
    {
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
    };

    SampleArchiveTestContext()
    {
        // createTempFile only picks an unused path, so the directory has to be made before
        // anything can be placed in it.
        sandbox = juce::File::createTempFile("samplearchive");
        sandbox.createDirectory();
        // Only a path at this point: unlike the desktop and the project's sample folder, this
        // directory is not created here.
        appData = sandbox.getChildFile("AppData/Alpha");
        desktop = sandbox.getChildFile("Desktop");
        desktop.createDirectory();
        defaultSamples = sandbox.getChildFile("Program Files/Maker/Alpha/Samples");
        projectSamples = sandbox.getChildFile("Project/Samples");
        projectSamples.createDirectory();
    }

    ~SampleArchiveTestContext() override { sandbox.deleteRecursively(false); }

    juce::String getProductName() const override { return productName; }
    juce::String getCompanyName() const override { return "Maker"; }
    juce::String getProductVersion() const override { return "1.2.0"; }
    bool isFullDynamicsSupported() const override { return fullDynamics; }

    int getNumExpansions() const override { return expansionNames.size(); }
    juce::String getExpansionName(int index) const override { return expansionNames[index]; }
    int getCurrentExpansionIndex() const override { return currentExpansion; }

    juce::File getSampleFolder(int source) const override
    {
        // A negative source is the project itself, others index expansionNames: source 0 with
        // "Strings" gives Expansions/Strings/Samples. The folder is not created, so a test that
        // needs files there makes it.
        return source < 0 ? projectSamples : sandbox.getChildFile("Expansions/" + expansionNames[source] + "/Samples");
    }

    juce::Array<juce::ValueTree> loadSampleMaps(int source) override
    {
        return source < 0 ? projectMaps : juce::Array<juce::ValueTree>();
    }

    juce::File getAppDataDirectory() const override { return appData; }

    juce::File getDefaultSampleLocation() const override
    {
        // Creating the folder on request lets a test tell from the disk whether a dialog asked for
        // the default location.
        defaultSamples.createDirectory();
        return defaultSamples;
    }

    juce::File getDesktopFolder() const override { return desktop; }
    void setSamplesInstalled(bool installed) override { samplesInstalled = installed; }

    void showMessage(const juce::String& title, const juce::String& text, MessageIcon icon) override
    {
        messages.push_back({title, text, icon});
    }

    juce::File chooseFile(const juce::String& title, const juce::File& start, const juce::String& pattern) override
    {
        choices.push_back({title, start, pattern});
        return chosenFile;
    }

    juce::File chooseFolder(const juce::String& title, const juce::File& start) override
    {
        // A folder chooser has no pattern, so the entry keeps an empty one and shares the list
        // with the file choosers.
        choices.push_back({title, start, {}});
        return chosenFolder;
    }

    /** A monolith sample map of the project with one file per mic. */
    void addMonolithMap(const juce::String& id, int numMics)
    {
        juce::ValueTree map("samplemap");
        map.setProperty("ID", id, nullptr);
        map.setProperty("SaveMode", 2, nullptr);
        juce::ValueTree sample("sample");

        // A sample with one mic gets no "file" children at all; two mics give two children. Code
        // that counts mics must therefore read zero children as one file.
        for (int i = 0; numMics > 1 && i < numMics; ++i)
            sample.appendChild(juce::ValueTree("file"), nullptr);

        map.appendChild(sample, nullptr);
        projectMaps.add(map);
    }

    juce::File sandbox, appData, desktop, projectSamples;
    mutable juce::File defaultSamples;

    juce::String productName = "Alpha";
    bool fullDynamics = true;
    juce::StringArray expansionNames;
    // -1 selects the project, the same convention as a negative source.
    int currentExpansion = -1;
    juce::Array<juce::ValueTree> projectMaps;
    bool samplesInstalled = false;

    juce::File chosenFile, chosenFolder;
    std::vector<Message> messages;
    std::vector<Choice> choices;
};

/** The named child button of a dialog, or null. */
inline juce::Button* findDialogButton(juce::Component& dialog, const juce::String& name)
{
    // Looks at direct children only; a button nested in another component is not found.
    for (auto* c : dialog.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getName() == name)
            return b;

    return nullptr;
}

} // namespace test
} // namespace runa
