/*
 * Passes values from one node to another by event id: a writer stores a number in a shared table
 * under the id and a slot, and a reader with the same slot fetches it for its own voice. Both
 * learn the id from the note-on, which they keep per voice, while the slot is shared by all voices
 * of a node. initialise() has to come before prepare(), which checks the node's place and looks up
 * the table. Until then writes are dropped and reads give nothing.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <atomic>

namespace weavenet
{
namespace routing
{

/** The place check of the event data nodes: error 1 below a "no_midi"
    container, or outside a "midichain" in a monophonic network. */
struct ProcessingCheck
{
    static void check(NodeBase* n);
};

/** What the writer and the reader share: the routing manager's event
    table, found through the voice handler at prepare, and "SlotIndex". */
struct event_data_base : public mothernode
{
    using Storage = GlobalRoutingManager::EventDataBlock;

    /** The table the host's voice handler carries; error 26 without one. */
    static Storage& findStorage(const PrepareSpecs& ps);

    /** 0..15: the integer part, negative values and NaN give 0. */
    static std::uint8_t toSlot(double v) noexcept;

    void initialise(NodeBase* n) { node = n; }

    std::uint8_t getSlot() const noexcept { return slotIndex.load(std::memory_order_relaxed); }

    // Not owned. Null until initialise(), and prepare() hands it to the place check.
    NodeBase* node = nullptr;
    // Not owned; points into the host's table. It stays null until a prepare() has found one,
    // which is why write() and read() test it.
    std::atomic<Storage*> storage{nullptr};
    std::atomic<std::uint8_t> slotIndex{0};
};

/** "routing.event_data_writer": stores "Value" for the event id of each
    voice's note-on, in the slot "SlotIndex". */
template <int NV, class Check>
struct event_data_writer : public event_data_base, public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isProcessingRunaEvent = true;
    static const char* getDescription() { return "writes data to the event ID storage of the global routing manager"; }

    event_data_writer() : polyphonic_base("event_data_writer", true) {}

    void prepare(const PrepareSpecs& ps)
    {
        Check::check(node);
        // findStorage() leaves with an error before the assignment if there is no table, so
        // storage keeps its former value and the voices aren't prepared.
        storage = &findStorage(ps);
        voices.prepare(ps);
    }

    void handleRunaEvent(runa::RunaEvent& e) noexcept
    {
        if (!e.isNoteOn())
            return;

        auto& v = voices.get();
        const auto id = e.getEventId();
        // Keeping the id lets a later change of "Value" reach the entry of a note that has already
        // started.
        v.eventId.store(id, std::memory_order_relaxed);
        write(id, v.value.load(std::memory_order_relaxed));
    }

    template <int P>
    void setParameter(double x) noexcept
    {
        // Changes the target of later writes only; a value already stored in the old slot is
        // neither moved nor cleared.
        if constexpr (P == 0)
            slotIndex.store(toSlot(x), std::memory_order_relaxed);
        else
        {
            static_assert(P == 1, "the writer has two parameters");
            // Stores the value and writes it through at once. For a voice that started event 37,
            // with slot 2, a change to 0.7 sets the entry for event 37, slot 2 without waiting for
            // a new note. A voice that has had no note still holds id 0, so write() skips it and
            // the value waits for its note-on.
            voices.forEachVoice(
                [this, x](Voice& v)
                {
                    v.value.store(x, std::memory_order_relaxed);
                    write(v.eventId.load(std::memory_order_relaxed), x);
                });
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription slot("SlotIndex", runa::ParameterRange(0.0, 15.0, 1.0));
        slot.index = 0;
        slot.setCallback(this, StaticCallbacks::setParameter<event_data_writer, 0>);
        list.add(slot);

        ParameterDescription value("Value");
        value.index = 1;
        value.setCallback(this, StaticCallbacks::setParameter<event_data_writer, 1>);
        list.add(value);
    }

    struct Voice
    {
        std::atomic<std::uint16_t> eventId{0};
        std::atomic<double> value{0.0};
    };

    /** Event 0 is no note: its row belongs to event 1024 as well. */
    void write(std::uint16_t id, double x) noexcept
    {
        if (auto* s = storage.load(std::memory_order_relaxed); s != nullptr && id != 0)
            s->setValue(id, getSlot(), x);
    }

    PolyData<Voice, NV> voices;
};

/** "routing.event_data_reader": sends the value written for the event id
    of each voice's note-on: at every query, or ("Static") once per note,
    as captured at the note-on. */
template <int NV, class Check>
struct event_data_reader : public event_data_base, public polyphonic_base
{
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isProcessingRunaEvent = true;
    static constexpr bool isNormalisedModulation = true;
    static const char* getDescription()
    {
        return "reads data that was written to the event ID storage of the global routing manager";
    }

    event_data_reader() : polyphonic_base("event_data_reader", true) {}

    void prepare(const PrepareSpecs& ps)
    {
        Check::check(node);
        storage = &findStorage(ps);
        voices.prepare(ps);
    }

    void handleRunaEvent(runa::RunaEvent& e) noexcept
    {
        if (!e.isNoteOn())
            return;

        auto& v = voices.get();
        const auto id = e.getEventId();
        v.eventId.store(id, std::memory_order_relaxed);

        // Without "Static" the id is enough, as handleModulation() looks the value up at each
        // query.
        if (!isStatic.load(std::memory_order_relaxed))
            return;

        // The table is read at this moment, so the writer has to handle the note-on before the
        // reader does; a value written afterwards isn't captured for this note. With nothing
        // stored, pending isn't raised.
        if (auto value = read(id))
        {
            v.captured.store(static_cast<float>(*value), std::memory_order_relaxed);
            v.pending.store(true, std::memory_order_relaxed);
        }
    }

    // Returns false, leaving value untouched, when there is nothing to send.
    bool handleModulation(double& value) noexcept
    {
        auto& v = voices.get();

        if (isStatic.load(std::memory_order_relaxed))
        {
            // The exchange takes the flag down as it reads it, so a captured value goes out once
            // and later queries return false until another note-on captures one.
            if (!v.pending.exchange(false, std::memory_order_relaxed))
                return false;

            // The captured value has passed through a float, so it can differ slightly from the
            // stored double, which the path below returns in full.
            value = v.captured.load(std::memory_order_relaxed);
            return true;
        }

        if (auto stored = read(v.eventId.load(std::memory_order_relaxed)))
        {
            value = *stored;
            return true;
        }

        return false;
    }

    template <int P>
    void setParameter(double x) noexcept
    {
        if constexpr (P == 0)
            slotIndex.store(toSlot(x), std::memory_order_relaxed);
        else
        {
            static_assert(P == 1, "the reader has two parameters");
            // Exactly 0.5 counts as off. Switching this on during a note captures nothing by
            // itself; that takes the next note-on.
            isStatic.store(x > 0.5, std::memory_order_relaxed);
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription slot("SlotIndex", runa::ParameterRange(0.0, 15.0, 1.0));
        slot.index = 0;
        slot.setCallback(this, StaticCallbacks::setParameter<event_data_reader, 0>);
        list.add(slot);

        ParameterDescription fixed("Static");
        fixed.index = 1;
        fixed.setValueNames({"Off", "On"});
        fixed.setCallback(this, StaticCallbacks::setParameter<event_data_reader, 1>);
        list.add(fixed);
    }

    struct Voice
    {
        std::atomic<std::uint16_t> eventId{0};
        std::atomic<bool> pending{false};
        std::atomic<float> captured{0.0f};
    };

    // Empty without a table, otherwise whatever the table holds for the id in the current slot.
    // Changing the slot therefore takes effect at the next read.
    std::optional<double> read(std::uint16_t id) const noexcept
    {
        if (auto* s = storage.load(std::memory_order_relaxed); s != nullptr)
            return s->getValue(id, getSlot());

        return std::nullopt;
    }

    std::atomic<bool> isStatic{false};
    PolyData<Voice, NV> voices;
};

// These four are compiled once, in EventData.cpp, and the two lists have to match: an entry
// declared here without its definition there fails at link time when used.
extern template struct event_data_writer<1, ProcessingCheck>;
extern template struct event_data_writer<256, ProcessingCheck>;
extern template struct event_data_reader<1, ProcessingCheck>;
extern template struct event_data_reader<256, ProcessingCheck>;

} // namespace routing
} // namespace weavenet
