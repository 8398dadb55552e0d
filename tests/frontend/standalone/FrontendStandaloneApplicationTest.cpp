// The standalone application's window and device wrapper around the real
// plug-in processor, with a device of the test's own where the machine has no
// sound card.

#include "frontend/standalone/FrontendStandaloneApplication.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "frontend/plugin/FrontendProcessorEditor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/StandaloneProcessor.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/RenderedImage.h"
#include "tests/ScopedConfigHome.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace runa
{
namespace
{

/** A device with two inputs and two outputs that renders a block only when
    the test asks for one; its inputs carry a plucked string. */
class ManualAudioDevice : public juce::AudioIODevice
{
public:
    // The one rate and block size offered: open() ignores what it is asked for, and the getters
    // below answer with these. A block is 256 / 48000 s, about 5.3 ms of sound.
    static constexpr double Rate = 48000.0;
    static constexpr int BlockSize = 256;

    explicit ManualAudioDevice(const juce::String& name) : AudioIODevice(name, "Manual Audio") {}
    // Closing here joins the runner thread while the members it uses still exist; destroying a
    // std::thread that is still joinable would end the process.
    ~ManualAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {"In 1", "In 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {Rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {BlockSize}; }
    int getDefaultBufferSize() override { return BlockSize; }

    // The channel sets are kept because renderBlock() passes one input pointer for each open
    // input. The empty string returned is JUCE's sign for success.
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        opened = true;
        return {};
    }

    // The runner is joined before the callback is taken away, and without the lock held:
    // renderBlock() needs that lock, so joining under it could wait forever. Closing twice does no
    // harm, as both steps then find nothing to do.
    void close() override
    {
        stopRunningFreely();
        stop();
        opened = false;
    }

    /** Renders blocks on a thread of the device's own until the device
        closes, as a sound card does. */
    void runFreely()
    {
        // Set before the thread starts; otherwise its loop could read false and end at once. The
        // runner must not be running already, since assigning to a joinable std::thread ends the
        // process.
        keepRunning = true;
        runner = std::thread(
            [this]
            {
                // Blocks follow each other without a pause, faster than real time. Just the blocks
                // that succeed are counted; while no callback is set the thread sleeps 1 ms a turn
                // instead of spinning.
                while (keepRunning)
                {
                    if (renderBlock())
                        ++numBlocksRendered;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }

    int getNumBlocksRendered() const noexcept { return numBlocksRendered.load(); }

    bool isOpen() override { return opened; }

    // The callback is prepared first and published under the lock afterwards, so renderBlock()
    // cannot hand it a block before audioDeviceAboutToStart() has returned. A null callback, or a
    // second start while one is set, is ignored.
    void start(juce::AudioIODeviceCallback* cb) override
    {
        if (cb != nullptr && callback == nullptr)
        {
            cb->audioDeviceAboutToStart(this);
            const juce::ScopedLock sl(lock);
            callback = cb;
        }
    }

    // Taking the callback away under the lock waits for a block in progress, so
    // audioDeviceStopped() comes after the last block. It is called outside the lock, and a second
    // stop finds null and does nothing.
    void stop() override
    {
        juce::AudioIODeviceCallback* cb = nullptr;
        {
            const juce::ScopedLock sl(lock);
            cb = std::exchange(callback, nullptr);
        }

        if (cb != nullptr)
            cb->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return BlockSize; }
    double getCurrentSampleRate() override { return Rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One block through the device callback, the string on every open
        input; false when none is running or the output was not finite. */
    bool renderBlock()
    {
        // One mono buffer is enough, since every open input gets a pointer to the same samples.
        juce::AudioBuffer<float> in(1, BlockSize);

        // The position runs on from block to block, so the string has no break at block borders.
        for (int i = 0; i < BlockSize; ++i, ++inputPosition)
        {
            // a 110 Hz string plucked every second
            const double t = static_cast<double>(inputPosition % static_cast<juce::int64>(Rate)) / Rate;
            // At position 48000 t falls back to 0. 110 Hz makes whole cycles in a second, so the
            // sine restarts at phase zero and just the envelope jumps, from about 0.05 (e to the
            // power -3) back to 1.
            const double w = 2.0 * juce::MathConstants<double>::pi * 110.0 * t;
            // The two partials add up to 0.6 at most, so the input never clips.
            in.setSample(0, i, static_cast<float>(std::exp(-3.0 * t) * (0.4 * std::sin(w) + 0.2 * std::sin(2.0 * w))));
        }

        // With both inputs open this holds two equal pointers; with none open it is empty and the
        // callback is told of zero inputs.
        std::vector<const float*> ins(static_cast<std::size_t>(activeInputs.countNumberOfSetBits()),
                                      in.getReadPointer(0));
        // Cleared before the callback is looked at, so a call without one leaves silence rather
        // than the block before.
        lastOutput.clear();

        {
            // Held for the whole callback: stop() cannot return while a block is still being
            // rendered.
            const juce::ScopedLock sl(lock);

            if (callback == nullptr)
                return false;

            // Two outputs are passed whatever was opened, matching the two channels of lastOutput.
            callback->audioDeviceIOCallbackWithContext(ins.data(), static_cast<int>(ins.size()),
                                                       lastOutput.getArrayOfWritePointers(), 2, BlockSize, {});
        }

        // A single NaN or infinity makes the block count as failed; the callers see the same false
        // as when no callback is set.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
                if (!std::isfinite(lastOutput.getSample(c, i)))
                    return false;

        return true;
    }

    /** The output of the last block renderBlock() ran. */
    juce::AudioBuffer<float> lastOutput{2, BlockSize};

private:
    // The flag goes down before the join, or the loop would never end. The runner is not joinable
    // when runFreely() was never called or the device was closed before.
    void stopRunningFreely()
    {
        keepRunning = false;

        if (runner.joinable())
            runner.join();
    }

    // Guards the callback pointer and is held while a block runs.
    juce::CriticalSection lock;
    std::thread runner;
    // Written by the thread that closes the device and read by the runner, hence atomic, as is the
    // count below that the test polls.
    std::atomic<bool> keepRunning{false};
    std::atomic<int> numBlocksRendered{0};
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    // Samples rendered so far. Like lastOutput it has no lock, so one thread at a time may call
    // renderBlock().
    juce::int64 inputPosition = 0;
    bool opened = false;
};

// Offers a single device that serves as input and output at once. The type's name is what
// useManualDevice() selects by and what the stored setup is checked for.
class ManualAudioDeviceType : public juce::AudioIODeviceType
{
public:
    ManualAudioDeviceType() : AudioIODeviceType("Manual Audio") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return {"Manual Out"}; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    // With one device in the list, whatever device is passed has index 0; -1 stands for no device.
    int getIndexOfDevice(juce::AudioIODevice* d, bool) const override { return d == nullptr ? -1 : 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    // The caller takes ownership of the device. A name other than the one listed gives null, which
    // the device manager treats as a device that could not be made.
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Manual Out" ? new ManualAudioDevice(outputName) : nullptr;
    }
};

// Declared ahead of its definition because the scale test below needs it before the helpers it
// stands with.
juce::var evalInInterface(FrontendStandaloneApplication::AudioWrapper& wrapper, const juce::String& expression);

/** The standalone build: the project's entry is the plug-in factory with the
    wrapper's device manager and player. */
class StandaloneWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A setup left by an earlier run would decide which device the wrapper opens, so each test
        // starts without one.
        AudioProcessorDriver::getDeviceSettingsFile().deleteFile();
        // This must come before a wrapper is built: without a factory the wrapper gets no
        // processor and no editor, as the test without an entry shows.
        StandaloneProcessor::setProcessorFactory(&createFrontendProcessor);
    }

    void TearDown() override
    {
        // Back to null, because the test of a build without an entry requires that no factory is
        // set, in whatever order the tests run.
        StandaloneProcessor::setProcessorFactory(nullptr);
        // Messages still queued when the test body ends are delivered here, before the next test;
        // the settings file goes after that, as the wrapper may have written it.
        test::runMessageLoopFor(20);
        AudioProcessorDriver::getDeviceSettingsFile().deleteFile();
    }

    /** Switches the wrapper's device manager to the manual device; null when
        it does not open. */
    static ManualAudioDevice* useManualDevice(FrontendStandaloneApplication::AudioWrapper& wrapper)
    {
        // The type has to be registered before it can be selected by name. The true marks it as
        // the user's choice, which lets the device manager keep the setup for storing. The device
        // returned belongs to the manager and is gone once the manager closes it or the wrapper is
        // deleted.
        auto* dm = wrapper.getStandaloneProcessor()->getDeviceManager();
        dm->addAudioDeviceType(std::make_unique<ManualAudioDeviceType>());
        dm->setCurrentAudioDeviceType("Manual Audio", true);
        return dynamic_cast<ManualAudioDevice*>(dm->getCurrentAudioDevice());
    }

    /** The size the editor opens with on the main display at scale 1.0: 85 %
        on a display too short for it, and no wider than the display (the
        device bar is taken to leave the height). */
    static juce::Rectangle<int> expectedEditorSize()
    {
        const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        // Without a display there is nothing to fit, so the unscaled size is expected.
        if (d == nullptr)
            return {1280, 760};

        using Wrapper = FrontendStandaloneApplication::AudioWrapper;
        // The opening scale is chosen by the display's height first and then fitted, so a narrow
        // display can take it below 0.85.
        const auto opening =
            FrontendProcessorEditor::needsSmallerScale(d->scale, d->userArea.getHeight(), 760) ? 0.85f : 1.0f;
        const auto scale = Wrapper::findFittingScale(opening, d->userArea, {1280, 760},
                                                     juce::BorderSize<int>(Wrapper::titleBarAllowance, 0, 0, 0),
                                                     [](int) { return 0; });
        // Cut to whole pixels, not rounded; at 0.85 this gives 1088 x 646.
        return {static_cast<int>(1280.0f * scale), static_cast<int>(760.0f * scale)};
    }
};

//==============================================================================
TEST(StandaloneWrapperPluginBuild, WithoutAStandaloneEntryNothingIsCreated)
{
    // Holds only because the fixture's TearDown() takes its factory back.
    ASSERT_EQ(StandaloneProcessor::getProcessorFactory(), nullptr);
    AudioProcessorDriver::getDeviceSettingsFile().deleteFile();

    {
        // The inner scope deletes the wrapper before the file is looked for, so a setup written by
        // its destructor would be noticed too.
        FrontendStandaloneApplication::AudioWrapper wrapper;

        auto* sp = wrapper.getStandaloneProcessor();
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->getCurrentProcessor(), nullptr);
        EXPECT_EQ(sp->createEditor(), nullptr);
        EXPECT_EQ(sp->getDeviceManager()->getCurrentAudioDevice(), nullptr);
        EXPECT_EQ(wrapper.getEditor(), nullptr);
        EXPECT_TRUE(wrapper.getBounds().isEmpty());
        EXPECT_TRUE(wrapper.isOpaque());
    }

    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
}

TEST_F(StandaloneWrapperTest, TheWindowShowsTheEditorAtItsSizeAndIsNotResizable)
{
    FrontendStandaloneApplication::MainWindow window("QuarnOrvel");

    auto* wrapper = window.getWrapper();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(wrapper->getEditor(), nullptr);

    // without a sound card the device bar above the editor says so
    const auto size = expectedEditorSize();
    // The bar's height is asked of the wrapper instead of assumed, so the test holds on machines
    // with and without a sound card: the bar must show exactly when no device is open.
    const int bar = wrapper->getDeviceMessageHeight();
    EXPECT_EQ(bar > 0, wrapper->getStandaloneProcessor()->getDeviceManager()->getCurrentAudioDevice() == nullptr);
    // The bar adds to the window's height and pushes the editor down by as much; the editor's own
    // size does not change. A bar of 40 pixels over a 1280 x 760 editor would make the content
    // 1280 x 800.
    EXPECT_EQ(window.getContentComponent()->getBounds().withZeroOrigin(), size.withHeight(size.getHeight() + bar));
    EXPECT_EQ(wrapper->getEditor()->getBounds(), size.withY(bar));

    // a device opened takes the bar away
    ASSERT_NE(useManualDevice(*wrapper), nullptr);
    // The device manager announces a change through the message loop, so the bar cannot go before
    // the loop has run.
    test::runMessageLoopFor(50);
    EXPECT_EQ(wrapper->getDeviceMessage(), "");
    EXPECT_EQ(window.getContentComponent()->getBounds().withZeroOrigin(), size);
    EXPECT_EQ(wrapper->getEditor()->getBounds(), size);
    // The processor's own factor stays 1.0 even where the editor opened at 85 %.
    EXPECT_FLOAT_EQ(wrapper->getStandaloneProcessor()->getScaleFactor(), 1.0f);

    EXPECT_EQ(window.getName(), "QuarnOrvel");
    EXPECT_EQ(window.getBackgroundColour(), juce::Colour(211, 211, 211));
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_FALSE(window.isResizable());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isOnDesktop());

    const int buttons = juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton |
                        juce::ComponentPeer::windowHasCloseButton;
    // Compared with the whole mask, since a test for non-zero would pass with a single button.
    EXPECT_EQ(window.getDesktopWindowStyleFlags() & buttons, buttons);
}

TEST_F(StandaloneWrapperTest, OnlyTheStandaloneProcessorQuitsTheApplicationOnShutdown)
{
    // Both processors come from the same factory. What differs is the device manager and player:
    // the wrapper passes its own, the plug-in below gets two null pointers.
    FrontendStandaloneApplication::AudioWrapper wrapper;
    auto* mc = dynamic_cast<MainController*>(wrapper.getStandaloneProcessor()->getCurrentProcessor());
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(mc->getKillStateHandler().isQuittingApplicationOnShutdown());

    std::unique_ptr<juce::AudioProcessor> plugin(createFrontendProcessor(nullptr, nullptr));
    auto* pluginController = dynamic_cast<MainController*>(plugin.get());
    ASSERT_NE(pluginController, nullptr);
    EXPECT_FALSE(pluginController->getKillStateHandler().isQuittingApplicationOnShutdown());
}

TEST_F(StandaloneWrapperTest, AScaleChangeOfTheEditorResizesTheWindow)
{
    FrontendStandaloneApplication::MainWindow window("QuarnOrvel");
    auto* wrapper = window.getWrapper();
    auto* editor = dynamic_cast<FrontendProcessorEditor*>(wrapper->getEditor());
    ASSERT_NE(editor, nullptr);

    // First smaller, then back to full size, so the window has to follow in both directions.
    for (float scale : {0.65f, 1.0f})
    {
        editor->setScaleFactor(scale, true);

        // the device bar, where it shows, above the editor at the editor's width
        const auto expected = juce::Rectangle<int>(static_cast<int>(1280.0f * scale), static_cast<int>(760.0f * scale));
        // Asked again after each change, because the bar's height can depend on the window's
        // width.
        const int bar = wrapper->getDeviceMessageHeight();
        EXPECT_EQ(bar > 0, wrapper->getDeviceMessage().isNotEmpty());
        // Wrapper, window content and editor must agree after a change. At 0.65 the width is 1280
        // * 0.65 = 832 for the three of them.
        EXPECT_EQ(wrapper->getBounds().withZeroOrigin(), expected.withHeight(expected.getHeight() + bar));
        EXPECT_EQ(window.getContentComponent()->getBounds().withZeroOrigin(),
                  expected.withHeight(expected.getHeight() + bar));
        EXPECT_EQ(editor->getBounds(), expected.withY(bar));
    }
}

// The largest whole percent at which the window, its device bar and frame
// fit the screen's user area, never above the scale asked for.
TEST(StandaloneWindowSize, TheLargestScaleThatFitsTheUserAreaIsTaken)
{
    using Wrapper = FrontendStandaloneApplication::AudioWrapper;

    struct Case
    {
        const char* setting;
        float wanted;
        juce::Rectangle<int> userArea;
        // The bar's height for a given window width. It is a function because the width follows
        // from the scale being sought, so bar and scale have to be settled together.
        std::function<int(int)> bar;
        float expected;
    };

    const auto none = [](int) { return 0; };
    const juce::Rectangle<int> screen(0, 0, 1600, 1000);

    // The numbers follow from 1280 x 760. For 150 %, 1600 / 1280 = 1.25. A bar of 100 leaves 900
    // pixels for editor and title bar: 1.13 makes the editor 858 high and fits, 1.14 makes it 866
    // and does not. The growing bar is 300 high at every width the screen allows, which leaves 700
    // and 0.86 (653 high). On 800 x 600 the width decides: 0.62 gives 793, 0.63 would give 806.
    // The last screen gets the lowest scale, 0.25.
    const Case cases[] = {
        {"150 % on 1600 x 1000: the width limits", 1.5f, screen, none, 1.25f},
        {"115 % fits", 1.15f, screen, none, 1.15f},
        {"100 % fits", 1.0f, screen, none, 1.0f},
        {"a device bar of 100 pixels", 1.5f, screen, [](int) { return 100; }, 1.13f},
        {"a bar that grows as the window narrows", 1.5f, screen, [](int w) { return w <= 1600 ? 300 : 0; }, 0.86f},
        {"a screen below the task bar", 1.0f, {0, 30, 1600, 740}, none, 0.92f},
        {"a small screen", 2.0f, {0, 0, 800, 600}, none, 0.62f},
        {"a screen smaller than any scale", 1.0f, {0, 0, 200, 100}, none, 0.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        // Of the frame only the top counts: the title bar's allowance, with nothing at the sides
        // or below.
        const auto scale = Wrapper::findFittingScale(c.wanted, c.userArea, {1280, 760},
                                                     juce::BorderSize<int>(Wrapper::titleBarAllowance, 0, 0, 0), c.bar);
        EXPECT_FLOAT_EQ(scale, c.expected);

        // At the lower limit the window may be larger than the screen: 0.25 is 320 pixels wide on
        // a screen of 200. The size checks would rightly fail there.
        if (c.expected > 0.25f)
        {
            const int width = static_cast<int>(1280.0f * scale);
            EXPECT_LE(width, c.userArea.getWidth());
            EXPECT_LE(static_cast<int>(760.0f * scale) + c.bar(width) + Wrapper::titleBarAllowance,
                      c.userArea.getHeight());
        }
    }
}

// A stored scale at which the window would leave the screen (which the editor
// opens at 85 %) or one chosen in the session gives way to one that fits; the
// interface's size menu names the scale drawn, and that is the one stored.
TEST_F(StandaloneWrapperTest, AScaleTooLargeForTheScreenIsFittedAndTheMenuNamesTheScaleDrawn)
{
    const auto settingsFile = GlobalSettingManager::getGlobalSettingsFile();
    // Written before the window exists, since the scale is read when the processor and editor are
    // made. At 2.0 the editor would need 2560 x 1520.
    ASSERT_TRUE(settingsFile.replaceWithText("<GLOBAL_SETTINGS SCALE_FACTOR=\"2.0\"/>"));
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const auto userArea = display->userArea;
    // Kept outside the window's scope, to be compared with the file after the window has closed.
    float fitted = 0.0f;

    {
        FrontendStandaloneApplication::MainWindow window("QuarnOrvel");
        auto* wrapper = window.getWrapper();
        auto* editor = dynamic_cast<FrontendProcessorEditor*>(wrapper->getEditor());
        auto* settings = dynamic_cast<GlobalSettingManager*>(wrapper->getStandaloneProcessor()->getCurrentProcessor());
        ASSERT_TRUE(editor != nullptr && settings != nullptr);

        // Checks that setting, editor, window and menu name the same scale. It presumes a main
        // display that cannot take the window at 2.0; on a larger one nothing would need fitting.
        const auto expectFitted = [&](const char* when)
        {
            SCOPED_TRACE(when);
            EXPECT_FLOAT_EQ(settings->getGlobalScaleFactor(), editor->getScaleFactor());
            EXPECT_LT(editor->getScaleFactor(), 2.0f);
            EXPECT_LE(wrapper->getWidth(), userArea.getWidth());
            EXPECT_LE(wrapper->getHeight() + FrontendStandaloneApplication::AudioWrapper::titleBarAllowance,
                      userArea.getHeight());
            EXPECT_EQ(wrapper->getWidth(), static_cast<int>(1280.0f * editor->getScaleFactor()));

            // the size menu is painted anew with the scale drawn
            test::runMessageLoopUntil(
                [&]
                {
                    return static_cast<int>(evalInInterface(*wrapper, "QO_SHOWN[14]")) ==
                           juce::roundToInt(editor->getScaleFactor() * 100.0f);
                });
            // The wait above reports nothing if it runs out, so the value is compared once more
            // here.
            EXPECT_EQ(static_cast<int>(evalInInterface(*wrapper, "QO_SHOWN[14]")),
                      juce::roundToInt(editor->getScaleFactor() * 100.0f));
        };

        test::runMessageLoopFor(100);
        expectFitted("at the start");
        fitted = editor->getScaleFactor();
        test::renderOnBlack(*wrapper, "standalone_scale_fitted_to_the_screen.png");

        // a size of the menu that fits is taken as it is; one that does not is
        // fitted (the setting changes at once, the editor on the message thread)
        const auto choose = [&](const juce::String& call)
        {
            evalInInterface(*wrapper, call);
            test::runMessageLoopUntil([&] { return settings->getGlobalScaleFactor() == editor->getScaleFactor(); });
        };

        // The menu's first entry, which stands for 75 %.
        choose("qoSetZoom(0)");

        // At 75 % the editor is 960 x 570. The limits leave room for the title bar and a device
        // bar; on a smaller display this size might be fitted as well, so it is not checked.
        if (userArea.getWidth() >= 1000 && userArea.getHeight() >= 800)
        {
            EXPECT_FLOAT_EQ(editor->getScaleFactor(), 0.75f);
            EXPECT_FLOAT_EQ(settings->getGlobalScaleFactor(), 0.75f);
        }

        choose("Settings.setZoomLevel(2.0)");
        expectFitted("chosen in the session");
        // Taken again, because the later choice is the one the file must hold.
        fitted = editor->getScaleFactor();
        test::renderOnBlack(*wrapper, "standalone_scale_chosen_too_large.png");
    }

    juce::String error;
    // Read after the window's scope has ended, so what is written on closing is included.
    const auto stored = XmlFileReader::read(settingsFile, error);
    ASSERT_NE(stored, nullptr) << error;
    EXPECT_FLOAT_EQ(static_cast<float>(stored->getDoubleAttribute("SCALE_FACTOR")), fitted);
    // At most two digits may follow the point: "0.86" passes, while a float written out in full,
    // such as 0.8600000143, does not.
    EXPECT_LE(stored->getStringAttribute("SCALE_FACTOR").fromFirstOccurrenceOf(".", false, false).length(), 2)
        << "stored in whole percent: " << stored->getStringAttribute("SCALE_FACTOR");
    // Removed so that later tests do not open at this scale.
    settingsFile.deleteFile();
}

TEST_F(StandaloneWrapperTest, TheProcessorPlaysThroughTheDeviceAndItsSetupIsStored)
{
    {
        FrontendStandaloneApplication::AudioWrapper wrapper;
        auto* sp = wrapper.getStandaloneProcessor();
        auto* driver = dynamic_cast<AudioProcessorDriver*>(sp->getCurrentProcessor());
        ASSERT_NE(driver, nullptr);
        // Driver, wrapper and player have to share one device manager and one processor; otherwise
        // the device would play something other than what the window shows.
        EXPECT_EQ(driver->getDeviceManager(), sp->getDeviceManager());
        EXPECT_EQ(sp->getCallback()->getCurrentProcessor(), sp->getCurrentProcessor());

        auto* device = useManualDevice(wrapper);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(driver->getCurrentSampleRate(), ManualAudioDevice::Rate);
        EXPECT_EQ(driver->getCurrentBlockSize(), ManualAudioDevice::BlockSize);

        // the device's own thread, as a sound card would call it
        bool allFinite = true;
        // The flag is a plain bool: one thread writes it, and it is read after the join.
        std::thread audio(
            [&]
            {
                // renderBlock() stands on the left of the &&, so all 20 blocks are run even after
                // one has failed.
                for (int i = 0; i < 20; ++i)
                    allFinite = device->renderBlock() && allFinite;
            });
        audio.join();
        EXPECT_TRUE(allFinite);
    }

    juce::String error;
    const auto stored = XmlFileReader::read(AudioProcessorDriver::getDeviceSettingsFile(), error);
    ASSERT_NE(stored, nullptr) << error;
    EXPECT_TRUE(stored->hasTagName("DEVICESETUP"));
    // The setup is stored under the manual type because useManualDevice() selected it as a chosen
    // device.
    EXPECT_EQ(stored->getStringAttribute("deviceType"), "Manual Audio");
}

// The product is an effect: the guitar on the default input reaches it.
TEST_F(StandaloneWrapperTest, TheGuitarOnTheDefaultInputIsPlayed)
{
    FrontendStandaloneApplication::AudioWrapper wrapper;
    auto* device = useManualDevice(wrapper);
    ASSERT_NE(device, nullptr);
    // Nobody configured the inputs, so the wrapper itself must have asked for both to be open.
    EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 2);

    float peak = 0.0f;

    // 200 blocks are 51200 samples, about 1.07 s: one whole pluck and the start of the next.
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(device->renderBlock());
        // The largest magnitude over both channels; the limit of 0.01 below is far under the
        // input's possible 0.6, so the effect may be quiet but not silent.
        peak = std::max(peak, device->lastOutput.getMagnitude(0, ManualAudioDevice::BlockSize));
    }

    EXPECT_GT(peak, 0.01f) << "the output stays silent: the processor hears no input";
}

TEST_F(StandaloneWrapperTest, TheDeviceStopsCallingBeforeTheProcessorIsDeleted)
{
    // the wrapper goes while the device's thread is rendering: the player is
    // detached and the device closed before the processor is deleted
    for (int round = 0; round < 3; ++round)
    {
        FrontendStandaloneApplication::AudioWrapper wrapper;
        auto* device = useManualDevice(wrapper);
        ASSERT_NE(device, nullptr);
        device->runFreely();

        // A device that never gets to render fails the test after five seconds instead of hanging
        // it.
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (device->getNumBlocksRendered() < 5 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        // Five blocks prove that the thread is calling the processor when the wrapper goes at the
        // end of this round. The device goes with it, so the pointer must not be used afterwards.
        ASSERT_GE(device->getNumBlocksRendered(), 5);
    }
}

TEST_F(StandaloneWrapperTest, UnusableStoredSettingsStillGiveAWorkingWrapper)
{
    // Four ways to be unusable: a well-formed setup for an unknown driver, a wrong root tag, XML
    // cut off in the middle, and bytes that are not XML.
    const char* storedFiles[] = {
        "<DEVICESETUP deviceType=\"No Such Audio\" audioOutputDeviceName=\"Nowhere\"/>",
        "<OTHERSETUP deviceType=\"Manual Audio\"/>",
        "<DEVICESETUP deviceType=",
        "\x01\xff not xml",
    };

    const auto file = AudioProcessorDriver::getDeviceSettingsFile();

    for (const auto* content : storedFiles)
    {
        // Written as raw bytes, so that the text that is not valid XML reaches the file unchanged.
        ASSERT_TRUE(file.replaceWithData(content, std::strlen(content)));

        {
            // The wrapper is deleted before the file is read back, as its destructor is a point
            // where the setup could be overwritten.
            FrontendStandaloneApplication::AudioWrapper wrapper;
            auto* sp = wrapper.getStandaloneProcessor();
            ASSERT_NE(sp->getCurrentProcessor(), nullptr) << content;
            EXPECT_NE(wrapper.getEditor(), nullptr) << content;
            EXPECT_EQ(sp->getCallback()->getCurrentProcessor(), sp->getCurrentProcessor()) << content;

            // the bar names the drivers there are
            if (content == storedFiles[0])
            {
                EXPECT_TRUE(wrapper.getDeviceMessage().contains(
                    "the driver \"No Such Audio\" is not in this build, which has ALSA"))
                    << wrapper.getDeviceMessage();
            }
        }

        // Compared byte for byte: a file rewritten with the same meaning would fail too.
        juce::MemoryBlock kept;
        ASSERT_TRUE(file.loadFileAsData(kept));
        EXPECT_TRUE(kept == juce::MemoryBlock(content, std::strlen(content)))
            << content << ": the file the run could not use is kept";
    }
}

//==============================================================================
/** A violin bank in the model folder and an ALSA configuration whose default
    device is on a card that is not there (or ALSA's null device, which
    opens), for the object's lifetime. */
class ScopedMachineWithBanks
{
public:
    explicit ScopedMachineWithBanks(bool deviceOpens = false)
    {
        // The members are built before this body runs, so the folder is looked up with the
        // ScopedConfigHome already in place.
        const auto folder = FrontendHandler::getAppDataDirectory();
        quarnorvel::ModelBankWriter writer;

        // Notes 40, 46 and so on up to 88, nine sines in all. Note 69 is 440 Hz and twelve notes
        // are an octave, so note 57 is 220 Hz. The first and last note are the range the interface
        // is expected to show.
        for (int note = 40; note <= 88; note += 6)
            writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
                note, 0, 4000, 440.0 * std::pow(2.0, (note - 69) / 12.0), writer.sampleRate, 0.4));

        writer.writeFile(folder.getChildFile("violin.qob").getFullPathName().toStdString());

        // Card 7 is taken to be absent, so opening the default device fails. The null type opens
        // without hardware.
        alsaConfiguration.getFile().replaceWithText(deviceOpens ? "pcm.!default { type null }\n"
                                                                : "pcm.!default { type hw card 7 }\n"
                                                                  "ctl.!default { type hw card 7 }\n");

        if (const char* old = std::getenv("ALSA_CONFIG_PATH"))
            previous = old;

        // Has to be set before a wrapper opens its devices; programs started by the test inherit
        // it.
        setenv("ALSA_CONFIG_PATH", alsaConfiguration.getFile().getFullPathName().toRawUTF8(), 1);
    }

    // The variable is put back before the members go, so it never names the temporary file after
    // that has been deleted. An empty old value counts as not set.
    ~ScopedMachineWithBanks()
    {
        if (previous.isNotEmpty())
            setenv("ALSA_CONFIG_PATH", previous.toRawUTF8(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }

private:
    // Declared first, so it is in place before the other members and is the last to go.
    test::ScopedConfigHome home;
    juce::TemporaryFile alsaConfiguration{".conf"};
    juce::String previous;
};

/** An expression in the interface script of the wrapper's processor. */
juce::var evalInInterface(FrontendStandaloneApplication::AudioWrapper& wrapper, const juce::String& expression)
{
    // The wrapper must hold a FrontendProcessor, so a factory has to be set. The interface is
    // expected as the first MIDI processor of the main chain.
    auto* fp = dynamic_cast<FrontendProcessor*>(wrapper.getStandaloneProcessor()->getCurrentProcessor());
    auto* midi = fp->getMainSynthChain()->getMidiProcessorChain()->getHandler();
    auto* ui = dynamic_cast<JavascriptMidiProcessor*>(midi->getProcessor(0));

    // The callers get text instead of a crash: as a number it is 0 and as a header it matches
    // nothing, so their comparisons fail visibly.
    if (ui == nullptr || !ui->isCompiledOk())
        return "no interface";

    // Held until the result has been returned, so the expression is evaluated under the script
    // lock.
    const LockHelpers::SafeLock sl(fp, LockHelpers::Type::ScriptLock);
    return ui->getScriptEngine()->evaluateExpression(expression);
}

// Without a device the window says which devices were tried and where
// another is chosen, and the header shows the bank as it is.
TEST_F(StandaloneWrapperTest, WithoutADeviceTheWindowSaysWhatWasTriedAndShowsTheBank)
{
    // Made before the window, because the wrapper opens its devices while it is being built, and
    // deleted after it.
    const ScopedMachineWithBanks machine;
    FrontendStandaloneApplication::MainWindow window("QuarnOrvel");
    auto* wrapper = window.getWrapper();
    ASSERT_EQ(wrapper->getStandaloneProcessor()->getDeviceManager()->getCurrentAudioDevice(), nullptr);

    const auto message = wrapper->getDeviceMessage();
    EXPECT_TRUE(message.startsWith("No audio device could be opened; tried the default devices (ALSA")) << message;
    EXPECT_TRUE(message.contains("choose one in " + AudioProcessorDriver::getDeviceSettingsFile().getFullPathName()))
        << message;
    // The bar ends exactly where the editor begins.
    EXPECT_EQ(wrapper->getDeviceMessageHeight(), wrapper->getEditor()->getY());
    EXPECT_GT(wrapper->getDeviceMessageHeight(), 0);
    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists()) << "nothing opened, nothing stored";

    const auto header = [&]
    {
        return evalInInterface(*wrapper, "BankState.get(\"text\")").toString() + " / " +
               evalInInterface(*wrapper, "HeaderInstrument.get(\"text\")").toString();
    };

    // The bank need not be loaded when the window appears, so the header is polled; the check
    // after it gives the text found if the wait runs out.
    test::runMessageLoopUntil([&] { return header() == "READY / Violin"; });
    EXPECT_EQ(header(), juce::String("READY / Violin"));

    // the note box the bank's range, with no block run
    EXPECT_EQ(static_cast<int>(evalInInterface(*wrapper, "NoteDisplay.data.lo")), 40);
    // 40 and 88 are the lowest and highest recording ScopedMachineWithBanks writes.
    EXPECT_EQ(static_cast<int>(evalInInterface(*wrapper, "NoteDisplay.data.hi")), 88);
}

// The device bar shows a path beyond Latin in a system face that has its
// characters: the same bar over a folder of a character no face has (its
// boxes) looks otherwise.
TEST_F(StandaloneWrapperTest, TheDeviceBarShowsAPathBeyondLatin)
{
    const ScopedMachineWithBanks machine;
    const juce::String previous(std::getenv("HOME"));

    // the settings' path runs through the home folder
    const auto barUnder = [&previous](const char* folderName)
    {
        const auto home =
            juce::File(previous).getChildFile("runa-bar-" + juce::String(juce::CharPointer_UTF8(folderName)));
        home.createDirectory();
        // Changed before the wrapper is built, since the message with the path is composed there.
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

        juce::Image bar;
        {
            FrontendStandaloneApplication::AudioWrapper wrapper;
            EXPECT_TRUE(wrapper.getDeviceMessage().contains(juce::String(juce::CharPointer_UTF8(folderName))))
                << wrapper.getDeviceMessage();
            const int height = wrapper.getDeviceMessageHeight();

            // Without a bar the image stays invalid, which the check on both images reports.
            if (height > 0)
                bar = wrapper.createComponentSnapshot({0, 0, wrapper.getWidth(), height}, true, 1.0f);

            if (std::strcmp(folderName, "\xe9\x9f\xb3") == 0)
                test::renderOnBlack(wrapper, "standalone_device_bar_beyond_latin.png");
        }

        // HOME is restored before the folder it named is deleted.
        setenv("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
        return bar;
    };

    const auto chinese = barUnder("\xe9\x9f\xb3");
    const auto boxes = barUnder("\xf4\x8f\xbf\xbd");

    ASSERT_TRUE(chinese.isValid() && boxes.isValid()) << "no device bar";
    // Pixels can be compared only between bars of equal size; the two folder names differ in a
    // single character.
    ASSERT_EQ(chinese.getBounds(), boxes.getBounds());
    bool differs = false;

    // Both loops stop at the first pixel that differs.
    for (int y = 0; y < chinese.getHeight() && !differs; ++y)
        for (int x = 0; x < chinese.getWidth() && !differs; ++x)
            differs = chinese.getPixelAt(x, y) != boxes.getPixelAt(x, y);

    EXPECT_TRUE(differs) << "the path's Chinese character shows as a box";
}

// The program as a user starts it: help without a window, and on stderr what
// became of the devices; the first device that opens is stored.
TEST(StandaloneProgram, PrintsItsUsageAndTellsWhatBecameOfTheDevices)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    const auto run = [](const juce::StringArray& arguments, int seconds, const char* signal = "KILL")
    {
        juce::ChildProcess process;
        // timeout ends the program after the given seconds. With --preserve-status it hands on the
        // program's own exit code, even when the time ran out.
        juce::StringArray command{"timeout", "--preserve-status", "-s", signal, juce::String(seconds),
                                  RUNA_STANDALONE_PROGRAM};
        command.addArray(arguments);
        EXPECT_TRUE(process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Reads until the program closes its output, so the wait below merely collects the exit
        // code.
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish(30000);
        return std::make_pair(static_cast<int>(process.getExitCode()), output);
    };

    {
        // The first machine has no device that opens; its scope ends before the second one is
        // made, as both change the same environment variable.
        const ScopedMachineWithBanks machine;
        const auto help = run({"--help"}, 20);
        EXPECT_EQ(help.first, 0);
        EXPECT_TRUE(help.second.startsWith("usage: quarnorvel_standalone [--help]\n")) << help.second;

        // stopped after a while: it runs on without sound
        const auto started = run({}, 6);
        EXPECT_TRUE(
            started.second.contains("QuarnOrvel: No audio device could be opened; tried the default devices (ALSA"))
            << started.second;
        EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
    }

    const ScopedMachineWithBanks machine(true);
    const auto settings = GlobalSettingManager::getSettingDirectory().getChildFile("GeneralSettings.xml");
    // Deleted first, so that its existence after the run proves that this run wrote it.
    settings.deleteFile();

    // ended as a logout ends it: it quits as its close button does and writes its settings
    const auto started = run({}, 6, "TERM");
    EXPECT_FALSE(started.second.contains("No audio device")) << started.second;
    // A program killed by TERM would give 128 + 15 = 143; 0 means it handled the signal and quit
    // by itself.
    EXPECT_EQ(started.first, 0) << "the program's own code, not the signal's";
    EXPECT_TRUE(settings.existsAsFile());

    juce::String error;
    const auto stored = XmlFileReader::read(AudioProcessorDriver::getDeviceSettingsFile(), error);
    ASSERT_NE(stored, nullptr) << error;
    EXPECT_EQ(stored->getStringAttribute("deviceType"), "ALSA");
}

//==============================================================================
// Ending the message loop cannot be undone in a process, so it runs in a
// child process of its own.
void pressCloseAndRunTheLoop()
{
    // a loop that never ends fails the test instead of hanging it
    std::thread(
        []
        {
            // The child's exit codes tell the outcomes apart: 3 for a loop still running after 20
            // s, 4 for a loop that returned without a stop message, 0 for the close button having
            // ended it.
            std::this_thread::sleep_for(std::chrono::seconds(20));
            ::_exit(3);
        })
        .detach();

    // Set here because this runs outside the fixture, in a process of its own.
    StandaloneProcessor::setProcessorFactory(&createFrontendProcessor);

    auto window = std::make_unique<FrontendStandaloneApplication::MainWindow>("QuarnOrvel");
    window->closeButtonPressed();

    // Returns once the stop message is handled. The _exit after it skips destructors and exit
    // handlers, so tearing down the window and the detached thread cannot change the code.
    juce::MessageManager::getInstance()->runDispatchLoop();
    ::_exit(juce::MessageManager::getInstance()->hasStopMessageBeenSent() ? 0 : 4);
}

TEST(StandaloneWrapperDeathTest, TheCloseButtonEndsTheMessageLoop)
{
    // This style starts the test program anew for the child instead of merely forking, so threads
    // and message loop state of earlier tests are not carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(pressCloseAndRunTheLoop(), ::testing::ExitedWithCode(0), "");
}

//==============================================================================
TEST(FrontendStandaloneApplication, NamesTheProductAndOpensAndClosesItsWindow)
{
    FrontendStandaloneApplication app;
    EXPECT_EQ(app.getApplicationName(), "QuarnOrvel");
    EXPECT_EQ(app.getApplicationVersion(), "1.2.0");

    // An empty command line, as from a plain start.
    app.initialise({});
    ASSERT_NE(app.getMainWindow(), nullptr);
    EXPECT_EQ(app.getMainWindow()->getName(), "QuarnOrvel");

    // The window must be gone when shutdown() returns, not first when the application object is
    // deleted.
    app.shutdown();
    EXPECT_EQ(app.getMainWindow(), nullptr);
}

} // namespace
} // namespace runa
