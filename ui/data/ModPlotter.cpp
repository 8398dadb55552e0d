#include "ui/data/ModPlotter.h"

namespace runa
{

ModPlotter::ModPlotterPropertyObject::ModPlotterPropertyObject(SimpleRingBuffer::WriterBase* writer)
    : PropertyObject(writer)
{
    setProperty("BufferLength", 65536);
    setProperty("NumChannels", 1);
}

bool ModPlotter::ModPlotterPropertyObject::validateInt(const juce::Identifier& id, int& value) const
{
    constexpr int minLength = 4096;
    constexpr int maxLength = 131072;

    if (id == juce::Identifier("BufferLength"))
    {
        const auto before = value;

        // clamped before rounding so that huge values cannot overflow
        value = before > maxLength ? maxLength : juce::jlimit(minLength, maxLength, juce::nextPowerOfTwo(before));
        return value == before;
    }

    if (id == juce::Identifier("NumChannels"))
    {
        const auto before = value;
        value = 1;
        return before != 1;
    }

    return false;
}

void ModPlotter::ModPlotterPropertyObject::transformReadBuffer(juce::AudioSampleBuffer& b)
{
    if (transformFunction && b.getNumChannels() > 0)
    {
        b.setNotClear();
        transformFunction(b.getWritePointer(0), b.getNumSamples());
    }
}

ModPlotter::ModPlotter()
{
    setColour(backgroundColour, juce::Colour(0xff262626));
    setColour(pathColour, juce::Colour(0xff717171));
    setOpaque(false);
}

ModPlotter::~ModPlotter() = default;

void ModPlotter::setRingBuffer(SimpleRingBuffer* b)
{
    ringBuffer = b;
    readBuffer.setSize(0, 0);
    refresh();
}

void ModPlotter::refresh()
{
    if (auto* b = ringBuffer.get())
    {
        const auto& w = b->getWriteBuffer();

        if (readBuffer.getNumChannels() != w.getNumChannels() || readBuffer.getNumSamples() != w.getNumSamples())
            readBuffer.setSize(w.getNumChannels(), w.getNumSamples());

        b->read(readBuffer);
    }

    repaint();
}

void ModPlotter::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour(findColour(backgroundColour));
    g.fillRoundedRectangle(area, 3.0f);

    const int n = readBuffer.getNumSamples();

    if (readBuffer.getNumChannels() == 0 || n < 2 || area.isEmpty())
        return;

    area = area.reduced(2.0f);
    const auto* d = readBuffer.getReadPointer(0);
    const int numPoints = juce::jmin(n, juce::jmax(2, static_cast<int>(area.getWidth())));

    juce::Path p;
    p.startNewSubPath(area.getX(), area.getBottom());

    for (int i = 0; i < numPoints; ++i)
    {
        const int index = static_cast<int>(static_cast<juce::int64>(i) * (n - 1) / (numPoints - 1));
        const float v = juce::jlimit(0.0f, 1.0f, d[index]);
        const float x = area.getX() + area.getWidth() * static_cast<float>(i) / static_cast<float>(numPoints - 1);
        p.lineTo(x, area.getBottom() - v * area.getHeight());
    }

    p.lineTo(area.getRight(), area.getBottom());
    p.closeSubPath();

    const auto c = findColour(pathColour);
    g.setColour(c.withAlpha(0.4f));
    g.fillPath(p);
    g.setColour(c);
    g.strokePath(p, juce::PathStrokeType(1.0f));
}

} // namespace runa
