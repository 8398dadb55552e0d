#pragma once

#include "resources/settings/RunaSettings.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace runa
{

class MainController;

/** The settings of the user's machine rather than of a host project: disk
    mode, UI scale factor, voice amount multiplier, MIDI channel mask, the
    OpenGL switch, a global tempo override and whether all samples were found
    at the last shutdown.

    Read from "GeneralSettings.xml" in the product's app-data folder by
    restoreGlobalSettings() and written back by the destructor. The plug-in
    processor is at once this manager and the MainController; code holding the
    controller reaches the manager by a cross-cast on that one object. */
class GlobalSettingManager
{
public:
    /** Told when the global scale factor changes. */
    class ScaleFactorListener
    {
    public:
        virtual ~ScaleFactorListener() { masterReference.clear(); }

        virtual void scaleFactorChanged(float newScaleFactor) = 0;

    private:
        friend class juce::WeakReference<ScaleFactorListener>;
        juce::WeakReference<ScaleFactorListener>::Master masterReference;
    };

    GlobalSettingManager();

    /** Writes "GeneralSettings.xml". */
    virtual ~GlobalSettingManager();

    //==========================================================================
    /** Reads "GeneralSettings.xml" into the manager that mc is (a cross-cast;
        nothing happens when mc is not one) and applies the disk mode to the
        sample manager and the channel mask to the master chain's filter.
        With checkSampleReferences, also takes over "SAMPLES_FOUND" into the
        sample manager.

        A missing file changes nothing. A file that exists but cannot be used
        (empty, not XML) or holds unusable values leaves the defaults in their
        place and is reported in the controller's debug log and the JUCE log;
        the next save writes a sound file. A file the reader refuses is first
        kept aside (UnreadableFile), under the name the report gives; one that
        cannot be moved is never written over. */
    static void restoreGlobalSettings(MainController* mc, bool checkSampleReferences);

    /** Builds the "GLOBAL_SETTINGS" element from the six stored values and
        writes it to "GeneralSettings.xml" unless the file holds these bytes
        already; a failed write is ignored. */
    void saveSettingsAsXml();

    /** "GeneralSettings.xml" in the app-data folder. */
    static juce::File getGlobalSettingsFile();

    /** The product's app-data folder (created when missing). */
    static juce::File getSettingDirectory();

    /** "4.1.0" */
    static juce::String getFrameworkVersion();

    /** The element that saveSettingsAsXml() writes. */
    std::unique_ptr<juce::XmlElement> createSettingsXml() const;

    /** Takes the values of the element's attributes (its name is not checked);
        missing attributes give the defaults, unusable ones too. Returns a
        description of every unusable value, empty when all were fine. Nobody
        is notified. */
    juce::String restoreFromXml(const juce::XmlElement& xml);

    /** The last problem restoreGlobalSettings() reported, empty when none. */
    const juce::String& getSettingsFileError() const noexcept { return settingsFileError; }

    //==========================================================================
    /** Creates the settings tree for the controller, replacing any earlier
        one, and lets the controller read the settings it keeps a copy of. */
    void initialiseSettingsData(MainController* mc);

    /** The settings tree, null before initialiseSettingsData(). */
    RunaSettings::Data* getSettingsObject() noexcept { return settingsData.get(); }
    const RunaSettings::Data* getSettingsObject() const noexcept { return settingsData.get(); }

    //==========================================================================
    /** Stores the factor; unless the notification is dontSendNotification the
        listeners are told: at once for sendNotificationSync, else on the
        message thread (dropped when this manager is gone by then). Equal
        factors are ignored; nothing is clamped here. */
    void setGlobalScaleFactor(double newScaleFactor, juce::NotificationType notification);

    float getGlobalScaleFactor() const noexcept { return static_cast<float>(scaleFactor); }

    /** Appends the listener once. */
    void addScaleFactorListener(ScaleFactorListener* listener);

    /** Removes every entry of the listener. */
    void removeScaleFactorListener(ScaleFactorListener* listener);

    int getNumScaleFactorListeners() const noexcept { return scaleFactorListeners.size(); }

    //==========================================================================
    /** Stores the mode; when this object is also a MainController the sample
        manager gets it too. */
    void setDiskMode(int mode);

    void setAllSamplesFound(bool shouldBeFound) noexcept { allSamplesFound = shouldBeFound; }
    /** Stores the multiplier; when this object is also a MainController its
        voice amount follows. */
    void setVoiceAmountMultiplier(int newMultiplier);
    void setChannelData(int newChannelData) noexcept { channelData = newChannelData; }
    int getChannelData() const noexcept { return channelData; }

    //==========================================================================
    // The settings window writes and the controller and editor read these
    // directly.

    int diskMode = 0;                    ///< 0 fast disk (SSD), 1 slow disk (HDD)
    bool allSamplesFound = false;        ///< as at the last shutdown
    std::atomic<double> globalBPM{-1.0}; ///< -1 follows the host; never stored; read by the audio thread
    int voiceAmountMultiplier = 2;
    int channelData = 1; ///< bit 0 all channels, bits 1..16 channels 1..16
    bool useOpenGL = false;

    GlobalSettingManager(const GlobalSettingManager&) = delete;
    GlobalSettingManager& operator=(const GlobalSettingManager&) = delete;

private:
    /** Walks the listener array by index, re-reading its size. */
    void sendScaleFactorChange(float newScaleFactor);

    /** Records the problem once per text and tells the debug log of mc (when
        given) and the JUCE log. */
    void reportSettingsProblem(MainController* mc, const juce::String& problem);

    std::unique_ptr<RunaSettings::Data> settingsData;
    double scaleFactor = 1.0;
    juce::Array<juce::WeakReference<ScaleFactorListener>> scaleFactorListeners;
    juce::String settingsFileError;

    // a refused file that could not be kept aside: it is not written over
    bool keepsSettingsFile = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(GlobalSettingManager)
};

} // namespace runa
