/*
 * Drives a Plotter without a window: samples go in through addValues, hand-made mouse events stand
 * for the user, and results are read from the ring buffer, the plot path, the texts or painted
 * pixels. Samples reach the ring at once but the path later, so tests that need a new path first
 * send a synchronous updater message or run the message loop. Menus are answered by a MenuAnswer,
 * which replaces the current DialogPresenter for as long as it lives.
 */
#include "ui/data/Plotter.h"

#include "resources/dialogs/DialogUtilities.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

// The press position equals the event position, with one click and no drag, so the same event
// serves as a move, an exit or a plain click. Coordinates are relative to the component.
juce::MouseEvent mouseAt(juce::Component& c, int x, int y, juce::ModifierKeys mods = {})
{
    const juce::Point<float> p(static_cast<float>(x), static_cast<float>(y));
    return {juce::Desktop::getInstance().getMainMouseSource(),
            p,
            mods,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &c,
            &c,
            juce::Time::getCurrentTime(),
            p,
            juce::Time::getCurrentTime(),
            1,
            false};
}

/** Answers menus with a fixed id and keeps the ticked texts of the last one. */
struct MenuAnswer : public DialogPresenter
{
    // Instances nest: each keeps the presenter it replaced. They must be destroyed in reverse
    // order of construction, as scopes do, or setCurrent would bring back a presenter that is
    // already gone.
    explicit MenuAnswer(int id) : answer(id) { previous = DialogPresenter::setCurrent(this); }
    ~MenuAnswer() override { DialogPresenter::setCurrent(previous); }

    int showMenu(const juce::PopupMenu& menu, juce::Component*) override
    {
        ticked.clear();

        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().isTicked)
                ticked.add(it.getItem().text);

        return answer;
    }

    int answer;
    juce::StringArray ticked;
    DialogPresenter* previous = nullptr;
};

int ringLength(Plotter& p)
{
    return p.getRingBuffer()->getWriteBuffer().getNumSamples();
}

TEST(Plotter, LabelsAndMouseReadoutFollowTheMode)
{
    struct Case
    {
        int mode;
        const char* bottom;
        const char* quarter;
    };

    // The expected readouts fit a plot 200 pixels high, the height before any setSize. At y = 50
    // the position above the bottom is 1 - 50 / 200 = 0.75, which mode 0 shows as 75%. Modes 1 and
    // 2 run from -1 to 1, so 0.75 * 2 - 1 = 0.5 gives 50%.
    for (const auto& c : {Case{0, "0%", "75%"}, Case{1, "-100%", "50%"}, Case{2, "-100%", "50%"}})
    {
        Plotter p(nullptr);
        p.setMode(c.mode);
        EXPECT_EQ(p.getLabelText(true), "100%");
        EXPECT_EQ(p.getLabelText(false), c.bottom);

        EXPECT_TRUE(p.getMouseValueText().isEmpty());
        p.mouseMove(mouseAt(p, 190, 50));
        EXPECT_EQ(p.getMouseValueText(), c.quarter) << c.mode;

        p.mouseExit(mouseAt(p, 190, 50));
        EXPECT_TRUE(p.getMouseValueText().isEmpty());
    }
}

TEST(Plotter, AClickHoldsTheReadout)
{
    Plotter p(nullptr);
    p.mouseMove(mouseAt(p, 100, 100));
    p.mouseDown(mouseAt(p, 100, 100));
    EXPECT_TRUE(p.isHolding());

    // While held, neither a move nor leaving the component changes the text, which stays at the
    // 50% of y = 100. The second click releases it, and the next move reads 1 - 150 / 200 = 25%.
    p.mouseMove(mouseAt(p, 100, 150));
    p.mouseExit(mouseAt(p, 100, 150));
    EXPECT_EQ(p.getMouseValueText(), "50%");

    p.mouseDown(mouseAt(p, 100, 150));
    p.mouseMove(mouseAt(p, 100, 150));
    EXPECT_EQ(p.getMouseValueText(), "25%");
}

TEST(Plotter, TheConverterWritesLabelsAndReadout)
{
    Plotter p(nullptr);
    p.setValueToTextConverter([](float v) { return juce::String(v, 2) + " dB"; });
    EXPECT_EQ(p.getLabelText(true), "1.00 dB");

    // an empty converter keeps the current one
    p.setValueToTextConverter({});
    EXPECT_EQ(p.getLabelText(false), "0.00 dB");
}

TEST(Plotter, MenuChoosesTheLengthAndFreezes)
{
    Plotter p(nullptr);
    EXPECT_EQ(ringLength(p), 44100);

    struct Case
    {
        int id;
        int length;
        const char* tickedAfter;
    };

    // Each step picks a length other than the current one, so the resize and its clearing really
    // happen. One second comes last because the ramp further down fills exactly 44100 samples.
    for (const auto& c : {Case{2, 88200, "2 Seconds"}, Case{4, 176400, "4 Seconds"}, Case{1, 44100, "1 Second"}})
    {
        std::vector<float> ones(512, 1.0f);
        p.addValues(ones.data(), 0, 512);
        // Proves that the ring holds something first; otherwise the zero magnitude after the
        // resize would say nothing.
        ASSERT_GT(p.getRingBuffer()->getWriteBuffer().getMagnitude(0, 0, ringLength(p)), 0.0f);

        MenuAnswer answer(c.id);
        p.mouseDown(mouseAt(p, 10, 10, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ(ringLength(p), c.length);

        // resizing clears the ring
        EXPECT_EQ(p.getRingBuffer()->getWriteBuffer().getMagnitude(0, 0, c.length), 0.0f);
        EXPECT_EQ(p.getRingBuffer()->getReadBuffer().getNumSamples(), c.length);

        // A JUCE menu returns 0 when it is dismissed, so this right click changes nothing and only
        // reads the ticks.
        MenuAnswer look(0);
        p.mouseDown(mouseAt(p, 10, 10, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ(look.ticked, juce::StringArray(c.tickedAfter));
    }

    MenuAnswer freeze(Plotter::FreezeMenuId);
    p.mouseDown(mouseAt(p, 10, 10, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(p.isRunning());

    // a frozen plotter keeps its path
    const auto before = p.getPlotPath().toString();
    std::vector<float> ramp(44100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 44100.0f;
    p.addValues(ramp.data(), 0, 44100);
    p.getRingBuffer()->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
    EXPECT_EQ(p.getPlotPath().toString(), before);

    MenuAnswer look(0);
    p.mouseDown(mouseAt(p, 10, 10, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(look.ticked, juce::StringArray("Freeze", "1 Second"));

    MenuAnswer thaw(Plotter::FreezeMenuId);
    p.mouseDown(mouseAt(p, 10, 10, juce::ModifierKeys::rightButtonModifier));
    // No values are added after the thaw, so the changed path is built from what the ring already
    // holds.
    p.getRingBuffer()->getUpdater().sendDisplayValueMessage(1.0f, juce::sendNotificationSync, true);
    EXPECT_NE(p.getPlotPath().toString(), before);
}

TEST(Plotter, ValuesArriveFromTheStartSampleAndArePainted)
{
    Plotter p(nullptr);
    p.setSize(200, 100);

    // half of the ring at 1.0: the right half of the plot reaches the top
    std::vector<float> block(22050 + 10, 1.0f);
    // A marker just before the start sample: if the offset were ignored, the ring's magnitude
    // would be 5 instead of 1.
    block[0] = 5.0f;
    p.addValues(block.data(), 10, 22050);
    // A null pointer or a negative start sample must leave the ring as it is. Writing would
    // continue at sample 22050, so values accepted by mistake would show in the second half.
    p.addValues(nullptr, 0, 10);
    p.addValues(block.data(), -1, 10);

    const auto& ring = p.getRingBuffer()->getWriteBuffer();
    EXPECT_EQ(ring.getMagnitude(0, 0, 22050), 1.0f);
    EXPECT_EQ(ring.getMagnitude(0, 22050, 22050), 0.0f);

    p.getRingBuffer()->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);

    juce::Image img(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(img);
    p.paintEntireComponent(g, true);

    // the newest samples are drawn on the right; the background stays clear
    EXPECT_GT(img.getPixelAt(150, 90).getAlpha(), 0);
    EXPECT_EQ(img.getPixelAt(50, 60).getAlpha(), 0);
}

TEST(Plotter, TheReadoutBoxStaysInside)
{
    Plotter p(nullptr);
    p.setSize(200, 100);
    p.setColour(Plotter::pathColour, juce::Colours::red);
    p.mouseMove(mouseAt(p, 2, 2));

    juce::Image img(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(img);
    p.paintEntireComponent(g, true);

    // pushed to the top left corner, filled with the fill colour
    EXPECT_EQ(img.getPixelAt(1, 1), juce::Colours::red);
}

TEST(Plotter, DestructionCallbackRunsOnceUnderTheLock)
{
    int calls = 0;
    Plotter* seen = nullptr;

    {
        auto p = std::make_unique<Plotter>(nullptr);
        // This extra reference keeps the buffer alive past the plotter. A count of 1 afterwards
        // means that only the test still holds it.
        SimpleRingBuffer::Ptr ring = p->getRingBuffer();
        p->setDestructionCallback(
            [&](Plotter& dying)
            {
                ++calls;
                seen = &dying;
                EXPECT_TRUE(dying.getRingBuffer()->getDataLock().holdsWriteLock());
            });

        const auto* address = p.get();
        p.reset();
        EXPECT_EQ(seen, address);

        // the display let go of the buffer
        EXPECT_EQ(ring->getReferenceCount(), 1);
    }

    EXPECT_EQ(calls, 1);
}

TEST(Plotter, ValuesFromTheAudioThreadArePlottedOnTheTick)
{
    PooledUIUpdater updater;
    Plotter p(&updater);
    p.setSize(100, 50);
    const auto empty = p.getPlotPath().toString();

    std::thread audio(
        [&p]
        {
            std::vector<float> ones(512, 1.0f);

            for (int i = 0; i < 20; ++i)
                p.addValues(ones.data(), 0, 512);
        });

    // The join orders the writes before the reads below. The 20 * 512 = 10240 values fit into the
    // ring, so none is overwritten before the tick.
    audio.join();

    // nothing is rebuilt on the writing thread
    EXPECT_EQ(p.getPlotPath().toString(), empty);

    // The updater ticks on the message thread, so the loop has to run here. Zero available samples
    // afterwards means the tick took over everything that was written.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_NE(p.getPlotPath().toString(), empty);
    EXPECT_EQ(p.getRingBuffer()->getNumAvailableSamples(), 0);
}

} // namespace
} // namespace runa
