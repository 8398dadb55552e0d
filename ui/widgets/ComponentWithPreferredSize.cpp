/*
 * Sizes a tree of components from the inside out and places the children in rows or columns.
 * Measuring asks each visible child for its preferred size, which may in turn measure that child's
 * own children; layout then cuts the same sizes and gaps from the component's bounds. The two
 * halves must keep the same rules for hidden children, empty sizes and padding, or children will
 * not fit the size that was measured. The last part builds bodies from a value by asking a chain
 * of creator functions.
 */
#include "ui/widgets/ComponentWithPreferredSize.h"

namespace runa
{

// a deleted child leaves its parent itself, whichever base goes first
ComponentWithPreferredSize::~ComponentWithPreferredSize() = default;

int ComponentWithPreferredSize::getPreferredWidth() const
{
    // Layout::None is measured like rows, although layoutChildren then places nothing.
    return settings.layout == Layout::ChildrenAsColumns ? getHorizontalLayoutWidth() : getVerticalLayoutWidth();
}

int ComponentWithPreferredSize::getPreferredHeight() const
{
    return settings.layout == Layout::ChildrenAsColumns ? getHorizontalLayoutHeight() : getVerticalLayoutHeight();
}

namespace preferred_size_cpp
{
using Children = std::vector<std::unique_ptr<ComponentWithPreferredSize>>;
using Measure = int (ComponentWithPreferredSize::*)() const;

int largest(const Children& children, Measure m)
{
    int size = 0;

    // Hidden children do not count, and the result is 0 when none is visible.
    for (const auto& c : children)
        if (c->getComponent()->isVisible())
            size = juce::jmax(size, ((*c).*m)());

    return size;
}

// the visible sizes, each taking space followed by a gap unless it ends the list
int sumWithGaps(const Children& children, Measure m, int gap)
{
    int sum = 0;

    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto& c = children[i];

        if (!c->getComponent()->isVisible())
            continue;

        const int size = ((*c).*m)();
        sum += size;

        // An empty child adds no gap: sizes 10, 0 and 20 with a gap of 5 give 10 + 5 + 0 + 20 =
        // 35. layoutChildren skips the padding for a zero size in the same way.
        if (size != 0 && i + 1 < children.size())
            sum += gap;
    }

    return sum;
}
} // namespace preferred_size_cpp

int ComponentWithPreferredSize::getVerticalLayoutWidth() const
{
    // The margins are added even when no child is visible.
    return preferred_size_cpp::largest(children, &ComponentWithPreferredSize::getPreferredWidth) + settings.marginLeft +
           settings.marginRight;
}

int ComponentWithPreferredSize::getVerticalLayoutHeight() const
{
    const int h =
        preferred_size_cpp::sumWithGaps(children, &ComponentWithPreferredSize::getPreferredHeight, settings.padding);
    // Without content the margins vanish too, so an empty container reports 0 and costs its parent
    // no gap.
    return h == 0 ? 0 : h + settings.marginTop + settings.marginBottom;
}

int ComponentWithPreferredSize::getHorizontalLayoutHeight() const
{
    const int h = preferred_size_cpp::largest(children, &ComponentWithPreferredSize::getPreferredHeight);
    return h == 0 ? 0 : h + settings.marginTop + settings.marginBottom;
}

int ComponentWithPreferredSize::getHorizontalLayoutWidth() const
{
    const int w =
        preferred_size_cpp::sumWithGaps(children, &ComponentWithPreferredSize::getPreferredWidth, settings.padding);
    return w == 0 ? 0 : w + settings.marginLeft + settings.marginRight;
}

void ComponentWithPreferredSize::addChildWithPreferredSize(std::unique_ptr<ComponentWithPreferredSize> child)
{
    if (child == nullptr)
        return;

    // The child gets its size before it is attached. Ownership is taken last, after its component
    // pointer has been used; this container is not resized here, so that is left to the caller.
    child->resizeToPreferredSize();
    asComponent->addAndMakeVisible(child->getComponent());
    children.push_back(std::move(child));
}

void ComponentWithPreferredSize::layoutChildren()
{
    if (children.empty() || settings.layout == Layout::None)
        return;

    // Each child takes its strip from what remains of this area. With a top margin of 4, padding 5
    // and heights 10 and 20, the rows start at 4 and 19. Once the area is used up, the strips
    // shrink to nothing rather than run past it.
    auto area = asComponent->getLocalBounds();
    area.removeFromLeft(settings.marginLeft);
    area.removeFromRight(settings.marginRight);
    area.removeFromTop(settings.marginTop);
    area.removeFromBottom(settings.marginBottom);

    const bool vertical = settings.layout == Layout::ChildrenAsRows;

    for (auto& c : children)
    {
        auto* comp = c->getComponent();

        if (!comp->isVisible())
            continue;

        if (vertical)
        {
            const int h = c->getPreferredHeight();
            auto strip = area.removeFromTop(h);
            // Stretched children fill the strip across; others keep their preferred width, limited
            // to the strip.
            comp->setBounds(settings.stretchChildren ? strip : strip.removeFromLeft(c->getPreferredWidth()));

            if (h != 0)
                area.removeFromTop(settings.padding);
        }
        else
        {
            const int w = c->getPreferredWidth();
            auto strip = area.removeFromLeft(w);
            comp->setBounds(settings.stretchChildren ? strip : strip.removeFromTop(c->getPreferredHeight()));

            if (w != 0)
                area.removeFromLeft(settings.padding);
        }
    }
}

void ComponentWithPreferredSize::resizeToPreferredSize()
{
    const int w = getPreferredWidth(), h = getPreferredHeight();

    // setSize does not call resized() when the size stays the same, so it is called directly;
    // children may have changed without altering the total.
    if (asComponent->getWidth() == w && asComponent->getHeight() == h)
        asComponent->resized();
    else
        asComponent->setSize(w, h);
}

void ComponentWithPreferredSize::updateOutermostSize()
{
    ComponentWithPreferredSize* outermost = this;

    // Goes all the way to the top instead of stopping at the first match, since plain components
    // may sit between two sizing ones. Without such an ancestor this component resizes itself.
    for (auto* p = asComponent->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* b = dynamic_cast<ComponentWithPreferredSize*>(p))
            outermost = b;

    outermost->resizeToPreferredSize();
}

PrefferedSizeWrapper::PrefferedSizeWrapper(std::unique_ptr<juce::Component> c, int w, int h)
    : ComponentWithPreferredSize(this), content(std::move(c)), width(w), height(h)
{
    // Null content is accepted and leaves an empty box of the given size.
    if (content != nullptr)
        addAndMakeVisible(*content);

    setSize(w, h);
}

std::unique_ptr<ComponentWithPreferredSize>
ComponentWithPreferredSize::BodyFactory::createBody(const juce::var& v) const
{
    // The first creator that returns a body wins. Within a factory the newest is asked first, and
    // a factory's own creators come before its parent's, so later and nearer ones override. Each
    // creator gets the component of the factory it belongs to, and must return a new object,
    // because the caller becomes its owner, or null to pass.
    for (auto* f = this; f != nullptr; f = f->parent)
        for (auto it = f->creators.rbegin(); it != f->creators.rend(); ++it)
            if (auto* body = (*it)(f->component, v))
                return std::unique_ptr<ComponentWithPreferredSize>(body);

    return nullptr;
}

} // namespace runa
