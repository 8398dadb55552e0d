#pragma once

#include "product/bow/BowSection.h"
#include "product/dsp/Biquad.h"
#include "product/dsp/OnePole.h"
#include "product/engine/ParameterTable.h"
#include "product/room/RoomProcessor.h"
#include "product/violin/ModelPlayer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quarnorvel
{

/** The product's whole sound: folds the guitar to mono, plays the sampled
    voice and the bow voice, blends them, shapes the tone, runs the room, adds
    the dry signal, applies the output gain and a soft clip, and publishes 14
    display values after every block. Everything but the dry signal hears the
    input limited to full scale (above it only by as much as the input gain
    lowers it), so a hot sample or passage leaves it as the limited input
    would; the dry signal passes as it came, to the soft clip. */
class Engine
{
public:
    static constexpr int numSettings = ParameterTable::numParameters;
    static constexpr int numDisplayValues = 14;

    /** Display slots, in the order the node copies them out. */
    enum Display
    {
        InputDb = 0,
        OutputDb,
        Note,
        Confidence,
        Dynamics,
        Swell,
        BankState,
        BowDb,
        ViolinDb,
        Voices,
        Cents,
        LowestNote,
        HighestNote,
        Instrument
    };

    Engine();
    ~Engine();

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /** Starts every part afresh for a sample rate, as in a new engine (at
        the same rate too): voices, tracking, filters, lines, phases and the
        noise sequence; the settings and the bank loader go on. The work
        arrays are reserved for maximumBlockSize samples, so blocks up to
        that size never allocate.

        After a prepare the engine rests until the first input sample that
        is not silent: the silence before it runs nothing on (no phase, no
        noise, no glide), so the sound starts there as it would at the first
        sample, however much silence the host processed first. */
    void prepare(double sampleRate, int maximumBlockSize = 0);

    /** Reserves the work arrays for blocks of up to maximumBlockSize samples
        and leaves every other state as it is. */
    void reserveBlockSize(int maximumBlockSize);

    /** Processes n samples of left and right in place. Allocates only when n
        exceeds the reserved block size. */
    void processBlock(float* left, float* right, int n);

    /** Selects the straightforward kernels of every part (per-sample pow,
        exp and sin, the one-lag difference sum, the plain network loop) that
        the fast ones are checked against; for tests and benchmarks. Both
        make the same note decisions and the same sound to far below -120 dB. */
    void setReferenceKernels(bool useReference) noexcept;

    /** Offline rendering (the host renders faster or slower than real time):
        each block first waits for the loader to answer the requested
        instrument, up to bankWaitMs, so the render sounds the same whatever
        the loader thread's timing. An instrument that ran out of time is not
        waited for again until another one is requested. */
    void setNonRealtime(bool isNonRealtime) noexcept { nonRealtime = isNonRealtime; }
    bool isNonRealtime() const noexcept { return nonRealtime; }

    static constexpr int bankWaitMs = 5000;

    /** Hands the settings to the parts; run at prepare and every 32 samples. */
    void refreshParameters() noexcept;

    /** Stores one setting (table order); may be called from any thread.
        Indices outside 0..27 are ignored. */
    void setParameter(int index, double value) noexcept;
    double getParameter(int index) const noexcept;

    const float* getDisplayValues() const noexcept { return displayValues; }
    float getDisplayValue(int slot) const noexcept { return displayValues[slot]; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getReservedBlockSize() const noexcept { return static_cast<int>(mono.size()); }

    BowSection& getBow() noexcept { return bow; }
    ModelPlayer& getPlayer() noexcept { return *player; }
    const ModelPlayer& getPlayer() const noexcept { return *player; }
    RoomProcessor& getRoom() noexcept { return room; }
    const Biquad& getToneShelf(int i) const noexcept { return toneShelves[i]; }

    /** y above 1 in magnitude is bent toward at most 1.25. */
    static double softClip(double y) noexcept;

    /** Gains of the unroomed signal and of the room for a room mix m. */
    static void roomMixGains(double m, double& unroomed, double& wet) noexcept;

    // Smoothed mix and gain values, for inspection.
    double getOutputGain() const noexcept { return outputGain.value; }
    double getBowMix() const noexcept { return bowMix.value; }
    double getViolinMix() const noexcept { return violinMix.value; }

private:
    double setting(int index) const noexcept { return settings[index].load(std::memory_order_relaxed); }

    double bowMixTarget() const noexcept;
    double violinMixTarget() const noexcept;
    double outputGainTarget() const noexcept;
    void growWorkArrays(int n);
    void waitForRequestedBank() noexcept;
    /** Jumps every smoother to its target. */
    void snapSmoothers() noexcept;
    /** While resting: zeroes the silent samples before the first one that
        sounds and returns its index (n for none). At it the engine wakes as
        it was after the prepare, with the settings of now. */
    int skipSilence(float* left, float* right, int n) noexcept;
    void publishDisplayValues() noexcept;

    // declared in this order so that destruction frees the work arrays, then
    // the room, the player (which joins the bank loader) and the bow
    BowSection bow;
    std::unique_ptr<ModelPlayer> player = std::make_unique<ModelPlayer>();
    RoomProcessor room;

    double sampleRate = 48000.0;
    std::atomic<double> settings[numSettings];
    float displayValues[numDisplayValues] = {};

    enum Shelf
    {
        LowLeft = 0,
        LowRight,
        HighLeft,
        HighRight
    };
    Biquad toneShelves[4];

    LevelFollower inputFollower;
    LevelFollower outputFollower;
    LevelFollower bowFollower;
    LevelFollower violinFollower;

    Smoother inputGain;
    Smoother outputGain;
    Smoother bowMix;
    Smoother violinMix;
    Smoother dryMix;
    Smoother roomMix;

    int refreshCountdown = 0;
    bool referenceKernels = false;
    bool nonRealtime = false;
    bool resting = true;
    int abandonedInstrument = -1;
    double lastTone = 99.0;

    std::vector<double> mono;    ///< the input limited to full scale, for the voices
    std::vector<double> dryMono; ///< the input as it came, for the dry path
    std::vector<double> voiceLeft;
    std::vector<double> voiceRight;
    std::vector<double> bowOutput;
};

} // namespace quarnorvel
