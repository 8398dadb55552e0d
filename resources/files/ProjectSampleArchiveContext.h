#pragma once

#include "core/objects/ControlledObject.h"
#include "frontend/dialogs/SampleArchiveContext.h"

namespace runa
{

class FileHandlerBase;

/** What the sample-archive dialogs take from a running instrument: the
    controller's front-end file handler (its samples folder, pools and the
    samples-found flag), its expansions, the project setting
    "SupportFullDynamicsRLAC", and messages and choosers through the dialog
    presenter. Message thread. */
class ProjectSampleArchiveContext : public SampleArchiveContext, public ControlledObject
{
public:
    explicit ProjectSampleArchiveContext(MainController* mc);
    ~ProjectSampleArchiveContext() override;

    bool isFullDynamicsSupported() const override;

    int getNumExpansions() const override;
    juce::String getExpansionName(int index) const override;
    int getCurrentExpansionIndex() const override;

    juce::File getSampleFolder(int source) const override;
    juce::Array<juce::ValueTree> loadSampleMaps(int source) override;

    juce::File getAppDataDirectory() const override;
    juce::File getDefaultSampleLocation() const override;
    void setSamplesInstalled(bool installed) override;

    void showMessage(const juce::String& title, const juce::String& text, MessageIcon icon) override;
    juce::File chooseFile(const juce::String& title, const juce::File& startFolder,
                          const juce::String& pattern) override;
    juce::File chooseFolder(const juce::String& title, const juce::File& startFolder) override;

private:
    /** The project's handler for -1, an expansion's for its index, else null. */
    FileHandlerBase* getHandler(int source) const;
};

} // namespace runa
