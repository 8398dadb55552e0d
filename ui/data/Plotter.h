#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "ui/data/RingBufferComponentBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace runa
{

/** The modulation plotter that modulators feed and panels show. It owns a
    one-channel ring buffer of one to four seconds at 44100 samples each,
    labels its value range, reads the value under the mouse and offers
    "Freeze" and the buffer lengths on a right click. */
class Plotter : public juce::Component, public RingBufferComponentBase, public juce::SettableTooltipClient
{
public:
    enum ColourIds
    {
        backgroundColour = 256,
        pathColour = 1,
        pathColour2 = 2,
        textColour = 3
    };

    static constexpr int FreezeMenuId = 1024;
    static constexpr int SamplesPerSecond = 44100;
    static constexpr int MaxSeconds = 4;

    using ValueToTextConverter = std::function<juce::String(float)>;
    using DestructionCallback = std::function<void(Plotter&)>;

    explicit Plotter(PooledUIUpdater* updater);
    ~Plotter() override;

    /** Audio thread: one block of one channel into the ring. Skipped while
        the plotter is being destroyed or its buffer resized; never waits. */
    void addValues(const float* data, int startSample, int numSamples);

    /** 0 unipolar (0..1), 1 and 2 bipolar (-1..1). */
    void setMode(int newMode);
    int getMode() const noexcept { return mode; }

    void setFont(const juce::Font& f);
    void setValueToTextConverter(const ValueToTextConverter& f);

    /** Called with the plotter under its own write lock when it is destroyed. */
    void setDestructionCallback(const DestructionCallback& f) { destructionCallback = f; }

    /** The label at the top (the text of 1) or at the bottom. */
    juce::String getLabelText(bool top) const;

    /** The readout under the mouse; empty without a mouse position. */
    juce::String getMouseValueText() const;

    /** Does what the menu item with that id does. */
    void performMenuItem(int menuId);

    bool isRunning() const noexcept { return running; }
    bool isHolding() const noexcept { return holding; }
    const juce::Path& getPlotPath() const noexcept { return path; }

    void refresh() override;
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    float getValueAt(int y) const;

    ReadWriteSpinLock plotterLock;
    DestructionCallback destructionCallback;
    juce::Font font;
    juce::Path path;
    juce::Point<int> mousePosition;
    bool holding = false;
    ValueToTextConverter converter;
    std::atomic<int> mode{0};
    bool running = true;

    JUCE_DECLARE_NON_COPYABLE(Plotter)
};

} // namespace runa
