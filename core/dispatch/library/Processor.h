#pragma once

#include "core/dispatch/Source.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace runa
{
namespace dispatch
{

class Listener;

namespace library
{

class ProcessorHandler;

/** The dispatch source of one module: four fixed slot groups (name and
    colour, bypass, other changes, attributes 0..31) plus one further
    "attribute" group per 32 attributes beyond the first 32. Attribute a lives
    in group 3 when a < 32, else in extra group (a >> 5) - 1, at slot a & 31.
*/
class Processor : public Source
{
public:
    enum SlotGroupIndex : std::uint8_t
    {
        NameAndColourGroup = 0,
        BypassGroup = 1,
        OtherGroup = 2,
        AttributeGroup = 3,
        NumBuiltInGroups = 4
    };

    /** Slots of the name-and-colour group. */
    enum NameAndColourSlot : std::uint8_t
    {
        NameSlot = 0,
        ColourSlot = 1
    };

    static constexpr int NumOtherChanges = 5;

    Processor(ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id);
    ~Processor() override;

    /** Nothing for ignore; else marks the attribute's slot with n. An index
        whose group does not exist is dropped. The value is not stored. */
    void setAttribute(std::uint16_t index, float value, DispatchType n);

    /** Nothing when b equals the flag; else stores it and sends slot 0 of the
        bypass group with n (ignore still marks it). */
    void setBypassed(bool b, DispatchType n);

    /** Raises the attribute slots; slot counts never shrink. */
    void setNumAttributes(std::uint16_t n);

    /** Replaces the key (its text must outlive the source) and sends the name
        slot with sync. */
    void setName(const HashedCharPtr& id);

    /** Sends the colour slot with async. */
    void sendColourChange();

    bool isBypassed() const noexcept { return bypassed.load() != 0; }

    void addBypassListener(Listener& l, DispatchType n);
    void addNameAndColourListener(Listener& l, DispatchType n);
    void removeBypassListener(Listener& l);
    void removeNameAndColourListener(Listener& l);
    void removeAttributeListener(Listener& l, DispatchType n);

    /** One index: a single-slot registration; more: the sorted indexes as one
        slot-set registration per group. Indexes whose group does not exist
        are skipped. */
    void addAttributeListener(Listener& l, const std::uint16_t* indexes, int count, DispatchType n);

    int getNumSlotGroups() const override;
    SlotGroup* getSlotGroup(std::uint8_t index) override;

    /** The group that holds attribute a, or null. */
    SlotGroup* getAttributeGroup(std::uint16_t attributeIndex);

private:
    std::atomic<std::uint8_t> bypassed{0};
    SlotGroup nameAndColour;
    SlotGroup bypassGroup;
    SlotGroup other;
    SlotGroup attributes;
    juce::OwnedArray<SlotGroup> extraAttributeGroups;
};

/** A module source with two further groups, "intensity" and "othermod".
    Its slot-group enumeration is the base's, so flushes do not visit them. */
class Modulator : public Processor
{
public:
    Modulator(ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id);
    ~Modulator() override;

    SlotGroup& getIntensityGroup() noexcept { return intensity; }
    SlotGroup& getOtherModulatorGroup() noexcept { return otherMod; }

private:
    SlotGroup intensity;
    SlotGroup otherMod;
};

} // namespace library
} // namespace dispatch
} // namespace runa
