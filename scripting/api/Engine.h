#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

#include <functional>
#include <memory>

namespace runa
{

/** The script namespace "Engine": the script's road to the running engine
    through the processor that owns the script. */
class ScriptingApi::Engine : public ScriptingObject, public ApiClass
{
public:
    explicit Engine(ProcessorWithScriptingContent* p);
    ~Engine() override;

    juce::Identifier objectTypeId() const override { return "Engine"; }

    /** The block size the script's processor was last prepared with; -1
        before the first preparation or without a processor. */
    int getBufferSize() const;

    /** The master chain's output display value: left for channel 0, right
        for any other channel; 0 without a master chain. */
    float getMasterPeakLevel(int channel) const;

    /** A file object: saves into that file at once (asking first on the
        message thread when it exists). Anything else: saves 300 ms later
        into the current preset file, or into its sibling of that name +
        ".preset" when a name is given. */
    void saveUserPreset(const juce::var& presetName);

    /** The network of that id of the script's processor, created when
        missing, when the processor holds networks; undefined otherwise. */
    juce::var createDspNetwork(const juce::String& id);

    /** A reference to the data object of that type ("Table", "SliderPack",
        "AudioFile", "FilterCoefficients", "DisplayBuffer") and index of the
        first module of the tree with the ID; void when there is none. */
    juce::var getComplexDataReference(const juce::String& dataType, const juce::String& moduleId, int index);

    /** A new stopped timer without a callback. */
    juce::var createTimerObject();

    /** The tempo, transport, beat, grid and bypass follower. */
    juce::var createTransportHandler();

    /** A new object with the filter modes as constants. */
    juce::var getFilterModeList();

    /** A slider-pack reference on the script processor's own slot; unbound
        when the processor holds no data. */
    juce::var createAndRegisterSliderPackData(int index);

    /** Audio-file and display-buffer references on the script processor's
        own slots, as createAndRegisterSliderPackData(). */
    juce::var createAndRegisterAudioFile(int index);
    juce::var createAndRegisterRingBuffer(int index);
    juce::var createAndRegisterTableData(int index);

    /** The network of that id hosted by the script processor of that ID,
        found by a walk of the tree; undefined when none has it. */
    juce::var getDspNetworkReference(const juce::String& processorId, const juce::String& id);

    /** The controller's global scripted look, created and registered on the
        first call. */
    juce::var createGlobalScriptLookAndFeel();

    /** "ProjectName", "ProjectVersion", the maker's texts, the framework
        version and the build date. */
    static juce::var getProjectInfo();

    /** Megabytes of preloaded samples in the project's and the expansions'
        sampler pools. */
    double getMemoryUsage() const;

    /** New objects on every call: an empty message holder, an empty float
        stack, a MIDI list with every entry -1. */
    juce::var createMessageHolder();
    juce::var createUnorderedStack();
    juce::var createMidiList();

    /** A new handler taking part in every preset load and save. */
    juce::var createUserPresetHandler();

    /** A new handler of the expansions, and the list one gives. */
    juce::var createExpansionHandler();
    juce::var getExpansionList();

    //==========================================================================
    // Conversions and text

    static double getDecibelsForGainFactor(double gain);
    static double getGainFactorForDecibels(double decibels);
    static double getFrequencyForMidiNoteNumber(int note);
    static double getPitchRatioFromSemitones(double semitones);

    /** 1200 * log2(ratio): cents, not semitones. */
    static double getSemitonesFromPitchRatio(double ratio);

    /** Middle C (60) is "C3". */
    static juce::String getMidiNoteName(int note);

    /** Case-sensitive; -1 for a name no note has. */
    static int getMidiNoteFromName(const juce::String& name);

    /** The length of a quarter note at the controller's tempo (120 when not
        above 0) and the master chain's sample rate. */
    double getSamplesPerQuarter() const;

    /** The master chain's sample rate; 44100 before it is prepared. */
    double getMasterSampleRate() const;

    /** An XML document of a value tree in memory-block base-64 text (zlib,
        zstd or plain); "" for anything else. */
    static juce::String decodeBase64ValueTree(const juce::String& text);

    /** ECMAScript grammar; false for a malformed expression. */
    static bool matchesRegex(const juce::String& text, const juce::String& pattern);

    /** Every match and its groups; void when nothing matched or the
        expression is malformed. */
    static juce::var getRegexMatches(const juce::String& text, const juce::String& pattern);

    /** Sorts the array in place, stably, with the script function as the
        comparison (its result as an int below 0 orders its first argument
        first); false when the values are not an array and a function. An
        error of the function is thrown on and leaves the array as it was. */
    bool sortWithFunction(const juce::var& array, const juce::var& function);

    /** Writes an object as multi-line JSON (at most 8 decimal places, line
        feeds, no byte-order mark) over the file; a relative name is taken
        below the user-preset folder. Anything but an object writes nothing. */
    static void dumpAsJSON(const juce::var& object, const juce::String& fileName);

    /** The tempo division's name; "Invalid" outside 0..18. */
    juce::String getTempoName(int tempoIndex) const;

    /** The division's length at the controller's tempo (120 when it knows
        none). */
    double getMilliSecondsForTempo(int tempoIndex) const;

    /** Conversions over the length of a quarter at the given tempo (0 reads
        as 120) and the master chain's sample rate. */
    double getSamplesForQuarterBeatsWithTempo(double quarterBeats, double bpm) const;
    double getQuarterBeatsForSamplesWithTempo(double samples, double bpm) const;
    double getQuarterBeatsForMilliSecondsWithTempo(double milliSeconds, double bpm) const;
    double getMilliSecondsForQuarterBeatsWithTempo(double quarterBeats, double bpm) const;

    /** The current device type's name. */
    juce::String getDeviceType() const;

    /** [x, y, width, height] of the current device type's screen. */
    juce::var getDeviceResolution() const;

    //==========================================================================
    // Presets, settings, JSON and dialogs (EngineServices.cpp)

    /** The preset file a name or file object names: absolute paths as they
        are, other names below the user-preset folder with ".preset" put on;
        an empty file for a relative name that climbs out of the folder. */
    static juce::File getUserPresetFile(const juce::var& nameOrFile);

    /** A relative name below the user-preset folder, an absolute path as it
        is; an empty file for a relative name that climbs out of the folder. */
    static juce::File getFileBelowUserPresets(const juce::String& name);

    /** One-line JSON (15 decimal places), zstd level 19 without dictionary,
        in the memory-block text form; empty when the value cannot be
        written. */
    static juce::String compressJSON(const juce::var& value);

    /** The reverse of compressJSON(); undefined for any text it did not
        make, with the reason in errorMessage. */
    static juce::var uncompressJSON(const juce::String& text, juce::String* errorMessage = nullptr);

    /** The value read from the JSON file; undefined when it is missing or
        broken. */
    static juce::var loadFromJSON(const juce::String& fileName);

    /** "Engine.x() is deprecated. Use Settings.x() instead." */
    static juce::String logSettingWarning(const juce::String& methodName);

    /** Replaces how openWebsite() opens an address (tests record it); an
        empty function restores the desktop's browser. */
    using WebsiteLauncher = std::function<void(const juce::String&)>;
    static void setWebsiteLauncher(WebsiteLauncher launcher);

    class AudioRenderer;
    class PreviewHandler;

    void renderAudio(const juce::var& eventList, const juce::var& finishCallback);
    void playBuffer(const juce::var& bufferData, const juce::var& callback, double fileSampleRate);

private:
    void addServiceFunctions();

    std::shared_ptr<AudioRenderer> audioRenderer;
    std::shared_ptr<PreviewHandler> previewHandler;

    double getSamplesPerQuarter(double bpm) const;

    JUCE_DECLARE_NON_COPYABLE(Engine)
};

} // namespace runa
