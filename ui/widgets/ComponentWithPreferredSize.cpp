#include "ui/widgets/ComponentWithPreferredSize.h"

namespace runa
{

// a deleted child leaves its parent itself, whichever base goes first
ComponentWithPreferredSize::~ComponentWithPreferredSize() = default;

int ComponentWithPreferredSize::getPreferredWidth() const
{
    int w = 0;

    for (const auto& c : children)
        if (c->getComponent()->isVisible())
            w = juce::jmax(w, c->getPreferredWidth());

    return w == 0 ? 0 : w + settings.marginLeft + settings.marginRight;
}

int ComponentWithPreferredSize::getPreferredHeight() const
{
    int h = 0, n = 0;

    for (const auto& c : children)
        if (c->getComponent()->isVisible())
        {
            h += c->getPreferredHeight();
            ++n;
        }

    if (n == 0)
        return 0;

    return h + (n - 1) * settings.padding + settings.marginTop + settings.marginBottom;
}

void ComponentWithPreferredSize::addChildWithPreferredSize(std::unique_ptr<ComponentWithPreferredSize> child)
{
    if (child == nullptr)
        return;

    asComponent->addAndMakeVisible(child->getComponent());
    children.push_back(std::move(child));
}

void ComponentWithPreferredSize::layoutChildren()
{
    if (settings.layout != Layout::ChildrenAsRows)
        return;

    const int width = juce::jmax(0, asComponent->getWidth() - settings.marginLeft - settings.marginRight);
    int y = settings.marginTop;

    for (auto& c : children)
    {
        auto* comp = c->getComponent();

        if (!comp->isVisible())
            continue;

        const int w = settings.stretchChildren ? width : juce::jmin(width, c->getPreferredWidth());
        comp->setBounds(settings.marginLeft, y, w, c->getPreferredHeight());
        y += c->getPreferredHeight() + settings.padding;
    }
}

void ComponentWithPreferredSize::resetSize()
{
    ComponentWithPreferredSize* outermost = this;

    for (auto* p = asComponent->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* b = dynamic_cast<ComponentWithPreferredSize*>(p))
            outermost = b;

    auto* c = outermost->getComponent();
    c->setSize(outermost->getPreferredWidth(), outermost->getPreferredHeight());
    outermost->layoutChildren();
}

PrefferedSizeWrapper::PrefferedSizeWrapper(std::unique_ptr<juce::Component> c, int w, int h)
    : ComponentWithPreferredSize(this), content(std::move(c)), width(w), height(h)
{
    if (content != nullptr)
        addAndMakeVisible(*content);

    setSize(w, h);
}

std::unique_ptr<ComponentWithPreferredSize>
ComponentWithPreferredSize::BodyFactory::createBody(const juce::var& v) const
{
    for (auto* f = this; f != nullptr; f = f->parent)
        for (auto it = f->creators.rbegin(); it != f->creators.rend(); ++it)
            if (auto* body = (*it)(f->component, v))
                return std::unique_ptr<ComponentWithPreferredSize>(body);

    return nullptr;
}

} // namespace runa
