#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class ToggleButtonList;

/** A property-panel row of toggles that edits a value holding a 64-bit bit mask: toggle i is bit i. */
class ToggleButtonListPropertyComponent : public juce::PropertyComponent
{
public:
    ToggleButtonListPropertyComponent(const juce::String& name, const juce::Value& valueToEdit,
                                      const juce::StringArray& itemNames);
    ~ToggleButtonListPropertyComponent() override;

    /** Reads the value into the bit set and sets every toggle from its bit without notification. */
    void refresh() override;

    /** Sets the bit of the toggle and writes the whole set into the value. */
    void toggleButtonWasClicked(ToggleButtonList* list, int index, bool state);

    void resized() override;

    ToggleButtonList& getList() noexcept;
    const juce::BigInteger& getBits() const noexcept { return bits; }
    juce::Value& getValue() noexcept { return value; }

    static juce::BigInteger toBits(juce::int64 mask);
    static juce::int64 toMask(const juce::BigInteger& bits);

private:
    struct ListHolder;

    juce::BigInteger bits;
    std::unique_ptr<ListHolder> holder;
    juce::Value value;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE(ToggleButtonListPropertyComponent)
};

} // namespace runa
