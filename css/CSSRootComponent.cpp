#include "css/CSSRootComponent.h"

#include "css/ComponentSelectors.h"

namespace runa
{
namespace simple_css
{

bool StateWatcher::checkChanges(juce::Component* c, const StyleSheet::Ptr& sheet, int currentState, int subIndex)
{
    juce::ignoreUnused(sheet);

    for (auto& e : entries)
    {
        if (e.component.getComponent() == c && e.subIndex == subIndex)
        {
            const auto changed = e.state != currentState;
            e.state = currentState;
            return changed;
        }
    }

    entries.removeIf([](const Entry& e) { return e.component == nullptr; });
    entries.add({c, subIndex, currentState});
    return false;
}

int StateWatcher::getLastState(juce::Component* c, int subIndex) const
{
    for (const auto& e : entries)
        if (e.component.getComponent() == c && e.subIndex == subIndex)
            return e.state;

    return 0;
}

bool StateWatcher::hasEntry(juce::Component* c, int subIndex) const
{
    if (c == nullptr)
        return true;

    for (const auto& e : entries)
        if (e.component.getComponent() == c && e.subIndex == subIndex)
            return true;

    return false;
}

void StateWatcher::registerComponentToUpdate(juce::Component* c)
{
    for (const auto& existing : componentsToUpdate)
        if (existing.getComponent() == c)
            return;

    componentsToUpdate.add(c);
    updateStates.add(c != nullptr ? getPseudoState(*c) : 0);
}

void StateWatcher::unregisterComponent(juce::Component* c)
{
    for (int i = componentsToUpdate.size(); --i >= 0;)
    {
        if (componentsToUpdate[i].getComponent() == c)
        {
            componentsToUpdate.remove(i);
            updateStates.remove(i);
        }
    }
}

void StateWatcher::checkRegisteredComponents()
{
    for (int i = componentsToUpdate.size(); --i >= 0;)
    {
        auto* c = componentsToUpdate[i].getComponent();

        if (c == nullptr)
        {
            componentsToUpdate.remove(i);
            updateStates.remove(i);
            continue;
        }

        const auto state = getPseudoState(*c);

        if (state != updateStates[i])
        {
            updateStates.set(i, state);
            c->repaint();
        }
    }
}

CSSRootComponent::CSSRootComponent() : stateWatcher(*this, animator)
{
    css.setAnimator(&animator);
}

CSSRootComponent::~CSSRootComponent() = default;

CSSRootComponent* CSSRootComponent::find(juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* root = dynamic_cast<CSSRootComponent*>(c))
            return root;

    return nullptr;
}

} // namespace simple_css
} // namespace runa
