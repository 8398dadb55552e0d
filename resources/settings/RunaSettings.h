#pragma once

#include "core/threads/SafeChangeBroadcaster.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>

namespace juce
{
class AudioDeviceManager;
class AudioIODevice;
} // namespace juce

namespace runa
{

class AudioProcessorDriver;
class GlobalSettingManager;
class MainController;
class Processor;

/** The catalogue of machine-wide and project-wide settings. */
struct RunaSettings
{
    /** The settings tree: one child per category, one grandchild per key
        holding its "value". Owned by the global settings manager.

        It is loaded and edited on the message thread. Other threads read it
        only through getSetting(), which answers from a snapshot of the stored
        values kept in step with the tree under a spin lock. */
    class Data : public SafeChangeBroadcaster, private juce::ValueTree::Listener
    {
    public:
        /** Builds the root with "OtherSettings", "AudioSettings" and
            "MidiSettings" and loads each of them. mc may be null (no device
            driver, no controller effects). */
        explicit Data(MainController* mc);
        ~Data() override;

        //======================================================================
        // Categories and files

        /** The categories the root holds, in their order. */
        static juce::Array<juce::Identifier> getCategoryIds();

        /** Every category the key lists know, in window order. */
        static juce::Array<juce::Identifier> getAllCategoryIds();

        /** The keys of a category in order; empty for a category without keys. */
        static juce::Array<juce::Identifier> getKeysForCategory(const juce::Identifier& categoryId);

        /** The category a key belongs to (the first listing it), or an invalid
            identifier. */
        static juce::Identifier getCategoryForKey(const juce::Identifier& key);

        /** "DeviceSettings.xml" for the device categories, "GeneralSettings.xml"
            for "GeneralSettings", an empty file for every other category. */
        static juce::File getCategoryFile(const juce::Identifier& categoryId);

        /** Replaces the category's child of the root with the one read from its
            file, then adds the keys it misses with their defaults. */
        void loadCategory(const juce::Identifier& categoryId);

        void reloadAllCategories();
        void loadProjectCategories();

        /** The tree of a category file, invalid when the file does not parse. */
        juce::ValueTree readCategoryFile(const juce::File& file, const juce::Identifier& categoryId) const;
        juce::ValueTree convertCategoryXml(const juce::XmlElement& xml, const juce::Identifier& categoryId) const;

        /** The XML of a category tree as it is stored; "ProjectSettings" drops
            its RedirectSampleFolder. */
        static std::unique_ptr<juce::XmlElement> createCategoryXml(const juce::ValueTree& categoryTree);

        void addMissingKeys(juce::ValueTree& categoryTree, const juce::Identifier& categoryId) const;
        void addMissingKey(juce::ValueTree& categoryTree, const juce::Identifier& key) const;

        //======================================================================
        // Values

        /** The stored value of the key (first category holding it), else its
            default; "Yes" and "No" come back as booleans. Callable from any
            thread. */
        juce::var getSetting(const juce::Identifier& key) const;

        juce::var getDefaultValue(const juce::Identifier& key) const;

        static juce::StringArray getValueList(const juce::Identifier& key);

        static bool isToggleSetting(const juce::Identifier& key);
        static bool isPathSetting(const juce::Identifier& key);
        static bool isFileSetting(const juce::Identifier& key);
        static bool isToggleListSetting(const juce::Identifier& key);
        static bool isMultiLineSetting(const juce::Identifier& key);

        static juce::Result validateInput(const juce::Identifier& key, const juce::var& newValue);

        /** True when value is a finite number with lower <= value < upper. */
        static bool isFloatInRange(const juce::var& value, double lower, double upper);

        /** Makes a changed value take effect at once. Message thread. */
        void applySetting(const juce::Identifier& key, const juce::var& newValue);

        //======================================================================
        // Derived values

        /** The GlobalScriptPath setting of the tree of the processor's
            controller; an empty file when there is none. */
        static juce::File getGlobalScriptFolder(Processor* p);

        juce::File getFaustFolder() const;

        /** ExtraDefinitionsWindows as name/value pairs plus the additional
            preprocessor definitions. */
        juce::var getExtraDefinitionsObject() const;

        /** The additional definitions, each as "\n" name "=" value. */
        juce::String getExtraDefinitionsText() const;

        /** Adds or replaces one additional preprocessor definition. */
        void setAdditionalDefinition(const juce::String& name, const juce::String& value);

        static juce::String makeReadableName(const juce::Identifier& id);

        /** The markdown help of a key, empty when it has none. */
        static juce::String getHelpMarkdown(const juce::Identifier& key);

        /** The device manager of the processor's driver; null in a plug-in. */
        juce::AudioDeviceManager* getDeviceManager() const;

        MainController* getMainController() const noexcept { return mc; }

        //======================================================================
        // Device lists

        static juce::Array<int> getBufferSizesForDevice(juce::AudioIODevice* device);
        static juce::Array<double> getSampleRatesForDevice(juce::AudioIODevice* device);
        static juce::StringArray getChannelPairs(juce::AudioIODevice* device);
        static juce::String getChannelPairName(const juce::String& first, const juce::String& second);
        static juce::String getCurrentChannelPair(juce::AudioIODevice* device);
        static juce::StringArray getMidiChannelNames();

        //======================================================================
        /** The root, of type "SettingRoot". Edit on the message thread only. */
        juce::ValueTree data;

    private:
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override;
        void valueTreeRedirected(juce::ValueTree&) override;

        /** Copies the stored values into the snapshot getSetting() reads. */
        void updateSnapshot();

        /** After a driver or device change: the defaults when nothing could be
            opened, then the change message. */
        void handleDeviceChangeResult();

        MainController* mc = nullptr;
        juce::StringPairArray additionalDefinitions;

        // The controller seen as driver and settings manager (null when it is
        // neither), found once while it is complete.
        AudioProcessorDriver* driver = nullptr;
        GlobalSettingManager* manager = nullptr;

        // The stored value of each key (first category wins), swapped in
        // whole on every change of the tree; found by the name's pooled text,
        // since a file may hold many thousand keys.
        struct NameHash
        {
            std::size_t operator()(const juce::Identifier& id) const noexcept
            {
                return std::hash<const void*>()(id.getCharPointer().getAddress());
            }
        };

        using Snapshot = std::unordered_map<juce::Identifier, juce::var, NameHash>;

        mutable juce::SpinLock snapshotLock;
        std::unique_ptr<Snapshot> snapshot;

        JUCE_DECLARE_NON_COPYABLE(Data)
    };
};

} // namespace runa
