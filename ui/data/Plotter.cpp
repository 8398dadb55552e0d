/*
 * Writes blocks of samples into a ring buffer the plotter holds and shows that buffer as a path
 * with labels and a value readout. addValues() fills the ring under a try-lock on plotterLock,
 * refresh() rebuilds the path from the read buffer, and paint() draws the last path built.
 * Freezing therefore stops the path while the writing goes on. The destructor takes plotterLock
 * for writing before it lets go of the ring.
 */
#include "ui/data/Plotter.h"

#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

namespace plotter_cpp_helpers
{

// the plotter's own ring: one channel of up to four seconds
class PlotterRingProperties : public SimpleRingBuffer::PropertyObject
{
public:
    PlotterRingProperties() : PropertyObject(nullptr) {}

    // Limits the value in place and returns true only if nothing had to change: a BufferLength of
    // 100 becomes 512 and gives false, 44100 stays and gives true. The upper limit is 4 * 44100 =
    // 176400. An unknown id gives false and leaves the value alone.
    bool validateInt(const juce::Identifier& id, int& value) const override
    {
        const auto before = value;

        if (id == juce::Identifier("BufferLength"))
            value = juce::jlimit(512, Plotter::SamplesPerSecond * Plotter::MaxSeconds, value);
        else if (id == juce::Identifier("NumChannels"))
            value = 1;
        else
            return false;

        return value == before;
    }
};

} // namespace plotter_cpp_helpers

Plotter::Plotter(PooledUIUpdater* updater)
{
    rb = new SimpleRingBuffer();
    rb->setPropertyObject(new plotter_cpp_helpers::PlotterRingProperties());
    rb->attachUpdater(updater);
    rb->getUpdater().addEventListener(this);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(rb->getDataLock());
        rb->setRingBufferSize(1, SamplesPerSecond, false);
    }

    font = getCurrentBoldFont(14.0f);
    // Default text is a rounded percentage: 0.256 reads "26%" and -1 reads "-100%".
    converter = [](float v) { return juce::String(juce::roundToInt(v * 100.0f)) + "%"; };

    setName("Plotter");
    setColour(backgroundColour, juce::Colours::transparentBlack);
    setColour(pathColour, juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x88)));
    setColour(pathColour2, juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x44)));
    setColour(textColour, juce::Colours::white);
    setSpecialLookAndFeel(new GlobalRunaLookAndFeel(), true);
    setSize(380, 200);
}

Plotter::~Plotter()
{
    {
        // waits for a running addValues; later ones find the lock taken
        ReadWriteSpinLock::ScopedWriteLock pl(plotterLock);

        // The callback still finds the ring in place. The inner lock is reached through rb, so its
        // scope has to end before rb is cleared below.
        if (destructionCallback)
        {
            ReadWriteSpinLock::ScopedWriteLock dl(rb->getDataLock());
            destructionCallback(*this);
        }

        rb->getUpdater().removeEventListener(this);
        rb = nullptr;
    }

    releaseLookAndFeel();
}

void Plotter::addValues(const float* data, int startSample, int numSamples)
{
    ReadWriteSpinLock::ScopedTryReadLock sl(plotterLock);

    if (!sl.isLocked() || rb == nullptr || data == nullptr || startSample < 0 || numSamples <= 0)
        return;

    // The ring takes an array of channel pointers, here with one entry. The offset applies to the
    // source only: with startSample 64 the first sample written is data[64].
    const float* channels[1] = {data + startSample};
    rb->write(channels, 1, numSamples);
}

void Plotter::setMode(int newMode)
{
    mode = newMode;
    repaint();
}

void Plotter::setFont(const juce::Font& f)
{
    font = f;
    repaint();
}

void Plotter::setValueToTextConverter(const ValueToTextConverter& f)
{
    // An empty function is ignored, because the label and readout code calls converter without
    // testing it.
    if (f)
        converter = f;

    repaint();
}

juce::String Plotter::getLabelText(bool top) const
{
    return converter(top ? 1.0f : (mode == 0 ? 0.0f : -1.0f));
}

// Maps a height in the component to the value range, with the maximum at the top. At height 200, y
// = 50 gives 0.75 in mode 0 and 0.5 in the other modes. A height of 0 counts as the top and avoids
// dividing by zero.
float Plotter::getValueAt(int y) const
{
    const auto proportion = getHeight() > 0 ? static_cast<float>(y) / static_cast<float>(getHeight()) : 0.0f;
    return mode == 0 ? 1.0f - proportion : 1.0f - 2.0f * proportion;
}

juce::String Plotter::getMouseValueText() const
{
    // The origin stands for "no mouse"; mouseExit() restores it and paint() tests for it before
    // drawing the box.
    if (mousePosition.isOrigin())
        return {};

    return converter(getValueAt(mousePosition.y));
}

void Plotter::refresh()
{
    if (!running || rb == nullptr)
        return;

    if (auto po = rb->getPropertyObject())
    {
        // Held across both the length query and the path building, so that the two work on the
        // same buffer.
        const juce::ScopedLock sl(rb->getReadBufferLock());
        path = po->createPath({0, rb->getReadBuffer().getNumSamples()}, {0.0f, 1.0f}, getLocalBounds().toFloat(), 0.0);
    }

    repaint();
}

void Plotter::paint(juce::Graphics& g)
{
    // A look and feel with LookAndFeelMethods draws background and path; any other gets the plain
    // fill and gradient. Labels, middle line and readout are drawn here in both cases.
    auto* methods = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel());
    const auto bounds = getLocalBounds().toFloat();

    if (methods != nullptr)
        methods->drawAnalyserBackground(g, *this, bounds);
    else if (!findColour(backgroundColour).isTransparent())
        g.fillAll(findColour(backgroundColour));

    const auto text = findColour(textColour);

    if (!text.isTransparent())
    {
        g.setColour(text);
        g.setFont(font);
        const auto labelArea = bounds.reduced(3.0f);
        g.drawText(getLabelText(true), labelArea, juce::Justification::topRight);
        g.drawText(getLabelText(false), labelArea, juce::Justification::bottomRight);

        // Marks the value 0, which lies at half height when the range is -1 to 1.
        if (mode != 0)
            g.drawHorizontalLine(getHeight() / 2, 0.0f, bounds.getRight());
    }

    if (methods != nullptr)
    {
        methods->drawAnalyserPath(g, *this, path);
    }
    else
    {
        g.setGradientFill(juce::ColourGradient(findColour(pathColour), 0.0f, 0.0f, findColour(pathColour2), 0.0f,
                                               bounds.getBottom(), false));
        g.fillPath(path);
    }

    if (!mousePosition.isOrigin() && !text.isTransparent())
    {
        const auto readout = getMouseValueText();
        const auto boxWidth = static_cast<float>(font.getStringWidth(readout) + 20);
        const auto boxHeight = font.getHeight() + 4.0f;

        // The box is centred above the mouse with a gap of 10, then pushed back inside. In a view
        // 380 wide, a box 60 wide at mouse x = 370 would start at 340 and is moved to 320; at x =
        // 10 it would start at -20 and is moved to 0.
        auto x = static_cast<float>(mousePosition.x) - boxWidth / 2.0f;
        x = x < 0.0f ? 0.0f : juce::jmin(x, bounds.getWidth() - boxWidth);
        auto y = static_cast<float>(mousePosition.y) - boxHeight - 10.0f;
        y = y < 0.0f ? 0.0f : juce::jmin(y, bounds.getHeight() - boxHeight);

        const juce::Rectangle<float> box(x, y, boxWidth, boxHeight);
        g.setColour(findColour(pathColour));
        g.fillRect(box);
        g.setColour(text);
        g.drawText(readout, box, juce::Justification::centred);
    }
}

void Plotter::mouseMove(const juce::MouseEvent& e)
{
    if (!holding)
    {
        mousePosition = e.getPosition();
        repaint();
    }
}

void Plotter::mouseExit(const juce::MouseEvent&)
{
    // A held readout keeps its position even when the mouse leaves.
    if (!holding)
        mousePosition = {};

    repaint();
}

void Plotter::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
    {
        holding = !holding;
        return;
    }

    const auto length = rb != nullptr ? rb->getWriteBuffer().getNumSamples() : 0;

    // Declared before the menu, which refers to it without owning it, so that it is destroyed
    // after the menu.
    PopupLookAndFeel plaf;
    juce::PopupMenu m;
    m.setLookAndFeel(&plaf);
    m.addItem(FreezeMenuId, "Freeze", true, !running);
    m.addItem(1, "1 Second", true, length == SamplesPerSecond);
    m.addItem(2, "2 Seconds", true, length == 2 * SamplesPerSecond);
    m.addItem(4, "4 Seconds", true, length == 4 * SamplesPerSecond);

    performMenuItem(DialogPresenter::getCurrent().showMenu(m, this));
}

void Plotter::performMenuItem(int menuId)
{
    // Ids 1 to 4 are the length in seconds, so 2 asks for 88200 samples. FreezeMenuId lies outside
    // that range, and any other id, 0 included, changes nothing.
    if (menuId == FreezeMenuId)
        running = !running;
    else if (menuId > 0 && menuId <= MaxSeconds && rb != nullptr)
        rb->setRingBufferSize(1, menuId * SamplesPerSecond);
}

} // namespace runa
