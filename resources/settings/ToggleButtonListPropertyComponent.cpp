/*
 * Shows a 64-bit mask as a list of toggles and writes clicks back to the bound value. refresh()
 * carries the value into bits and on to the toggles; a click travels from the list through
 * ListHolder to toggleButtonWasClicked(), which updates bits and stores the new mask. The bit set
 * is the working copy between the two directions, so refresh() must run after the value changes
 * elsewhere and before the next click.
 */
#include "resources/settings/ToggleButtonListPropertyComponent.h"

#include "core/util/StoredNumber.h"
#include "ui/frontend/ToggleButtonList.h"

namespace runa
{

/** The list and the listener it reports to; kept here so that the header needs no widget header. */
struct ToggleButtonListPropertyComponent::ListHolder : public ToggleButtonList::Listener
{
    ListHolder(ToggleButtonListPropertyComponent& o, const juce::StringArray& names) : owner(o), list(names, this) {}

    void onToggleClicked(ToggleButtonList* l, int index, bool state) override
    {
        owner.toggleButtonWasClicked(l, index, state);
    }

    void onPeriodicCheck(ToggleButtonList*) override {}

    ToggleButtonListPropertyComponent& owner;
    ToggleButtonList list;
};

ToggleButtonListPropertyComponent::ToggleButtonListPropertyComponent(const juce::String& name,
                                                                     const juce::Value& valueToEdit,
                                                                     const juce::StringArray& itemNames)
    : juce::PropertyComponent(name, 25), holder(std::make_unique<ListHolder>(*this, itemNames)), value(valueToEdit),
      items(itemNames)
{
    addAndMakeVisible(holder->list);
    setPreferredHeight(holder->list.getHeight());
    refresh();
}

ToggleButtonListPropertyComponent::~ToggleButtonListPropertyComponent()
{
    // The holder owns the list, so it is taken off the component before being deleted.
    removeAllChildren();
    holder = nullptr;
}

ToggleButtonList& ToggleButtonListPropertyComponent::getList() noexcept
{
    return holder->list;
}

juce::BigInteger ToggleButtonListPropertyComponent::toBits(juce::int64 mask)
{
    juce::BigInteger b;
    // Unsigned, so that bit 63 shifts like the others: a mask of 5 sets bits 0 and 2, and -1 sets
    // all 64.
    const auto u = static_cast<juce::uint64>(mask);

    for (int i = 0; i < 64; ++i)
        if (((u >> i) & 1u) != 0)
            b.setBit(i);

    return b;
}

juce::int64 ToggleButtonListPropertyComponent::toMask(const juce::BigInteger& b)
{
    juce::uint64 u = 0;

    // Bits from 64 upwards are dropped; bit 63 alone gives the smallest negative int64.
    for (int i = 0; i < 64; ++i)
        if (b[i])
            u |= (juce::uint64(1) << i);

    return static_cast<juce::int64>(u);
}

void ToggleButtonListPropertyComponent::refresh()
{
    bits = toBits(StoredNumber::toInt64(value.getValue()));

    // Without notification, since showing a value must not count as a click and write it back.
    for (int i = 0; i < holder->list.getNumButtons(); ++i)
        holder->list.setToggleAt(i, bits[i], juce::dontSendNotification);
}

void ToggleButtonListPropertyComponent::toggleButtonWasClicked(ToggleButtonList*, int index, bool state)
{
    if (index < 0)
        return;

    // Bits that have no toggle survive: with two toggles and a mask of 9, switching on toggle 1
    // stores 11, bit 3 included.
    bits.setBit(index, state);
    value.setValue(toMask(bits));
}

void ToggleButtonListPropertyComponent::resized()
{
    holder->list.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

} // namespace runa
