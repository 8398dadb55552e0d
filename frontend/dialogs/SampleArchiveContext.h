#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** What the sample-archive dialogs take from the project's resources: the
    project identity, its folders, expansions and sample maps, one setting, the
    samples-installed flag, message boxes and file choosers. The project layer
    implements it (its front-end file handler, expansion handler and pools
    answer these); tests give their own.

    A source is -1 for the project itself or the index of an expansion. */
class SampleArchiveContext
{
public:
    /** The icon of a message window. */
    enum class MessageIcon
    {
        Info = 0,
        Warning = 1,
        Question = 2,
        Error = 3
    };

    virtual ~SampleArchiveContext();

    //==========================================================================
    // Project identity; the build's own by default.

    virtual juce::String getProductName() const;
    virtual juce::String getCompanyName() const;
    virtual juce::String getProductVersion() const;

    /** The project setting "SupportFullDynamicsRLAC". */
    virtual bool isFullDynamicsSupported() const = 0;

    //==========================================================================
    // Expansions: none while expansions are disabled.

    virtual int getNumExpansions() const = 0;

    /** The "Name" of the expansion's data tree; empty for an expansion without data. */
    virtual juce::String getExpansionName(int index) const = 0;

    /** The index of the current expansion, or -1. */
    virtual int getCurrentExpansionIndex() const = 0;

    //==========================================================================
    // Sources.

    /** The source's "Samples/" sub-folder. */
    virtual juce::File getSampleFolder(int source) const = 0;

    /** The sample maps the source's sample-map pool has loaded, in the pool's
        order, each loaded through the pool. */
    virtual juce::Array<juce::ValueTree> loadSampleMaps(int source) = 0;

    //==========================================================================
    // Folders and install state.

    /** The product's application-data folder (where "LinkWindows" lies). */
    virtual juce::File getAppDataDirectory() const = 0;

    /** "Samples" below the maker's and the product's folder in the program-files
        folder; created when missing. */
    virtual juce::File getDefaultSampleLocation() const = 0;

    /** Where the export log goes; the user's desktop by default. */
    virtual juce::File getDesktopFolder() const;

    /** The front end's flag that the samples are installed. */
    virtual void setSamplesInstalled(bool installed) = 0;

    //==========================================================================
    // User interaction (message thread). The defaults use JUCE's own modal
    // windows and the system's file choosers.

    virtual void showMessage(const juce::String& title, const juce::String& text, MessageIcon icon);

    /** A file chosen by the user, or a null File when cancelled. */
    virtual juce::File chooseFile(const juce::String& title, const juce::File& startFolder,
                                  const juce::String& pattern);

    /** A folder chosen by the user, or a null File when cancelled. */
    virtual juce::File chooseFolder(const juce::String& title, const juce::File& startFolder);
};

} // namespace runa
