/*
 * Runs a framed FFT over script buffers, hands magnitudes and phases to script callbacks and can
 * rebuild a signal from them. Settings that affect the buffers run prepare again once the object
 * is prepared; it builds the window, the channel buffers and the transform as one set. process
 * needs a successful prepare first: it walks the input in hops, transforms each channel, calls the
 * callbacks and adds up the inverse frames. Callbacks get the working buffers themselves, so a
 * script's edits reach the inverse. Input and output can also be rendered as spectrum images for
 * the debug display and dumpSpectrum.
 */
#include "scripting/api/ScriptFFT.h"

#include "core/threads/PooledUIUpdater.h"
#include "frontend/MainController.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/data/FFTTools.h"

#include <cmath>
#include <limits>
#include <new>

namespace runa
{

using FFTObject = ScriptingObjects::ScriptFFT;

namespace script_fft_cpp
{

// Gives null for a value that is no buffer, including numbers, strings and undefined. Callers
// treat null as a silent channel or skip it.
juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

// Script adapters for the methods below. Those without a result return a void var, and the cast in
// self relies on the constructor registering them only on this class.
struct Wrapper
{
    static FFTObject& self(ApiClass* o) { return *static_cast<FFTObject*>(o); }

    static juce::var setWindowType(ApiClass* o, juce::var type)
    {
        self(o).setWindowType(VarKind::toInt(type));
        return {};
    }

    static juce::var setOverlap(ApiClass* o, juce::var x)
    {
        self(o).setOverlap(static_cast<double>(x));
        return {};
    }

    static juce::var prepare(ApiClass* o, juce::var size, juce::var numChannels)
    {
        self(o).prepare(VarKind::toInt(size), VarKind::toInt(numChannels));
        return {};
    }

    static juce::var setMagnitudeFunction(ApiClass* o, juce::var f, juce::var db)
    {
        self(o).setMagnitudeFunction(f, static_cast<bool>(db));
        return {};
    }

    static juce::var setPhaseFunction(ApiClass* o, juce::var f)
    {
        self(o).setPhaseFunction(f);
        return {};
    }

    static juce::var setEnableInverseFFT(ApiClass* o, juce::var b)
    {
        self(o).setEnableInverseFFT(static_cast<bool>(b));
        return {};
    }

    static juce::var process(ApiClass* o, juce::var input) { return self(o).process(input); }

    static juce::var setEnableSpectrum2D(ApiClass* o, juce::var b)
    {
        self(o).setEnableSpectrum2D(static_cast<bool>(b));
        return {};
    }

    static juce::var setSpectrum2DParameters(ApiClass* o, juce::var json)
    {
        self(o).setSpectrum2DParameters(json);
        return {};
    }

    static juce::var getSpectrum2DParameters(ApiClass* o) { return self(o).getSpectrum2DParameters(); }

    static juce::var dumpSpectrum(ApiClass* o, juce::var file, juce::var output)
    {
        return self(o).dumpSpectrum(file, static_cast<bool>(output));
    }
};

} // namespace script_fft_cpp

FFTObject::ScriptFFT(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, numWindowTypes), magnitudeFunction(p, juce::var(), 2), phaseFunction(p, juce::var(), 2)
{
    using W = script_fft_cpp::Wrapper;

    // The base was told to expect numWindowTypes constants, so the list must have just as many
    // entries.
    jassert(FFTTools::getAvailableWindowTypes().size() == numWindowTypes);

    for (auto type : FFTTools::getAvailableWindowTypes())
        addConstant(FFTTools::getWindowTypeName(type).removeCharacters(" "), type);

    addFunction(RUNA_API_NAME("setWindowType"), W::setWindowType);
    addFunction(RUNA_API_NAME("setOverlap"), W::setOverlap);
    addFunction(RUNA_API_NAME("prepare"), W::prepare);
    addFunction(RUNA_API_NAME("setMagnitudeFunction"), W::setMagnitudeFunction);
    addFunction(RUNA_API_NAME("setPhaseFunction"), W::setPhaseFunction);
    addFunction(RUNA_API_NAME("setEnableInverseFFT"), W::setEnableInverseFFT);
    addFunction(RUNA_API_NAME("process"), W::process);
    addFunction(RUNA_API_NAME("setEnableSpectrum2D"), W::setEnableSpectrum2D);
    addFunction(RUNA_API_NAME("setSpectrum2DParameters"), W::setSpectrum2DParameters);
    addFunction(RUNA_API_NAME("getSpectrum2DParameters"), W::getSpectrum2DParameters);
    addFunction(RUNA_API_NAME("dumpSpectrum"), W::dumpSpectrum);
}

FFTObject::~ScriptFFT() = default;

std::vector<float> FFTObject::makeWindow(int type, int numSamples)
{
    // The window is applied to a row of ones, which leaves the window curve itself. It can then be
    // multiplied into every frame without computing it again.
    std::vector<float> w(static_cast<size_t>(juce::jmax(0, numSamples)), 1.0f);
    FFTTools::applyWindow(type, w.data(), numSamples, false);
    return w;
}

int FFTObject::getHopSize() const noexcept
{
    // a hop of 0 would never advance
    return juce::jmax(1, juce::roundToInt(effectiveSize * (1.0 - overlap)));
}

void FFTObject::setWindowType(int type)
{
    windowType = type;
    // Kept in step with the spectrum parameters, so the image and getSpectrum2DParameters use the
    // same window as the transform.
    spectrumParameters->set("WindowType", type, juce::dontSendNotification);
    rebuildIfPrepared();
}

void FFTObject::setOverlap(double x)
{
    // The upper limit keeps 1 - overlap above zero, as the division below needs. No rebuild
    // follows, because process asks getHopSize anew on each call.
    overlap = juce::jlimit(0.0, 0.99, x);

    // Frames per window, rounded up to a power of two: an overlap of 0.75 gives 4 and stays 4,
    // while 0.8 gives about 5 and becomes 8.
    const auto framesPerSize = static_cast<int>(1.0 / (1.0 - overlap));
    spectrumParameters->set("Oversampling", juce::nextPowerOfTwo(juce::jmax(1, framesPerSize)),
                            juce::dontSendNotification);
}

void FFTObject::rebuildIfPrepared()
{
    // Before the first prepare there is nothing to rebuild; the setting is stored and taken up
    // when prepare runs.
    if (isPrepared())
        prepare(size, numChannelsToPrepare);
}

void FFTObject::prepare(int newSize, int numChannels)
{
    // The request is stored before it is checked, for later rebuilds. A refused size leaves the
    // earlier buffers and effectiveSize in place, so size and effectiveSize can differ and process
    // goes by the latter.
    size = newSize;
    numChannelsToPrepare = numChannels;

    // the work buffers hold twice the size, counted in an int
    if (newSize <= 0 || !juce::isPowerOfTwo(newSize) || newSize > std::numeric_limits<int>::max() / 2)
        return;

    // Out-of-range channel counts are limited instead of refused: 0 becomes 1, and a count above
    // MaxChannels becomes MaxChannels.
    const auto count = juce::jlimit(1, MaxChannels, numChannels);
    // The inverse needs both spectra even without a callback for them. Otherwise only the buffers
    // a callback will receive are made, which is why setting a callback or the inverse calls for a
    // rebuild.
    const bool withMagnitudes = inverseEnabled || static_cast<bool>(magnitudeFunction);
    const bool withPhases = inverseEnabled || static_cast<bool>(phaseFunction);

    // Everything is made before anything changes: a buffer the memory
    // cannot give is made empty, and the transform would write past it.
    auto nextWindow = makeWindow(windowType, newSize);
    // The window is as long as the work buffer, with zeros in its second half. At size 1024 it has
    // 2048 values, of which the first 1024 carry the curve.
    nextWindow.resize(static_cast<size_t>(2 * newSize), 0.0f);
    std::vector<Channel> next(static_cast<size_t>(count));

    auto make = [](int numSamples)
    {
        juce::VariantBuffer::Ptr b(new juce::VariantBuffer(numSamples));

        if (b->getNumSamples() != numSamples)
            throw std::bad_alloc();

        return b;
    };

    for (auto& c : next)
    {
        // JUCE's real-only transforms work in place and need room for twice the transform size, so
        // the time samples fill just the first half.
        c.work = make(2 * newSize);

        if (inverseEnabled)
            c.inverse = make(2 * newSize);

        if (withMagnitudes)
            c.magnitudes = make(newSize);

        if (withPhases)
            c.phases = make(newSize);
    }

    // The transform takes the order, not the size: 1024 gives 10. The power-of-two test above
    // makes the logarithm a whole number.
    auto nextFFT = std::make_unique<juce::dsp::FFT>(juce::roundToInt(std::log2(newSize)));

    window = std::move(nextWindow);
    effectiveSize = newSize;

    spectrumParameters->set("FFTSize", juce::roundToInt(std::log2(newSize)), juce::dontSendNotification);
    spectrumParameters->fftSize = newSize;
    spectrumParameters->order = juce::roundToInt(std::log2(newSize));

    const ReadWriteSpinLock::ScopedWriteLock sl(lock);
    channels = std::move(next);
    fft = std::move(nextFFT);
}

// Shared by both callback setters. A value that isn't callable returns false and keeps the
// callback set before, so passing undefined doesn't remove it.
bool FFTObject::setFunction(WeakCallbackHolder& target, const juce::var& f, const bool* decibels)
{
    WeakCallbackHolder next(getScriptProcessor(), this, f, 2);

    if (!static_cast<bool>(next))
        return false;

    next.retainFunction();

    {
        const ReadWriteSpinLock::ScopedWriteLock sl(lock);
        target = std::move(next);

        // Set under the same lock as the callback, so that a frame never pairs the new function
        // with the old scale. The phase setter passes null and leaves the flag alone.
        if (decibels != nullptr)
            convertToDecibels = *decibels;
    }

    // The lock is released by the end of the scope above, since prepare takes it for writing
    // itself. The rebuild makes the buffers that the new callback needs.
    rebuildIfPrepared();
    return true;
}

void FFTObject::setMagnitudeFunction(const juce::var& f, bool shouldConvertToDecibels)
{
    setFunction(magnitudeFunction, f, &shouldConvertToDecibels);
}

void FFTObject::setPhaseFunction(const juce::var& f)
{
    setFunction(phaseFunction, f, nullptr);
}

void FFTObject::setEnableInverseFFT(bool shouldBeEnabled)
{
    // An unchanged value returns early and avoids building all buffers again.
    if (inverseEnabled == shouldBeEnabled)
        return;

    inverseEnabled = shouldBeEnabled;
    rebuildIfPrepared();
}

// Calls the script synchronously with the data and the frame's start offset in samples. Without a
// callback it does nothing and still returns true.
bool FFTObject::callFunction(WeakCallbackHolder& f, int numChannels, bool magnitudes, int offset)
{
    if (!static_cast<bool>(f))
        return true;

    juce::var data;

    // One channel is passed as the buffer itself, several as an array of buffers. They are shared
    // and not copied, so what the script writes into them is what process reads for the inverse.
    if (numChannels == 1)
        data = magnitudes ? juce::var(channels[0].magnitudes.get()) : juce::var(channels[0].phases.get());
    else if (numChannels <= static_cast<int>(channels.size()))
    {
        juce::Array<juce::var> list;

        for (int c = 0; c < numChannels; ++c)
            list.add(magnitudes ? juce::var(channels[static_cast<size_t>(c)].magnitudes.get())
                                : juce::var(channels[static_cast<size_t>(c)].phases.get()));

        data = list;
    }

    juce::var args[2] = {data, offset};
    // Inside the callback, "this" is the object bound to the function, or this FFT object when
    // none is bound.
    const auto t = f.getThisObject();
    f.callSync(juce::var::NativeFunctionArgs(t.isObject() ? t : juce::var(this), args, 2));
    return true;
}

juce::var FFTObject::process(const juce::var& input)
{
    if (!isPrepared())
        return juce::var::undefined();

    // The input image is rendered before the callbacks are checked, so it is updated even when the
    // call ends below with undefined.
    if (spectrumEnabled)
    {
        copyToSpectrumInput(input);
        renderSpectrum(0, spectrumInput);
    }

    const ReadWriteSpinLock::ScopedReadLock sl(lock);

    // Without a callback no frames are processed, even with the inverse enabled, and the script
    // gets undefined.
    if (!static_cast<bool>(magnitudeFunction) && !static_cast<bool>(phaseFunction))
        return juce::var::undefined();

    // the channels: the array's elements or the one buffer
    juce::Array<juce::VariantBuffer*> inputs;

    if (auto* a = input.getArray())
    {
        for (const auto& v : *a)
            inputs.add(script_fft_cpp::asBuffer(v));
    }
    else
        inputs.add(script_fft_cpp::asBuffer(input));

    const int numInputs = inputs.size();
    // The first channel sets the length for all. If it is no buffer, the length is 0 and the frame
    // loop doesn't run.
    const int length = inputs[0] != nullptr ? inputs[0]->getNumSamples() : 0;
    const int numPrepared = static_cast<int>(channels.size());
    const int hop = getHopSize();
    const int n = effectiveSize;

    // More inputs than prepared channels would index past the channel list. Fewer are fine, and
    // the remaining channels stay unused.
    if (numInputs > numPrepared)
        return juce::var::undefined();

    juce::var result = juce::var::undefined();

    if (inverseEnabled)
    {
        outputBuffers.clear();

        // New buffers for each call, so a result that the script still holds from an earlier call
        // isn't overwritten. Fresh buffers start silent, which the adding below depends on.
        for (int c = 0; c < numInputs; ++c)
            outputBuffers.add(new juce::VariantBuffer(length));

        result = numInputs == 1 ? outputBuffers[0] : juce::var(outputBuffers);
    }

    // A length of 1024 with n = 512 and a hop of 256 gives frames at 0, 256, 512 and 768. The last
    // one finds just 256 samples, and the rest of it stays zero.
    for (int t = 0; t < length; t += hop)
    {
        for (int c = 0; c < numInputs; ++c)
        {
            auto& ch = channels[static_cast<size_t>(c)];
            auto* work = ch.work->getWritePointer();
            // Needed for each frame because the buffer still holds spectrum data from the previous
            // one, and a short copy wouldn't cover it.
            juce::FloatVectorOperations::clear(work, 2 * n);

            // a shorter channel (or a value that is no buffer) gives zeros past its end
            if (auto* in = inputs[c])
            {
                // Zero or negative when this channel ends before t, in which case nothing is
                // copied.
                const int numToCopy = juce::jmin(n, in->getNumSamples() - t);

                if (numToCopy > 0)
                    juce::FloatVectorOperations::copy(work, in->getReadPointer() + t, numToCopy);
            }

            // the first frame's first half stays unwindowed
            const int windowStart = t == 0 ? n / 2 : 0;
            juce::FloatVectorOperations::multiply(work + windowStart, window.data() + windowStart, 2 * n - windowStart);

            fft->performRealOnlyForwardTransform(work, false);

            const bool wantsPhases = inverseEnabled || static_cast<bool>(phaseFunction);
            const bool wantsMagnitudes = inverseEnabled || static_cast<bool>(magnitudeFunction);

            // Phases and magnitudes are both read from the complex data in work. Neither may write
            // to work, as its content is needed until both are done.
            if (wantsPhases && ch.phases != nullptr)
                FFTTools::toPhaseSpectrum(work, ch.phases->getWritePointer(), n);

            if (wantsMagnitudes)
            {
                if (ch.magnitudes == nullptr)
                    return juce::var::undefined();

                auto* m = ch.magnitudes->getWritePointer();
                FFTTools::toMagnitudeSpectrum(work, m, n);
                FFTTools::scaleFrequencyOutput(m, n, convertToDecibels, false);
            }
        }

        // The callbacks run after all channels are transformed, so the script sees one complete
        // frame, with magnitudes before phases.
        callFunction(magnitudeFunction, numInputs, true, t);
        callFunction(phaseFunction, numInputs, false, t);

        if (!inverseEnabled)
            continue;

        for (int c = 0; c < numInputs; ++c)
        {
            auto& ch = channels[static_cast<size_t>(c)];

            if (ch.inverse == nullptr || ch.magnitudes == nullptr || ch.phases == nullptr)
                continue;

            // the forward work buffer is free by now and holds the rescaled magnitudes
            auto* scaled = ch.work->getWritePointer();
            auto* inv = ch.inverse->getWritePointer();
            // The conversion back runs on a copy, so the magnitudes a script may still hold keep
            // the scale in which it received them.
            juce::FloatVectorOperations::copy(scaled, ch.magnitudes->getReadPointer(), n);
            FFTTools::scaleFrequencyOutput(scaled, n, convertToDecibels, true);
            FFTTools::toComplexArray(ch.phases->getReadPointer(), scaled, inv, n);

            fft->performRealOnlyInverseTransform(inv);

            if (auto* out = script_fft_cpp::asBuffer(outputBuffers[c]))
            {
                // Overlapping frames are summed, cut at the output's end: with 1024 samples and a
                // frame at 768 no more than 256 are added, whatever the frame size.
                const int numToAdd = juce::jmin(2 * n, out->getNumSamples() - t);

                if (numToAdd > 0)
                    juce::FloatVectorOperations::add(out->getWritePointer() + t, inv, numToAdd);
            }
        }
    }

    if (spectrumEnabled)
    {
        // The second image shows the first output channel. With the inverse off it shows the
        // input, provided that is a single buffer; an array has no buffer to draw here.
        auto* out = inverseEnabled ? script_fft_cpp::asBuffer(outputBuffers[0]) : nullptr;
        auto* source = out != nullptr ? out : script_fft_cpp::asBuffer(input);

        if (source != nullptr)
        {
            float* channel[1] = {source->getWritePointer()};
            // Refers to the script buffer's memory instead of copying it, so it must not outlive
            // source.
            const juce::AudioBuffer<float> b(channel, 1, source->getNumSamples());
            renderSpectrum(1, b);
        }
    }

    return result;
}

void FFTObject::copyToSpectrumInput(const juce::var& input)
{
    juce::Array<juce::VariantBuffer*> list;

    if (auto* a = input.getArray())
    {
        for (const auto& v : *a)
            list.add(script_fft_cpp::asBuffer(v));
    }
    else
        list.add(script_fft_cpp::asBuffer(input));

    // As in process, the first element sets the length. Longer elements are cut to it by the copy
    // below.
    const int length = list[0] != nullptr ? list[0]->getNumSamples() : 0;
    // Old content is dropped and memory is reused when it is large enough, so repeated calls of
    // the same length don't allocate.
    spectrumInput.setSize(list.size(), length, false, true, true);
    spectrumInput.clear();

    // shorter elements are padded with zeros
    for (int c = 0; c < list.size(); ++c)
        if (auto* b = list[c])
            spectrumInput.copyFrom(c, 0, b->getReadPointer(), juce::jmin(length, b->getNumSamples()));
}

// Index 0 is the image of the input, index 1 that of the output. A spectrum without channels
// stores an empty image, which dumpSpectrum then refuses to write.
void FFTObject::renderSpectrum(int index, const juce::AudioBuffer<float>& source)
{
    Spectrum2D s(this, source);
    s.parameters = spectrumParameters;
    const auto spectrum = s.createSpectrumBuffer();
    spectrumImages[index] = spectrum.getNumChannels() > 0 ? s.createSpectrumImage(spectrum) : juce::Image();
}

void FFTObject::setSpectrum2DParameters(const juce::var& object)
{
    // Changes only the image settings, not the transform. A later prepare, setWindowType or
    // setOverlap overwrites the entries it shares with them.
    spectrumParameters->loadFromJSON(object);
}

juce::var FFTObject::getSpectrum2DParameters() const
{
    juce::var object(new juce::DynamicObject());
    spectrumParameters->saveToJSON(object);
    return object;
}

bool FFTObject::dumpSpectrum(const juce::var& file, bool output) const
{
    // Only a file object is accepted; a path string gives null and the call returns false.
    auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(file.getObject());
    const auto& image = getSpectrumImage(output ? 1 : 0);

    if (f == nullptr || !image.isValid())
        return false;

    const auto target = f->getFile();

    // A JUCE file stream opens an existing file at its end, so the old image has to go first or
    // the new PNG would be added after it.
    if (target.exists() && !target.deleteFile())
        return false;

    juce::FileOutputStream out(target, 16384);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

//==============================================================================
class FFTObject::FFTDebugComponent : public juce::Component, private PooledUIUpdater::SimpleTimer
{
public:
    // Repaints on the shared UI timer, as nothing tells it when process has rendered a new image.
    // Without a script processor it gets no updater.
    explicit FFTDebugComponent(FFTObject* f)
        : SimpleTimer(f->getScriptProcessor() != nullptr
                          ? f->getScriptProcessor()->getMainController()->getGlobalUIUpdater()
                          : nullptr),
          fft(f)
    {
        setName("FFT Display");
        addAndMakeVisible(resizer);
        setSize(500, 500);
        start();
    }

    // Stops the timer before the members are destroyed, so that no callback reaches a
    // half-destroyed component.
    ~FFTDebugComponent() override { stop(); }

    void timerCallback() override { repaint(); }

    void resized() override { resizer.setBounds(getWidth() - 15, getHeight() - 15, 15, 15); }

    void paint(juce::Graphics& g) override
    {
        // The popup can outlive the FFT object, so the weak reference is read on every paint and a
        // deleted object leaves the area empty.
        auto* f = static_cast<FFTObject*>(fft.get());

        if (f == nullptr)
            return;

        if (!f->spectrumEnabled)
        {
            g.setColour(juce::Colours::white.withAlpha(0.7f));
            g.setFont(14.0f);
            g.drawText("Spectrum is disabled", getLocalBounds(), juce::Justification::centred);
            return;
        }

        auto area = getLocalBounds();

        if (f->inverseEnabled)
        {
            // removeFromTop also shrinks area, which then is the lower half: at a height of 500
            // the input gets the top 250 pixels and the output the remaining 250.
            const auto top = area.removeFromTop(area.getHeight() / 2);
            Spectrum2D::draw(g, f->spectrumImages[0], top, juce::Graphics::mediumResamplingQuality);
            Spectrum2D::draw(g, f->spectrumImages[1], area, juce::Graphics::mediumResamplingQuality);
        }
        else
            Spectrum2D::draw(g, f->spectrumImages[0], area, juce::Graphics::mediumResamplingQuality);
    }

private:
    juce::WeakReference<ConstScriptingObject> fft;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer{this, &constrainer};
};

std::unique_ptr<juce::Component> FFTObject::createDisplay()
{
    return std::make_unique<FFTDebugComponent>(this);
}

juce::Component* FFTObject::makeDebugPopup(const juce::MouseEvent&, juce::Component*)
{
    // Ownership passes to the caller with the raw pointer, so the caller must delete the
    // component.
    return createDisplay().release();
}

} // namespace runa
