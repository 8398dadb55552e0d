#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace runa
{

/** A headless VST3 host: loads a bundle the way a DAW does (JUCE's VST3
    hosting, nothing of the plug-in linked in), runs audio through it on a
    separate audio thread while the calling thread serves as the message
    thread, saves and restores its state and opens its editor on the desktop.

    All members except the audio-thread hooks are called on the message
    thread (the thread that owns JUCE's message manager). */
class PluginHost
{
public:
    /** What the host shows of one plug-in parameter. */
    struct ParameterInfo
    {
        int index = 0;
        juce::String name;
        juce::String label;
        juce::String text;
        float value = 0.0f;
        float defaultValue = 0.0f;
        int numSteps = 0;
        bool automatable = false;
        bool bypass = false;
    };

    /** Work for the message thread while audio runs: once the audio thread has
        rendered up to `atSample`, it waits for the action to start and then
        carries on while the action runs. */
    struct MessageAction
    {
        juce::int64 atSample = 0;
        std::function<void()> action;
    };

    struct RenderOptions
    {
        /** Sizes of consecutive blocks, repeated; each at most the prepared size. */
        std::vector<int> blockSizes{512};

        /** Called on the audio thread before each block with its first sample
            and size (host automation goes here). */
        std::function<void(juce::int64 position, int numSamples)> beforeBlock;

        /** In ascending order of atSample. */
        std::vector<MessageAction> messageActions;

        /** Blocks no faster than the clock, as a device drives them (a slower
            plug-in runs as fast as it can). */
        bool realTime = false;
    };

    /** The transport the plug-in sees: a fixed tempo in 4/4, playing from
        the first rendered sample on. */
    class PlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;

        void reset(double sampleRate);
        void advance(int numSamples) noexcept { samplePosition += numSamples; }
        juce::int64 getSamplePosition() const noexcept { return samplePosition.load(); }

        // may be changed from any thread
        std::atomic<double> bpm{120.0};
        std::atomic<bool> playing{true};

    private:
        std::atomic<double> rate{44100.0};
        std::atomic<juce::int64> samplePosition{0};
    };

    PluginHost();
    ~PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    /** The bundle this build makes, or an empty file when the build has none. */
    static juce::File getBuiltBundle();

    /** The folder the plug-in reads its model banks from when the user's home
        folder is `home`. */
    static juce::File getModelFolderForHome(const juce::File& home);

    /** Makes `home` the process's home folder (so the plug-in keeps its
        settings there) and links every ".qob" file of `banks` into the model
        folder below it. Call before load(). */
    static bool useHomeWithBanks(const juce::File& home, const juce::File& banks, juce::String& error);

    /** Scans the bundle and instantiates its first plug-in. */
    bool load(const juce::File& bundle, juce::String& error);

    /** The description of the bundle's first plug-in, as a host's scan finds
        it (the scan creates an instance of its own). */
    bool scan(const juce::File& bundle, juce::PluginDescription& found, juce::String& error);

    /** Instantiates a plug-in an earlier scan described, without scanning. */
    bool load(const juce::PluginDescription& plugin, juce::String& error);

    /** Closes the editor and deletes the plug-in. */
    void unload();

    bool isLoaded() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    std::vector<ParameterInfo> getParameters() const;
    juce::AudioProcessorParameter* getParameter(int index) const;

    /** A value away from a parameter's current one: one step for a
        parameter with steps (a switch flips), else 0.3 toward the other
        half of the range. */
    static float awayFrom(const juce::AudioProcessorParameter& parameter);

    /** Moves the automatable parameters (not the bypass) away from their
        current values as a host does, on this thread; the indices in `keep`
        stay. Returns the value of every parameter afterwards. */
    std::vector<float> moveParametersAway(const std::vector<int>& keep = {});

    /** Renders as a host's offline export does: prepare() tells the plug-in
        it runs non-realtime (faster or slower than real time). */
    void setOffline(bool shouldRenderOffline) noexcept { offline = shouldRenderOffline; }
    bool isOffline() const noexcept { return offline; }

    /** Asks for a stereo in and out layout and prepares the plug-in, in real
        time or offline (setOffline()). */
    bool prepare(double sampleRate, int maximumBlockSize, juce::String& error);
    void release();
    double getSampleRate() const noexcept { return preparedRate; }
    int getMaximumBlockSize() const noexcept { return preparedBlockSize; }

    /** Processes one block of at most the prepared size in place, on the
        calling thread, and moves the play head. */
    void processBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Processes a whole stereo buffer in place on a new audio thread while
        this thread runs the message loop and the message actions. */
    bool render(juce::AudioBuffer<float>& audio, const RenderOptions& options, juce::String& error);

    /** Where a render too long to hold takes its input and leaves its output:
        the audio thread fills a chunk with the next frames before it renders
        them and hands the rendered frames on, one chunk after the other. */
    struct Stream
    {
        juce::int64 length = 0;

        /** Fills numSamples frames of the chunk from startSample with the
            next frames of input; false ends the render. */
        std::function<bool(juce::AudioBuffer<float>& chunk, int startSample, int numSamples)> read;

        /** Takes frames 0 .. numSamples of the chunk, rendered; false ends the
            render. */
        std::function<bool(const juce::AudioBuffer<float>& chunk, int numSamples)> write;
    };

    /** Renders a stream's frames through a stereo chunk of at least the
        prepared block size, as render() does a buffer: the blocks, the
        message actions and the play head count from the stream's first
        frame. */
    bool render(juce::AudioBuffer<float>& chunk, const Stream& stream, const RenderOptions& options,
                juce::String& error);

    juce::MemoryBlock saveState();
    void restoreState(const juce::MemoryBlock& state);

    /** Creates the editor and puts it on the desktop; false without one. */
    bool openEditor(juce::String& error);
    void closeEditor();
    bool isEditorOpen() const noexcept { return editor != nullptr; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Reads the editor's pixels, the plug-in's own window included. */
    bool captureEditor(juce::Image& image, juce::String& error);

    /** Keeps the content of a desktop window and its child windows (other
        processes' too) off screen, so it can be read whatever covers it.
        Create it after the component's addToDesktop() and before it is
        first shown. */
    class WindowCapture
    {
    public:
        explicit WindowCapture(juce::Component& desktopComponent);
        ~WindowCapture();

        WindowCapture(const WindowCapture&) = delete;
        WindowCapture& operator=(const WindowCapture&) = delete;

        /** The window's current pixels. */
        bool capture(juce::Image& image, juce::String& error);

    private:
        struct Connection;
        std::unique_ptr<Connection> connection;
        juce::Component::SafePointer<juce::Component> component;
    };

    /** Whether an X display can be reached (the editor needs one). */
    static bool hasDisplay();

    /** Xlib's default error handler ends the process; without a window
        manager (Xvfb) creating windows raises harmless errors. Programs call
        this once before any window exists. */
    static void tolerateDisplayErrors();

    /** Runs the message loop for a while (the plug-in's editor and timers
        live on it once an editor has been opened). */
    static void runMessageLoop(int milliseconds);

    PlayHead& getPlayHead() noexcept { return playHead; }

private:
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<WindowCapture> editorCapture;
    PlayHead playHead;
    juce::MidiBuffer midi;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    bool offline = false;
};

} // namespace runa
