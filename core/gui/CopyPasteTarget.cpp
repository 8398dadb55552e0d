/*
 * Lets a component take and give up the copy-and-paste focus. A process-wide function maps the
 * component to the object responsible for it, which is told when the focus is taken or dismissed,
 * while the target keeps its own flag for the outline.
 */
#include "core/gui/CopyPasteTarget.h"

#include <atomic>

namespace runa
{
namespace
{
std::atomic<CopyPasteTarget::HandlerFunction*> copyPasteHandlerFunction{nullptr};
}

CopyPasteTargetHandler::~CopyPasteTargetHandler() = default;

CopyPasteTarget::CopyPasteTarget() = default;

CopyPasteTarget::~CopyPasteTarget()
{
    masterReference.clear();
}

void CopyPasteTarget::setHandlerFunction(HandlerFunction* handler)
{
    copyPasteHandlerFunction = handler;
}

CopyPasteTarget::HandlerFunction* CopyPasteTarget::getHandlerFunction() noexcept
{
    return copyPasteHandlerFunction;
}

CopyPasteTargetHandler* CopyPasteTarget::findHandler()
{
    auto* handler = getHandlerFunction();
    auto* component = dynamic_cast<juce::Component*>(this);

    if (handler == nullptr || component == nullptr || !handler->getHandlerForComponent)
        return nullptr;

    return handler->getHandlerForComponent(component);
}

void CopyPasteTarget::grabCopyAndPasteFocus()
{
    if (auto* responsible = findHandler())
    {
        responsible->setCopyAndPasteFocus(this);
        // Set after the handler is told, so a handler that deselects the previous target leaves
        // the flag on even if that target is this one.
        selected = true;
        dynamic_cast<juce::Component*>(this)->repaint();
    }
}

void CopyPasteTarget::dismissCopyAndPasteFocus()
{
    auto* component = dynamic_cast<juce::Component*>(this);

    if (!selected || getHandlerFunction() == nullptr || component == nullptr)
        return;

    // When nobody is responsible for the component any more, the flag is still cleared below.
    if (auto* responsible = findHandler())
        responsible->setCopyAndPasteFocus(nullptr);

    selected = false;
    component->repaint();
}

void CopyPasteTarget::deselect()
{
    // Only the flag changes and the handler is not told, so a handler may call this from
    // setCopyAndPasteFocus without being called back.
    selected = false;

    if (auto* component = dynamic_cast<juce::Component*>(this))
        component->repaint();
}

void CopyPasteTarget::paintOutlineIfSelected(juce::Graphics& g)
{
    auto* component = dynamic_cast<juce::Component*>(this);

    if (!selected || component == nullptr)
        return;

    g.setColour(juce::Colour(0xff90ffb1).withAlpha(0.3f));
    g.drawRect(component->getLocalBounds(), 1);
}

} // namespace runa
