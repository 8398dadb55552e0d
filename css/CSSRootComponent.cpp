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

CSSRootComponent::~CSSRootComponent()
{
    infoOverlay.reset();
}

void CSSRootComponent::showInfo(bool shouldShow)
{
    if (!shouldShow)
        infoOverlay.reset();
    else if (infoOverlay == nullptr && dynamic_cast<juce::Component*>(this) != nullptr)
        infoOverlay = std::make_unique<InfoOverlay>(*this);
}

CSSRootComponent::InfoOverlay::InfoOverlay(CSSRootComponent& r) : root(r)
{
    auto& rootComponent = dynamic_cast<juce::Component&>(r);
    rootComponent.addAndMakeVisible(this);
    setBounds(rootComponent.getLocalBounds());
    toFront(false);
    setInterceptsMouseClicks(false, false);
    rebuild();
}

void CSSRootComponent::InfoOverlay::rebuild()
{
    items.clear();
    auto& rootComponent = dynamic_cast<juce::Component&>(root);

    std::function<void(juce::Component&)> visit = [&](juce::Component& c)
    {
        if (&c != this && c.isShowing())
        {
            auto item = std::make_unique<Item>();
            item->selectors = getClassSelectors(c);

            if (const auto id = getIdSelector(c); id.type != SelectorType::None)
                item->selectors.add(id);

            item->area = rootComponent.getLocalArea(&c, c.getLocalBounds()).toFloat();
            item->labelArea = item->area;
            item->component = &c;

            if (!item->selectors.isEmpty())
            {
                item->sheet = root.css.getForComponent(&c);
                items.add(item.release());
            }
        }

        for (auto* child : c.getChildren())
            if (child != this)
                visit(*child);
    };

    visit(rootComponent);

    for (int i = 0; i < items.size(); i++)
    {
        auto* item = items[i];

        for (int j = 0; j < i; j++)
        {
            if (items[j]->area.getPosition() == item->area.getPosition())
            {
                const auto delta = juce::jmin(18.0f, item->labelArea.getHeight());
                item->labelArea.setY(item->labelArea.getY() + delta);
                item->labelArea.setHeight(item->labelArea.getHeight() - delta);
            }
        }
    }

    repaint();
}

void CSSRootComponent::InfoOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0x99444444));

    for (auto* item : items)
        item->draw(g);
}

void CSSRootComponent::InfoOverlay::Item::draw(juce::Graphics& g) const
{
    juce::String text;

    for (const auto& s : selectors)
        text << s.toString() << " ";

    const auto colour = juce::Colour::fromHSL(0.27f, 0.7f, 0.8f, 1.0f);
    g.setColour(colour.withAlpha(0.4f));
    g.drawRect(area, 1.0f);

    const juce::Font font("Consolas", 14.0f, juce::Font::plain);
    g.setFont(font);

    auto textArea = labelArea.withWidth(font.getStringWidthFloat(text) + 6.0f).reduced(3.0f);
    textArea.setSize(juce::jmax(0.0f, textArea.getWidth()), juce::jmax(0.0f, textArea.getHeight()));

    g.setColour(colour);
    g.drawText(text, textArea, juce::Justification::topLeft, true);
}

CSSRootComponent* CSSRootComponent::find(juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* root = dynamic_cast<CSSRootComponent*>(c))
            return root;

    return nullptr;
}

} // namespace simple_css
} // namespace runa
