/*
 * Turns MIDI events into modulation values along two routes. midi asks its mode object for a value
 * and keeps it behind a pending flag until handleModulation fetches it, whereas midi_cc and
 * voice_bang call their parameter target directly from handleRunaEvent. midi and voice_bang check
 * their surroundings in prepare and raise an error there, before events are handled; for midi,
 * initialise has to come first, as it supplies the node whose parents are searched. Settings and
 * last values are held in relaxed atomics, so that other threads can read them.
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/Error.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/nodes/control/ModeSelector.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace midi_logic
{

/** What the midi node makes of a note event, chosen by "Mode": "Gate",
    "Velocity", "NoteNumber", "Frequency" or "Random". A text that names
    no mode keeps the previous one. */
class dynamic
{
public:
    // The order must match the names given to mode in the constructor, because initialise stores
    // the index it receives as the mode.
    enum Mode
    {
        Gate,
        Velocity,
        NoteNumber,
        Frequency,
        Random
    };

    class editor;

    dynamic() : mode({"Gate", "Velocity", "NoteNumber", "Frequency", "Random"}, "Gate") {}
    ~dynamic() { masterReference.clear(); }

    void initialise(NodeBase* n)
    {
        node = n;
        mode.initialise(n,
                        [this](int m)
                        {
                            if (m != -1)
                                selected = m;
                        });
    }

    /** The value of an event; false when the mode ignores it. */
    bool getMidiValue(const runa::RunaEvent& e, double& v) noexcept
    {
        // Read once, so that a mode change from another thread cannot split one event between two
        // modes.
        const int m = selected;

        // Gate is the one mode that answers a note-off, with 0. The other modes leave at the next
        // test unless the event is a note-on.
        if (m == Gate && e.isNoteOnOrOff())
        {
            v = e.isNoteOn() ? 1.0 : 0.0;
            return true;
        }

        if (!e.isNoteOn())
            return false;

        switch (m)
        {
        case Velocity:
            // The division is done in float: velocity 64 gives about 0.504 and 127 gives exactly
            // 1.
            v = static_cast<double>(static_cast<float>(e.getVelocity()) / 127.0f);
            return true;
        case NoteNumber:
            v = static_cast<double>(e.getNoteNumber()) / 127.0;
            return true;
        case Frequency:
            // The value is a fraction of 20000 Hz, so 440 Hz becomes 0.022.
            v = e.getFrequency() / 20000.0;
            return true;
        case Random:
            v = random.nextDouble();
            return true;
        default:
            return false;
        }
    }

    int getMode() const noexcept { return selected; }

    // Set by initialise. While it is null, isInMidiContext returns false and midi::prepare raises
    // its error.
    NodeBase* node = nullptr;
    runa::RelaxedAtomic<int> displayChanged{0};
    runa::RelaxedAtomic<float> displayValue{0.0f};
    runa::RelaxedAtomic<int> selected{Gate};
    control::ModeSelector mode;

private:
    // seeded once; only the thread that renders the node draws from it
    juce::Random random{core::RandomSource::nextSeed()};

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic)
};

} // namespace midi_logic

namespace control
{

/** "control.midi": a modulation value from note events; it must sit where
    events arrive (a polyphonic network or below a MIDI chain, never below a
    "no_midi" container). */
template <class MidiType>
struct midi : public pimpl::templated_mode
{
    static constexpr bool isProcessingRunaEvent = true;
    static constexpr bool isNormalisedModulation = true;

    midi() : pimpl::templated_mode("midi", "midi_logic")
    {
        NodePropertyRegistry::addNodeId("midi", "IsProcessingRunaEvent");
        NodePropertyRegistry::addNodeId("midi", "TemplateArgumentIsPolyphonic");
    }

    void initialise(NodeBase* n) { mode.initialise(n); }

    /** Throws error 1 where no events reach the node. */
    void prepare(PrepareSpecs&);

    // Drops a value that has not been fetched yet. Only the flag is cleared; modValue remains the
    // value that the next event is compared with.
    void reset() noexcept { modPending = 0; }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        double v = 0.0;

        if (!mode.getMidiValue(e, v))
            return;

        // Narrowed before the comparisons, because the stored values are floats. Note number 60
        // gives 60 / 127, which a float cannot hold exactly, so comparing the double would report
        // a change at every repeat of the note.
        const auto f = static_cast<float>(v);

        // The display pair is kept apart from the modulation pair below, so that fetching the
        // modulation does not clear the editor's flag.
        if (f != mode.displayValue.get())
        {
            mode.displayValue = f;
            mode.displayChanged = 1;
        }

        // An equal value raises no flag: in Gate mode a second note-on while the value is already
        // 1 sends nothing.
        if (f != modValue.get())
        {
            modValue = f;
            modPending = 1;
        }
    }

    bool handleModulation(double& v) noexcept
    {
        // The exchange reads and clears the flag in one step, so each change is delivered once. If
        // several events arrived since the last call, only the latest value goes out.
        if (modPending.exchange(0) == 0)
            return false;

        v = static_cast<double>(modValue.get());
        return true;
    }

    void createParameters(ParameterDescriptionList&) {}

    MidiType mode;
    runa::RelaxedAtomic<int> modPending{0};
    runa::RelaxedAtomic<float> modValue{0.0f};
};

/** Whether events reach a node: walking up its containers meets no
    "no_midi" one, and the network is polyphonic or a "midichain" was passed. */
bool isInMidiContext(NodeBase* n);

template <class MidiType>
void midi<MidiType>::prepare(PrepareSpecs&)
{
    if (!isInMidiContext(mode.node))
        Error::throwError(Error::NoSuitableParent);
}

/** "control.midi_cc": sends the value of one controller ("CCNumber"; 128
    pitch bend, 129 aftertouch, 130 note-on and 131 note-off velocities) at
    every matching event. */
template <class ParameterType>
struct midi_cc : public mothernode, public pimpl::no_processing, public pimpl::parameter_node_base<ParameterType>
{
    static constexpr bool isNormalisedModulation = true;

    midi_cc() : pimpl::parameter_node_base<ParameterType>("midi_cc") {}
    ~midi_cc() override { masterReference.clear(); }

    /** "CC 0" … "CC 131" with the nine named controllers. */
    static juce::StringArray getCcNames();

    void handleRunaEvent(runa::RunaEvent& e)
    {
        const auto type = eventType.get();

        // Controller events must match in number as well as in type. For the other kinds the type
        // alone decides, so the numbers 128 to 131 are never compared with an event.
        if (e.isController() && e.getControllerNumber() != ccNumber.get())
            return;

        if (static_cast<int>(e.getType()) != type)
            return;

        double v = 0.0;

        // The pitch wheel has 14 bits: the centre 8192 gives 0.5 and the top 16383 stays just
        // below 1. The 7-bit values reach exactly 1 at 127.
        if (e.isPitchWheel())
            v = static_cast<double>(e.getPitchWheelValue()) / 16384.0;
        else if (e.isAftertouch())
            v = static_cast<double>(e.getNumber()) / 127.0;
        else
            v = static_cast<double>(e.getValue()) / 127.0;

        // There is no comparison with the last value, unlike in midi: a repeated equal event is
        // sent again.
        lastValue = static_cast<float>(v);
        this->getParameter().call(v);
    }

    template <int P>
    void setParameter(double v)
    {
        // jlimit lets a NaN through, and converting a NaN to int is undefined.
        if (std::isnan(v))
            return;

        if constexpr (P == 0)
        {
            // The limit and the rounding make every input a valid index: 140 becomes 131, and
            // 127.6 becomes 128, which selects pitch bend.
            const auto n = static_cast<int>(std::nearbyint(juce::jlimit(0.0, 131.0, v)));
            using T = runa::RunaEvent::Type;
            const auto t = n == 128   ? T::PitchBend
                           : n == 129 ? T::Aftertouch
                           : n == 130 ? T::NoteOn
                           : n == 131 ? T::NoteOff
                                      : T::Controller;
            ccNumber = n;
            eventType = static_cast<int>(t);
        }
        else if constexpr (P == 1)
            mpe = v != 0.0;
        else
        {
            // The default goes out at once, without waiting for an event, and lastValue shows it
            // until the next matching event replaces it.
            defaultValue = v;
            lastValue = static_cast<float>(v);
            this->getParameter().call(v);
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using N = NodeParameters;
        // The position of a name is the parameter value, so getCcNames has to return its entries
        // in numerical order. The default of 1 is "Modwheel".
        N::addNamed(list, "CCNumber", getCcNames(), 1.0, this, StaticCallbacks::setParameter<midi_cc, 0>);
        N::addNamed(list, "EnableMPE", {"On", "Off"}, 0.0, this, StaticCallbacks::setParameter<midi_cc, 1>);
        N::add(list, "DefaultValue", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<midi_cc, 2>);
    }

    runa::RelaxedAtomic<double> defaultValue{1.0};
    runa::RelaxedAtomic<bool> mpe{false};
    runa::RelaxedAtomic<int> ccNumber{1};
    runa::RelaxedAtomic<int> eventType{static_cast<int>(runa::RunaEvent::Type::Controller)};

    /** The value last sent, for the editor. */
    runa::RelaxedAtomic<float> lastValue{0.0f};

    JUCE_DECLARE_WEAK_REFERENCEABLE(midi_cc)
};

template <class ParameterType>
juce::StringArray midi_cc<ParameterType>::getCcNames()
{
    juce::StringArray names;

    // All 132 entries exist before the named ones are put in. set replaces an entry inside the
    // array but appends beyond its end, so filling first keeps each name at its controller's
    // number.
    for (int i = 0; i < 132; ++i)
        names.add("CC " + juce::String(i));

    const std::pair<int, const char*> named[] = {{1, "Modwheel"},    {2, "Breath Control"}, {11, "Expression"},
                                                 {64, "Sustain"},    {7, "Volume"},         {129, "Aftertouch"},
                                                 {128, "Pitchbend"}, {130, "Stroke"},       {131, "Release"}};

    for (const auto& [index, name] : named)
        names.set(index, name);

    return names;
}

/** "control.voice_bang": sends "Value" at each note-on; it needs a
    polyphonic network (error 16 otherwise). */
template <class ParameterType>
struct voice_bang : public mothernode, public pimpl::parameter_node_base<ParameterType>, public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = true;

    voice_bang() : pimpl::parameter_node_base<ParameterType>("voice_bang") {}

    void prepare(PrepareSpecs& ps)
    {
        // The null test comes first, so a missing voice handler counts as monophonic too.
        if (ps.polyHandler == nullptr || !ps.polyHandler->isEnabled())
            Error::throwError(Error::IllegalMonophony);
    }

    void handleRunaEvent(runa::RunaEvent& e)
    {
        // Note-offs and all other events are ignored; a note-on before "Value" was ever set sends
        // the initial 0.
        if (e.isNoteOn())
            this->getParameter().call(value);
    }

    template <int P>
    void setParameter(double v)
    {
        // Only stored: a change during a held note reaches the target at the next note-on.
        value = v;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Value", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<voice_bang, 0>);
    }

    runa::RelaxedAtomic<double> value{0.0};
};

} // namespace control
} // namespace weavenet
