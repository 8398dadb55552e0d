/*
 * Climbs the parent chain and lets the nearest ancestor of the right type answer, even if its
 * keyboard is null; a null start gives null.
 */
#include "core/gui/ComponentWithKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

ComponentWithKeyboard::~ComponentWithKeyboard() = default;

juce::Component* ComponentWithKeyboard::findParentKeyboard(juce::Component* c)
{
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (auto* k = dynamic_cast<ComponentWithKeyboard*>(p))
            return k->getKeyboard();

    return nullptr;
}

} // namespace runa
