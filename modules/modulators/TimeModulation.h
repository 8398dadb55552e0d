#pragma once

#include "modules/modulators/Modulation.h"

namespace runa
{

/** The part of a module that computes a signal block by block into a buffer
    and applies it, with its intensity, onto a destination buffer.

    The modulation buffer never owns memory: before each block it is pointed
    at memory the caller supplies.
*/
class TimeModulation : public virtual Modulation
{
public:
    explicit TimeModulation(int initialMode) : Modulation(initialMode) {}
    ~TimeModulation() override = default;

    /** Writes raw values (0..1) into the modulation buffer at that range. */
    virtual void calculateBlock(int startSample, int numSamples) = 0;

    /** Channel 0 of the modulation buffer. */
    virtual float* getCalculatedValues() { return modulationData; }

    /** Stores the sample rate and prepares the intensity ramp (50 ms). */
    virtual void prepareToPlay(double sampleRate, int samplesPerBlock);

    /** Whether the owning module has been prepared. */
    virtual bool isInitialised() const;

    void setModulationBuffer(float* data, int size) noexcept
    {
        modulationData = data;
        modulationSize = size;
    }

    int getModulationBufferSize() const noexcept { return modulationSize; }

    /** Combines the computed block into destination[startSample ..). */
    void applyTimeModulation(float* destination, int startSample, int numSamples);

    double getSampleRate() const noexcept { return sampleRate; }

    /** The ramp length of intensity changes. */
    static constexpr double IntensityRampSeconds = 0.05;

protected:
private:
    float* modulationData = nullptr;
    int modulationSize = 0;
    double sampleRate = 0.0;
};

} // namespace runa
