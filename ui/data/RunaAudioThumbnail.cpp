#include "ui/data/RunaAudioThumbnail.h"

#include <algorithm>
#include <cmath>

namespace runa
{

juce::Image RunaAudioThumbnail::createImage(const juce::AudioSampleBuffer& buffer, int width)
{
    if (width <= 0)
        return {};

    juce::Image img(juce::Image::ARGB, width, previewHeight, true);
    juce::Graphics g(img);

    const juce::Colour fillColour(0xffcccccc);
    const juce::Colour outlineColour(0xa2181818);

    const int numChannels = buffer.getNumChannels() >= 2 ? 2 : 1;
    const int numSamples = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;

    // stereo: the left channel in the upper rows, the right one in the lower half
    const int lowerHeight = numChannels == 2 ? previewHeight / 2 : 0;
    const juce::Rectangle<int> boxes[] = {{0, 0, width, previewHeight - lowerHeight},
                                          {0, previewHeight - lowerHeight, width, lowerHeight}};

    for (int c = 0; c < numChannels; ++c)
    {
        const auto box = boxes[c];

        // the background's lines at a quarter and three quarters of the box
        g.setColour(fillColour.withMultipliedAlpha(0.15f));
        g.drawHorizontalLine(box.getY() + box.getHeight() / 4, 0.0f, (float)width);
        g.drawHorizontalLine(box.getY() + 3 * box.getHeight() / 4, 0.0f, (float)width);

        if (numSamples == 0)
            continue;

        const float centre = (float)box.getCentreY();
        const float halfHeight = (float)box.getHeight() * 0.5f - 1.0f;
        const float* data = buffer.getReadPointer(c);
        juce::Path outline;
        juce::Array<float> minima;

        for (int x = 0; x < width; ++x)
        {
            const int start = (int)((juce::int64)x * numSamples / width);
            const int end = std::max(start + 1, (int)((juce::int64)(x + 1) * numSamples / width));
            const auto range =
                juce::FloatVectorOperations::findMinAndMax(data + start, std::min(end, numSamples) - start);

            // non-finite samples draw as silence
            const float hi = std::isfinite(range.getEnd()) ? juce::jlimit(-1.0f, 1.0f, range.getEnd()) : 0.0f;
            const float lo = std::isfinite(range.getStart()) ? juce::jlimit(-1.0f, 1.0f, range.getStart()) : 0.0f;

            const float yTop = centre - hi * halfHeight;

            if (x == 0)
                outline.startNewSubPath((float)x, yTop);
            else
                outline.lineTo((float)x, yTop);

            minima.add(centre - lo * halfHeight);
        }

        for (int x = width - 1; x >= 0; --x)
            outline.lineTo((float)x + 1.0f, minima[x] + 1.0f);

        outline.closeSubPath();

        g.setColour(fillColour);
        g.fillPath(outline);
        g.setColour(outlineColour);
        g.strokePath(outline, juce::PathStrokeType(1.0f));
    }

    return img;
}

} // namespace runa
