#pragma once

#include "core/dispatch/CharPtr.h"
#include "core/dispatch/StringBuilder.h"

namespace juce
{
class String;
}

namespace runa
{
namespace dispatch
{

/** A four-component dotted path (source manager, source, slot group, slot)
    addressing parts of the dispatch system; any component may be the
    wildcard "*".

    A path made from text keeps the text in its own builder and its
    components point into it, so a path is self-contained (copies re-point
    their components into their own copy of the text).
*/
class HashedPath
{
public:
    enum Component
    {
        SourceManagerComponent = 0,
        SourceComponent = 1,
        SlotGroupComponent = 2,
        SlotComponent = 3,
        NumComponents = 4
    };

    /** Four wildcards, no text. */
    HashedPath() noexcept;

    /** Copies the text and parses it: components separated by '.', a '*'
        makes its component a wildcard and must be followed by '.' or the end,
        text beyond the fourth component is ignored, missing components stay
        wildcards. Throws a failed juce::Result with "expected token" for a
        text that begins with '.' and "expected '.'" for a character after a
        '*' inside a component. */
    explicit HashedPath(const CharPtr& text);

    HashedPath(const HashedPath& other);
    HashedPath& operator=(const HashedPath& other);

    /** Every component matches the other's by the key rule. */
    bool matches(const HashedPath& other) const noexcept;

    const HashedCharPtr& operator[](int index) const noexcept { return components[index & 3]; }

    const HashedCharPtr& getSourceManager() const noexcept { return components[SourceManagerComponent]; }
    const HashedCharPtr& getSource() const noexcept { return components[SourceComponent]; }
    const HashedCharPtr& getSlotGroup() const noexcept { return components[SlotGroupComponent]; }
    const HashedCharPtr& getSlot() const noexcept { return components[SlotComponent]; }

    /** The text the path was made from (empty for the default path). */
    juce::String toString() const;

private:
    void parse();
    void copyFrom(const HashedPath& other);

    HashedCharPtr components[NumComponents];
    StringBuilder text;
};

} // namespace dispatch
} // namespace runa
