#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>
#include <vector>

namespace runa::multipage
{

namespace factory
{
class Button;
}

/** The radio groups of a dialog's buttons: the buttons of one ID below the
    same search root (the first ancestor that is no element), in the order
    a depth-first walk meets them. A button asks for its group in postInit;
    while a page is built (a ScopedBuild lives), the groups asked for are
    collected when the outermost build ends, with one walk of each search
    root, so that every member finds the others and a page of many buttons
    costs no walk per button. Outside a build a button's group is collected
    at once. Message thread. */
class RadioGroups
{
public:
    /** The components of a group, which its members share, and the choice
        they were last all set to show. */
    struct Group
    {
        juce::Array<juce::Component::SafePointer<juce::Button>> buttons;
        int shownChoice = std::numeric_limits<int>::min();
    };

    struct ScopedBuild
    {
        explicit ScopedBuild(RadioGroups& g);
        ~ScopedBuild();

        RadioGroups& groups;
        JUCE_DECLARE_NON_COPYABLE(ScopedBuild)
    };

    /** Sets the button's group and index (none for a lone button) and shows
        the group's stored choice, now or when the build ends. */
    void request(factory::Button& button);

private:
    void collect();

    int depth = 0;
    std::vector<juce::Component::SafePointer<factory::Button>> pending;
};

} // namespace runa::multipage
