/*
 * Connects modulation sources to one modulator chain of a module through slots, which are
 * modulators that can each follow one source. initFromJSON must run first: it finds the chain,
 * sets the target mode and finds or creates the slots per family. The later calls look up the
 * source by id and walk the slots with forEachSlot, whose callback returns true to stop. A
 * frequency target gives each slot a partner in a second chain; valueModes decides which of the
 * two is active, and the walk visits only that one.
 */
#include "scripting/api/ModulatorTargetData.h"

#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/modulators/ConstantModulator.h"
#include "modules/modulators/GlobalEnvelopeModulator.h"
#include "modules/modulators/GlobalTimeVariantModulator.h"
#include "modules/modulators/GlobalVoiceStartModulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/VarKind.h"
#include "ui/frontend/MacroControlledObject.h"

namespace runa
{

using ModMatrixModulatorTarget = ScriptingObjects::ScriptModulationMatrix::ModulatorTargetData;

namespace modulator_target_cpp
{
// Indexed by family. The names built from these suffixes, such as "X VS0" or "X VSAdd0" for the id
// "X", are how getOrCreateModulator finds a modulator again, so changing a suffix would create new
// modulators beside the ones already there.
const char* const familyIds[] = {" VS", " TV", " EN"};

Modulation* modulationOf(Processor* p)
{
    return dynamic_cast<Modulation*>(p);
}

GlobalModulator* globalOf(Processor* p)
{
    return dynamic_cast<GlobalModulator*>(p);
}

// A null source fits each family, which lets forEachSlot(nullptr, ...) walk all slots.
bool fitsFamily(Processor* source, int family)
{
    switch (family)
    {
    case ModMatrixModulatorTarget::VoiceStartFamily:
        return source == nullptr || dynamic_cast<VoiceStartModulator*>(source) != nullptr;
    case ModMatrixModulatorTarget::TimeVariantFamily:
        return source == nullptr || dynamic_cast<TimeVariantModulator*>(source) != nullptr;
    default:
        return source == nullptr || dynamic_cast<EnvelopeModulator*>(source) != nullptr;
    }
}

// A modulator in gain mode reports "Scale" whatever its bipolar flag says; the flag counts only in
// the other modes.
juce::String modeName(Processor* slot)
{
    auto* m = modulationOf(slot);

    if (m == nullptr || m->getMode() == Modulation::GainMode)
        return "Scale";

    return m->isBipolar() ? "Bipolar" : "Unipolar";
}
} // namespace modulator_target_cpp

ModMatrixModulatorTarget::ModulatorTargetData(ScriptModulationMatrix& m) : TargetDataBase(m) {}

ModMatrixModulatorTarget::~ModulatorTargetData()
{
    // Invalidates the weak references before the members are destroyed, so the callback made in
    // createPopupData finds null instead of a half-destroyed target.
    masterReference.clear();
}

Processor* ModMatrixModulatorTarget::getTargetChain() const
{
    auto* module = getTargetModule();
    // The range test covers the -1 that index gets when the JSON names no chain. A child that is
    // not a ModulatorChain also gives null, so a non-null result implies that the target module
    // exists too.
    auto* chain =
        module != nullptr && index >= 0 && index < module->getNumChildren() ? module->getChild(index) : nullptr;
    return dynamic_cast<ModulatorChain*>(chain);
}

// Returns the modulator with this id if the module already has one, so a repeated setup reuses it;
// otherwise it creates one in the chain. A negative chainIndex means the target's own chain.
// Returns null when the module or the chain is missing.
Processor* ModMatrixModulatorTarget::getOrCreateModulator(int family, const juce::String& moduleId, bool constant,
                                                          int chainIndex)
{
    auto* module = getTargetModule();
    auto* chain = dynamic_cast<ModulatorChain*>(getTargetChain());

    if (chainIndex >= 0)
        chain = module != nullptr && chainIndex < module->getNumChildren()
                    ? dynamic_cast<ModulatorChain*>(module->getChild(chainIndex))
                    : nullptr;

    if (module == nullptr || chain == nullptr)
        return nullptr;

    // The search covers the whole module, not just the chain, and comes before any creation, so
    // ids must be unique within the module.
    if (auto* existing = ProcessorHelpers::findProcessorById(module, moduleId))
        return existing;

    auto* mc = module->getMainController();
    // The new modulator takes its voice count and mode from the chain that will hold it, so a
    // partner gets the mode of the second chain rather than that of the target chain.
    const auto numVoices = chain->getNumVoices();
    const auto mode = chain->getMode();
    Processor* p = nullptr;

    if (constant)
        p = new ConstantModulator(mc, moduleId, numVoices, mode);
    else if (family == VoiceStartFamily)
        p = new GlobalVoiceStartModulator(mc, moduleId, numVoices, mode);
    else if (family == TimeVariantFamily)
        p = new GlobalTimeVariantModulator(mc, moduleId, mode);
    else
        p = new GlobalEnvelopeModulator(mc, moduleId, numVoices, mode);

    // The handler of the chain receives the new modulator here; callers keep using the returned
    // pointer.
    chain->getHandler()->add(p, nullptr);
    return p;
}

void ModMatrixModulatorTarget::initFromJSON(const juce::var& d)
{
    TargetDataBase::initFromJSON(d);
    auto* m = getMatrix();

    if (!d.hasProperty("Chain"))
        reportObjectError(m, "JSON must have property \"Chain\"");

    index = VarKind::toInt(d.getProperty("Chain", -1));
    auto* chain = getTargetChain();

    if (chain == nullptr)
    {
        // no chain: the target stays without slots and takes no connection
        reportObjectError(m, "Chain does not exist");
        setPopupDataOnComponent();
        return;
    }

    targetMode = modulator_target_cpp::modulationOf(chain)->getMode();

    // The frequency chain of a filter gets a mode of its own in place of the chain's mode. This
    // has to be settled before the slots are set up, because it decides whether they get partners.
    if (dynamic_cast<FilterEffect*>(getTargetModule()) != nullptr && index == PolyFilterEffect::FrequencyChain)
        targetMode = FrequencyMode;

    int counts[NumFamilies] = {};

    // The matrix defaults apply only without a "Slots" array. An array replaces them all: [2]
    // gives 2, 0 and 0 slots, and a negative number counts as 0.
    for (int f = 0; f < NumFamilies; ++f)
        counts[f] = m != nullptr ? m->getDefaultSlotCount(f) : 0;

    // a shorter array counts its missing families as 0
    if (auto* a = d.getProperty("Slots", juce::var()).getArray())
        for (int f = 0; f < NumFamilies; ++f)
            counts[f] = f < a->size() ? juce::jmax(0, VarKind::toInt((*a)[f])) : 0;

    // This modulator is kept outside the slot lists, so the walks and the connection calls never
    // see it. It carries the base value set in applyBaseValue.
    if (static_cast<bool>(d.getProperty("AddConstUIMod", false)))
        uiConstantModulator = getOrCreateModulator(VoiceStartFamily, id + " UIMod", true);

    for (int f = 0; f < NumFamilies; ++f)
        for (int i = 0; i < counts[f]; ++i)
            if (auto* slot = getOrCreateModulator(f, id + modulator_target_cpp::familyIds[f] + juce::String(i)))
                slots[f].add(slot);

    if (isFrequencyTarget())
    {
        // A missing or unknown mode name falls back to Scale, which makes the slot itself active
        // instead of its partner.
        auto mode = valueModeFromName(d.getProperty("Mode", juce::var()).toString());

        if (mode == Undefined)
            mode = Scale;

        getTargetModule()->setAttribute(PolyFilterEffect::BipolarIntensity, 1.0f,
                                        dispatch::DispatchType::sendNotification);

        // partners only for the slots that exist, so the lists stay parallel
        for (int f = 0; f < NumFamilies; ++f)
        {
            for (int i = 0; i < slots[f].size(); ++i)
            {
                auto* partner =
                    getOrCreateModulator(f, id + modulator_target_cpp::familyIds[f] + "Add" + juce::String(i), false,
                                         PolyFilterEffect::BipolarFrequencyChain);

                if (partner == nullptr)
                {
                    // Cuts this slot and the ones after it. With four slots and a failing partner
                    // at index 2, slots, valueModes and partners all end with two entries, so one
                    // index works for all three.
                    slots[f].removeRange(i, slots[f].size() - i);
                    break;
                }

                valueModes[f].add(mode);
                partners[f].add(partner);
            }
        }
    }

    setPopupDataOnComponent();

    // The chain was found above, so the module cannot be null here.
    if (auto* mc = getTargetModule()->getMainController())
        if (auto* root = mc->getMainSynthChain())
            root->requestEditorRebuild(true);
}

// Extends the base data with a callback for the base value, but only where applyBaseValue has
// something to write to: the constant modulator or the filter frequency.
juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> ModMatrixModulatorTarget::createPopupData()
{
    auto result = TargetDataBase::createPopupData();
    auto* data = dynamic_cast<MacroControlledObject::ModulationPopupData*>(result.get());

    if (data != nullptr && (uiConstantModulator.get() != nullptr || isFrequencyTarget()))
    {
        // The popup data can outlive this target, so the callback holds a weak reference and does
        // nothing once the target is gone.
        juce::WeakReference<ModulatorTargetData> weakThis(this);
        data->valueFunction = [weakThis](double v)
        {
            if (auto* t = weakThis.get())
            {
                t->baseValue.store(static_cast<float>(v));
                t->applyBaseValue();
            }
        };
    }

    return result;
}

// The constant modulator takes precedence over the filter attribute, so a frequency target that
// has one does not change the filter's own frequency here.
void ModMatrixModulatorTarget::applyBaseValue()
{
    if (auto* m = modulator_target_cpp::modulationOf(uiConstantModulator.get()))
    {
        const auto v = baseValue.load();
        // In gain mode the intensity runs against the value: a base value of 0.75 is written as
        // intensity 0.25. The other modes take the value as it is.
        m->setDisplayIntensity(m->getMode() == Modulation::GainMode ? 1.0f - v : v);
    }
    else if (isFrequencyTarget())
    {
        if (auto* module = getTargetModule())
            module->setAttribute(PolyFilterEffect::Frequency, baseValue.load(),
                                 dispatch::DispatchType::sendNotification);
    }
}

// For a frequency target, Scale selects the slot in the frequency chain and the other modes its
// partner. getInactiveModulator makes the opposite choice, so both must change together.
Processor* ModMatrixModulatorTarget::getActiveModulator(int family, int slot) const
{
    if (!isFrequencyTarget())
        return slots[family][slot].get();

    return valueModes[family][slot] == Scale ? slots[family][slot].get() : partners[family][slot].get();
}

Processor* ModMatrixModulatorTarget::getInactiveModulator(int family, int slot) const
{
    if (!isFrequencyTarget())
        return nullptr;

    return valueModes[family][slot] == Scale ? partners[family][slot].get() : slots[family][slot].get();
}

bool ModMatrixModulatorTarget::isAddModulator(Processor* p) const
{
    if (!isFrequencyTarget() || p == nullptr)
        return false;

    // The result also decides the unit of the intensity, see getSlotIntensity and setIntensity.
    for (const auto& list : partners)
        for (const auto& partner : list)
            if (partner.get() == p)
                return true;

    return false;
}

int ModMatrixModulatorTarget::findSlotFamily(Processor* p) const
{
    for (int f = 0; f < NumFamilies; ++f)
        for (int i = 0; i < slots[f].size(); ++i)
            if (slots[f][i].get() == p || (i < partners[f].size() && partners[f][i].get() == p))
                return f;

    return -1;
}

Processor* ModMatrixModulatorTarget::getSource(const juce::String& sourceId) const
{
    auto* m = getMatrix();
    return m != nullptr ? m->getSourceModulator(m->indexOfSource(sourceId)) : nullptr;
}

// The source a slot follows, or null if it follows none or is not a global modulator. Since null
// also stands for a free slot, comparisons with a source that may be unknown need their own null
// test.
Processor* ModMatrixModulatorTarget::readSource(Processor* slot)
{
    auto* g = modulator_target_cpp::globalOf(slot);
    return g != nullptr ? g->getSourceModulator() : nullptr;
}

// Needs both the container and the source, so a slot whose source can no longer be found counts as
// free.
bool ModMatrixModulatorTarget::slotIsConnected(Processor* slot)
{
    auto* g = modulator_target_cpp::globalOf(slot);
    return g != nullptr && g->getConnectedContainer() != nullptr && g->getSourceModulator() != nullptr;
}

// Calls f for the slots whose family fits the source, in family and then index order, and stops at
// the first call that returns true. The result tells whether that happened, so callbacks that
// return false throughout visit everything and make the result false.
bool ModMatrixModulatorTarget::forEachSlot(Processor* source, const SlotFunction& f) const
{
    for (int family = 0; family < NumFamilies; ++family)
    {
        if (!modulator_target_cpp::fitsFamily(source, family))
            continue;

        if (isFrequencyTarget())
        {
            // Slots that no longer exist are skipped without ending the walk.
            for (int i = 0; i < valueModes[family].size(); ++i)
                if (auto* slot = getActiveModulator(family, i); slot != nullptr && f(slot))
                    return true;

            continue;
        }

        for (const auto& s : slots[family])
            if (auto* slot = s.get(); slot != nullptr && f(slot))
                return true;
    }

    return false;
}

float ModMatrixModulatorTarget::getSlotIntensity(Processor* slot) const
{
    auto* m = modulator_target_cpp::modulationOf(slot);

    if (m == nullptr)
        return 0.0f;

    // Partners hold their intensity in percent, while callers work with fractions: a stored 50 is
    // reported as 0.5. setIntensity does the reverse.
    return m->getDisplayIntensity() * (isAddModulator(slot) ? 0.01f : 1.0f);
}

float ModMatrixModulatorTarget::getDisplayValue() const
{
    auto* chain = getTargetChain();

    if (chain == nullptr)
        return 0.0f;

    // What this number means depends on the target mode, so each branch below converts it to a
    // position from the base value in its own way.
    const auto m = chain->getDisplayValues().outL;

    if (targetMode == Modulation::PitchMode)
    {
        // The logarithm of 0 is not finite, so without a pitch factor the base value is shown.
        if (m == 0.0f)
            return static_cast<float>(range.convertTo0to1(getBaseValue(), false));

        // The step size is removed from a copy of the range so that the display moves smoothly
        // instead of snapping. A factor of 2 gives 12 * log2(2) = 12 semitones.
        auto r = range;
        r.interval = 0.0;
        return juce::jlimit(0.0f, 1.0f, static_cast<float>(r.convertTo0to1(12.0 * std::log2(m), false)));
    }

    if (targetMode == Modulation::PanMode)
    {
        auto* synth = dynamic_cast<ModulatorSynth*>(getTargetModule()->getParentProcessor(true));

        // Without sounding voices in the parent synth the chain's display value is not used and
        // the base value stands in.
        if (synth != nullptr && synth->getNumActiveVoices() > 0)
            return juce::jlimit(0.0f, 1.0f, m);

        return static_cast<float>(range.convertTo0to1(getBaseValue(), false));
    }

    if (isFrequencyTarget())
    {
        auto* bipolarChain =
            dynamic_cast<ModulatorChain*>(getTargetModule()->getChild(PolyFilterEffect::BipolarFrequencyChain));
        const auto e =
            bipolarChain != nullptr && bipolarChain->needsProcessing() ? bipolarChain->getDisplayValues().outL : 0.0f;
        const auto base = static_cast<float>(range.convertTo0to1(getBaseValue(), false));
        // The second chain is added to the base and the frequency chain scales the sum: with base
        // 0.5, e 0.2 and m 0.5 the result is 0.7 * 0.5 = 0.35.
        return juce::jlimit(0.0f, 1.0f, (e + base) * m);
    }

    auto* c = getComponent();
    const auto knob = c != nullptr ? static_cast<float>(c->getValue()) : 0.0f;
    return knob * m;
}

// True if the source is not connected yet and a slot of its family is free. An unknown id gives
// false either way: a free slot matches the null source in the first walk, and with no free slot
// the second walk finds nothing.
bool ModMatrixModulatorTarget::canConnect(const juce::String& sourceId) const
{
    auto* s = getSource(sourceId);

    if (forEachSlot(s, [s](Processor* slot) { return readSource(slot) == s; }))
        return false;

    return forEachSlot(s, [](Processor* slot) { return readSource(slot) == nullptr; });
}

bool ModMatrixModulatorTarget::connect(const juce::String& sourceId, bool add)
{
    auto* m = getMatrix();
    auto* s = getSource(sourceId);

    if (m == nullptr)
        return false;

    if (add)
    {
        bool changed = false;
        // Takes the first slot that either follows this source already or is free. The first case
        // ends the walk without a change, so no event is sent, yet the call still succeeds for a
        // known source.
        const auto found = forEachSlot(s,
                                       [&](Processor* slot)
                                       {
                                           if (readSource(slot) == s && s != nullptr)
                                               return true;

                                           if (slotIsConnected(slot))
                                               return false;

                                           changed = modulator_target_cpp::globalOf(slot)->connectToGlobalModulator(
                                               m->getContainerId() + ":" + sourceId);
                                           return true;
                                       });

        if (changed)
        {
            repaintComponent();
            m->sendConnectionEvent(sourceId, id, ConnectionEvent::Add);
        }

        // With an unknown source, finding a free slot is not enough; the connection itself must
        // have succeeded.
        return found && (changed || s != nullptr);
    }

    // Only the first slot that follows the source is disconnected. The null test keeps an unknown
    // id from matching the free slots.
    const auto found = forEachSlot(s,
                                   [s](Processor* slot)
                                   {
                                       if (s == nullptr || readSource(slot) != s)
                                           return false;

                                       modulator_target_cpp::globalOf(slot)->disconnect();
                                       return true;
                                   });

    if (found)
    {
        repaintComponent();
        m->sendConnectionEvent(sourceId, id, ConnectionEvent::Delete);
    }

    return found;
}

bool ModMatrixModulatorTarget::setIntensity(const juce::String& sourceId, float v)
{
    auto* s = getSource(sourceId);
    return s != nullptr && forEachSlot(s,
                                       [this, s, v](Processor* slot)
                                       {
                                           if (readSource(slot) != s)
                                               return false;

                                           // Partners store percent, so 0.5 is written as 50 there
                                           // and as 0.5 in a slot.
                                           modulator_target_cpp::modulationOf(slot)->setDisplayIntensity(
                                               isAddModulator(slot) ? v * 100.0f : v);
                                           return true;
                                       });
}

juce::var ModMatrixModulatorTarget::getIntensitySliderData(const juce::String& sourceId) const
{
    ParameterRange r(0.0, 1.0);

    // Pitch covers an octave in both directions and takes its step from the component, with 0 when
    // there is none; pan uses whole steps from -100 to 100. Other targets keep 0 to 1.
    if (targetMode == Modulation::PitchMode)
    {
        auto* c = getComponent();
        const auto step = c != nullptr && c->hasPropertyId("stepSize") ? c->getPropertyValue("stepSize") : juce::var();
        r = ParameterRange(-12.0, 12.0, step.isVoid() || step.isUndefined() ? 0.0 : static_cast<double>(step));
    }
    else if (targetMode == Modulation::PanMode)
        r = ParameterRange(-100.0, 100.0, 1.0);

    juce::var data(new juce::DynamicObject());
    ParameterRange::storeToVar(data, r, ParameterRange::NodeParameters);
    auto* o = data.getDynamicObject();
    o->setProperty("defaultValue", 0);

    auto* s = getSource(sourceId);
    forEachSlot(s,
                [this, s, o](Processor* slot)
                {
                    if (s == nullptr || readSource(slot) != s)
                        return false;

                    // A partner can also lower the frequency, so its range becomes -1 to 1. This
                    // overwrites the minimum stored above and therefore has to come after
                    // storeToVar.
                    if (isAddModulator(slot))
                        o->setProperty("MinValue", -1);

                    o->setProperty("Value", getSlotIntensity(slot));
                    return true;
                });

    // A source without a slot here still gets a complete object, with the value 0.
    if (!o->hasProperty("Value"))
        o->setProperty("Value", 0);

    return data;
}

// Lists the modes this target can offer and the current one. Outside gain mode, "Value" is left
// out when the source is not connected.
juce::var ModMatrixModulatorTarget::getValueModeData(const juce::String& sourceId) const
{
    juce::var data(new juce::DynamicObject());
    auto* o = data.getDynamicObject();

    if (targetMode == Modulation::GainMode)
    {
        o->setProperty("items", juce::Array<juce::var>{"Scale"});
        o->setProperty("Value", "Scale");
        return data;
    }

    if (isFrequencyTarget())
        o->setProperty("items", juce::Array<juce::var>{"Scale", "Unipolar", "Bipolar"});
    else
        o->setProperty("items", juce::Array<juce::var>{"Unipolar", "Bipolar"});

    auto* s = getSource(sourceId);
    forEachSlot(s,
                [s, o](Processor* slot)
                {
                    if (s == nullptr || readSource(slot) != s)
                        return false;

                    o->setProperty("Value", modulator_target_cpp::modeName(slot));
                    return true;
                });
    return data;
}

// For a frequency target the result tells whether the connection was found, even if the mode stays
// the same. For other targets it tells whether the bipolar flag changed; slots in gain mode are
// left alone.
bool ModMatrixModulatorTarget::setValueMode(const juce::String& sourceId, int mode)
{
    auto* s = getSource(sourceId);
    bool changed = false;

    if (isFrequencyTarget())
    {
        // The active modulator is looked up before any mode is changed, because the change alters
        // which modulator forEachSlot visits.
        Processor* holder = nullptr;
        forEachSlot(s,
                    [&](Processor* slot)
                    {
                        if (s == nullptr || readSource(slot) != s)
                            return false;

                        holder = slot;
                        return true;
                    });

        const int family = findSlotFamily(holder);

        // The null test is needed beside the family: a list entry whose modulator is gone would
        // match a null holder.
        if (holder == nullptr || family < 0)
            return false;

        auto* matrix = getMatrix();

        for (int i = 0; i < valueModes[family].size(); ++i)
        {
            if (slots[family][i].get() != holder && partners[family][i].get() != holder)
                continue;

            const int oldMode = valueModes[family][i];

            // Scale modulates through the frequency chain, every other mode through the partner
            if ((oldMode == Scale) != (mode == Scale))
            {
                auto* newHolder = mode == Scale ? slots[family][i].get() : partners[family][i].get();

                if (newHolder != nullptr && matrix != nullptr)
                {
                    // The old modulator is disconnected and bypassed before the new one takes
                    // over, so the source does not drive both. The intensity is not carried over;
                    // restoreConnection sets it after the mode.
                    modulator_target_cpp::globalOf(holder)->disconnect();
                    holder->setBypassed(true, dispatch::DispatchType::sendNotificationAsync);
                    modulator_target_cpp::globalOf(newHolder)->connectToGlobalModulator(matrix->getContainerId() + ":" +
                                                                                        sourceId);
                    newHolder->setBypassed(false, dispatch::DispatchType::sendNotificationAsync);
                    // The flag below must be set on the modulator that now has the connection. It
                    // belongs to the same index, so later rounds of the loop do not match it.
                    holder = newHolder;
                }
            }

            valueModes[family].set(i, mode);

            if (mode != Scale)
                modulator_target_cpp::modulationOf(holder)->setBipolar(mode == Bipolar);
        }

        return true;
    }

    forEachSlot(s,
                [&](Processor* slot)
                {
                    auto* m = modulator_target_cpp::modulationOf(slot);

                    if (s == nullptr || readSource(slot) != s || m->getMode() == Modulation::GainMode)
                        return false;

                    const auto bipolar = mode == Bipolar;
                    changed = m->isBipolar() != bipolar;
                    m->setBipolar(bipolar);
                    return true;
                });

    return changed;
}

void ModMatrixModulatorTarget::removeAllConnections()
{
    // A null source reaches all families, and returning false keeps the walk going to the last
    // slot.
    forEachSlot(nullptr,
                [](Processor* slot)
                {
                    modulator_target_cpp::globalOf(slot)->disconnect();
                    auto* m = modulator_target_cpp::modulationOf(slot);
                    // Puts the intensity back to the resting value: 0 for pan, 1 for the other
                    // modes.
                    m->setIntensity(m->getMode() == Modulation::PanMode ? 0.0f : 1.0f);
                    return false;
                });
    repaintComponent();
}

// With connected true, asks whether this source has a slot here. Otherwise it asks whether a slot
// is free in the source's family, or in any family if the index gives no source.
bool ModMatrixModulatorTarget::queryConnection(int sourceIndex, bool connected) const
{
    auto* m = getMatrix();
    auto* s = m != nullptr ? m->getSourceModulator(sourceIndex) : nullptr;

    if (connected)
        return s != nullptr && forEachSlot(s, [s](Processor* slot) { return readSource(slot) == s; });

    return forEachSlot(s, [](Processor* slot) { return !slotIsConnected(slot); });
}

// Answers the query and also brings the bypass states in line with the connections, so calling it
// changes the modulators. With a known source only the slots of its family are updated, with an
// unknown one those of all families.
bool ModMatrixModulatorTarget::isConnected(const juce::String& sourceId)
{
    auto* s = getSource(sourceId);
    bool any = false;

    // The walk below sees only the active half of each pair, so the other half is bypassed here
    // first.
    if (isFrequencyTarget())
        for (int f = 0; f < NumFamilies; ++f)
            for (int i = 0; i < valueModes[f].size(); ++i)
                if (auto* inactive = getInactiveModulator(f, i))
                    inactive->setBypassed(true, dispatch::DispatchType::sendNotificationAsync);

    forEachSlot(s,
                [&](Processor* slot)
                {
                    const auto connected = slotIsConnected(slot);
                    auto* owner = slot->getParentProcessor(true);
                    // The first envelope slot keeps its bypass state when this target is the gain
                    // chain of the parent synth. The child count is tested before the gain chain
                    // is read.
                    const auto keepsBypass = slot == slots[EnvelopeFamily].getFirst().get() && owner != nullptr &&
                                             owner->getNumChildren() > 1 &&
                                             owner->getChild(ModulatorSynth::GainChain) == getTargetChain();

                    if (!keepsBypass)
                        slot->setBypassed(!connected, dispatch::DispatchType::sendNotificationAsync);

                    // Free slots read as null too, so without the null test an unknown id would
                    // count as connected.
                    any = any || (s != nullptr && readSource(slot) == s);
                    return false;
                });

    return any;
}

// Applies the stored mode, intensity and inversion to a connection that must exist already; it
// does not make one. Returns false if the source is unknown or follows no slot here.
bool ModMatrixModulatorTarget::restoreConnection(const juce::var& entry)
{
    const auto sourceId = entry.getProperty("Source", juce::var()).toString();
    auto* s = getSource(sourceId);

    if (s == nullptr)
        return false;

    return forEachSlot(s,
                       [&](Processor* slot)
                       {
                           if (!slotIsConnected(slot) || readSource(slot) != s)
                               return false;

                           // The mode comes first, because it can move the connection to the
                           // partner, and the intensity is stored in the unit of whichever
                           // modulator holds it: 0.5 becomes 50 on a partner.
                           setValueMode(sourceId, valueModeFromName(entry.getProperty("Mode", juce::var()).toString()));
                           setIntensity(sourceId, readIntensityValue(entry));

                           // a frequency target may have moved the connection to the slot's other modulator
                           Processor* holder = slot;
                           forEachSlot(s,
                                       [&holder, s](Processor* p)
                                       {
                                           if (readSource(p) != s)
                                               return false;

                                           holder = p;
                                           return true;
                                       });

                           holder->setAttribute(GlobalModulator::Inverted,
                                                static_cast<float>(VarKind::toInt(entry.getProperty("Inverted", 0))),
                                                dispatch::DispatchType::sendNotification);
                           return true;
                       });
}

// Writes the properties that restoreConnection reads back. The intensity is the fraction from
// getSlotIntensity, so an entry does not depend on the percent unit of the partners.
juce::var ModMatrixModulatorTarget::makeEntry(Processor* slot) const
{
    auto* o = new juce::DynamicObject();
    juce::var entry(o);
    auto* source = readSource(slot);
    o->setProperty("Source", source != nullptr ? source->getId() : juce::String());
    o->setProperty("Target", id);
    o->setProperty("Mode", modulator_target_cpp::modeName(slot));
    o->setProperty("Intensity", getSlotIntensity(slot));
    o->setProperty("Inverted", static_cast<int>(slot->getAttribute(GlobalModulator::Inverted)));
    return entry;
}

juce::var ModMatrixModulatorTarget::getConnectionList() const
{
    juce::Array<juce::var> list;

    // Returns false for each slot to collect them all, ordered by family and then by index. For a
    // frequency target only the active half of a pair can appear, so a connection is listed once.
    forEachSlot(nullptr,
                [&](Processor* slot)
                {
                    if (slotIsConnected(slot))
                        list.add(makeEntry(slot));

                    return false;
                });

    return list;
}

} // namespace runa
