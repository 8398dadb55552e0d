/*
 * Loads one VST3 plug-in, drives audio through it and shows its editor in an X11 window whose
 * pixels can be read back. The usual path is load(), prepare(), then render(), which starts an
 * audio thread while the caller keeps dispatching messages and runs the timed actions. The plug-in
 * instance, the play head and the prepared block size are shared by these steps, and a block size
 * of zero means not prepared. The editor sits in a holder window of its own, with a capture object
 * that has its own X connection. Failures come back as false with a message in `error`.
 */
#include "tools/PluginHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef RUNA_PLUGIN_BUNDLE
#define RUNA_PLUGIN_BUNDLE ""
#endif

namespace runa
{

namespace
{

/** The top-level window around the editor; follows the editor's size. */
class EditorHolder : public juce::Component
{
public:
    void childBoundsChanged(juce::Component* child) override
    {
        // The comparison stops needless resizing: once the holder has the child's size and the
        // child sits at the origin, further notifications change nothing.
        if (child != nullptr && child->getBounds() != getLocalBounds())
            setSize(child->getWidth(), child->getHeight());
    }
};

// Counts the zero bits below a colour mask, for example 16 for 0xFF0000. The test for a zero mask
// keeps the loop from running forever.
int hostMaskShift(unsigned long mask) noexcept
{
    int shift = 0;

    while (mask != 0 && (mask & 1u) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}

// Scales one colour channel of a pixel to 0 .. 255 whatever the width of its mask. With mask
// 0xF800 the shift is 11 and the top value 31, so a field of 16 becomes 16 * 255 / 31 = 131. An
// eight-bit field has a top value of 255 and comes out unchanged.
std::uint8_t hostMaskedByte(unsigned long pixel, unsigned long mask) noexcept
{
    // Without this a zero mask would make `top` zero and the division below would fail.
    if (mask == 0)
        return 0;

    const int shift = hostMaskShift(mask);
    const unsigned long top = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / top);
}

} // namespace

// Derives every time value from one read of the sample counter, so they agree with each other even
// if another thread changes the counter meanwhile. At 48000 Hz and 120 bpm, sample 144000 is 3
// seconds and 6 quarter notes.
juce::Optional<juce::AudioPlayHead::PositionInfo> PluginHost::PlayHead::getPosition() const
{
    PositionInfo info;
    const auto position = samplePosition.load();
    const double tempo = bpm.load();
    const double seconds = static_cast<double>(position) / rate.load();
    // The tempo is applied to the whole time since sample 0, so changing `bpm` during a render
    // moves the musical position at once instead of bending it from that point on.
    const double ppq = seconds * tempo / 60.0;

    info.setBpm(tempo);
    info.setTimeSignature(TimeSignature{4, 4});
    info.setTimeInSamples(position);
    info.setTimeInSeconds(seconds);
    info.setPpqPosition(ppq);
    // A 4/4 bar is four quarter notes long: position 6 gives floor(1.5) * 4 = 4, the start of the
    // second bar.
    info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
    info.setIsPlaying(playing.load());
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}

void PluginHost::PlayHead::reset(double sampleRate)
{
    // getPosition() divides by the rate, so a zero or negative one is replaced here.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    samplePosition = 0;
}

PluginHost::PluginHost()
{
    formats.addFormat(new juce::VST3PluginFormat());
}

// Unloading explicitly matters because members are destroyed in reverse order: the play head would
// go before the instance that still points to it.
PluginHost::~PluginHost()
{
    unload();
}

juce::File PluginHost::getBuiltBundle()
{
    const juce::String path(RUNA_PLUGIN_BUNDLE);
    // juce::File expects an absolute path, so anything else becomes an empty file, which callers
    // can test for.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

juce::File PluginHost::getModelFolderForHome(const juce::File& home)
{
    // the user's application-data folder on Linux, then the maker's and the product's names
    return home.getChildFile(".config").getChildFile("Quarn Weald").getChildFile("QuarnOrvel");
}

// Checks and links the banks first and changes HOME last, so a failure on the way leaves the
// process's home as it was. Folders and links made before the failure stay. An empty `banks` skips
// the linking.
bool PluginHost::useHomeWithBanks(const juce::File& home, const juce::File& banks, juce::String& error)
{
    if (!home.createDirectory())
    {
        error = "cannot create the folder \"" + home.getFullPathName() + "\"";
        return false;
    }

    if (banks != juce::File())
    {
        if (!banks.isDirectory())
        {
            error = "\"" + banks.getFullPathName() + "\" is not a folder";
            return false;
        }

        // The search is not recursive: banks in subfolders are not linked.
        const auto files = banks.findChildFiles(juce::File::findFiles, false, "*.qob");

        if (files.isEmpty())
        {
            error = "\"" + banks.getFullPathName() + "\" holds no \".qob\" model banks";
            return false;
        }

        const auto folder = getModelFolderForHome(home);

        if (!folder.createDirectory())
        {
            error = "cannot create the folder \"" + folder.getFullPathName() + "\"";
            return false;
        }

        for (const auto& file : files)
        {
            const auto link = folder.getChildFile(file.getFileName());

            // links left by an earlier run are replaced; real banks never are
            if (link.exists() && !link.isSymbolicLink())
            {
                error = "\"" + link.getFullPathName() + "\" already exists and is not replaced";
                return false;
            }

            // The `true` lets an existing link be replaced; the check above has already turned
            // away anything that is not a link.
            if (!file.createSymbolicLink(link, true))
            {
                error = "cannot link \"" + file.getFullPathName() + "\" into \"" + folder.getFullPathName() + "\"";
                return false;
            }
        }
    }

    if (::setenv("HOME", home.getFullPathName().toRawUTF8(), 1) != 0)
    {
        error = "cannot set the home folder";
        return false;
    }

    // The toolkit asks gsettings for the desktop's scale and theme, and does
    // not wait for it long: in a home of its own the child's settings cache
    // (.cache/dconf) could be written after the home is removed.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    return true;
}

// Asks each registered format to describe the file and takes the first description. `found` is
// written only on success.
bool PluginHost::scan(const juce::File& bundle, juce::PluginDescription& found, juce::String& error)
{
    if (!bundle.exists())
    {
        error = "there is no plug-in at \"" + bundle.getFullPathName() + "\"";
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;

    for (auto* format : formats.getFormats())
        format->findAllTypesForFile(descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "\"" + bundle.getFullPathName() + "\" holds no VST3 plug-in";
        return false;
    }

    found = *descriptions.getFirst();
    return true;
}

bool PluginHost::load(const juce::File& bundle, juce::String& error)
{
    // The old plug-in goes before the scan, so a failed load leaves nothing loaded rather than the
    // previous plug-in.
    unload();
    juce::PluginDescription found;
    return scan(bundle, found, error) && load(found, error);
}

bool PluginHost::load(const juce::PluginDescription& plugin, juce::String& error)
{
    unload();
    description = plugin;
    juce::String message;
    // The rate and block size are only starting values; prepare() sets the ones used for
    // rendering.
    instance = formats.createPluginInstance(description, 44100.0, 512, message);

    if (instance == nullptr)
    {
        error = "the plug-in could not be created" + (message.isNotEmpty() ? ": " + message : juce::String());
        // Keeps getDescription() from naming a plug-in that was never created.
        description = {};
        return false;
    }

    instance->setPlayHead(&playHead);
    return true;
}

// Takes things down in the order of their dependence: the editor refers to the processor,
// resources are released while the instance lives, and the play head is detached before deletion.
// Calling it with nothing loaded is harmless to the state, so load() does so freely.
void PluginHost::unload()
{
    closeEditor();

    if (instance != nullptr)
    {
        release();
        instance->setPlayHead(nullptr);
        instance.reset();
    }

    description = {};
}

std::vector<PluginHost::ParameterInfo> PluginHost::getParameters() const
{
    std::vector<ParameterInfo> result;

    if (instance == nullptr)
        return result;

    const auto& parameters = instance->getParameters();
    auto* bypass = instance->getBypassParameter();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        ParameterInfo info;
        info.index = i;
        info.name = p->getName(256);
        info.label = p->getLabel();
        info.value = p->getValue();
        // The text is made from the value read just above, so both describe the same moment even
        // if the parameter changes in between.
        info.text = p->getText(info.value, 256);
        info.defaultValue = p->getDefaultValue();
        info.numSteps = p->getNumSteps();
        info.automatable = p->isAutomatable();
        // Without a bypass parameter `bypass` is null and matches no entry.
        info.bypass = p == bypass;
        result.push_back(info);
    }

    return result;
}

juce::AudioProcessorParameter* PluginHost::getParameter(int index) const
{
    if (instance == nullptr)
        return nullptr;

    // The JUCE array returns null for an index outside its range, so callers must check the result
    // in that case too.
    return instance->getParameters()[index];
}

float PluginHost::awayFrom(const juce::AudioProcessorParameter& parameter)
{
    const float value = parameter.getValue();
    const int steps = parameter.getNumSteps();

    // JUCE reports 0x7fffffff steps for a parameter with no real step count, so that value is
    // treated as continuous. Fewer than two steps would make `last` zero or negative and break the
    // division.
    if (parameter.isDiscrete() && steps >= 2 && steps < 0x7fffffff)
    {
        const int last = steps - 1;
        // Snaps the value to its step number. With 5 steps, 0.5 is step 2 of 0 .. 4 and moves to 3
        // / 4 = 0.75; the top step has none above it and goes down, from 1.0 to 0.75.
        const int step = juce::jlimit(0, last, juce::roundToInt(value * static_cast<float>(last)));
        return static_cast<float>(step < last ? step + 1 : step - 1) / static_cast<float>(last);
    }

    // The direction depends on the half, so the result stays within 0 .. 1: 0.4 becomes 0.7 and
    // 0.5 becomes 0.2.
    return value < 0.5f ? value + 0.3f : value - 0.3f;
}

std::vector<float> PluginHost::moveParametersAway(const std::vector<int>& keep)
{
    std::vector<float> values;

    if (instance == nullptr)
        return values;

    const auto& parameters = instance->getParameters();
    auto* bypass = instance->getBypassParameter();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        const bool kept = std::find(keep.begin(), keep.end(), i) != keep.end();

        if (!kept && p != bypass && p->isAutomatable())
        {
            // The gesture calls bracket the change as a user's drag would, so listeners see a
            // complete edit.
            p->beginChangeGesture();
            p->setValueNotifyingHost(awayFrom(*p));
            p->endChangeGesture();
        }

        // Read back from the parameter rather than taken from awayFrom(), so the list holds what
        // the parameter reports. Kept parameters are included, which keeps positions equal to
        // parameter indices.
        values.push_back(p->getValue());
    }

    return values;
}

bool PluginHost::prepare(double sampleRate, int maximumBlockSize, juce::String& error)
{
    if (instance == nullptr)
    {
        error = "no plug-in is loaded";
        return false;
    }

    if (sampleRate < 8000.0 || sampleRate > 384000.0 || maximumBlockSize < 1 || maximumBlockSize > 65536)
    {
        error =
            "cannot prepare for " + juce::String(sampleRate) + " Hz and blocks of " + juce::String(maximumBlockSize);
        return false;
    }

    // The bus layout must not change while the plug-in is prepared. It also means that a refused
    // layout below leaves the host unprepared, and render() then reports an error.
    release();

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add(juce::AudioChannelSet::stereo());
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());

    if (!instance->setBusesLayout(stereo))
    {
        error = "the plug-in does not accept a stereo input and output";
        return false;
    }

    // Set before prepareToPlay() so the plug-in can choose its real-time or offline setup there. A
    // later setOffline() has no effect until the next prepare().
    instance->setNonRealtime(offline);
    instance->setRateAndBufferSizeDetails(sampleRate, maximumBlockSize);
    instance->prepareToPlay(sampleRate, maximumBlockSize);
    // Reserves space up front; processBlock() clears this buffer for each block.
    midi.ensureSize(2048);
    playHead.reset(sampleRate);
    preparedRate = sampleRate;
    // Marks the host as prepared, so it is set only once everything above has succeeded.
    preparedBlockSize = maximumBlockSize;
    return true;
}

void PluginHost::release()
{
    // The block size guards against releasing twice or releasing a plug-in that was never
    // prepared.
    if (instance != nullptr && preparedBlockSize > 0)
        instance->releaseResources();

    preparedRate = 0.0;
    preparedBlockSize = 0;
}

void PluginHost::processBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    jassert(preparedBlockSize > 0 && numSamples <= preparedBlockSize);
    jassert(buffer.getNumChannels() >= 2 && startSample + numSamples <= buffer.getNumSamples());

    // This buffer refers to the caller's samples instead of copying them, so the plug-in writes
    // straight into the first two channels.
    juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, startSample, numSamples);
    midi.clear();
    instance->processBlock(block, midi);
    // Moved after the block, so during processing the plug-in sees the position of the block's
    // first sample.
    playHead.advance(numSamples);
}

bool PluginHost::render(juce::AudioBuffer<float>& audio, const RenderOptions& options, juce::String& error)
{
    // the whole buffer is one chunk: nothing to read or write
    Stream inPlace;
    inPlace.length = audio.getNumSamples();
    inPlace.read = [](juce::AudioBuffer<float>&, int, int) { return true; };
    inPlace.write = [](const juce::AudioBuffer<float>&, int) { return true; };
    return render(audio, inPlace, options, error);
}

// Runs the audio on its own thread and returns only when that thread has ended and every message
// action has run. The checks come first, so an error there means that nothing was rendered and no
// action was run.
bool PluginHost::render(juce::AudioBuffer<float>& chunk, const Stream& stream, const RenderOptions& options,
                        juce::String& error)
{
    if (instance == nullptr || preparedBlockSize <= 0)
    {
        error = "the plug-in is not loaded and prepared";
        return false;
    }

    if (chunk.getNumChannels() < 2)
    {
        error = "the audio has fewer than two channels";
        return false;
    }

    if (options.blockSizes.empty())
    {
        error = "no block sizes";
        return false;
    }

    for (int size : options.blockSizes)
    {
        if (size < 1 || size > preparedBlockSize)
        {
            error = "block size " + juce::String(size) + " is outside 1 .. " + juce::String(preparedBlockSize);
            return false;
        }
    }

    // A negative length counts as empty: no read, write or block happens, but the actions still
    // run.
    const auto total = juce::jmax<juce::int64>(0, stream.length);

    // A render that needs several chunks must fit the largest block in one. If everything fits in
    // a single chunk, its size may be below the prepared block size.
    if (total > chunk.getNumSamples() && chunk.getNumSamples() < preparedBlockSize)
    {
        error = "a chunk of " + juce::String(chunk.getNumSamples()) + " frames holds no block of " +
                juce::String(preparedBlockSize);
        return false;
    }

    const auto& actions = options.messageActions;
    // `due` counts the actions the audio thread has reached and `started` those the message thread
    // has begun. Each is written by one thread only, and audio waits while `started` lags behind.
    std::atomic<std::size_t> due{0};
    std::atomic<std::size_t> started{0};
    std::atomic<bool> finished{false};
    // A plain bool is enough, because this thread reads it only after joining the audio thread.
    bool streamFailed = false;

    std::thread audioThread(
        [&]
        {
            std::size_t next = 0;
            std::size_t pattern = 0;
            const auto start = std::chrono::steady_clock::now();
            juce::int64 chunkStart = 0, chunkEnd = 0;

            for (juce::int64 position = 0; position < total;)
            {
                while (next < actions.size() && actions[next].atSample <= position)
                {
                    // Actions are announced one at a time. When two share a position, the second
                    // can start only after the first has returned, so the audio is held for the
                    // length of the first. The list must be sorted, since an early entry in the
                    // wrong place would wait behind a later one.
                    due.store(next + 1);

                    while (started.load() <= next)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));

                    ++next;
                }

                // The size list repeats, and the last block is cut to what is left: 1000 frames in
                // blocks of 512 give 512 and 488.
                const int n = static_cast<int>(
                    std::min<juce::int64>(options.blockSizes[pattern++ % options.blockSizes.size()], total - position));

                // a block that does not fit in the chunk starts the next one,
                // which begins with the frames read but not rendered yet
                if (position + n > chunkEnd)
                {
                    // Nothing has been rendered before the first chunk, so there is nothing to
                    // write then. Afterwards only the rendered frames are handed on, not the
                    // unrendered rest.
                    if (position > chunkStart && !stream.write(chunk, static_cast<int>(position - chunkStart)))
                    {
                        streamFailed = true;
                        break;
                    }

                    // With a chunk of 1000 frames and blocks of 512, the second block would end at
                    // 1024. So 512 frames are written, the 488 left move to the front, and 512 new
                    // ones are read behind them.
                    const auto carried = static_cast<int>(std::max<juce::int64>(0, chunkEnd - position));

                    // The old and new places can overlap, which memmove allows and memcpy does
                    // not.
                    for (int c = 0; c < 2 && carried > 0; ++c)
                        std::memmove(chunk.getWritePointer(c),
                                     chunk.getReadPointer(c, static_cast<int>(position - chunkStart)),
                                     static_cast<size_t>(carried) * sizeof(float));

                    chunkStart = position;
                    chunkEnd = position + std::min<juce::int64>(chunk.getNumSamples(), total - position);

                    if (!stream.read(chunk, carried, static_cast<int>(chunkEnd - chunkStart) - carried))
                    {
                        streamFailed = true;
                        break;
                    }
                }

                if (options.beforeBlock)
                    options.beforeBlock(position, n);

                // `position` counts from the start of the stream, while the buffer index counts
                // from the start of the chunk.
                processBlock(chunk, static_cast<int>(position - chunkStart), n);
                position += n;

                // The deadline is measured from the start of the render, so small delays do not
                // add up: at 48000 Hz, frame 480 is due after 10000 microseconds. A deadline
                // already past returns at once.
                if (options.realTime)
                    std::this_thread::sleep_until(
                        start + std::chrono::microseconds(static_cast<juce::int64>(position * 1.0e6 / preparedRate)));

                // The last chunk has no successor to trigger its write, so it is written here.
                if (position == total && !stream.write(chunk, static_cast<int>(position - chunkStart)))
                    streamFailed = true;
            }

            finished.store(true);
        });

    std::size_t run = 0;

    while (!finished.load())
    {
        if (run < due.load())
        {
            // Set before the action runs, which lets the audio go on while the action works.
            // Setting it afterwards would stop the audio for the whole action.
            started.store(run + 1);
            actions[run].action();
            ++run;
            continue;
        }

        // Short turns keep the plug-in's messages flowing while `due` and `finished` are checked
        // about every millisecond.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    // Every announced action has started by now, since the audio thread waits for each one. After
    // a failed read or write, the loop below also runs the actions the audio never reached.
    audioThread.join();

    // actions at or past the end run once the audio has finished
    for (; run < actions.size(); ++run)
        actions[run].action();

    if (streamFailed)
    {
        error = "the render's input or output failed";
        return false;
    }

    return true;
}

// Returns an empty block when no plug-in is loaded.
juce::MemoryBlock PluginHost::saveState()
{
    juce::MemoryBlock state;

    if (instance != nullptr)
        instance->getStateInformation(state);

    return state;
}

void PluginHost::restoreState(const juce::MemoryBlock& state)
{
    if (instance != nullptr)
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

bool PluginHost::openEditor(juce::String& error)
{
    if (instance == nullptr)
    {
        error = "no plug-in is loaded";
        return false;
    }

    // A second call keeps the open editor and counts as success.
    if (editor != nullptr)
        return true;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        error = "there is no display to open the editor on";
        return false;
    }

    if (!instance->hasEditor())
    {
        error = "the plug-in has no editor";
        return false;
    }

    editor.reset(instance->createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in did not create its editor";
        return false;
    }

    auto holder = std::make_unique<EditorHolder>();
    holder->setOpaque(true);
    holder->setBounds(0, 0, editor->getWidth(), editor->getHeight());
    holder->addChildComponent(*editor);
    holder->addToDesktop(0);
    // The window exists from addToDesktop() on but is not shown yet, so the capture is in place
    // before anything is drawn.
    editorCapture = std::make_unique<WindowCapture>(*holder);
    holder->setVisible(true);
    editor->setTopLeftPosition(0, 0);
    editor->setVisible(true);
    holder.release(); // deleted with the editor in closeEditor()
    // Gives the new window and the plug-in's editor a first turn of the message loop to set
    // themselves up.
    runMessageLoop(20);
    return true;
}

void PluginHost::closeEditor()
{
    if (editor == nullptr)
        return;

    // The capture goes first, while the window still exists, so that its redirection can be undone
    // properly.
    editorCapture.reset();
    // Takes back the ownership that openEditor() let go: the editor's parent is the only pointer
    // to the holder.
    std::unique_ptr<juce::Component> holder(editor->getParentComponent());

    if (holder != nullptr)
        holder->removeChildComponent(editor.get());

    // The editor is already detached from the holder, so each is deleted once, the editor before
    // its window.
    editor.reset();
    holder.reset();
    runMessageLoop(10);
}

bool PluginHost::captureEditor(juce::Image& image, juce::String& error)
{
    if (editor == nullptr || editorCapture == nullptr)
    {
        error = "the editor is not open";
        return false;
    }

    return editorCapture->capture(image, error);
}

// Owns the X connection and undoes the redirection before closing it. `redirected` must be true
// only while the window exists and the request has been made.
struct PluginHost::WindowCapture::Connection
{
    ~Connection()
    {
        if (display == nullptr)
            return;

        if (redirected)
            XCompositeUnredirectWindow(display, window, CompositeRedirectAutomatic);

        XCloseDisplay(display);
    }

    Display* display = nullptr;
    Window window = 0;
    bool redirected = false;
};

PluginHost::WindowCapture::WindowCapture(juce::Component& desktopComponent)
    : connection(std::make_unique<Connection>()), component(&desktopComponent)
{
    auto* peer = desktopComponent.getPeer();

    // Returning early leaves `window` at zero or `display` null, which capture() reports as an
    // error; the constructor itself signals nothing.
    if (peer == nullptr || (connection->display = XOpenDisplay(nullptr)) == nullptr)
        return;

    connection->window = static_cast<Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;

    // Naming a window's pixmap needs version 0.2 of the extension. With an older version or none,
    // `redirected` stays false and capture() reads the window directly.
    if (XCompositeQueryExtension(connection->display, &eventBase, &errorBase) &&
        XCompositeQueryVersion(connection->display, &major, &minor) && (major > 0 || minor >= 2))
    {
        XCompositeRedirectWindow(connection->display, connection->window, CompositeRedirectAutomatic);
        // The toolkit shows the window over another connection, so the redirection must have
        // reached the server before this returns.
        XSync(connection->display, False);
        connection->redirected = true;
    }
}

PluginHost::WindowCapture::~WindowCapture()
{
    // a window that is gone has nothing left to give back
    if (component == nullptr)
        connection->redirected = false;
}

bool PluginHost::WindowCapture::capture(juce::Image& image, juce::String& error)
{
    auto* display = connection->display;

    // `component` turns null when the holder is deleted, so a window that is gone is never
    // queried.
    if (component == nullptr || display == nullptr || connection->window == 0)
    {
        error = "there is no window to capture";
        return false;
    }

    XWindowAttributes attributes{};

    if (XGetWindowAttributes(display, connection->window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0)
    {
        error = "the window has no size";
        return false;
    }

    // without the composite extension only what is on screen can be read
    const Pixmap pixmap = connection->redirected ? XCompositeNameWindowPixmap(display, connection->window) : 0;
    XImage* grabbed =
        XGetImage(display, pixmap != 0 ? pixmap : connection->window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);

    // Frees the name only; the pixels have already been copied into `grabbed`.
    if (pixmap != 0)
        XFreePixmap(display, pixmap);
    // an image of a pixmap has no colour masks; the window's visual has them
    const auto* visual = attributes.visual;
    const unsigned long masks[3] = {visual != nullptr ? visual->red_mask : grabbed->red_mask,
                                    visual != nullptr ? visual->green_mask : grabbed->green_mask,
                                    visual != nullptr ? visual->blue_mask : grabbed->blue_mask};

    // The image is not cleared, because the loop below sets every pixel.
    image = juce::Image(juce::Image::RGB, attributes.width, attributes.height, false);

    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < attributes.height; ++y)
        {
            for (int x = 0; x < attributes.width; ++x)
            {
                const unsigned long p = XGetPixel(grabbed, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour(hostMaskedByte(p, masks[0]), hostMaskedByte(p, masks[1]),
                                                   hostMaskedByte(p, masks[2])));
            }
        }
    }

    XDestroyImage(grabbed);
    return true;
}

// Opens and closes a connection as a test, using the display named by the environment.
bool PluginHost::hasDisplay()
{
    Display* display = XOpenDisplay(nullptr);

    if (display == nullptr)
        return false;

    XCloseDisplay(display);
    return true;
}

void PluginHost::tolerateDisplayErrors()
{
    // The handler applies to the whole process, so it covers the toolkit's connection as well as
    // the one WindowCapture opens.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

void PluginHost::runMessageLoop(int milliseconds)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, milliseconds));

    // The body runs before the time is checked, so even zero or negative milliseconds give the
    // loop one turn.
    do
    {
        mm->runDispatchLoopUntil(1);
    } while (juce::Time::getMillisecondCounter() < end);
}

} // namespace runa
