#pragma once

#include "resources/files/FileHandlerBase.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace runa
{

template <typename DataType>
class SharedPoolBase;

/** The file handler of the plug-in: its root is the product's folder in the
    user's application data, "<company>/<product>".

    It serves the user-preset folder, the additional audio files and the
    global sample folder, and runs the check that the samples of the sample
    maps are present. The controller's sample manager owns one.
*/
class FrontendHandler : public FileHandlerBase
{
public:
    explicit FrontendHandler(MainController* mc);
    ~FrontendHandler() override;

    /** Application data / company + "/" + product; created on every call (a
        failure to create it is not reported). */
    static juce::File getAppDataDirectory();

    /** Application data folder / "User Presets", or the folder its
        "LinkWindows" file names when that folder exists. Not created. */
    static juce::File getUserPresetDirectory();

    /** Application data folder / "AudioFiles"; created. */
    static juce::File getAdditionalAudioFilesDirectory();

    /** The folder named by the application data folder's "LinkWindows" file
        (created when missing); an empty File without that file or when its
        text is not an absolute path. */
    static juce::File getGlobalSampleFolder();

    /** Creates the folder when it is not a directory yet and makes the
        application data folder's "LinkWindows" file name it. */
    static void setGlobalSampleFolder(const juce::File& folder);

    /** AudioFiles, UserPresets (without following its redirect) and Samples;
        an empty File for any other kind. */
    juce::File getSubDirectory(SubDirectory type) const override;

    /** The application data folder. */
    juce::File getRootFolder() const override;

    /** The project's default user preset, which is also this handler's:
        "Init", the embedded default preset. */
    juce::String getDefaultUserPreset() const override;

    /** The "Networks" child of the embedded external files by "ID", else a
        chain named after a node of the product's static factory, else an
        invalid tree. */
    juce::ValueTree getEmbeddedNetwork(const juce::String& id) override;

    /** The "Networks" tree of the embedded external files. */
    void setNetworks(const juce::ValueTree& embeddedNetworks) { networks = embeddedNetworks; }

    /** The application data folder's "LinkWindows" file. */
    static juce::File getSampleLinkFile();
    static bool hasSampleLinkFile();

    /** "{AUDIO_FILES}" + the path below the additional audio-files folder for
        a file inside it; otherwise the file's full path. */
    static juce::String getAudioFilesReference(const juce::File& file);

    /** The file an "{AUDIO_FILES}" reference names; an empty File for other
        texts and for paths that would leave the folder. */
    static juce::File getAudioFileForReference(const juce::String& reference);

    //==========================================================================
    // The sample check.

    /** A missing sample file of the sample maps (its full path), or the empty
        text when everything is there. With oneCompleteMapIsEnough one
        complete map makes the result empty. */
    juce::String checkSampleReferences(MainController* mc, bool oneCompleteMapIsEnough);

    /** The check over the maps of one sample-map pool, which first loads
        every entry its data provider holds. */
    static juce::String checkSampleReferencesInPool(MainController* mc, SharedPoolBase<juce::ValueTree>& pool,
                                                    bool oneCompleteMapIsEnough);

    /** Runs the check and stores whether all samples were found. */
    void checkAllSampleReferences();

    /** With all samples found: resumes audio processing and lets the
        samplers that waited compute their preload buffers; otherwise
        suspends audio processing. */
    void resumeAfterSampleCheck();

    bool areAllSamplesFound() const noexcept { return allSamplesFound.load(); }

    /** The settings restore sets it without a check when the stored setting
        says the samples were found. */
    void setAllSamplesFound(bool found) noexcept { allSamplesFound.store(found); }

private:
    juce::ValueTree networks;
    std::atomic<bool> allSamplesFound{false};

    JUCE_DECLARE_NON_COPYABLE(FrontendHandler)
};

} // namespace runa
