/*
 * Follows the pseudo-state of each drawn component of a styled tree and turns changes of it into
 * transitions. A paint reports its state to checkChanges, which stores it, applies the sheet to
 * registered components and adds or redirects items in the root's animator. Entries sit in a
 * vector found through a map keyed by raw address and sub-index, with a safe pointer to tell a
 * live component from a deleted one at the same address. The rest is the root itself, which owns
 * these parts, and an overlay that labels components with their selectors.
 */
#include "css/CSSRootComponent.h"

#include "css/ComponentSelectors.h"

#include <algorithm>
#include <functional>

namespace runa
{
namespace simple_css
{

StateWatcher::Entry* StateWatcher::findEntry(const juce::Component* c, int subIndex)
{
    const auto it = entryPlaces.find({c, subIndex});

    if (it == entryPlaces.end())
        return nullptr;

    auto& e = entries[it->second];

    // a deleted component's entry, whose place a new one may have taken
    return c == nullptr || e.component.getComponent() == c ? &e : nullptr;
}

const StateWatcher::Entry* StateWatcher::findEntry(const juce::Component* c, int subIndex) const
{
    return const_cast<StateWatcher*>(this)->findEntry(c, subIndex);
}

void StateWatcher::dropDeletedComponentsIfDue()
{
    // Sweeping only at twice the size left by the last sweep spreads its cost over the additions.
    // After a sweep that kept 100 in all, the next runs at 200; after one that kept 20, at 64.
    if (entries.size() + static_cast<size_t>(updateItems.size()) < std::max<size_t>(64, 2 * sweepSize))
        return;

    size_t kept = 0;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // An entry made for a null component also has an empty safe pointer; its null address
        // shows that it was never a deleted one, so it stays.
        if (entryAddresses[i] != nullptr && entries[i].component == nullptr)
            continue;

        // Closes the gaps in place and keeps the order: of live, deleted, live, the third moves to
        // place 1. Both vectors must move together, since they share their indices.
        if (kept != i)
        {
            entries[kept] = std::move(entries[i]);
            entryAddresses[kept] = entryAddresses[i];
        }

        ++kept;
    }

    entries.resize(kept);
    entryAddresses.resize(kept);
    // The moves have made the stored indices stale, so the map is built anew. It needs the saved
    // addresses, which are the keys used for lookup.
    entryPlaces.clear();

    for (size_t i = 0; i < entries.size(); ++i)
        entryPlaces[{entryAddresses[i], entries[i].subIndex}] = i;

    // remove_if only gathers the live items at the front; the range behind them is cut off next,
    // and their places are then numbered again.
    const auto live = std::remove_if(updateItems.begin(), updateItems.end(),
                                     [](const UpdateItem& item) { return item.component == nullptr; });
    updateItems.removeRange(static_cast<int>(live - updateItems.begin()), updateItems.size());
    updatePlaces.clear();

    for (int i = 0; i < updateItems.size(); ++i)
        updatePlaces[updateItems.getReference(i).address] = i;

    sweepSize = entries.size() + static_cast<size_t>(updateItems.size());
}

// Only an entry that already exists can report a change. A first sighting stores the state and
// returns it as its own previous one, so a component first drawn while hovered starts no
// transition.
std::pair<bool, int> StateWatcher::changeState(juce::Component* c, int subIndex, int state)
{
    if (auto* e = findEntry(c, subIndex))
    {
        if (e->state == state)
            return {false, state};

        const auto previous = e->state;
        e->state = state;
        return {true, previous};
    }

    // Must come before the lookup below, because a sweep moves entries and would make an index
    // found earlier point to the wrong one.
    dropDeletedComponentsIfDue();

    Entry fresh;
    fresh.component = c;
    fresh.subIndex = subIndex;
    fresh.state = state;

    if (const auto it = entryPlaces.find({c, subIndex}); it != entryPlaces.end())
    {
        // the place of a deleted component's entry
        entries[it->second] = std::move(fresh);
    }
    else
    {
        // The size before the push is the index the new entry will get.
        entryPlaces[{c, subIndex}] = entries.size();
        entries.push_back(std::move(fresh));
        entryAddresses.push_back(c);
    }

    return {false, state};
}

// Stores the state first, then uses the previous one it got back as the start of the transitions.
bool StateWatcher::checkChanges(juce::Component* c, const StyleSheet::Ptr& sheet, int currentState, int subIndex)
{
    const auto change = changeState(c, subIndex, currentState);
    const auto changed = change.first;
    const auto previous = change.second;

    if (const auto it = updatePlaces.find(c); it != updatePlaces.end() && c != nullptr)
    {
        auto& item = updateItems.getReference(it->second);

        // Only the component as a whole, sub-index -1, is set up, not its parts. Without a sheet
        // the item stays as it was, so a first set-up still happens at a later check that has one.
        if (item.component.getComponent() == c && subIndex == -1 && (!item.updated || changed) && sheet != nullptr)
        {
            sheet->setupComponent(&root, c, currentState);
            item.updated = true;
        }
    }

    if (changed && sheet != nullptr && c != nullptr)
    {
        sheet->forEachProperty(static_cast<int>(PseudoElementType::All),
                               [&](PseudoElementType element, Property& p)
                               {
                                   startTransitionForChange(c, subIndex, sheet, static_cast<int>(element), p, previous,
                                                            currentState);
                                   return false;
                               });
    }

    return changed;
}

// Compares the property's values in the two states and, if they differ and a transition applies,
// redirects the running item or adds a new one.
void StateWatcher::startTransitionForChange(juce::Component* c, int subIndex, const StyleSheet::Ptr& sheet, int element,
                                            const Property& p, int previous, int current)
{
    const auto before = p.getValue(previous);
    const auto after = p.getValue(current);

    if ((!before.isActive() && !after.isActive()) || before.value == after.value)
        return;

    // A transition with neither duration nor delay counts as none, so the search goes on to the
    // next candidate.
    auto counts = [](const TransitionData& t) { return t.active && (t.duration > 0.0 || t.delay > 0.0); };

    // The state being entered decides first, then the state being left, then the value stored for
    // state 0. A transition given only in the plain rule thus serves both entering and leaving a
    // hover.
    auto transition = sheet->getTransitionOrDefault(element, after.transition);

    if (!counts(transition))
        transition = sheet->getTransitionOrDefault(element, before.transition);

    if (!counts(transition))
    {
        for (const auto& v : p.values)
        {
            if (v.first == 0)
            {
                transition = v.second.transition;
                break;
            }
        }
    }

    if (!counts(transition))
        return;

    PropertyKey startKey(p.name, previous);
    startKey.element = element;
    PropertyKey endKey(p.name, current);
    endKey.element = element;

    // At most one item is wanted per sheet, component, sub-index, property and element. A second
    // one would animate the same value towards another end.
    for (auto* item : animator.items)
    {
        if (item->css == sheet && item->target.getComponent() == c && item->subIndex == subIndex &&
            item->startKey.name == p.name && item->startKey.element == element)
        {
            // Without a timing function the progress is used as it is, which is linear.
            const auto eased =
                item->transitionData.timing ? item->transitionData.timing(item->progress) : item->progress;
            // A start that is already a mixed value is cut at its first "~", so the string built
            // below keeps exactly three parts.
            const auto start = item->intermediateValue.isNotEmpty()
                                   ? item->intermediateValue.upToFirstOccurrenceOf("~", false, false)
                                   : sheet->getPropertyValueString(item->startKey);

            // Records where the running transition stood as start, end and eased position. One
            // from 10px to 20px interrupted halfway, with linear timing, gives "10px~20px~0.500";
            // progress then starts again at 0 towards the new end.
            item->intermediateValue =
                start + "~" + sheet->getPropertyValueString(item->endKey) + "~" + juce::String(eased, 3);
            item->progress = 0.0;
            item->endKey = endKey;
            return;
        }
    }

    auto item = std::make_unique<Animator::Item>();
    item->target = c;
    item->subIndex = subIndex;
    item->css = sheet;
    item->transitionData = transition;
    item->startKey = startKey;
    item->endKey = endKey;

    // The wait is measured in durations: a delay of 0.2 with a duration of 0.4 gives 0.5. The test
    // on the duration also keeps the division from being by zero.
    if (transition.delay > 0.0 && transition.duration > 0.0)
        item->waitCounter = transition.delay / transition.duration;

    animator.items.add(item.release());
}

bool StateWatcher::ShadowSlot::set(const std::vector<ShadowParameters>& list)
{
    // The length is compared first, so the loop never reads past the end of the stored list.
    auto same = list.size() == shadows.size();

    for (size_t i = 0; same && i < list.size(); i++)
    {
        const auto& a = list[i];
        const auto& b = shadows[i];
        same = a.colour == b.colour && a.radius == b.radius && a.offset == b.offset && a.spread == b.spread &&
               a.inner == b.inner;
    }

    if (!same)
        shadows = list;

    // The renderer is given the slot's own list, not the caller's, which may be a temporary.
    renderer.setShadows(shadows);
    return !same;
}

void StateWatcher::Entry::renderShadow(juce::Graphics& g, const juce::Path& p,
                                       const std::vector<ShadowParameters>& list, bool inner)
{
    if (list.empty())
        return;

    // Outer and inner shadows have a slot each; in a shared one, drawing both in one paint would
    // replace the list every time.
    auto& slot = shadows[inner ? InnerBox : OuterBox];
    slot.set(list);
    slot.renderer.render(g, p, inner);
}

void StateWatcher::Entry::renderTextShadow(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                           const juce::Font& font, const std::vector<ShadowParameters>& list,
                                           bool inner, juce::Justification justification)
{
    if (list.empty())
        return;

    auto& slot = shadows[inner ? InnerText : OuterText];
    slot.set(list);

    // The text is laid out on a single line and turned into an outline, so that text shadows go
    // through the same path renderer as box shadows.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1);
    juce::Path path;
    glyphs.createPath(path);
    slot.renderer.render(g, path, inner);
}

// The reference holds only until the next state is stored, since that can grow or compact the
// vector. Callers without an entry all share the default one, including its shadow slots.
StateWatcher::Entry& StateWatcher::getEntry(juce::Component* c, int subIndex)
{
    if (c != nullptr)
        if (auto* e = findEntry(c, subIndex))
            return *e;

    return defaultEntry;
}

int StateWatcher::getLastState(juce::Component* c, int subIndex) const
{
    const auto* e = findEntry(c, subIndex);
    return e != nullptr ? e->state : 0;
}

bool StateWatcher::hasEntry(juce::Component* c, int subIndex) const
{
    return c == nullptr || findEntry(c, subIndex) != nullptr;
}

void StateWatcher::registerComponentToUpdate(juce::Component* c)
{
    if (const auto it = updatePlaces.find(c); it != updatePlaces.end())
    {
        auto& item = updateItems.getReference(it->second);

        // Keeps the updated flag of a live component, so registering it twice does not apply its
        // sheet again.
        if (item.component.getComponent() == c)
            return;

        // a deleted component's place: the new one is seen afresh
        item = {c, c, false};
        return;
    }

    // The sweep renumbers the items, so it has to run before the size is taken as the new place.
    dropDeletedComponentsIfDue();
    updatePlaces[c] = updateItems.size();
    updateItems.add({c, c, false});
}

CSSRootComponent::CSSRootComponent() : stateWatcher(*this, animator)
{
    css.setAnimator(&animator);
}

CSSRootComponent::~CSSRootComponent()
{
    infoOverlay.reset();
}

// The cast is tested because the mix-in is not itself a component; the overlay's constructor casts
// to a reference, which would throw. Asking to show an open overlay leaves it as it is.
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
    // Lets clicks through to the components underneath, which the overlay covers completely.
    setInterceptsMouseClicks(false, false);
    rebuild();
}

// Takes a snapshot of the tree: later moves, additions or removals show only after another
// rebuild.
void CSSRootComponent::InfoOverlay::rebuild()
{
    items.clear();
    auto& rootComponent = dynamic_cast<juce::Component&>(root);

    // A std::function, because a lambda can call itself only through a named variable that it
    // captures.
    std::function<void(juce::Component&)> visit = [&](juce::Component& c)
    {
        if (&c != this && c.isShowing())
        {
            auto item = std::make_unique<Item>();
            for (const auto& s : getClassSelectors(c))
                addSelectorToList(item->selectors, s);

            // a viewport is labelled with the id of what it scrolls
            auto* viewport = dynamic_cast<juce::Viewport*>(&c);
            auto& idSource =
                viewport != nullptr && viewport->getViewedComponent() != nullptr ? *viewport->getViewedComponent() : c;

            if (const auto id = getIdSelector(idSource); id.type != SelectorType::None)
                addSelectorToList(item->selectors, id);

            // Converted to the root's coordinates, which are also the overlay's, as it fills the
            // root from its origin.
            item->area = rootComponent.getLocalArea(&c, c.getLocalBounds()).toFloat();
            item->labelArea = item->area;
            item->component = &c;

            // A component without selectors gets no label, and its item is freed here, but its
            // children are still visited.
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

        // Labels that start at the same corner are moved down once for each earlier one: with tall
        // areas the second lies 18 pixels lower and the third 36. The step is limited to the
        // height left, so that height never turns negative.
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

    // The 6 pixels added make up for the inset of 3 on either side, which leaves the text its full
    // width.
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
