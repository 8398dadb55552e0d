#include "tests/plugin/PluginTestSupport.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace runa::plugintest
{
namespace
{

/** The interface values the plug-in state holds: component id to value. */
std::map<juce::String, double> interfaceValues(const juce::MemoryBlock& hostState)
{
    std::map<juce::String, double> values;
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));

    if (xml == nullptr)
        return values;

    juce::MemoryBlock bytes;

    if (auto* component = xml->getChildByName("IComponent"))
        bytes.fromBase64Encoding(component->getAllSubText());

    const auto tree = juce::ValueTree::readFromData(bytes.getData(), bytes.getSize());
    const auto content = tree.getChildWithName("InterfaceData").getChildWithProperty("Processor", "Interface");

    for (const auto& control : content)
        values[control["id"].toString()] = static_cast<double>(control["value"]);

    return values;
}

class PluginInterface : public LoadedPlugin
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    void waitForMessages(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
};

/** What a host shows of one engine setting, the texts the interface shows:
    its label, the texts at the two ends and at the default, and its number
    of steps (0 for a continuous setting). */
struct SettingCase
{
    const char* name;
    const char* label;
    const char* atMin;
    const char* atMax;
    const char* atDefault;
    int steps;
};

const SettingCase settings[] = {
    {"Input Gain", " dB", "-12.0", "12.0", "0.0", 0},
    {"Blend", "", "0%", "100%", "50%", 0},
    {"Bow", "", "Off", "On", "On", 2},
    {"Bow Attack", "", "5ms", "1.5s", "220ms", 0},
    {"Bow Sensitivity", "", "0%", "100%", "50%", 0},
    {"Bow Sustain", "", "0%", "100%", "80%", 0},
    {"Bow Body", "", "0%", "100%", "70%", 0},
    {"Bow Rosin", "", "0%", "100%", "35%", 0},
    {"Bow Vibrato", "", "0%", "100%", "35%", 0},
    {"Bow Vibrato Rate", "", "3.0 Hz", "9.0 Hz", "5.6 Hz", 0},
    {"Violin", "", "Off", "On", "On", 2},
    {"Violin Gate", " dB", "-72.0", "-24.0", "-50.0", 0},
    {"Violin Dynamics", "", "0%", "100%", "50%", 0},
    {"Violin Sustain", "", "0%", "100%", "85%", 0},
    {"Violin Attack", "", "0ms", "600ms", "40ms", 0},
    {"Violin Release", "", "40ms", "2.5s", "450ms", 0},
    {"Violin Glide", "", "0ms", "400ms", "50ms", 0},
    {"Violin Octave", "", "-1 Oct", "+1 Oct", "As Played", 3},
    {"Violin Bend", "", "Off", "On", "On", 2},
    {"Violin Vibrato", "", "0%", "100%", "0%", 0},
    {"Dry", "", "0%", "100%", "0%", 0},
    {"Room Mix", "", "0%", "100%", "30%", 0},
    {"Room Decay", " s", "0.4", "8.0", "2.4", 0},
    {"Room Size", "", "0%", "100%", "60%", 0},
    {"Tone", " dB", "-6.0", "6.0", "0.0", 0},
    {"Output Volume", " dB", "-24.0", "12.0", "0.0", 0},
    {"Trim", " dB", "-24.0", "24.0", "0.0", 0},
    {"Instrument", "", "Violin", "Tuba", "Violin", 19},
};

TEST_F(PluginInterface, TheHostListsTheEngineSettingsWithTheInterfacesDefaultsStepsAndTexts)
{
    const auto parameters = host.getParameters();
    ASSERT_GE(parameters.size(), std::size(settings));

    for (size_t i = 0; i < std::size(settings); ++i)
    {
        const auto& expected = settings[i];
        const auto& p = parameters[i];
        auto* parameter = host.getParameter(static_cast<int>(i));

        EXPECT_EQ(p.name, expected.name) << i;
        EXPECT_EQ(p.label, expected.label) << expected.name;
        EXPECT_EQ(parameter->getText(0.0f, 256), expected.atMin) << expected.name;
        EXPECT_EQ(parameter->getText(1.0f, 256), expected.atMax) << expected.name;
        EXPECT_TRUE(p.automatable) << expected.name;

        // a fresh instance is at its default, which a reset or a new lane takes
        EXPECT_EQ(p.text, expected.atDefault) << expected.name;
        EXPECT_EQ(parameter->getText(p.defaultValue, 256), expected.atDefault) << expected.name;
        EXPECT_NEAR(p.defaultValue, p.value, 1.0e-6f) << expected.name;

        // an automation lane steps through the choices of a stepped setting
        EXPECT_EQ(parameter->isDiscrete(), expected.steps > 0) << expected.name;

        if (expected.steps > 0)
        {
            EXPECT_EQ(p.numSteps, expected.steps) << expected.name;
        }
    }
}

TEST_F(PluginInterface, AutomationFromTheAudioAndMessageThreadsReachesTheInterface)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    auto* gain = host.getParameter(0);
    auto* bow = host.getParameter(2);

    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.beforeBlock = [gain](juce::int64 position, int)
    {
        if (position == 10 * block)
            gain->setValue(0.75f);
    };
    options.messageActions.push_back({static_cast<juce::int64>(rate / 2), [bow] { bow->setValue(0.0f); }});
    ASSERT_TRUE(host.render(audio, options, error)) << error;

    waitForMessages(200);

    const auto values = interfaceValues(host.saveState());
    EXPECT_NEAR(values.at("in_gain"), 6.0, 1.0e-5) << "the audio-thread change arrived later";
    EXPECT_EQ(values.at("bw_on"), 0.0);
    EXPECT_NEAR(gain->getValue(), 0.75f, 1.0e-6f);

    const auto check = checkAudio(audio);
    EXPECT_TRUE(check.finite);
    EXPECT_LE(check.peak, outputBound);
}

TEST_F(PluginInterface, InterfaceDataRoundTripsWhileAudioRuns)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    host.getParameter(0)->setValueNotifyingHost(0.25f);
    host.getParameter(27)->setValueNotifyingHost(1.0f);
    waitForMessages(100);

    const auto saved = host.saveState();
    const auto before = interfaceValues(saved);
    ASSERT_EQ(before.size(), std::size(settings) + 1) << "the settings and the preset's name, and only they, are saved";
    EXPECT_EQ(before.count("PresetState"), 1u);
    EXPECT_NEAR(before.at("in_gain"), -6.0, 1.0e-5);
    EXPECT_EQ(before.at("vn_inst"), 19.0) << "the last of the menu's items, counted from 1";

    host.getParameter(0)->setValueNotifyingHost(0.9f);
    waitForMessages(100);

    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.messageActions.push_back({static_cast<juce::int64>(rate / 2), [&] { host.restoreState(saved); }});
    ASSERT_TRUE(host.render(audio, options, error)) << error;
    waitForMessages(100);

    EXPECT_EQ(interfaceValues(host.saveState()), before);
    EXPECT_NEAR(host.getParameter(0)->getValue(), 0.25f, 1.0e-6f);
}

// An offline bounce right after the host set its parameters, with no
// message-loop time between: the interface's callbacks bring the changes to
// the engine before the first block, so the render equals one that let the
// message loop run first.
TEST_F(PluginInterface, AnOfflineRenderRightAfterSettingParametersHearsThem)
{
    const auto renderAfterSetting = [](int messageLoopMs, juce::AudioBuffer<float>& audio)
    {
        PluginHost fresh;
        juce::String e;
        ASSERT_TRUE(fresh.load(PluginHost::getBuiltBundle(), e)) << e;
        ASSERT_TRUE(fresh.prepare(rate, block, e)) << e;
        fresh.getInstance().setNonRealtime(true);

        // the bank loads and the interface settles before the host sets anything
        PluginHost::runMessageLoop(1000);

        // every setting, the instrument too: offline its bank loads before the next block
        fresh.moveParametersAway();
        PluginHost::runMessageLoop(messageLoopMs);

        ASSERT_TRUE(fresh.render(audio, {{block}, {}, {}}, e)) << e;
    };

    auto atOnce = phraseOpening(rate, 1.5);
    auto afterMessages = atOnce;
    renderAfterSetting(0, atOnce);
    renderAfterSetting(300, afterMessages);

    EXPECT_EQ(differenceRms(atOnce, afterMessages), 0.0);
    EXPECT_GT(checkAudio(atOnce).rms, silenceRms);
}

/** A state and what a host does with it before an offline export in a new
    instance. */
struct OfflineExportCase
{
    const char* name;
    int stateInstrument;
    int instrumentAtTheStart; // set by the host right before the render; -1 none
};

const OfflineExportCase offlineExportCases[] = {
    {"the default instrument", 0, -1},
    {"another instrument in the state", 1, -1},
    {"an instrument changed at the start", 0, 1},
};

// The same state and input exported offline from new instances sound the
// same, whether the export starts at once or after the instance had time to
// load its banks and settle.
TEST_F(PluginInterface, OfflineExportsOfAStateFromNewInstancesAreIdentical)
{
    writeTestBank("viola");
    constexpr int instrument = 27;
    const auto instrumentValue = [](int index) { return static_cast<float>(index) / 18.0f; };

    const auto stateWith = [&](int index)
    {
        PluginHost original;
        juce::String e;
        EXPECT_TRUE(original.load(PluginHost::getBuiltBundle(), e)) << e;
        EXPECT_TRUE(original.prepare(rate, block, e)) << e;

        // both voices stay on
        original.moveParametersAway({2, 10, instrument});
        original.getParameter(instrument)->setValueNotifyingHost(instrumentValue(index));
        PluginHost::runMessageLoop(300);
        return original.saveState();
    };

    const auto exportFresh = [&](const juce::MemoryBlock& state, int startInstrument, int settleMs)
    {
        auto audio = phraseOpening(rate, 1.5);
        PluginHost fresh;
        fresh.setOffline(true);
        juce::String e;
        EXPECT_TRUE(fresh.load(PluginHost::getBuiltBundle(), e)) << e;
        fresh.restoreState(state);
        EXPECT_TRUE(fresh.prepare(rate, block, e)) << e;
        PluginHost::runMessageLoop(settleMs);

        if (startInstrument >= 0)
            fresh.getParameter(instrument)->setValueNotifyingHost(instrumentValue(startInstrument));

        EXPECT_TRUE(fresh.render(audio, {{block}, {}, {}}, e)) << e;
        return audio;
    };

    std::vector<juce::AudioBuffer<float>> exports;

    for (const auto& c : offlineExportCases)
    {
        const auto state = stateWith(c.stateInstrument);
        const auto atOnce = exportFresh(state, c.instrumentAtTheStart, 0);
        const auto settled = exportFresh(state, c.instrumentAtTheStart, 1500);

        EXPECT_EQ(differenceRms(atOnce, settled), 0.0) << c.name;
        EXPECT_GT(checkAudio(atOnce).rms, silenceRms) << c.name;
        exports.push_back(settled);
    }

    // the other instrument is heard, from the state as from the start
    EXPECT_GT(differenceRms(exports[0], exports[1]), silenceRms);
    EXPECT_EQ(differenceRms(exports[1], exports[2]), 0.0);
}

/** A mouse and keyboard for one window: the events go straight to the
    window under the point in that window's own tree, so other windows that
    parallel tests open on the same display do not catch them. */
class FakePointer
{
public:
    explicit FakePointer(juce::Component& window)
    {
        display = XOpenDisplay(nullptr);

        if (display == nullptr || window.getPeer() == nullptr)
            return;

        top = static_cast<Window>(reinterpret_cast<juce::pointer_sized_uint>(window.getPeer()->getNativeHandle()));
        root = DefaultRootWindow(display);
        ready = true;
    }

    ~FakePointer()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isReady() const { return ready; }

    /** Presses at one point of the window, moves to another in steps and releases. */
    void drag(juce::Point<int> from, juce::Point<int> to)
    {
        button(ButtonPress, from, 0);

        for (int step = 1; step <= 10; ++step)
            motion(from + (to - from) * step / 10, Button1Mask);

        button(ButtonRelease, to, Button1Mask);
        PluginHost::runMessageLoop(100);
    }

    void click(juce::Point<int> at)
    {
        motion(at, 0);
        button(ButtonPress, at, 0);
        button(ButtonRelease, at, Button1Mask);
        PluginHost::runMessageLoop(200);
    }

    /** Types lower-case letters into the window last clicked, then the return key. */
    void type(const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            key(XKeysymToKeycode(display, static_cast<KeySym>(*c)));

        key(XKeysymToKeycode(display, XK_Return));
        PluginHost::runMessageLoop(200);
    }

private:
    /** The deepest window of our tree under a point of the top window, and the point in it. */
    Window target(juce::Point<int> p, int& x, int& y)
    {
        Window w = top;
        x = p.x;
        y = p.y;

        for (int depth = 0; depth < 16; ++depth)
        {
            Window child = 0;
            int cx = 0, cy = 0;
            XTranslateCoordinates(display, w, w, x, y, &cx, &cy, &child);

            if (child == 0)
                break;

            int nx = 0, ny = 0;
            Window inner = 0;
            XTranslateCoordinates(display, w, child, x, y, &nx, &ny, &inner);
            w = child;
            x = nx;
            y = ny;
        }

        lastTarget = w;
        return w;
    }

    void rootPoint(juce::Point<int> p, int& x, int& y) const
    {
        Window child = 0;
        XTranslateCoordinates(display, top, root, p.x, p.y, &x, &y, &child);
    }

    /** The fields that button and motion events share. */
    template <typename Event>
    void aim(Event& e, juce::Point<int> p, unsigned int state)
    {
        e.display = display;
        e.window = target(p, e.x, e.y);
        e.root = root;
        rootPoint(p, e.x_root, e.y_root);
        e.state = state;
        e.same_screen = True;
        e.time = CurrentTime;
    }

    void button(int type, juce::Point<int> p, unsigned int state)
    {
        XEvent e{};
        e.xbutton.type = type;
        aim(e.xbutton, p, state);
        e.xbutton.button = Button1;
        send(e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }

    void motion(juce::Point<int> p, unsigned int state)
    {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        aim(e.xmotion, p, state);
        send(e, PointerMotionMask | ButtonMotionMask);
    }

    void key(unsigned int code)
    {
        for (const int type : {KeyPress, KeyRelease})
        {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display;
            e.xkey.window = lastTarget != 0 ? lastTarget : top;
            e.xkey.root = root;
            e.xkey.keycode = code;
            e.xkey.same_screen = True;
            e.xkey.time = CurrentTime;
            send(e, type == KeyPress ? KeyPressMask : KeyReleaseMask);
        }
    }

    void send(XEvent& e, long mask)
    {
        XSendEvent(display, e.xany.window, True, mask, &e);
        XFlush(display);
        PluginHost::runMessageLoop(20);
    }

    Display* display = nullptr;
    Window top = 0, root = 0, lastTarget = 0;
    bool ready = false;
};

TEST_F(PluginInterface, AutomationMovesTheDrawnKnobAndADragMovesTheHostParameter)
{
    if (!PluginHost::hasDisplay())
        GTEST_SKIP() << "no X display";

    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    ASSERT_TRUE(host.openEditor(error)) << error;
    PluginHost::runMessageLoop(500);

    // the input gain knob: 72 x 72 at (44, 150) of the 1280 x 760 editor
    const juce::Rectangle<int> knob(44, 150, 72, 72);
    auto* gain = host.getParameter(0);

    juce::Image before, after;
    ASSERT_TRUE(host.captureEditor(before, error)) << error;
    gain->setValueNotifyingHost(1.0f);
    PluginHost::runMessageLoop(300);
    ASSERT_TRUE(host.captureEditor(after, error)) << error;

    int changed = 0;

    for (int y = knob.getY(); y < knob.getBottom(); ++y)
        for (int x = knob.getX(); x < knob.getRight(); ++x)
            changed += before.getPixelAt(x, y) != after.getPixelAt(x, y) ? 1 : 0;

    EXPECT_GT(changed, 50) << "the knob shows the automated value";

    gain->setValueNotifyingHost(0.5f);
    PluginHost::runMessageLoop(200);

    FakePointer pointer(*host.getEditor()->getTopLevelComponent());
    ASSERT_TRUE(pointer.isReady());
    pointer.drag(knob.getCentre(), knob.getCentre() - juce::Point<int>(0, 60));
    PluginHost::runMessageLoop(300);

    EXPECT_GT(gain->getValue(), 0.55f) << "dragging up raised the input gain";
    host.closeEditor();
}

/** Runs the message loop until the condition holds or about 3 s have passed:
    the script thread answers the clicks on its own time. */
template <class Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 60 && !condition(); ++i)
        PluginHost::runMessageLoop(50);

    return condition();
}

TEST_F(PluginInterface, APresetSavedUnderATypedNameLoadsBackAndOutlivesThePlugin)
{
    if (!PluginHost::hasDisplay())
        GTEST_SKIP() << "no X display";

    // places in the header of the 1280 x 760 editor
    const juce::Point<int> name(498, 42), previous(346, 42), next(662, 42), save(722, 42);
    const auto presets = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                             .getChildFile("Quarn Weald/QuarnOrvel/my_presets.json");
    presets.deleteFile();

    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    ASSERT_TRUE(host.openEditor(error)) << error;
    PluginHost::runMessageLoop(500);
    auto* gain = host.getParameter(0);
    gain->setValueNotifyingHost(0.25f);
    PluginHost::runMessageLoop(200);

    {
        FakePointer pointer(*host.getEditor()->getTopLevelComponent());
        ASSERT_TRUE(pointer.isReady());
        pointer.click(name);
        pointer.type("mine");
        pointer.click(save);
        ASSERT_TRUE(eventually([&] { return presets.loadFileAsString().contains("\"mine\""); }))
            << "saving wrote the presets file";

        // another value, then the next preset (round to the first) and back
        gain->setValueNotifyingHost(1.0f);
        PluginHost::runMessageLoop(200);
        pointer.click(next);
        EXPECT_TRUE(eventually([&] { return std::abs(gain->getValue() - 0.5f) < 1.0e-3f; }))
            << "the first built-in preset has 0 dB";
        pointer.click(previous);
        EXPECT_TRUE(eventually([&] { return std::abs(gain->getValue() - 0.25f) < 1.0e-3f; }))
            << "the saved preset is back";
    }

    host.closeEditor();
    host.unload();
    ASSERT_TRUE(host.load(PluginHost::getBuiltBundle(), error)) << error;
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    ASSERT_TRUE(host.openEditor(error)) << error;
    PluginHost::runMessageLoop(500);

    // a new instance starts on the first preset; the one before it is the user's
    FakePointer pointer(*host.getEditor()->getTopLevelComponent());
    pointer.click(previous);
    EXPECT_TRUE(eventually([&] { return std::abs(host.getParameter(0)->getValue() - 0.25f) < 1.0e-3f; }))
        << "the reopened plug-in finds the preset";
    host.closeEditor();
    presets.deleteFile();
}

// The names of the children that ended, read while each is still a zombie
// (open and read are safe in a signal handler).
std::atomic<int> childrenEnded{0};
char childNames[8][64] = {};

void countChildEnd(int, siginfo_t* info, void*)
{
    const int n = childrenEnded.fetch_add(1);

    if (n < 0 || n >= 8 || info == nullptr)
        return;

    char path[64] = "/proc/";
    char digits[16];
    int length = 0;

    for (auto pid = static_cast<unsigned>(info->si_pid); length == 0 || pid != 0; pid /= 10)
        digits[length++] = static_cast<char>('0' + pid % 10);

    int p = 6;

    while (length > 0)
        path[p++] = digits[--length];

    const char comm[] = "/comm";

    for (const char* c = comm; *c != 0; ++c)
        path[p++] = *c;

    path[p] = 0;

    if (const int fd = open(path, O_RDONLY); fd >= 0)
    {
        const auto got = read(fd, childNames[n], sizeof(childNames[n]) - 1);
        childNames[n][got > 0 ? got : 0] = 0;
        close(fd);
    }
}

// A host that only scans, prepares and renders pays for no window: the
// interface asking for the mouse must not bring up the desktop, whose theme
// check runs a child process.
TEST_F(PluginInterface, AnInstanceWithoutAnEditorStartsNoChildProcess)
{
    struct sigaction count
    {
    }, previous{};
    count.sa_sigaction = countChildEnd;
    count.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&count.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &count, &previous), 0);
    childrenEnded = 0;

    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    prepareAndRender(rate, block, audio, options);

    // long enough for the interface's timer to run many times
    waitForMessages(600);
    host.unload();
    waitForMessages(100);

    sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(childrenEnded.load(), 0) << childNames[0];
    EXPECT_TRUE(checkAudio(audio).finite);
}

} // namespace
} // namespace runa::plugintest
