#include "scripting/api/ScriptFFT.h"

#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <cmath>

namespace runa
{

using FFTObject = ScriptingObjects::ScriptFFT;

namespace script_fft_cpp
{

juce::VariantBuffer* asBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

struct Wrapper
{
    static FFTObject& self(ApiClass* o) { return *static_cast<FFTObject*>(o); }

    static juce::var setWindowType(ApiClass* o, juce::var type)
    {
        self(o).setWindowType(static_cast<int>(type));
        return {};
    }

    static juce::var setOverlap(ApiClass* o, juce::var x)
    {
        self(o).setOverlap(static_cast<double>(x));
        return {};
    }

    static juce::var prepare(ApiClass* o, juce::var size, juce::var numChannels)
    {
        self(o).prepare(static_cast<int>(size), static_cast<int>(numChannels));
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
};

} // namespace script_fft_cpp

FFTObject::ScriptFFT(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, numWindowTypes), magnitudeFunction(p, juce::var(), 2), phaseFunction(p, juce::var(), 2)
{
    using W = script_fft_cpp::Wrapper;

    const char* names[numWindowTypes] = {"Rectangle",      "Triangle", "Hamming", "Hann",
                                         "BlackmanHarris", "Kaiser",   "FlatTop"};

    for (int i = 0; i < numWindowTypes; ++i)
        addConstant(names[i], i);

    addFunction("setWindowType", W::setWindowType);
    addFunction("setOverlap", W::setOverlap);
    addFunction("prepare", W::prepare);
    addFunction("setMagnitudeFunction", W::setMagnitudeFunction);
    addFunction("setPhaseFunction", W::setPhaseFunction);
    addFunction("setEnableInverseFFT", W::setEnableInverseFFT);
    addFunction("process", W::process);
}

FFTObject::~ScriptFFT() = default;

std::vector<float> FFTObject::makeWindow(int type, int numSamples)
{
    using WF = juce::dsp::WindowingFunction<float>;

    std::vector<float> w(static_cast<size_t>(juce::jmax(0, numSamples)), 1.0f);

    auto fill = [&](WF::WindowingMethod m, float beta = 0.0f)
    { WF::fillWindowingTables(w.data(), w.size(), m, false, beta); };

    switch (type)
    {
    case Rectangle:
        break;
    case Triangle:
        fill(WF::triangular);
        break;
    case Hamming:
        fill(WF::hamming);
        break;
    case Hann:
        fill(WF::hann);
        break;
    case BlackmanHarris:
        fill(WF::blackmanHarris);
        break;
    case Kaiser:
        fill(WF::kaiser, 15.0f);
        break;
    case FlatTop:
        fill(WF::flatTop);
        break;
    default:
        std::fill(w.begin(), w.end(), 0.0f);
        break;
    }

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
    rebuildIfPrepared();
}

void FFTObject::setOverlap(double x)
{
    overlap = juce::jlimit(0.0, 0.99, x);
}

void FFTObject::rebuildIfPrepared()
{
    if (isPrepared())
        prepare(size, numChannelsToPrepare);
}

void FFTObject::prepare(int newSize, int numChannels)
{
    size = newSize;
    numChannelsToPrepare = numChannels;

    if (newSize <= 0 || !juce::isPowerOfTwo(newSize))
        return;

    const auto count = juce::jlimit(1, MaxChannels, numChannels);

    window = makeWindow(windowType, newSize);
    window.resize(static_cast<size_t>(2 * newSize), 0.0f);
    effectiveSize = newSize;

    const bool withMagnitudes = inverseEnabled || static_cast<bool>(magnitudeFunction);
    const bool withPhases = inverseEnabled || static_cast<bool>(phaseFunction);

    std::vector<Channel> next(static_cast<size_t>(count));

    for (auto& c : next)
    {
        c.work = new juce::VariantBuffer(2 * newSize);

        if (inverseEnabled)
            c.inverse = new juce::VariantBuffer(2 * newSize);

        if (withMagnitudes)
            c.magnitudes = new juce::VariantBuffer(newSize);

        if (withPhases)
            c.phases = new juce::VariantBuffer(newSize);
    }

    auto nextFFT = std::make_unique<juce::dsp::FFT>(juce::roundToInt(std::log2(newSize)));

    const ReadWriteSpinLock::ScopedWriteLock sl(lock);
    channels = std::move(next);
    fft = std::move(nextFFT);
}

bool FFTObject::setFunction(WeakCallbackHolder& target, const juce::var& f, const bool* decibels)
{
    WeakCallbackHolder next(getScriptProcessor(), this, f, 2);

    if (!static_cast<bool>(next))
        return false;

    next.retainFunction();

    {
        const ReadWriteSpinLock::ScopedWriteLock sl(lock);
        target = std::move(next);

        if (decibels != nullptr)
            convertToDecibels = *decibels;
    }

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
    if (inverseEnabled == shouldBeEnabled)
        return;

    inverseEnabled = shouldBeEnabled;
    rebuildIfPrepared();
}

bool FFTObject::callFunction(WeakCallbackHolder& f, int numChannels, bool magnitudes, int offset)
{
    if (!static_cast<bool>(f))
        return true;

    juce::var data;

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
    const auto t = f.getThisObject();
    f.callSync(juce::var::NativeFunctionArgs(t.isObject() ? t : juce::var(this), args, 2));
    return true;
}

juce::var FFTObject::process(const juce::var& input)
{
    if (!isPrepared())
        return juce::var::undefined();

    const ReadWriteSpinLock::ScopedReadLock sl(lock);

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
    const int length = inputs[0] != nullptr ? inputs[0]->getNumSamples() : 0;
    const int numPrepared = static_cast<int>(channels.size());
    const int hop = getHopSize();
    const int n = effectiveSize;

    if (numInputs > numPrepared)
        return juce::var::undefined();

    juce::var result = juce::var::undefined();

    if (inverseEnabled)
    {
        outputBuffers.clear();

        for (int c = 0; c < numInputs; ++c)
            outputBuffers.add(new juce::VariantBuffer(length));

        result = numInputs == 1 ? outputBuffers[0] : juce::var(outputBuffers);
    }

    for (int t = 0; t < length; t += hop)
    {
        for (int c = 0; c < numInputs; ++c)
        {
            auto& ch = channels[static_cast<size_t>(c)];
            auto* work = ch.work->getWritePointer();
            juce::FloatVectorOperations::clear(work, 2 * n);

            // a shorter channel (or a value that is no buffer) gives zeros past its end
            if (auto* in = inputs[c])
            {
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

            if (wantsPhases && ch.phases != nullptr)
            {
                auto* p = ch.phases->getWritePointer();

                for (int i = 0; i < n; ++i)
                    p[i] = std::atan2(work[2 * i + 1], work[2 * i]);
            }

            if (wantsMagnitudes)
            {
                if (ch.magnitudes == nullptr)
                    return juce::var::undefined();

                auto* m = ch.magnitudes->getWritePointer();
                const float scale = 2.0f / static_cast<float>(n);

                for (int i = 0; i < n; ++i)
                {
                    const float re = work[2 * i], im = work[2 * i + 1];
                    float v = std::sqrt(re * re + im * im) * scale;

                    if (convertToDecibels)
                        v = v > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(v)) : -100.0f;

                    m[i] = v;
                }
            }
        }

        callFunction(magnitudeFunction, numInputs, true, t);
        callFunction(phaseFunction, numInputs, false, t);

        if (!inverseEnabled)
            continue;

        for (int c = 0; c < numInputs; ++c)
        {
            auto& ch = channels[static_cast<size_t>(c)];

            if (ch.inverse == nullptr || ch.magnitudes == nullptr || ch.phases == nullptr)
                continue;

            const auto* m = ch.magnitudes->getReadPointer();
            const auto* p = ch.phases->getReadPointer();
            auto* inv = ch.inverse->getWritePointer();
            const float gain = static_cast<float>(n) / 4.0f;

            for (int i = 0; i < n; ++i)
            {
                float mag = m[i];

                if (convertToDecibels)
                    mag = mag > -100.0f ? std::pow(10.0f, mag / 20.0f) : 0.0f;

                mag *= gain;
                inv[2 * i] = mag * std::cos(p[i]);
                inv[2 * i + 1] = mag * std::sin(p[i]);
            }

            fft->performRealOnlyInverseTransform(inv);

            if (auto* out = script_fft_cpp::asBuffer(outputBuffers[c]))
            {
                const int numToAdd = juce::jmin(2 * n, out->getNumSamples() - t);

                if (numToAdd > 0)
                    juce::FloatVectorOperations::add(out->getWritePointer() + t, inv, numToAdd);
            }
        }
    }

    return result;
}

} // namespace runa
