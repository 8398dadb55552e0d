#include "ui/widgets/ZoomableViewport.h"

namespace runa
{

ZoomableViewport::Holder::Holder(juce::Component* c, juce::Rectangle<int> t) : target(t), content(c)
{
    if (content != nullptr)
    {
        addAndMakeVisible(*content);
        setSize(content->getWidth() + 20, content->getHeight() + 52);
    }
}

void ZoomableViewport::Holder::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1d1d1d));
    g.setColour(juce::Colours::white.withAlpha(0.7f));

    if (content != nullptr)
        g.drawText(content->getName(), getLocalBounds().removeFromTop(32).reduced(10, 0),
                   juce::Justification::centredLeft, true);
}

void ZoomableViewport::Holder::resized()
{
    if (content != nullptr)
        content->setTopLeftPosition(10, 42);
}

ZoomableViewport::ZoomableViewport() = default;

ZoomableViewport::~ZoomableViewport()
{
    currentModalWindow = nullptr;
    content = nullptr;
}

void ZoomableViewport::setNewContent(juce::Component* newContent, juce::Component*)
{
    content.reset(newContent);

    if (content != nullptr)
    {
        addAndMakeVisible(*content, 0);
        resized();
    }
}

void ZoomableViewport::setCurrentModalWindow(juce::Component* c, juce::Rectangle<int> target)
{
    currentModalWindow = nullptr;

    if (c == nullptr)
        return;

    currentModalWindow = std::make_unique<Holder>(c, target);
    addAndMakeVisible(*currentModalWindow);
    currentModalWindow->setCentrePosition(getLocalBounds().getCentre());
}

void ZoomableViewport::checkDragScroll(const juce::MouseEvent& e, bool isMouseUp)
{
    auto* parent = e.eventComponent != nullptr ? e.eventComponent->getParentComponent() : nullptr;

    if (parent == nullptr)
        return;

    auto* vp = dynamic_cast<ZoomableViewport*>(parent);

    if (vp == nullptr)
        vp = parent->findParentComponentOfClass<ZoomableViewport>();

    if (vp != nullptr)
        vp->dragScrolling = !isMouseUp;
}

void ZoomableViewport::resized()
{
    if (content != nullptr && content->getBounds().isEmpty())
        content->setBounds(getLocalBounds());
}

} // namespace runa
