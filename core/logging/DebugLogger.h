#pragma once

#include "core/threads/LockfreeAsyncUpdater.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

class DebugRenderer;
class MainController;
class ModulatorSynth;
class ModulatorSynthChain;
class Processor;
class RunaEventBuffer;

/** The diagnostics recorder of a main controller.

    While it is on it collects timing overruns, audio glitches, failed checks,
    audio-setting changes, parameter changes and free text, and every 200 ms
    writes them as markdown to "Debuglog.txt" (or a numbered sibling) in
    "RUNA/Logs/" of the user's application-data folder. After 200 written
    errors (failures and performance warnings) it records nothing new until it
    is started again.

    The audio thread hands its records over through bounded lock-free queues
    whose cells exist from construction: recording never waits, never
    allocates and never touches a file there; a record that finds its queue
    full is dropped. Parameter changes and text messages come from other
    threads and are kept under their own locks.

    It can also capture a stretch of the output audio, or of the incoming MIDI
    rendered offline, into a 24-bit stereo WAV file.

    The log names no one: the OS user appears as "user" and the host only by
    its product name, never by a path.
*/
class DebugLogger : public juce::Timer
{
public:
    /** Where a record was made; the names are printed in the log. */
    enum class Location : int
    {
        Empty = 0,
        MainRenderCallback,
        SynthChainRendering,
        SynthPreVoiceRendering,
        SynthPostVoiceRenderingGainMod,
        SynthPostVoiceRendering,
        SynthRendering,
        TimerCallback,
        SynthVoiceRendering,
        MultiMicSampleRendering,
        SampleRendering,
        SampleLoaderPreFillVoiceBufferRead,
        SampleLoaderPreFillVoiceBufferWrite,
        SampleLoaderPostFillVoiceBuffer,
        SampleLoaderPostFillVoiceBufferWrapped,
        SampleVoiceBufferFill,
        SampleVoiceBufferFillPost,
        SampleLoaderReadOperation,
        MasterEffectRendering,
        ConvolutionRendering,
        VoiceEffectRendering,
        ScriptFXRendering,
        ScriptFXRenderingPost,
        ModulatorChainVoiceRendering,
        ModulatorChainTimeVariantRendering,
        DspInstanceRendering,
        DspInstanceRenderingPost,
        NoteOnCallback,
        NoteOffCallback,
        ScriptMidiEventCallback,
        SampleStart,
        DeleteOneSample,
        DeleteAllSamples,
        AddOneSample,
        AddMultipleSamples,
        SampleMapLoading,
        SampleMapLoadingFromFile,
        SamplePreloadThread,
        numLocations
    };

    /** Kinds of failures and audio-setting changes. */
    enum class FailureType : int
    {
        Empty = 0,
        SampleRateChange,
        Assertion,
        BufferSizeChange,
        PerformanceWarning,
        BurstLeft,
        BurstRight,
        ClickLeft,
        ClickRight,
        AudioThreadWasLocked,
        Discontinuity,
        PriorityInversion,
        SampleLoadingError,
        StreamingFailure,
        SoftBypassFailure,
        numFailureTypes
    };

    static constexpr int MaxErrors = 200;
    static constexpr int FlushIntervalMs = 200;
    static constexpr int QueueSize = 256;             ///< failures, events, performance warnings each
    static constexpr int SettingChangeQueueSize = 16; ///< sample-rate and buffer-size changes
    static constexpr float SampleLimit = 32.0f;       ///< sample values beyond ±32 are glitches

    class Message;
    class Failure;
    class Event;
    class StringMessage;
    class PerformanceWarning;
    class ParameterChange;
    class AudioSettingChange;

    /** Told of the logger's state changes, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void loggingStarted() {}
        virtual void loggingStopped() {}

        /** A flush wrote at least one failure or performance warning. */
        virtual void errorsWritten() {}

        /** 1 capturing MIDI, 2 capturing audio or rendering, 3 capture
            written, 0 capture ended without a file (it could not be written). */
        virtual void recordStateChanged(int /*state*/) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Times a section of audio code and raises a performance warning when
        it takes more than its location's share of the buffer duration.

        After one warning no other is raised until a new scope at the warned
        location begins, so one overrun does not also warn for every enclosing
        section. While the logger is off a scope costs one flag test. */
    class PerformanceScope
    {
    public:
        PerformanceScope(int location, Processor* p) noexcept;
        PerformanceScope(Location location, Processor* p) noexcept : PerformanceScope(static_cast<int>(location), p) {}

        ~PerformanceScope();

        PerformanceScope(const PerformanceScope&) = delete;
        PerformanceScope& operator=(const PerformanceScope&) = delete;

    private:
        const int location;
        double start = 0.0;
        juce::WeakReference<Processor> processor;
    };

    /** What a performance warning reports. */
    struct PerformanceData
    {
        int location = 0;
        float peak = 0.0f;    ///< the section's time in percent of the buffer duration
        float average = 0.0f; ///< the location's average time in percent of the buffer duration
        float limit = 0.0f;   ///< the allowed share of the buffer duration (a fraction)
        Processor* processor = nullptr;
    };

    explicit DebugLogger(MainController* mc);
    ~DebugLogger() override;

    MainController* getMainController() const noexcept { return mc; }

    /** "Unknown Location" outside 0..numLocations. */
    static const char* getLocationName(int location) noexcept;

    /** "Unknown failure" outside 0..numFailureTypes. */
    static const char* getFailureName(int type) noexcept;

    /** The share of one buffer's duration a timed section at the location may
        take (0 for locations without a limit). */
    static float getLocationShare(int location) noexcept;

    //==========================================================================
    // Switching (message thread).

    void startLogging();

    /** Stops without flushing: pending entries go into the next log. */
    void stopLogging();

    void toggleLogging();

    /** On and fewer than 200 errors written. Any thread. */
    bool isLogging() const noexcept;

    /** "RUNA/Logs/" in the application-data folder, created when missing. */
    juce::File getLogFolder() const;

    /** "Debuglog.txt" in the log folder, or its first free numbered sibling. */
    juce::File getLogFile() const;

    juce::File getCurrentLogFile() const { return logFile; }
    void showLogFolder() const;

    /** The folders the logger writes into; by default the platform's
        application-data folder and desktop. */
    void setApplicationDataFolder(const juce::File& folder) { appDataFolder = folder; }
    void setDesktopFolder(const juce::File& folder) { desktopFolder = folder; }
    juce::File getDesktopFolder() const;

    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** Records "New Warning level selected: " + level, then stores it. */
    void setWarningLevel(int level);
    int getWarningLevel() const noexcept { return warningLevel.load(); }

    /** 3 for level 1 (low), 2 for level 2 (mid), 1 otherwise (3 is high). */
    float getWarningLevelMultiplier() const noexcept;

    /** "# Errors: " + errors written + ", Last Error Type: " + last type. */
    juce::String getErrorSummary() const;

    int getNumErrorsWritten() const noexcept { return errorsWritten.load(); }

    double getTimeSinceStart() const noexcept;

    /** Stores a captured back trace, printed after the next priority-inversion
        failure (message thread). */
    void setStackBacktrace(const juce::String& backTrace) { capturedBackTrace = backTrace; }

    //==========================================================================
    // Recording. Everything but logStringMessage() records only while
    // isLogging(); the audio-thread calls neither wait nor allocate.

    /** Once per audio block: counts the callback and records changes of the
        sample rate (type 1) and buffer size (type 3). */
    void logAudioCallback(double sampleRate, int bufferSize) noexcept;

    /** Records a click (one sample beyond ±32) or burst (more than one).
        Returns false when it recorded one. */
    bool checkSampleData(Processor* p, int location, bool isLeftChannel, const float* data, int numSamples,
                         const juce::String& text = {}) noexcept;

    /** Records an Assertion failure when the condition is false. */
    void logFailure(Processor* p, int location, bool condition, double info) noexcept;

    /** At the start of an audio block: records a PriorityInversion failure
        when another thread holds the lock (tried without waiting). */
    void checkPriorityInversion(juce::CriticalSection& lock) noexcept;

    /** Records a PriorityInversion failure when the flag is not 0 (tries to
        swap it from 0 to 1 and back). */
    void checkPriorityInversion(std::atomic<int>& lockFlag, int location, Processor* p,
                                const juce::String& text) noexcept;

    /** While logging: true when the master chain has voices or a tail, else
        records a SoftBypassFailure. While off: whether the playing synth of s
        is not soft-bypassed. */
    bool checkSoftBypass(ModulatorSynth* s, int location) noexcept;

    void logStreamingFailure(double info) noexcept;

    /** One Event record per event (ignored ones too), aftertouch left out. */
    void logEvents(const RunaEventBuffer& events) noexcept;

    /** A value change of an interface control, by the control's id; a change
        of the same control pending since the last flush is updated in place.
        The interface script processor calls it for its own controls. */
    void logParameterChange(Processor* p, const juce::Identifier& componentId, const juce::var& value);

    /** Records the text whether logging is on or not (not for the audio thread). */
    void logStringMessage(const juce::String& text);

    void logPerformanceWarning(const PerformanceData& data) noexcept;

    /** The end of a timed section that took elapsedMs at the location: adds
        to the location's statistics and raises a warning when it overran. */
    void checkSectionTime(int location, Processor* p, double elapsedMs) noexcept;

    /** Prepares a capture of the given length into target (an empty file:
        "RUNA_One_Second_Dump.wav" on the desktop); it starts at once or, when
        waitForNote is set, at the first block with a key down on channel 1. */
    void startRecording(double seconds, const juce::File& target, bool waitForNote, bool midiMode);

    /** Every audio block: feeds a running capture. */
    void addAudioBlock(const juce::MidiBuffer& midi, const juce::AudioSampleBuffer& output) noexcept;

    /** Called by a master chain that is about to go: stops and joins the
        offline render of a MIDI capture through it, which then ends without a
        file (record state 0). Nothing happens for any other chain. */
    void stopRenderingThrough(const ModulatorSynthChain* chain);

    /** Randomly (each with a chance of 0.8 %) fills the block with huge
        values, or sets its first sample to a huge value, +inf or NaN. */
    static void fillBufferWithJunk(float* data, int numSamples) noexcept;

    //==========================================================================
    /** Writes the pending records to the log (message thread). */
    void timerCallback() override;

private:
    struct PendingRecords;

    /** Writes a finished capture on the message thread; triggered from the
        audio thread without waiting. */
    class RecordDumper : public LockfreeAsyncUpdater
    {
    public:
        explicit RecordDumper(DebugLogger& l) : logger(l) {}
        void handleAsyncUpdate() override;

    private:
        DebugLogger& logger;
    };

    int nextMessageIndex() noexcept { return messageIndex.fetch_add(1, std::memory_order_relaxed); }
    int getCallbackIndex() const noexcept { return callbackIndex.load(std::memory_order_relaxed); }

    void addFailure(Processor* p, int location, int type, double value, const juce::String& text,
                    int callbackIndexToUse) noexcept;

    void notifyListeners(const std::function<void(Listener&)>& f);
    bool isAnyKeyDown() const noexcept;
    void handleRecordUpdate();
    void renderRecordedEvents();
    void onEventsRendered(const juce::AudioSampleBuffer& rendered);
    void writeRecording();
    juce::String createHeader() const;

    MainController* const mc;

    juce::CriticalSection recordLock;
    std::atomic<int> recordPosition{-1};
    juce::AudioSampleBuffer recordBuffer;
    std::unique_ptr<RunaEventBuffer> recordedEvents;
    RecordDumper dumper;
    double recordLength = 1.0;
    double recordSampleRate = 0.0;
    juce::File dumpFile;
    std::atomic<bool> waitForNote{false};
    std::atomic<bool> midiMode{false};
    std::atomic<bool> startPending{false};                        // a capture began on the audio thread
    std::atomic<bool> dumpPending{false};                         // a capture is complete and not yet written
    std::unique_ptr<DebugRenderer> renderer;                      // message thread
    std::atomic<const ModulatorSynthChain*> renderChain{nullptr}; // the chain a render runs through
    std::atomic<bool> rendering{false};                           // a render runs and has not handed its result over

    juce::String capturedBackTrace;
    juce::String pendingBackTrace;
    std::atomic<bool> backTraceRequested{false};

    juce::String lastErrorType;
    std::atomic<int> errorsWritten{0};
    std::atomic<int> callbackIndex{0};
    std::atomic<int> messageIndex{0};
    std::atomic<double> lastSampleRate{-1.0};
    std::atomic<int> lastBufferSize{-1};

    std::unique_ptr<PendingRecords> pending;
    juce::Array<juce::WeakReference<Listener>> listeners;

    juce::CriticalSection messageLock; // parameter changes
    juce::CriticalSection stringLock;  // string messages

    juce::File logFile;
    juce::File appDataFolder;
    juce::File desktopFolder;
    std::atomic<bool> enabled{false};
    std::atomic<double> startTime{0.0};
    std::atomic<int> warningLevel{2};

    JUCE_DECLARE_NON_COPYABLE(DebugLogger)
};

} // namespace runa
