/*
 * Keeps the ring buffers of the three analyser kinds at usable sizes and turns their samples into
 * drawable paths. For the FFT, transformReadBuffer replaces the start of the given buffer with
 * smoothed magnitudes, and createPath later reads the start of the read buffer as levels. The
 * oscilloscope draws the samples directly, while the goniometer only limits sizes and creates its
 * display. The FFT's overlap ties its size to the ring length, so a change to either one resizes
 * the ring.
 */
#include "weavenet/templates/AnalyserHelpers.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "ui/data/FFTTools.h"
#include "ui/data/RingBufferComponentBase.h"
#include "weavenet/templates/AnalyserDisplays.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace weavenet
{
namespace analyse
{
namespace Helpers
{

namespace analyser_helpers_detail
{

// Defines a function whose name is also the text of the identifier. The static is built on the
// first call and shared by later ones.
#define RUNA_ANALYSER_ID(name)                                                                                         \
    const juce::Identifier& name()                                                                                     \
    {                                                                                                                  \
        static const juce::Identifier id(#name);                                                                       \
        return id;                                                                                                     \
    }

RUNA_ANALYSER_ID(BufferLength)
RUNA_ANALYSER_ID(NumChannels)
RUNA_ANALYSER_ID(WindowType)
RUNA_ANALYSER_ID(Overlap)
RUNA_ANALYSER_ID(DecibelRange)
RUNA_ANALYSER_ID(UsePeakDecay)
RUNA_ANALYSER_ID(UseDecibelScale)
RUNA_ANALYSER_ID(YGamma)
RUNA_ANALYSER_ID(Decay)
RUNA_ANALYSER_ID(UseLogarithmicFreqAxis)

#undef RUNA_ANALYSER_ID

constexpr int DefaultBufferLength = 8192;

// clamps a size property in place; true when it was already in range
bool clampInt(int& value, int minimum, int maximum)
{
    const auto before = value;
    value = juce::jlimit(minimum, maximum, value);
    return value == before;
}

// a setting that is not a finite number keeps the current value
float toFinite(const juce::var& v, float current)
{
    // juce::jlimit lets NaN through, because comparisons with NaN are false, so setProperty
    // filters here before it clamps.
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? f : current;
}

struct Point
{
    float x;
    float y;
};

} // namespace analyser_helpers_detail

namespace ids = analyser_helpers_detail;

//==============================================================================
FFT::FFT(runa::SimpleRingBuffer::WriterBase* w) : PropertyObject(w)
{
    // Stores the members' starting values, so that the stored properties agree with them before
    // the first setProperty.
    for (const auto* id :
         {&ids::BufferLength(), &ids::WindowType(), &ids::Overlap(), &ids::DecibelRange(), &ids::UsePeakDecay(),
          &ids::UseDecibelScale(), &ids::YGamma(), &ids::Decay(), &ids::UseLogarithmicFreqAxis()})
    {
        storeProperty(*id, getProperty(*id));
    }
}

FFT::~FFT() = default;

runa::RingBufferComponentBase* FFT::createComponent()
{
    // No pointer to the display is kept here, so its lifetime is up to the caller.
    return new ui::simple_fft_display();
}

// Undoes the scaling of resizeRing: 12288 samples at an overlap of 0.5 give 12288 / 1.5 = 8192.
// The result is the transform length n, of which fewer than half the entries later hold a
// frequency bin.
int FFT::getNumBins(int readLength) const noexcept
{
    return juce::roundToInt(static_cast<double>(readLength) / (1.0 + static_cast<double>(overlap.load())));
}

bool FFT::validateInt(const juce::Identifier& id, int& value) const
{
    const auto before = value;

    if (id == ids::BufferLength())
    {
        // The limits apply to the FFT size, so the ring length is converted, clamped and scaled
        // back. At an overlap of 0.5, 600 samples mean a size of 400, which is raised to 1024 and
        // returned as 1536.
        const auto n = juce::jlimit(1024, 32768, getNumBins(value));
        value = juce::roundToInt(static_cast<double>(n) * (1.0 + static_cast<double>(overlap.load())));
    }
    else if (id == ids::NumChannels())
    {
        value = 1;
    }
    else
    {
        // An id that is not a size also gives false, but leaves the value untouched.
        return false;
    }

    return value == before;
}

void FFT::resizeRing()
{
    auto* b = buffer.get();
    // The ring holds one FFT block plus the overlapping part: a size of 8192 at an overlap of 0.5
    // asks for 12288 samples. An fftSize of 0 leaves the ring as it is.
    const auto length = juce::roundToInt((1.0 + static_cast<double>(overlap.load())) * static_cast<double>(fftSize));

    if (b != nullptr && length != 0)
        b->setRingBufferSize(1, length, true);
}

void FFT::initialiseRingBuffer(runa::SimpleRingBuffer* b)
{
    // Has to run first, because resizeRing works on the buffer member.
    PropertyObject::initialiseRingBuffer(b);

    // Reads the stored value, since getProperty would derive the size from the ring's present
    // length instead.
    const auto stored = getStoredProperty(ids::BufferLength());
    fftSize = stored.isVoid() ? ids::DefaultBufferLength : runa::StoredNumber::toInt(stored);
    resizeRing();
}

juce::var FFT::getProperty(const juce::Identifier& id) const
{
    if (id == ids::BufferLength())
    {
        if (auto* b = buffer.get())
        {
            // The size is taken from the ring's real length rather than from fftSize, with the
            // lock held while the read buffer is examined.
            const juce::ScopedLock sl(b->getReadBufferLock());
            return getNumBins(b->getReadBuffer().getNumSamples());
        }

        return ids::DefaultBufferLength;
    }

    if (id == ids::Overlap())
        return overlap.load();
    if (id == ids::Decay())
        return decay;
    if (id == ids::YGamma())
        return yGamma;
    if (id == ids::UsePeakDecay())
        return usePeakDecay;
    if (id == ids::WindowType())
        return runa::FFTTools::getWindowTypeName(windowType);
    if (id == ids::UseLogarithmicFreqAxis())
        return useLogarithmicFreqAxis;
    if (id == ids::UseDecibelScale())
        return useDecibelScale;
    if (id == ids::DecibelRange())
        return juce::Array<juce::var>{dbMin, dbMax};

    return PropertyObject::getProperty(id);
}

void FFT::sendRepaintMessage()
{
    if (auto* b = buffer.get())
        b->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, -1);
}

void FFT::fillWindowTable()
{
    // The table has 2n samples, but only the first n are filled, which is the part
    // transformReadBuffer multiplies with.
    const auto n = windowBuffer.getNumSamples() / 2;

    if (n <= 0)
        return;

    auto* w = windowBuffer.getWritePointer(0);
    // Starting from ones leaves the bare window shape in the table once the window is applied.
    juce::FloatVectorOperations::fill(w, 1.0f, n);
    runa::FFTTools::applyWindow(windowType, w, n, true);
}

void FFT::setProperty(const juce::Identifier& id, const juce::var& newValue)
{
    if (id == ids::BufferLength())
    {
        // This branch returns before the base class call at the end, so the value is stored here.
        storeProperty(id, newValue);
        fftSize = runa::StoredNumber::toInt(newValue);
        resizeRing();
        return;
    }

    if (id == ids::WindowType())
    {
        int index = -1;

        for (auto type : runa::FFTTools::getAvailableWindowTypes())
            if (runa::FFTTools::getWindowTypeName(type) == newValue.toString())
                index = type;

        // An unknown name leaves index at -1 and keeps the current window.
        if (index != -1 && index != windowType)
        {
            windowType = index;
            sendRepaintMessage();

            // An empty table can wait, as transformReadBuffer fills it when it first gives it a
            // size.
            if (windowBuffer.getNumSamples() > 0)
                fillWindowTable();
        }
    }
    else if (id == ids::Overlap())
    {
        // The upper limit keeps 1 - overlap above zero, which transformReadBuffer needs for a
        // decay factor below 1. The ring length depends on the overlap, hence the resize.
        overlap = juce::jlimit(0.0f, 0.875f, ids::toFinite(newValue, overlap.load()));
        resizeRing();
    }
    else if (id == ids::DecibelRange())
    {
        if (const auto* range = newValue.getArray(); range != nullptr && range->size() >= 2)
        {
            const auto newMin = ids::toFinite((*range)[0], dbMin);
            // A maximum below the minimum is raised to it. The range {0, -60} becomes {0, 0}, for
            // which createPath skips the decibel scaling.
            const auto newMax = juce::jmax(newMin, ids::toFinite((*range)[1], dbMax));

            if (newMin != dbMin || newMax != dbMax)
            {
                dbMin = newMin;
                dbMax = newMax;
                sendRepaintMessage();
            }
        }
    }
    else if (id == ids::UsePeakDecay())
    {
        usePeakDecay = static_cast<bool>(newValue);
    }
    else if (id == ids::UseDecibelScale())
    {
        const auto v = static_cast<bool>(newValue);

        // std::exchange returns the old value, so a repaint is requested only on a real change.
        if (std::exchange(useDecibelScale, v) != v)
            sendRepaintMessage();
    }
    else if (id == ids::YGamma())
    {
        yGamma = juce::jlimit(0.1f, 32.0f, ids::toFinite(newValue, yGamma));
    }
    else if (id == ids::Decay())
    {
        decay = juce::jlimit(0.0f, 0.99999f, ids::toFinite(newValue, decay));
    }
    else if (id == ids::UseLogarithmicFreqAxis())
    {
        const auto v = static_cast<bool>(newValue);

        if (std::exchange(useLogarithmicFreqAxis, v) != v)
            sendRepaintMessage();
    }

    // The base class receives the value as it came in, not the clamped one: an Overlap of 2 sets
    // the member to 0.875 but is passed on as 2.
    PropertyObject::setProperty(id, newValue);
}

void FFT::transformReadBuffer(juce::AudioSampleBuffer& b)
{
    const auto length = b.getNumSamples();
    const auto n = getNumBins(length);

    // too short to hold one bin between DC and Nyquist
    if (b.getNumChannels() == 0 || n < 4 || n > length)
        return;

    if (spectrum.getNumSamples() != n)
    {
        // Entry i stands for another frequency at another size, so the smoothing history starts
        // again from zero.
        spectrum.setSize(1, n, true, true, true);
        spectrum.clear();
    }

    if (windowBuffer.getNumSamples() != 2 * n)
    {
        windowBuffer.setSize(1, 2 * n);
        fillWindowTable();
    }

    // the transform and its scratch space change only with the FFT size
    if (fftEngine == nullptr || fftEngine->getSize() != n)
    {
        // The constructor takes the order, which is 13 for n = 8192. Row 0 of the work buffer
        // needs 2n floats, because the transform runs in place and writes complex pairs over its n
        // real inputs.
        fftEngine = std::make_unique<juce::dsp::FFT>(static_cast<int>(std::floor(std::log2(static_cast<double>(n)))));
        work.setSize(2, 2 * n);
    }

    // The length exceeds n by about n * overlap, which is one hop. With n = 8192 and an overlap of
    // 0.5 the blocks start at 0 and 4096, so the loop runs twice.
    const auto hop = juce::roundToInt(static_cast<double>(n) * static_cast<double>(overlap.load()));
    auto& fft = *fftEngine;

    const auto o = overlap.load();
    // Overlap means two smoothing steps per call, so each one decays less. A decay of 0.7 at an
    // overlap of 0.5 gives 1 - 0.3 * 0.5 = 0.85, and 0.85 applied twice is about 0.72.
    const auto d = o == 0.0f ? decay : 1.0f - (1.0f - decay) * (1.0f - o);
    const auto* window = windowBuffer.getReadPointer(0);
    auto* smoothed = spectrum.getWritePointer(0);

    for (int s = 0; s <= length - n; s += hop)
    {
        // the write pointers mark the buffer as not clear, so the next clear zeroes it again
        work.clear();
        auto* data = work.getWritePointer(0);
        auto* magnitudes = work.getWritePointer(1);

        juce::FloatVectorOperations::copy(data, b.getReadPointer(0, s), n);
        juce::FloatVectorOperations::multiply(data, window, n);

        fft.performRealOnlyForwardTransform(data, true);

        // Bin 0 (DC) is left out, so bin k lands in entry k - 1. Entries from n / 2 - 1 upwards
        // keep the zeros of the clear above.
        for (int k = 1; k < n / 2; ++k)
        {
            const auto re = data[2 * k];
            const auto im = data[2 * k + 1];
            magnitudes[k - 1] = std::sqrt(re * re + im * im);
        }

        // The forward transform is unscaled and its magnitudes grow with n, so dividing makes
        // levels comparable between FFT sizes.
        juce::FloatVectorOperations::multiply(magnitudes, 1.0f / static_cast<float>(n), n);

        for (int i = 0; i < n; ++i)
        {
            const auto old = smoothed[i];
            const auto m = magnitudes[i];

            // Peak mode takes a rise at once and only slows the fall; the other mode averages both
            // ways. With old = 0.5, m = 0.2 and d = 0.9 they give 0.45 and 0.47.
            if (usePeakDecay)
                smoothed[i] = m > old ? m : old * d;
            else
                smoothed[i] = (1.0f - d) * m + d * old;
        }

        // An overlap of 0 makes hop 0, and the loop would never end without this break.
        if (hop == 0)
            break;
    }

    juce::FloatVectorOperations::copy(b.getWritePointer(0), smoothed, n);
}

juce::Path FFT::createPath(juce::Range<int>, juce::Range<float>, juce::Rectangle<float> area, double) const
{
    juce::Path p;
    auto* b = buffer.get();

    if (b == nullptr)
        return p;

    p.startNewSubPath(area.getX(), area.getY());
    p.startNewSubPath(area.getX(), area.getHeight());

    std::vector<float> levels;

    {
        // Only the copy is made under the lock; the slower path building below works on levels.
        const juce::ScopedLock sl(b->getReadBufferLock());
        const auto& rb = b->getReadBuffer();
        const auto n = juce::jmin(getNumBins(rb.getNumSamples()), rb.getNumSamples());

        if (rb.getNumChannels() > 0 && n > 0)
            levels.assign(rb.getReadPointer(0), rb.getReadPointer(0) + n);
    }

    const auto n = static_cast<int>(levels.size());
    auto sampleRate = b->getSamplerate();

    if (sampleRate <= 0.0)
        sampleRate = 44100.0;

    p.preallocateSpace(juce::jmax(0, 5 * n - 1));

    const auto right = area.getRight();
    const auto h = area.getHeight();
    const auto bottom = area.getY() + h;
    const auto scaled = useDecibelScale && dbMin != dbMax;

    auto xOf = [&](double f) { return runa::FFTDisplayBase::getXForFrequency(static_cast<float>(f), right); };

    std::vector<ids::Point> points;
    points.reserve(static_cast<size_t>(n));

    for (int i = 0; i < n; ++i)
    {
        // Entry i spans i to i + 1 times sampleRate / n, about 5.4 Hz at 44100 and 8192. The span
        // is made at least one pixel wide and the point sits in its middle.
        const auto a = xOf(juce::jmax(0.0, i * sampleRate / n));
        const auto bx = juce::jmax(xOf((i + 1) * sampleRate / n), a + 1.0f);
        auto x = a + (bx - a) / 2.0f;

        auto v = levels[static_cast<size_t>(i)];

        if (scaled)
        {
            // The floor of -100 dB avoids the logarithm of zero. In a range of -100 to 0, a level
            // of 0.1 is -20 dB and becomes 0.8, so with a yGamma of 1 the point lies at a fifth of
            // the height.
            const auto db = v > 0.0f ? juce::jmax(20.0f * std::log10(v), -100.0f) : -100.0f;
            v = (juce::jlimit(dbMin, dbMax, db) - dbMin) / (dbMax - dbMin);
        }

        auto y = (1.0f - std::pow(v, yGamma)) * h;

        runa::FloatSanitizers::sanitizeFloatNumber(x);
        runa::FloatSanitizers::sanitizeFloatNumber(y);
        points.push_back({juce::jmax(0.0f, x), y});
    }

    // points closer than two pixels keep the highest level
    std::vector<ids::Point> kept;
    kept.reserve(points.size());
    auto lastX = -1000.0f;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& pt = points[i];

        // Of a run of points at x = 0 only the last survives, and not even that one if it ends the
        // list.
        if (pt.x == 0.0f && (i + 1 == points.size() || points[i + 1].x == 0.0f))
            continue;

        if (pt.x - lastX < 2.0f && !kept.empty())
        {
            // y grows downwards, so the smaller y is the higher level. lastX stays at the kept
            // point: 10, 11 and 11.9 merge into 10, while 12 starts a new point.
            kept.back().y = juce::jmin(kept.back().y, pt.y);
            continue;
        }

        kept.push_back(pt);
        lastX = pt.x;
    }

    // points on a straight run add nothing
    for (size_t j = 1; j + 2 < kept.size();)
    {
        const auto prev = kept[j - 1].y;
        const auto next = kept[j + 1].y;

        if (kept[j].y != bottom)
        {
            const auto deviation = kept[j].y - (prev + next) / 2.0f;

            // Compares the distance from the neighbours' mean with their difference. Between 100
            // and 110, a y of 108 is off by 3, a ratio of 0.3, and goes; 110 has a ratio of 0.5
            // and stays. After an erase j stands still, so the following point is tested next.
            if (std::abs(deviation) / juce::jmax(std::abs(prev - next), 1.0f) < 0.4f)
            {
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
        }

        ++j;
    }

    while (!kept.empty() && kept.back().x > right)
        kept.pop_back();

    p.startNewSubPath(area.getX(), bottom);

    if (!kept.empty())
    {
        p.lineTo(kept[0].x, kept[0].y);

        for (size_t j = 1; j + 1 < kept.size(); ++j)
        {
            const auto& from = kept[j - 1];
            const auto& to = kept[j];

            // Jumps of more than 10 pixels become an S-curve that is level at both ends; smaller
            // ones stay straight lines.
            if (std::abs(to.y - from.y) > 10.0f)
            {
                const auto dx = to.x - from.x;
                p.cubicTo(from.x + dx / 3.0f, from.y, to.x - dx / 3.0f, to.y, to.x, to.y);
            }
            else
            {
                p.lineTo(to.x, to.y);
            }
        }

        // The loop stops before the last kept point, whose level is drawn at the right edge
        // instead.
        p.lineTo(right, kept.back().y);
    }

    p.lineTo(right, bottom);
    p.closeSubPath();
    return p;
}

//==============================================================================
Oscilloscope::Oscilloscope(runa::SimpleRingBuffer::WriterBase* w) : PropertyObject(w)
{
    storeProperty(ids::BufferLength(), ids::DefaultBufferLength);
    storeProperty(ids::NumChannels(), 1);
}

runa::RingBufferComponentBase* Oscilloscope::createComponent()
{
    return new ui::simple_osc_display();
}

bool Oscilloscope::validateInt(const juce::Identifier& id, int& value) const
{
    // A length of 100 becomes 128 and gives false; 8192 stays and gives true.
    if (id == ids::BufferLength())
        return ids::clampInt(value, 128, 65536);

    if (id == ids::NumChannels())
        return ids::clampInt(value, 1, 2);

    return false;
}

void Oscilloscope::initialiseRingBuffer(runa::SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer(b);

    if (b == nullptr)
        return;

    const auto numChannels = runa::StoredNumber::toInt(getProperty(ids::NumChannels()));
    const auto length = runa::StoredNumber::toInt(getProperty(ids::BufferLength()));
    // A stored 0 falls back to one channel or to the default length.
    b->setRingBufferSize(numChannels != 0 ? numChannels : 1, length != 0 ? length : ids::DefaultBufferLength, true);
}

// Takes no lock itself: createPath holds the read buffer lock around each call. The path is built
// with sample indices as x and inverted sample values as y, then stretched to the area.
juce::Path Oscilloscope::createChannelPath(int channel, juce::Rectangle<float> area) const
{
    juce::Path p;
    auto* b = buffer.get();

    if (b == nullptr)
        return p;

    const auto& rb = b->getReadBuffer();
    const auto n = juce::jmin(b->getDisplayLength(), rb.getNumSamples());

    if (n <= 0 || channel >= rb.getNumChannels())
        return p;

    const auto width = juce::jmax(1, static_cast<int>(area.getWidth()));
    const auto samplesPerPixel = juce::roundToInt(static_cast<double>(n) / width);
    // One point covers about two pixels. 8192 samples over 508 pixels round to 16 per pixel, which
    // makes a step of 32.
    const auto step = juce::jmax(2 * samplesPerPixel, 1);
    // Only a fully shown, dense buffer is drawn as a filled envelope: 65536 samples over 508
    // pixels give a step of 258.
    const auto envelope = n == rb.getNumSamples() && step > 100;
    const auto* data = rb.getReadPointer(channel);

    // Empty subpaths stretch the bounds to -1..1, so a quiet signal is not scaled up to the full
    // height.
    p.startNewSubPath(0.0f, 1.0f);
    p.startNewSubPath(0.0f, -1.0f);
    p.startNewSubPath(0.0f, 0.0f);

    auto lastX = 0.0f;

    for (int i = 0; i < n; i += step)
    {
        auto v = juce::FloatVectorOperations::findMaximum(data + i, juce::jmin(step, n - i));
        runa::FloatSanitizers::sanitizeFloatNumber(v);

        if (envelope)
            v = juce::jmax(v, 0.0f);

        lastX = static_cast<float>(i);
        p.lineTo(lastX, -v);
    }

    if (envelope)
    {
        // Returns from the last sample to the start along the minima, closing the envelope's lower
        // side. k equals n - i, so the first window holds one sample and none reads past the end.
        for (int i = n - 1, k = 1; i >= 0; i -= step, k += step)
        {
            auto m = juce::FloatVectorOperations::findMinimum(data + i, juce::jmin(juce::jmin(k, step), n - i));
            runa::FloatSanitizers::sanitizeFloatNumber(m);
            lastX = static_cast<float>(i);
            p.lineTo(lastX, -juce::jmin(m, 0.0f));
        }
    }

    p.lineTo(lastX, 0.0f);

    // A path with a single x position has no width, and scaling it would divide by zero.
    if (p.getBounds().getWidth() > 0.0f)
        p.scaleToFit(area.getX(), area.getY(), area.getWidth(), area.getHeight(), false);

    return p;
}

juce::Path Oscilloscope::createPath(juce::Range<int>, juce::Range<float>, juce::Rectangle<float> area, double) const
{
    auto* b = buffer.get();

    if (b == nullptr)
        return {};

    // Held until the path is done, since createChannelPath reads the samples directly.
    const juce::ScopedLock sl(b->getReadBufferLock());
    const auto x = area.getX() + 2.0f;
    const auto w = juce::jmax(area.getWidth() - 4.0f, 0.0f);

    if (b->getReadBuffer().getNumChannels() != 2)
        return createChannelPath(0, {x, area.getY() + 2.0f, w, juce::jmax(area.getHeight() - 4.0f, 0.0f)});

    // Two channels are stacked with a margin of 2 pixels: in a height of 200, each gets 96 pixels,
    // starting at 2 and 102.
    const auto half = area.getHeight() / 2.0f;
    auto p = createChannelPath(0, {x, area.getY() + 2.0f, w, juce::jmax(half - 4.0f, 0.0f)});
    p.addPath(
        createChannelPath(1, {x, area.getY() + half + 2.0f, w, juce::jmax(area.getHeight() - half - 4.0f, 0.0f)}));
    return p;
}

//==============================================================================
GonioMeter::GonioMeter(runa::SimpleRingBuffer::WriterBase* w) : PropertyObject(w) {}

runa::RingBufferComponentBase* GonioMeter::createComponent()
{
    return new ui::simple_gon_display();
}

bool GonioMeter::validateInt(const juce::Identifier& id, int& value) const
{
    if (id == ids::BufferLength())
        return ids::clampInt(value, 512, 32768);

    // Equal limits fix the count at two, so any other request is changed to 2 and gives false.
    if (id == ids::NumChannels())
        return ids::clampInt(value, 2, 2);

    return false;
}

} // namespace Helpers
} // namespace analyse
} // namespace weavenet
