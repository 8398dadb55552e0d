#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "ui/data/Spectrum2D.h"

#include <juce_dsp/juce_dsp.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

/** A short-time Fourier analysis of script buffers: one or more channels are
    cut into overlapping windowed frames, each frame's magnitudes and phases
    go to script functions (which may change them in place), and with the
    inverse switched on the changed spectra are turned back and overlap-added
    into output buffers. Everything runs on the thread that calls process();
    the functions and the transform are guarded by a spin read-write lock. */
class ScriptingObjects::ScriptFFT : public ConstScriptingObject, public Spectrum2D::Holder
{
public:
    enum WindowType
    {
        Rectangle = 0,
        Triangle,
        Hamming,
        Hann,
        BlackmanHarris,
        Kaiser,
        FlatTop,
        numWindowTypes
    };

    static constexpr int MaxChannels = 16;

    explicit ScriptFFT(ProcessorWithScriptingContent* p);
    ~ScriptFFT() override;

    juce::Identifier objectTypeId() const override { return "FFT"; }

    void setWindowType(int type);
    void setOverlap(double overlap);
    void prepare(int size, int numChannels);
    void setMagnitudeFunction(const juce::var& f, bool convertToDecibels);
    void setPhaseFunction(const juce::var& f);
    void setEnableInverseFFT(bool shouldBeEnabled);

    void setEnableSpectrum2D(bool shouldBeEnabled) noexcept { spectrumEnabled = shouldBeEnabled; }
    void setSpectrum2DParameters(const juce::var& object);
    juce::var getSpectrum2DParameters() const;

    /** Writes spectrogram image 1 (output) or 0 as a PNG into a script file. */
    bool dumpSpectrum(const juce::var& file, bool output) const;

    /** Spectrogram image 0 (the last input) or 1 (the last output). */
    const juce::Image& getSpectrumImage(int index) const noexcept { return spectrumImages[index != 0 ? 1 : 0]; }

    Spectrum2D::Parameters::Ptr getParameters() const override { return spectrumParameters; }

    juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) override;

    /** The FFT display: the spectrogram images, or "Spectrum is disabled". */
    std::unique_ptr<juce::Component> createDisplay();

    class FFTDebugComponent;

    /** Analyses a buffer or an array of buffers; with the inverse the result
        is the resynthesis (a buffer, or an array of them), else undefined. */
    juce::var process(const juce::var& input);

    bool isPrepared() const noexcept { return fft != nullptr && effectiveSize > 0 && !channels.empty(); }
    int getNumPreparedChannels() const noexcept { return static_cast<int>(channels.size()); }
    double getOverlap() const noexcept { return overlap; }

    /** The frame advance: size × (1 - overlap), at least one sample. */
    int getHopSize() const noexcept;

    /** The analysis window of a type over size samples (zeros for an unknown type). */
    static std::vector<float> makeWindow(int type, int size);

private:
    struct Channel
    {
        juce::VariantBuffer::Ptr work, inverse, magnitudes, phases;
    };

    void rebuildIfPrepared();
    void renderSpectrum(int index, const juce::AudioBuffer<float>& source);
    void copyToSpectrumInput(const juce::var& input);

    /** Takes a callable function (the decibel flag with it when given) and
        rebuilds; false leaves everything as it was. */
    bool setFunction(WeakCallbackHolder& target, const juce::var& f, const bool* decibels);
    bool callFunction(WeakCallbackHolder& f, int numChannels, bool magnitudes, int offset);

    std::vector<float> window;
    bool convertToDecibels = false;
    int size = 0;
    int numChannelsToPrepare = 0;
    bool inverseEnabled = false;

    ReadWriteSpinLock lock;
    std::vector<Channel> channels;
    juce::Array<juce::var> outputBuffers;
    std::unique_ptr<juce::dsp::FFT> fft;

    WeakCallbackHolder magnitudeFunction, phaseFunction;

    bool spectrumEnabled = false;
    juce::AudioBuffer<float> spectrumInput;
    Spectrum2D::Parameters::Ptr spectrumParameters = new Spectrum2D::Parameters();
    juce::Image spectrumImages[2];

    int windowType = Rectangle;
    double overlap = 0.0;
    int effectiveSize = 0;

    JUCE_DECLARE_NON_COPYABLE(ScriptFFT)
};

} // namespace runa
