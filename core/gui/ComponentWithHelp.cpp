/*
 * Veils components while a shared help mode is on. Each component registers with its handler on
 * construction and leaves it on destruction; toggling the mode repaints the registered ones, and
 * paintHelp and openHelp do nothing while it is off. Both sides refer to each other weakly, so
 * either may be destroyed first.
 */
#include "core/gui/ComponentWithHelp.h"

namespace runa
{
namespace
{

/** A circled question mark. */
juce::Path createHelpQuestionIcon()
{
    juce::Path ring;
    // Even-odd filling turns the two ellipses into a band 9 units thick: a point in the middle
    // lies inside both and stays empty.
    ring.setUsingNonZeroWinding(false);
    ring.addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    ring.addEllipse(9.0f, 9.0f, 82.0f, 82.0f);

    juce::Path hook;
    hook.addCentredArc(50.0f, 38.0f, 14.0f, 14.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                       juce::MathConstants<float>::pi * 0.75f, true);
    hook.lineTo(50.0f, 62.0f);

    juce::Path mark;
    juce::PathStrokeType(10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(mark, hook);

    // The rounded end of the 10 unit stroke reaches y = 67 and the dot starts at 70; an overlap
    // would be cut out by the ring's even-odd rule.
    mark.addEllipse(44.0f, 70.0f, 12.0f, 12.0f);

    ring.addPath(mark);
    return ring;
}

} // namespace

ComponentWithHelp::GlobalHandler::GlobalHandler() = default;

ComponentWithHelp::GlobalHandler::~GlobalHandler()
{
    masterReference.clear();
    registeredComponents.clear();
}

void ComponentWithHelp::GlobalHandler::registerComponent(ComponentWithHelp* c)
{
    if (c == nullptr)
        return;

    for (auto& r : registeredComponents)
        if (r.get() == c)
            return;

    registeredComponents.add(c);
}

void ComponentWithHelp::GlobalHandler::deregisterComponent(ComponentWithHelp* c)
{
    // Runs backwards so that a removal does not shift entries still to be tested.
    for (int i = registeredComponents.size(); --i >= 0;)
        if (registeredComponents.getReference(i).get() == c)
            registeredComponents.remove(i);
}

void ComponentWithHelp::GlobalHandler::toggleHelp()
{
    helpMode = !helpMode;

    for (auto& r : registeredComponents)
        if (auto* component = dynamic_cast<juce::Component*>(r.get()))
            component->repaint();
}

ComponentWithHelp::ComponentWithHelp(GlobalHandler* h) : helpIcon(createHelpQuestionIcon()), handler(h)
{
    if (h != nullptr)
        h->registerComponent(this);
}

ComponentWithHelp::~ComponentWithHelp()
{
    // Must come before the weak references are cleared: deregisterComponent compares pointers, and
    // a cleared reference gives null and would match nothing.
    if (auto* h = handler.get())
        h->deregisterComponent(this);

    masterReference.clear();
}

void ComponentWithHelp::openHelp()
{
    if (auto* h = handler.get(); h != nullptr && h->isHelpEnabled())
        h->showHelp(this);
}

void ComponentWithHelp::paintHelp(juce::Graphics& g)
{
    auto* h = handler.get();
    auto* component = dynamic_cast<juce::Component*>(this);

    if (h == nullptr || !h->isHelpEnabled() || component == nullptr)
        return;

    g.fillAll(juce::Colours::black.withAlpha(0.5f));

    const auto area = component->getLocalBounds().toFloat().withSizeKeepingCentre(30.0f, 30.0f);
    const auto hovered = component->isMouseOver(true);

    g.setColour(hovered ? juce::Colour(0xff90ffb1) : juce::Colours::white.withAlpha(0.5f));
    g.fillPath(helpIcon, helpIcon.getTransformToScaleToFit(area, true));
}

} // namespace runa
