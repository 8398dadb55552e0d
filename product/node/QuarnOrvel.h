#pragma once

#include "product/violin/BankLoader.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DataBase.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quarnorvel
{
class Engine;
} // namespace quarnorvel

namespace project
{

/** The product's node: the guitar goes in on two channels, the bowed voice
    and the sampled voice come out in place.

    All settings arrive through the one packed parameter "Data". The first
    prepare chooses the model folder and starts the bank loader; after every
    block the engine's display values are copied into the node's slider
    pack, from which the interface draws its meters. The bank's state,
    instrument and range (slots 6, 13, 11 and 12) are written there by the
    loader thread instead, from one status of the loader, as it changes and
    at its every poll, so that they hold one loaded instrument whether or not
    blocks run: while it writes them the state slot holds -1, so a reader
    that finds the state the same before and after reading the others has
    them from one status. Once no block has run for half a second, the
    loader thread also writes silence into the other slots (no level, note,
    voice or swell), so that the meters do not keep the last block's values.
    The node takes no MIDI and cannot run in a polyphonic network.
*/
template <int NV>
struct quarn_orvel : public weavenet::data::base
{
    static constexpr int NumVoices = NV;

    quarn_orvel();

    /** Stops and joins the bank loader, then deletes the engine. */
    ~quarn_orvel() override;

    /** Keeps a slider-pack descriptor as the target of the display values;
        other kinds are ignored. May run while the audio thread processes. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    /** The one parameter "Data", 0 to 1023 x 16384, bound to
        setPackedParameter(). */
    void createParameters(weavenet::ParameterDescriptionList& data);

    /** Decodes one engine setting from index x 16384 + raw value and stores
        it; values addressing no setting are ignored. Any thread. */
    void setPackedParameter(double v);

    /** Prepares the engine, which starts afresh, for every positive sample
        rate (the same one too); the first prepare also starts the bank
        loader. Keeps the host's voice handler, which
        tells whether the host renders offline. Nothing thrown inside leaves
        it. */
    void prepare(const weavenet::PrepareSpecs& specs);

    /** Starts the engine afresh, as a new prepare at its rate does (the
        voices, the tracking, the delays and the room start empty), when it
        has processed since the last prepare: the reset a host's prepare
        comes with keeps the sound. Called on the thread that processes, it
        changes nothing, since preparing allocates. The host holds the audio
        lock or has stopped processing meanwhile. */
    void reset();

    /** Runs the engine over channels 0 and 1 in place (offline, after the
        requested bank has loaded), then copies the display values. */
    void process(weavenet::ProcessData& d);

    quarnorvel::Engine& getEngine() noexcept;
    const quarnorvel::Engine& getEngine() const noexcept;

    /** The slider-pack descriptor last handed to the node. */
    const kolt::ExternalData& getDisplayData() const noexcept { return displayData; }

    double getLastSampleRate() const noexcept { return lastSampleRate; }

    /** Whether the bank loader has been started. */
    bool hasStarted() const noexcept { return started; }

private:
    void startBankLoader() noexcept;
    void copyDisplayValues() noexcept;

    /** The bank slots (bankSlots) or all others of values into the slider
        pack; skipped when the pack or its descriptor is busy. */
    void publishDisplay(const float* values, bool bankSlots) noexcept;

    /** The loader thread's listener: the status into slots 6, 11, 12 and
        13, and silence into the others once blocks have stopped. */
    static void showBankStatus(void* node, quarnorvel::BankLoader::Status status);

    /** The blocks copied, and what the loader thread knows of them. */
    struct BlockWatch;

    /** The engine with its block watch, in one allocation (the node lives in
        the 128 bytes of its opaque node). */
    struct Parts;

    std::unique_ptr<Parts> parts;
    kolt::ExternalData displayData;
    const runa::PolyHandler* host = nullptr;
    double lastSampleRate = 0.0;
    bool started = false;

    // 1 while the audio or the loader thread reads the descriptor, 2 while a
    // new one is written; neither of them waits for it
    std::atomic<std::uint8_t> displayDataGuard{0};

    // The system's number of the thread of the last block, 0 when none ran
    // since the engine was last prepared (the node lives in the 128 bytes
    // of its opaque node: no room for a thread id).
    std::atomic<std::int32_t> processThread{0};
};

extern template struct quarn_orvel<1>;

} // namespace project
