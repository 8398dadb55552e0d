/*
 * Turns audio from buffers or a reader into waveform paths, bins and a spectrum image, and paints
 * them. The audio setters store their input under lock and call rebuildPaths, which runs
 * loadingPass at once for short audio or leaves it to a thread that handleAsyncUpdate starts. The
 * pass copies its inputs under the lock, works without it, then stores the results together and
 * asks for a repaint. passMutex lets one pass run at a time and is taken before lock, so a rebuild
 * must not start while lock is held.
 */
#include "ui/data/RunaAudioThumbnail.h"

#include "modules/dsp/VariantBuffer.h"
#include "ui/laf/PixelAlignedGraphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace runa
{

namespace
{

juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

int sizeOf(const juce::var& v)
{
    auto* b = asBuffer(v);
    return b != nullptr ? b->getNumSamples() : 0;
}

// non-finite and denormal values count as silence
float clean(float v)
{
    return std::isnormal(v) ? v : 0.0f;
}

juce::Range<float> cleanRange(const float* data, int num)
{
    const auto r = juce::FloatVectorOperations::findMinAndMax(data, num);
    return {clean(r.getStart()), clean(r.getEnd())};
}

} // namespace

bool RunaAudioThumbnail::RenderOptions::operator==(const RenderOptions& o) const noexcept
{
    return displayMode == o.displayMode && manualDownSampleFactor == o.manualDownSampleFactor &&
           multithreadThreshold == o.multithreadThreshold && drawHorizontalLines == o.drawHorizontalLines &&
           scaleVertically == o.scaleVertically && displayGain == o.displayGain && useRectList == o.useRectList &&
           forceSymmetry == o.forceSymmetry && dynamicOptions == o.dynamicOptions;
}

// The default look -----------------------------------------------------------------------------------------

void RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                     bool areaIsEnabled, juce::Rectangle<int> area)
{
    const float a = areaIsEnabled ? 1.0f : 0.3f;
    const auto bg = th.findColour(backgroundColour).withMultipliedAlpha(a);
    const auto fill = th.findColour(fillColour).withMultipliedAlpha(a);

    if (!bg.isTransparent())
    {
        g.setColour(bg);
        g.fillRect(area);
    }

    if (th.getRenderOptions().drawHorizontalLines)
    {
        const float wa = th.getWaveformAlpha();
        // The alpha setting is squared here and for the waveform, so half a setting leaves a
        // quarter: 0.5 x 0.5 x 0.15 = 0.0375.
        g.setColour(fill.withAlpha(wa * wa * 0.15f));
        g.drawHorizontalLine(area.getY() + area.getHeight() / 4, 0.0f, (float)th.getWidth());
        g.drawHorizontalLine(area.getY() + 3 * area.getHeight() / 4, 0.0f, (float)th.getWidth());
    }
}

void RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th,
                                                               bool areaIsEnabled, const juce::Path& path)
{
    const float wa = th.getWaveformAlpha();
    const float a = wa * wa * (areaIsEnabled ? 1.0f : 0.3f);
    const auto fill = th.findColour(fillColour).withMultipliedAlpha(a);
    const auto outline = th.findColour(outlineColour).withMultipliedAlpha(a);

    if (!fill.isTransparent())
    {
        g.setColour(fill);
        g.fillPath(path);
    }

    if (!outline.isTransparent())
    {
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
    }
}

void RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailRectList(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                   bool areaIsEnabled,
                                                                   const juce::RectangleList<int>& rects)
{
    const float wa = th.getWaveformAlpha();
    const int id = th.getRenderOptions().displayMode == 1 ? outlineColour : fillColour;
    g.setColour(th.findColour(id).withMultipliedAlpha(wa * wa * (areaIsEnabled ? 1.0f : 0.3f)));
    g.fillRectList(rects);
}

void RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailText(juce::Graphics& g, RunaAudioThumbnail&,
                                                               const juce::String& text, juce::Rectangle<float> area)
{
    g.setFont(juce::Font("Lato", 14.0f, juce::Font::bold));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(area);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.drawRect(area, 1.0f);
    g.drawText(text, area, juce::Justification::centred, true);
}

void RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailRange(juce::Graphics& g, juce::Component& display,
                                                                juce::Rectangle<float> area, int,
                                                                juce::Colour rangeColour, bool enabled)
{
    g.setColour(rangeColour.withAlpha(enabled ? 0.1f : 0.02f));
    g.fillAll();

    // edges on the physical pixel grid
    g.setColour(rangeColour.withAlpha(0.3f));
    PixelAlignedGraphics(g, display).drawOnePixelRect(area);
}

void RunaAudioThumbnail::LookAndFeelMethods::drawThumbnailRuler(juce::Graphics& g, RunaAudioThumbnail& th,
                                                                int xPosition)
{
    const int w = xPosition == 0 ? 5 : 10;
    g.setColour(juce::Colour(0xffd3d3d3).withAlpha(0.05f));
    g.fillRect(xPosition, 0, w, th.getHeight());
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.drawLine((float)xPosition, 0.0f, (float)xPosition, (float)th.getHeight(), 0.5f);
}

RunaAudioThumbnail::RenderOptions
RunaAudioThumbnail::LookAndFeelMethods::getThumbnailRenderOptions(RunaAudioThumbnail&,
                                                                  const RenderOptions& defaultOptions)
{
    return defaultOptions;
}

// Construction ---------------------------------------------------------------------------------------------

void RunaAudioThumbnail::LoadingThread::run()
{
    // The exit check is passed in as a function, so one loadingPass serves both this thread and a
    // synchronous call, which never gives up.
    parent.loadingPass([this] { return threadShouldExit(); });
}

RunaAudioThumbnail::RunaAudioThumbnail()
    : defaultLookAndFeel(std::make_unique<DefaultLookAndFeel>()), loadingThread(*this)
{
    setLookAndFeel(defaultLookAndFeel.get());
    setColour(backgroundColour, juce::Colour(0x00000000));
    setColour(outlineColour, juce::Colour(0xa2181818));
    setColour(fillColour, juce::Colour(0xffcccccc));
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);

    spectrumParameters->notifier.addListener(
        *this,
        [](RunaAudioThumbnail& t, const juce::Identifier&, int)
        {
            // settings may change on any thread: the rebuild starts from the message thread
            t.spectrumDirty = true;
            t.rebuildOnUpdate = true;
            t.triggerAsyncUpdate();
        },
        false);

    // an empty first pass, so that the backgrounds are painted
    rebuildPaths(true);
}

RunaAudioThumbnail::~RunaAudioThumbnail()
{
    // Set first, because setLookAndFeel calls lookAndFeelChanged, which would otherwise query a
    // look and could start a rebuild of a dying object.
    beingDeleted = true;
    setLookAndFeel(nullptr);
    cancelPendingUpdate();

    // the pass checks its exit flag between windows, so this returns soon
    loadingThread.stopThread(-1);
    masterReference.clear();
}

// Feeding audio --------------------------------------------------------------------------------------------

void RunaAudioThumbnail::setBuffer(juce::var left, juce::var right, bool forceSynchronous)
{
    {
        juce::ScopedLock sl(lock);
        // A reader that no pass has taken yet must go, since loadingPass prefers a reader to the
        // buffers and would overwrite them.
        currentReader.reset();

        if (sizeOf(leftBuffer) == 0 && sizeOf(left) == 0)
            return;

        leftBuffer = left;
        rightBuffer = right;
        spectrumDirty = true;

        if (asBuffer(left) != nullptr)
            lengthInSeconds = sizeOf(left) / sampleRate;
    }

    // Called after the lock is released: a pass on the thread holds passMutex while it waits for
    // lock, so waiting for passMutex with lock held would block both for good.
    rebuildPaths(forceSynchronous);
}

void RunaAudioThumbnail::setBuffer(double newSampleRate, juce::var left, juce::var right, bool forceSynchronous)
{
    // Stored before the other overload divides by it; a rate of 0 or below keeps the last one.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    setBuffer(left, right, forceSynchronous);
}

void RunaAudioThumbnail::setReader(juce::AudioFormatReader* reader, juce::int64 actualNumSamples)
{
    if (reader == nullptr)
    {
        clear();
    }
    else
    {
        juce::ScopedLock sl(lock);

        // Takes ownership. Passing the reader already held must not reach reset(), which would
        // delete the object that is still in use.
        if (currentReader.get() != reader)
            currentReader.reset(reader);

        spectrumDirty = true;

        if (actualNumSamples == -1)
            actualNumSamples = reader->lengthInSamples;

        lengthInSeconds = reader->sampleRate > 0.0 ? (double)actualNumSamples / reader->sampleRate : 0.0;
    }

    rebuildPaths(false);
}

void RunaAudioThumbnail::clear()
{
    {
        juce::ScopedLock sl(lock);
        leftBuffer = juce::var();
        rightBuffer = juce::var();
        leftWaveform.clear();
        rightWaveform.clear();
        spectrumImage = {};
        // Makes paint return at once and isEmpty() true until the next pass stores its results.
        isLoading = true;
        currentReader.reset();
    }

    repaintOnUpdate = true;
    triggerAsyncUpdate();
}

void RunaAudioThumbnail::fillAudioSampleBuffer(juce::AudioSampleBuffer& b)
{
    juce::ScopedLock sl(lock);

    // A reader is found here only until a pass takes it; later calls get the samples from the
    // buffers that pass filled.
    if (currentReader != nullptr)
    {
        const int num = (int)std::min<juce::int64>(currentReader->lengthInSamples, std::numeric_limits<int>::max());
        b.setSize((int)currentReader->numChannels, num);
        currentReader->read(&b, 0, num, 0, true, true);
        return;
    }

    auto* l = asBuffer(leftBuffer);
    auto* r = asBuffer(rightBuffer);
    const int num = l != nullptr ? l->getNumSamples() : 0;
    b.setSize(r != nullptr ? 2 : 1, num);

    if (num == 0)
        return;

    b.copyFrom(0, 0, l->getReadPointer(), num);

    if (r != nullptr)
    {
        // A shorter right channel is padded with silence: 1000 left and 600 right samples leave
        // 400 zeros at the end.
        b.clear(1, 0, num);
        b.copyFrom(1, 0, r->getReadPointer(), std::min(num, r->getNumSamples()));
    }
}

juce::AudioSampleBuffer RunaAudioThumbnail::getBufferCopy(juce::Range<int> samples) const
{
    juce::ScopedLock sl(lock);
    auto* l = asBuffer(leftBuffer);

    if (l == nullptr || l->getNumSamples() == 0)
        return {};

    auto* r = asBuffer(rightBuffer);
    // The range is cut to the samples there are: 900..1200 of 1000 gives 100. A range fully
    // outside gives a buffer of two channels and no samples.
    const auto range = samples.getIntersectionWith({0, l->getNumSamples()});
    juce::AudioSampleBuffer b(2, range.getLength());

    if (range.isEmpty())
        return b;

    b.copyFrom(0, 0, l->getReadPointer() + range.getStart(), range.getLength());

    // The right channel is used only when it covers the whole range; otherwise both channels carry
    // the left one.
    if (r != nullptr && r->getNumSamples() >= range.getEnd())
        b.copyFrom(1, 0, r->getReadPointer() + range.getStart(), range.getLength());
    else
        b.copyFrom(1, 0, b, 0, 0, range.getLength());

    return b;
}

// Display settings -----------------------------------------------------------------------------------------

void RunaAudioThumbnail::setOption(const std::function<void(RenderOptions&)>& change)
{
    juce::ScopedLock sl(lock);
    change(renderOptions);
}

void RunaAudioThumbnail::setDisplayMode(int newMode)
{
    if (renderOptions.displayMode == newMode)
        return;

    setOption([newMode](RenderOptions& o) { o.displayMode = newMode; });
    rebuildPaths(false);
}

void RunaAudioThumbnail::setDisplayGain(float gain, juce::NotificationType n)
{
    // Turns off scaling to the signal's own peak, so that buildCurve measures the amplified curve
    // against plus and minus 1.
    if (gain != 1.0f)
        setOption([](RenderOptions& o) { o.scaleVertically = false; });

    if (renderOptions.displayGain == gain)
        return;

    setOption([gain](RenderOptions& o) { o.displayGain = gain; });

    if (n == juce::sendNotification || n == juce::sendNotificationSync)
        rebuildPaths(true);
    else if (n == juce::sendNotificationAsync)
        rebuildPaths(false);
}

void RunaAudioThumbnail::setManualDownSampleFactor(float f)
{
    if (!std::isnormal(f))
        f = 0.0f;

    // -1 is kept as the mark for a factor derived from the width; the rest land in 1..10, so 0 and
    // NaN give 1 and 25 gives 10. The value takes effect with the next rebuild.
    const float v = f == -1.0f ? -1.0f : juce::jlimit(1.0f, 10.0f, f);
    setOption([v](RenderOptions& o) { o.manualDownSampleFactor = v; });
}

void RunaAudioThumbnail::setDrawHorizontalLines(bool shouldDraw)
{
    setOption([shouldDraw](RenderOptions& o) { o.drawHorizontalLines = shouldDraw; });
    repaint();
}

void RunaAudioThumbnail::setSpectrumAndWaveformAlpha(float waveform, float spectrum)
{
    // A pass clears spectrumDirty even when the alpha is 0 and no image is made, so a spectrum
    // that becomes visible has to be marked dirty again.
    const bool spectrumAppears = spectrumAlpha == 0.0f && spectrum != 0.0f;
    waveformAlpha = waveform;
    spectrumAlpha = spectrum;

    if (spectrumAppears)
    {
        spectrumDirty = true;
        rebuildPaths();
    }

    repaint();
}

void RunaAudioThumbnail::setRange(int leftPixel, int rightPixel)
{
    {
        juce::ScopedLock sl(lock);
        // Kept as widths from both sides: in 400 pixels the range 100..300 gives margins of 100
        // and 100. The right one keeps its width when the component is resized later.
        leftMargin = leftPixel;
        rightMargin = getWidth() - rightPixel;
    }

    repaint();
}

// Queries --------------------------------------------------------------------------------------------------

bool RunaAudioThumbnail::isEmpty() const
{
    juce::ScopedLock sl(lock);
    return isLoading || asBuffer(leftBuffer) == nullptr;
}

juce::Path RunaAudioThumbnail::getWaveform(bool left) const
{
    juce::ScopedLock sl(lock);
    return left ? leftWaveform : rightWaveform;
}

// Looks both ways from start for the first sample of the other sign and takes, of the two samples
// around that crossing, the one nearer to zero. For 0.5, 0.1, -0.3 and start 0 the sign changes at
// index 2, but the value at index 1 is smaller, so 1 is returned. Without a buffer, a valid start
// or a crossing, start comes back unchanged.
int RunaAudioThumbnail::getNextZero(int start) const
{
    juce::ScopedLock sl(lock);
    auto* b = asBuffer(leftBuffer);

    if (b == nullptr || start < 0 || start >= b->getNumSamples())
        return start;

    const float* d = b->getReadPointer();
    const int n = b->getNumSamples();
    const bool positive = d[start] > 0.0f;
    const auto otherSign = [&](int i) { return d[i] != 0.0f && (d[i] > 0.0f) != positive; };

    int forward = -1, backward = -1;

    for (int i = start + 1; i < n; ++i)
    {
        if (otherSign(i))
        {
            forward = std::abs(d[i]) > std::abs(d[i - 1]) ? i - 1 : i;
            break;
        }
    }

    for (int i = start; i >= 0; --i)
    {
        if (otherSign(i))
        {
            backward = (i + 1 < n && std::abs(d[i]) > std::abs(d[i + 1])) ? i + 1 : i;
            break;
        }
    }

    // At equal distance the later crossing wins.
    if (forward != -1 && backward != -1)
        return std::abs(forward - start) <= std::abs(start - backward) ? forward : backward;

    if (forward != -1)
        return forward;

    return backward != -1 ? backward : start;
}

// Rebuilding -----------------------------------------------------------------------------------------------

void RunaAudioThumbnail::rebuildPaths(bool synchronous)
{
    if (auto* laf = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()); laf != nullptr && !optionsFetched)
    {
        const auto o = laf->getThumbnailRenderOptions(*this, renderOptions);
        setOption([&o](RenderOptions& r) { r = o; });
        optionsFetched = !o.dynamicOptions;
    }

    double n;

    {
        juce::ScopedLock sl(lock);
        n = lengthInSeconds * sampleRate;
    }

    if (renderOptions.manualDownSampleFactor > 0.0f)
        n /= renderOptions.manualDownSampleFactor;

    // Longer audio goes to the thread. Raising a flag instead of starting it here lets several
    // requests made before the message loop runs end in one pass.
    if (std::llround(n) >= renderOptions.multithreadThreshold && !synchronous)
    {
        rebuildOnUpdate = true;
        triggerAsyncUpdate();
        return;
    }

    isLoading = true;
    loadingThread.signalThreadShouldExit(); // a running pass is outdated now
    // The call waits on passMutex until an outdated pass has stopped, then runs to its end, so the
    // results are stored when rebuildPaths returns.
    loadingPass([] { return false; });
}

void RunaAudioThumbnail::updatePassBounds()
{
    // The square root of the determinant is the mean scale of both axes: a transform by 2 has
    // determinant 4 and gives 2. The parents' transforms multiply in, and the pass uses the
    // product to choose how fine a curve it builds.
    float scale = std::sqrt(std::abs(getTransform().getDeterminant()));

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        scale *= std::sqrt(std::abs(p->getTransform().getDeterminant()));

    juce::ScopedLock sl(lock);
    passBounds = getLocalBounds();
    passScale = scale;
}

// Returns a curve whose units are still samples or blocks; loadingPass stretches it into its box.
// In display mode 1 it fills bins instead and returns an empty path. A path cut short by
// shouldExit is incomplete, and the caller drops it by asking again before it stores anything.
juce::Path RunaAudioThumbnail::buildCurve(Channel c, float w, bool isLeft, juce::AudioSampleBuffer& bins,
                                          RenderOptions& o, const std::function<bool()>& shouldExit)
{
    juce::Path p;
    const int count = c.count;
    const float* data = c.data;

    const int samplesPerPixel = w > 0.0f ? juce::roundToInt(count / w) : count;
    int factor = juce::jlimit(1, 3, juce::roundToInt(w / 1000.0f));

    if (o.manualDownSampleFactor != -1.0f)
        factor = (int)o.manualDownSampleFactor;

    // Samples per block, at least 1 so that the loops move on. For 100000 samples and w = 2000 it
    // is 50 per pixel times a factor of 2, so 100; a manual factor replaces the 2.
    const int stride = std::max(1, samplesPerPixel * factor);
    const float gain = o.displayGain;

    if (o.displayMode == 1)
    {
        int step = std::max(1, samplesPerPixel);
        // Above 20 samples a pixel the bins are drawn as bars, and the step is halved: at 100
        // samples a pixel a bin starts every 50 samples but reads 100, so neighbours overlap by
        // half.
        o.useRectList = step > 20;

        if (o.useRectList)
            step /= 2;

        const int numBins = count / step;

        if (isLeft)
        {
            // The left channel sizes the bins for both, so it has to be built first; the right one
            // writes only to indices that exist.
            bins.setSize(bins.getNumChannels(), numBins);
            bins.clear();
        }

        const int channel = std::min(isLeft ? 0 : 1, bins.getNumChannels() - 1);

        for (int start = 0, k = 0; start < count && numBins > 0; start += step, ++k)
        {
            if (shouldExit())
                return p;

            // Samples left after the last full step go into the last bin: 105 samples at a step of
            // 10 make 10 bins, and the block at 100 gets index 9.
            const int index = juce::jlimit(0, numBins - 1, start / step);
            const int len = std::min(o.useRectList ? 2 * step : step, count - start);
            const auto r = cleanRange(data + start, len);
            float v;

            // Short blocks keep whichever peak lies further from zero. Longer ones take maximum
            // and minimum in turn, so that neighbouring bins show both sides of the signal.
            if (step < 10)
                v = std::abs(r.getEnd()) >= std::abs(r.getStart()) ? r.getEnd() : r.getStart();
            else
                v = k % 2 == 0 ? r.getEnd() : r.getStart();

            if (index < bins.getNumSamples())
                bins.setSample(channel, index, juce::jlimit(-1.0f, 1.0f, v));
        }

        return p;
    }

    if (count == 0)
        return p;

    float peak = 1.0f;

    if (o.scaleVertically)
    {
        const auto r = cleanRange(data, count);
        peak = std::max(std::abs(r.getStart()), std::abs(r.getEnd()));
    }

    // The first two starts draw nothing; they widen the bounds to at least plus and minus peak,
    // and the later stretch maps those bounds to the box.
    p.startNewSubPath(0.0f, peak);
    p.startNewSubPath(0.0f, -peak);
    p.startNewSubPath(0.0f, 0.0f);

    if (o.forceSymmetry == 2 || (o.forceSymmetry == 0 && stride > 60))
    {
        std::vector<juce::Point<float>> points;
        points.reserve((size_t)(count / stride + 1));

        for (int start = 0, i = 0; start < count; start += stride, ++i)
        {
            if (shouldExit())
                return p;

            const auto r = cleanRange(data + start, std::min(stride, count - start));
            float v = juce::jlimit(0.0f, 1.0f, std::max(std::abs(r.getStart()), std::abs(r.getEnd())));
            v = juce::jlimit(-1.0f, 1.0f, v * gain);
            points.push_back({(float)i, 10.0f * v});
        }

        // silent stretches keep only their end points
        bool gap = false;

        for (size_t i = 1; i + 1 < points.size();)
        {
            // A zero between two zeros is dropped. Levels 5, 0, 0, 0, 0, 7 keep the zeros at x = 1
            // and x = 4; as each point carries its own x, the rest stays in place.
            const float prev = points[i - 1].y, cur = points[i].y, next = points[i + 1].y;

            if (cur <= 0.0f && prev == 0.0f && next == 0.0f)
            {
                points.erase(points.begin() + (std::ptrdiff_t)i);
                gap = true;
                continue;
            }

            if (gap)
            {
                points.insert(points.begin() + (std::ptrdiff_t)i, {points[i].x, 0.0f});
                gap = false;
                ++i;
            }

            if ((prev + next) * 0.5f < 0.0f)
                points.erase(points.begin() + (std::ptrdiff_t)i);
            else
                ++i;
        }

        for (const auto& pt : points)
            p.lineTo(pt);

        // The way back repeats the points with the opposite sign, which closes the outline
        // symmetrically around zero.
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            p.lineTo(it->x, -it->y);
    }
    else if ((float)count / w <= 1.0f)
    {
        for (int i = 1; i < count; ++i)
            p.lineTo((float)i, clean(data[i]) * gain);

        p.lineTo((float)count, 0.0f);
    }
    else
    {
        for (int x = stride; x < count; x += stride)
        {
            if (shouldExit())
                return p;

            const auto r = cleanRange(data + x, std::min(stride, count - x));
            p.lineTo((float)x, std::max(0.0f, r.getEnd()) * gain);
        }

        // The way back starts at the last sample with a window of 1: for 1000 samples and a stride
        // of 50 it reads 999, then 949..998, then 899..948.
        for (int x = count - 1, len = 1; x >= 0; x -= stride, len = stride)
        {
            if (shouldExit())
                return p;

            const auto r = cleanRange(data + x, std::min(len, count - x));
            p.lineTo((float)x, std::min(0.0f, r.getStart()) * gain);
        }
    }

    p.closeSubPath();
    return p;
}

void RunaAudioThumbnail::loadingPass(const std::function<bool()>& shouldExit)
{
    std::lock_guard<std::mutex> passGuard(passMutex);

    juce::Rectangle<int> bounds;
    float scale = 1.0f;
    RenderOptions options;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::var left, right;

    {
        // Copies of the values hold the buffers by reference count, so these stay alive through a
        // setBuffer call made during the pass. The reader is moved out, so just one pass reads it.
        juce::ScopedLock sl(lock);
        bounds = passBounds;
        scale = passScale;
        options = renderOptions;
        reader = std::move(currentReader);
        left = leftBuffer;
        right = rightBuffer;
    }

    if (reader != nullptr)
    {
        const int num = (int)juce::jlimit<juce::int64>(0, std::numeric_limits<int>::max(), reader->lengthInSamples);
        const bool stereo = reader->numChannels >= 2;
        juce::var l(new juce::VariantBuffer(num));
        juce::var r = stereo ? juce::var(new juce::VariantBuffer(num)) : juce::var();

        if (shouldExit())
            return;

        float* dest[2] = {asBuffer(l)->getWritePointer(), stereo ? asBuffer(r)->getWritePointer() : nullptr};
        reader->read(dest, stereo ? 2 : 1, 0, num);

        if (shouldExit())
            return;

        left = l;
        right = r;
        // Listeners run on whichever thread makes the pass, while passMutex is held. They must not
        // start a synchronous rebuild from here, since a std::mutex cannot be locked twice by one
        // thread.
        audioDataBroadcaster.sendMessage(juce::sendNotificationSync, left, right);

        juce::ScopedLock sl(lock);
        leftBuffer = left;
        rightBuffer = right;
    }

    const float w = (float)bounds.getWidth() * scale;
    auto* lb = asBuffer(left);
    auto* rb = asBuffer(right);
    const Channel channels[2] = {{lb != nullptr ? lb->getReadPointer() : nullptr, sizeOf(left)},
                                 {rb != nullptr ? rb->getReadPointer() : nullptr, sizeOf(right)}};

    juce::Image spectrum;

    {
        juce::ScopedLock sl(lock);
        spectrum = spectrumImage;
    }

    // The exchange comes first, so the flag is used up whatever the other conditions say; if no
    // new image is made, the one stored before is kept.
    if (spectrumDirty.exchange(false) && channels[0].count > 0 && spectrumAlpha.load() != 0.0f)
    {
        const int numChannels = channels[1].count == channels[0].count ? 2 : 1;
        float* data[2] = {const_cast<float*>(channels[0].data), const_cast<float*>(channels[1].data)};
        const juce::AudioBuffer<float> source(data, numChannels, channels[0].count);

        // Set without notification, as the listener on these settings would mark the spectrum
        // dirty and ask for yet another pass.
        if (spectrumParameters->order == 0)
            spectrumParameters->set("FFTSize", 11, juce::dontSendNotification);

        Spectrum2D s(this, source);
        s.parameters = spectrumParameters;
        spectrum = s.createSpectrumImage(s.createSpectrumBuffer());

        if (shouldExit())
        {
            // The image is dropped, so the flag goes back up for the next pass.
            spectrumDirty = true;
            return;
        }
    }

    juce::AudioSampleBuffer bins(channels[1].count > 0 ? 2 : 1, 0);
    juce::Path paths[2];

    for (int c = 0; c < 2; ++c)
    {
        if (channels[c].count > 0)
            paths[c] = buildCurve(channels[c], w, c == 0, bins, options, shouldExit);
    }

    if (shouldExit())
        return;

    const float width = (float)bounds.getWidth(), h = (float)bounds.getHeight();
    const bool stereo = !paths[1].isEmpty();
    const juce::Rectangle<float> boxes[2] = {stereo ? juce::Rectangle<float>(0.0f, 0.0f, width, h / 2.0f)
                                                    : juce::Rectangle<float>(0.0f, 0.0f, width, h),
                                             {0.0f, h / 2.0f, width, h / 2.0f}};

    for (int c = 0; c < 2; ++c)
    {
        auto& p = paths[c];
        const auto box = boxes[c];

        if (p.isEmpty() || p.getBounds().getHeight() == 0.0f)
            continue;

        const auto r = cleanRange(channels[c].data, channels[c].count);

        // A constant signal, silence included, becomes a flat line through the middle of its box.
        if (r.getStart() == r.getEnd())
        {
            p.clear();
            p.startNewSubPath(0.0f, box.getCentreY());
            p.lineTo(width, box.getCentreY());
            p.closeSubPath();
        }
        else if (std::isfinite(box.getHeight()) && !box.isEmpty())
        {
            p.applyTransform(
                juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit).getTransformToFit(p.getBounds(), box));
        }
    }

    {
        juce::ScopedLock sl(lock);
        leftWaveform.swapWithPath(paths[0]);
        rightWaveform.swapWithPath(paths[1]);
        spectrumImage = spectrum;
        binBuffer.makeCopyOf(bins);

        // buildCurve chose between bars and a line in its own copy; addBinData reads the choice
        // from the shared options. Only this field is written back, as the others may have changed
        // meanwhile.
        if (options.displayMode == 1)
            renderOptions.useRectList = options.useRectList;

        isLoading = false;
    }

    repaintOnUpdate = true;
    triggerAsyncUpdate();
}

// Component ------------------------------------------------------------------------------------------------

void RunaAudioThumbnail::resized()
{
    updatePassBounds();

    if (rebuildOnResize)
        rebuildPaths(false);
    else
        repaint();
}

void RunaAudioThumbnail::lookAndFeelChanged()
{
    if (beingDeleted)
        return;

    if (auto* laf = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
    {
        const auto o = laf->getThumbnailRenderOptions(*this, renderOptions);

        if (o != renderOptions)
        {
            setOption([&o](RenderOptions& r) { r = o; });
            rebuildPaths(false);
        }
    }
}

void RunaAudioThumbnail::handleAsyncUpdate()
{
    // The flag is taken before the thread starts, so a request made during the pass gets an update
    // of its own.
    if (rebuildOnUpdate.exchange(false))
    {
        // startThread does nothing while the thread is running, so the old pass is stopped and
        // waited for. isLoading is not touched here, so a waveform already on screen stays until
        // the new one is stored.
        loadingThread.stopThread(-1);
        loadingThread.startThread(juce::Thread::Priority::normal);
        repaint();
    }

    if (repaintOnUpdate.exchange(false))
        repaint();
}

void RunaAudioThumbnail::addBinData(juce::Graphics& g, LookAndFeelMethods& laf, bool enabled, juce::Rectangle<int> box,
                                    int channel)
{
    const int numBins = binBuffer.getNumSamples();

    if (renderOptions.displayMode != 1 || numBins == 0 || box.getWidth() <= 0)
        return;

    auto visible = getLocalBounds();

    if (auto* vp = findParentComponentOfClass<juce::Viewport>())
    {
        if (auto* viewed = vp->getViewedComponent())
            visible = getLocalArea(viewed, vp->getViewArea()).getIntersection(getLocalBounds());
    }

    const auto binAt = [&](int x)
    {
        // With a box 1000 wide and 2000 bins, x = 250 gives bin 500, and the right edge is held at
        // bin 1999.
        return juce::jlimit(0, numBins - 1,
                            juce::roundToInt((float)(x - box.getX()) / (float)box.getWidth() * (float)numBins));
    };

    const int first = binAt(visible.getX()), last = binAt(visible.getRight());
    const int ch = std::min(channel, binBuffer.getNumChannels() - 1);
    const auto value = [&](int i)
    { return juce::jlimit(-1.0f, 1.0f, clean(binBuffer.getSample(ch, i) * renderOptions.displayGain)); };

    if (last <= first)
        return;

    if (!renderOptions.useRectList)
    {
        juce::Path p;
        // These starts fix the bounds at -1..1 and first..last, so the stretch below keeps heights
        // to scale; y is negated because it grows downwards.
        p.startNewSubPath((float)first, -1.0f);
        p.startNewSubPath((float)last, 1.0f);
        p.startNewSubPath((float)first, -value(first));

        for (int i = first + 1; i < last; ++i)
            p.lineTo((float)i, -value(i));

        const juce::Rectangle<float> target((float)visible.getX(), (float)box.getY(), (float)visible.getWidth(),
                                            (float)box.getHeight());
        p.applyTransform(
            juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit).getTransformToFit(p.getBounds(), target));
        laf.drawThumbnailPath(g, *this, enabled, p);
        return;
    }

    juce::RectangleList<int> rects;
    const int n = last - first;
    // Bars are half as wide again as their spacing, so they overlap. At two bins a pixel this
    // gives 0.75, which still rounds to a bar of 1.
    const int barWidth = juce::roundToInt(1.5f * (float)visible.getWidth() / (float)n);

    for (int k = 0; k < n; ++k)
    {
        // A bar is centred and shows the size alone: -0.5 in a box of 100 is 50 high, from 25
        // above the middle to 25 below.
        const int height = (int)(std::abs(value(first + k)) * (float)box.getHeight());
        const int x = visible.getX() + k * visible.getWidth() / n;

        if (barWidth >= 1 && height >= 1)
            rects.addWithoutMerging({x, box.getCentreY() - height / 2, barWidth, height});
    }

    laf.drawThumbnailRectList(g, *this, enabled, rects);
}

void RunaAudioThumbnail::drawSection(juce::Graphics& g, bool enabled)
{
    auto* laf = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel());

    if (laf == nullptr)
        return;

    const int h = getHeight();
    // Display mode 1 leaves both paths empty, so there the number of bin channels tells whether
    // the view is split.
    const bool stereo = !rightWaveform.isEmpty() || (renderOptions.displayMode == 1 && binBuffer.getNumChannels() > 1);

    if (!stereo)
    {
        laf->drawThumbnailBackground(g, *this, enabled, getLocalBounds());
        addBinData(g, *laf, enabled, getLocalBounds(), 0);

        if (!leftWaveform.isEmpty())
            laf->drawThumbnailPath(g, *this, enabled, leftWaveform);

        return;
    }

    const juce::Rectangle<int> top(0, 0, getWidth(), h - h / 2), bottom(0, h - h / 2, getWidth(), h / 2);

    laf->drawThumbnailBackground(g, *this, enabled, top);
    addBinData(g, *laf, enabled, top, 0);
    addBinData(g, *laf, enabled, bottom, 1);

    if (!leftWaveform.isEmpty())
        laf->drawThumbnailPath(g, *this, enabled, leftWaveform);

    laf->drawThumbnailBackground(g, *this, enabled, bottom);

    if (!rightWaveform.isEmpty())
        laf->drawThumbnailPath(g, *this, enabled, rightWaveform);
}

void RunaAudioThumbnail::paint(juce::Graphics& g)
{
    if (isLoading)
        return;

    // Held for the whole paint, so a pass that wants to store its results waits until the frame is
    // drawn.
    juce::ScopedLock sl(lock);

    if (spectrumImage.isValid() && spectrumAlpha > 0.0f)
    {
        juce::Graphics::ScopedSaveState s(g);
        g.setColour(juce::Colours::black.withAlpha(spectrumAlpha.load()));

        auto* viewport = findParentComponentOfClass<juce::Viewport>();
        auto* viewed = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
        const auto visible = viewed != nullptr
                                 ? getLocalArea(viewed, viewport->getViewArea()).getIntersection(getLocalBounds())
                                 : getLocalBounds();

        if (visible == getLocalBounds() || getWidth() <= 0)
        {
            Spectrum2D::draw(g, spectrumImage, getLocalBounds(), juce::Graphics::highResamplingQuality);
        }
        else if (!visible.isEmpty())
        {
            // the image's time axis is vertical: cut out the frames under the visible part
            const double h = spectrumImage.getHeight();
            // At a width of 1000 and 500 rows, the visible stretch 200..400 maps to rows 100..200;
            // jmax keeps one row when both ends round to the same.
            const int y0 = juce::roundToInt(h * visible.getX() / getWidth());
            const int y1 = juce::roundToInt(h * visible.getRight() / getWidth());
            const auto part = spectrumImage.getClippedImage({0, y0, spectrumImage.getWidth(), juce::jmax(1, y1 - y0)});
            Spectrum2D::draw(g, part, visible, juce::Graphics::highResamplingQuality);
        }
    }

    if (leftMargin < 1 && rightMargin < 1)
    {
        drawSection(g, true);
        return;
    }

    const int w = getWidth(), h = getHeight();
    const int left = juce::jlimit(0, w, leftMargin);
    // Limited to what the left margin leaves: with w = 400, margins of 300 and 200 become 300 and
    // 100, so the two never overlap.
    const int right = juce::jlimit(0, w - left, rightMargin);

    {
        juce::Graphics::ScopedSaveState s(g);
        g.excludeClipRegion({0, 0, left, h});
        g.excludeClipRegion({w - right, 0, right, h});
        drawSection(g, true);
    }

    juce::Graphics::ScopedSaveState s(g);
    // The same content is drawn again with the opposite clip, dimmed outside the range; the block
    // above has restored the clip before.
    g.excludeClipRegion({left, 0, w - left - right, h});
    drawSection(g, false);
}

juce::Image RunaAudioThumbnail::createImage(const juce::AudioSampleBuffer& buffer, int width)
{
    if (width <= 0)
        return {};

    RunaAudioThumbnail th;
    // setSize still stores the bounds the pass needs, but starts no pass before there is audio.
    th.setRebuildOnResize(false);
    th.setSize(width, previewHeight);
    th.setDrawHorizontalLines(true);

    const auto copyChannel = [&](int c)
    {
        auto* b = new juce::VariantBuffer(buffer.getNumSamples());
        juce::FloatVectorOperations::copy(b->getWritePointer(), buffer.getReadPointer(c), buffer.getNumSamples());
        return juce::var(b);
    };

    // An empty buffer gives no channels; setBuffer then returns early and the snapshot shows the
    // background that the constructor's first pass made paintable.
    const int numChannels = buffer.getNumSamples() > 0 ? std::min(2, buffer.getNumChannels()) : 0;
    th.setBuffer(numChannels > 0 ? copyChannel(0) : juce::var(), numChannels > 1 ? copyChannel(1) : juce::var(), true);
    return th.createComponentSnapshot(th.getLocalBounds(), true, 1.0f);
}

} // namespace runa
