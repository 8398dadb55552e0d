/*
 * Draws channel 0 of a ring buffer as a filled curve, and supplies the property object that limits
 * the buffer's shape and can rework its samples. refresh() holds the read buffer's lock while it
 * reduces each block of samples to one peak per pixel column; paint() then hands the finished path
 * to the look-and-feel without touching the buffer. The bipolar switch and the seen extremes carry
 * over from one refresh to the next, so the curve's scale depends on earlier buffers too.
 */
#include "ui/data/ModPlotter.h"

#include <cmath>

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
        // Rounding goes up first and the limits apply after it: 5000 becomes 8192, while 100
        // becomes 128 and is then raised to 4096.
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
        // refresh() looks at the cleared flag, so it must not stay set once the function has
        // written samples through the raw pointer.
        b.setNotClear();
        transformFunction(b.getWritePointer(0), b.getNumSamples());
    }
}

RingBufferComponentBase* ModPlotter::ModPlotterPropertyObject::createComponent()
{
    return new ModPlotter();
}

//==============================================================================
ModPlotter::ModPlotter()
{
    applyOwnedLookAndFeel();
    setColour(backgroundColour, juce::Colours::black.withAlpha(0.3f));
    setColour(pathColour, juce::Colour(0xff999999));
    setColour(outlineColour, juce::Colours::black.withAlpha(0.3f));
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
    setSize(256, 80);
}

ModPlotter::~ModPlotter()
{
    releaseLookAndFeel();
}

juce::Colour ModPlotter::getColourForAnalyserBase(int colourId)
{
    switch (colourId)
    {
    case bgColour:
        return findColour(backgroundColour);
    case fillColour:
        return findColour(pathColour);
    case lineColour:
        return findColour(outlineColour);
    default:
        return juce::Colours::transparentBlack;
    }
}

int ModPlotter::getSamplesPerPixel(float step) const
{
    if (rb == nullptr)
        return 1;

    const auto columns = juce::jmax(1, static_cast<int>(static_cast<float>(getWidth() - 4) / step));
    // A width of 256 and a step of 1 give 252 columns, so 65536 samples make 260 per column with
    // 16 left over. Fewer samples than columns give 0, which refresh() raises to 1 so that its
    // loop advances.
    return rb->getReadBuffer().getNumSamples() / columns;
}

void ModPlotter::refresh()
{
    if (rb == nullptr)
        return;

    const auto w = static_cast<float>(getWidth() - 4);
    const auto h = static_cast<float>(getHeight() - 4);

    path.clear();
    path.startNewSubPath(2.0f, h + 2.0f);

    {
        const juce::ScopedLock sl(rb->getReadBufferLock());
        const auto& b = rb->getReadBuffer();
        const auto length = b.getNumChannels() > 0 ? b.getNumSamples() : 0;
        const auto n = juce::jmax(1, getSamplesPerPixel(1.0f));
        const auto* d = length > 0 ? b.getReadPointer(0) : nullptr;

        // Nothing switches bipolar off again: one negative sample changes the scale for the life
        // of the plotter.
        if (d != nullptr && !bipolar && !b.hasBeenCleared() &&
            juce::FloatVectorOperations::findMinimum(d, length) < 0.0f)
            bipolar = true;

        if (d != nullptr && bipolar)
        {
            const auto mm = juce::FloatVectorOperations::findMinAndMax(d, length);
            lowestSeen = juce::jmin(lowestSeen, mm.getStart());
            highestSeen = juce::jmax(highestSeen, mm.getEnd(), lowestSeen);
        }

        auto sanitized = [](float v) { return std::isfinite(v) && std::abs(v) >= 1.0e-30f ? v : 0.0f; };
        int i = 0;

        // The last block may be short: with 252 columns of 260 samples, x = 252 still draws the 16
        // samples left over.
        for (int x = 0; d != nullptr && static_cast<float>(x) <= w && i < length; ++x, i += n)
        {
            const auto num = juce::jmin(n, length - i);
            const auto mm = juce::FloatVectorOperations::findMinAndMax(d + i, num);
            float v;

            if (!bipolar)
            {
                v = juce::jlimit(0.0f, 1.0f, sanitized(juce::jmax(std::abs(mm.getStart()), std::abs(mm.getEnd()))));
            }
            else
            {
                // The sample furthest from zero keeps its sign here. With a seen range of -1 to 1,
                // a peak of -0.5 is drawn at (-0.5 + 1) / 2 = 0.25 of the height.
                const auto peak =
                    sanitized(std::abs(mm.getStart()) > std::abs(mm.getEnd()) ? mm.getStart() : mm.getEnd());
                const auto range = highestSeen - lowestSeen;
                v = juce::jlimit(0.0f, 1.0f, range > 0.0f ? (peak - lowestSeen) / range : 0.0f);
            }

            path.lineTo(static_cast<float>(x) + 2.0f, h - v * h + 2.0f);
        }
    }

    path.lineTo(w + 2.0f, h + 2.0f);
    repaint();
}

void ModPlotter::paint(juce::Graphics& g)
{
    auto& l = getRingBufferLookAndFeel();
    l.drawAnalyserBackground(g, *this, getLocalBounds().toFloat());
    l.drawAnalyserPath(g, *this, path);
}

} // namespace runa
