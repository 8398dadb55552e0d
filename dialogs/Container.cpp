#include "dialogs/Container.h"

#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "dialogs/PropertyIds.h"

namespace runa::multipage::factory
{

namespace
{

constexpr const char* ColumnLayout =
    "display:flex; flex-direction: column; flex-wrap: nowrap;height: auto;width:100%; gap: 10px;";
constexpr const char* RowLayout =
    "display:flex; flex-direction: row; flex-wrap: nowrap;height: auto;width:100%; gap: 10px;";

} // namespace

Container::Container(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    setSize(width, 0);
}

Container::~Container()
{
    deleteOwnedChildren(childItems);
}

void Container::postInit()
{
    const RadioGroups::ScopedBuild build(rootDialog.radioGroups);
    PageBase::postInit();

    if (static_cast<bool>(infoObject.getProperty("UseChildState", false)) && !id.isNull())
        stateObject = Dialog::getOrCreateChildObject(stateObject, id);

    rebuildChildren();
    addStaticChildItems();

    for (auto* c : childItems)
    {
        c->setStateObject(stateObject);

        if (!c->getId().isNull() && stateObject.getDynamicObject() != nullptr && stateObject.hasProperty(c->getId()))
            c->clearInitValue();

        c->postInit();
    }

    applyChildVisibility();
}

void Container::applyChildVisibility()
{
    for (auto* c : childItems)
        setChildVisibility(c, c->getVisibilityState());

    rebuildLayout();
}

void Container::rebuildChildren()
{
    auto children = infoObject.getProperty("Children", {});
    deleteOwnedChildren(childItems);

    if (!children.isArray())
    {
        if (auto* o = infoObject.getDynamicObject())
            o->setProperty("Children", juce::Array<juce::var>());

        return;
    }

    // a document built in code is not checked as text: its containers end at the same depth
    if (getNestingDepth() >= State::MaxNestingDepth)
        return;

    for (const auto& c : *children.getArray())
    {
        if (auto info = factory.create(c))
        {
            if (auto* p = info->create(rootDialog, getWidth()))
            {
                childItems.add(p);
                addFlexItem(*p);
            }
        }
    }
}

int Container::getNestingDepth() const
{
    int depth = 0;

    for (auto* p = findParentComponentOfClass<Container>(); p != nullptr;
         p = p->findParentComponentOfClass<Container>())
        ++depth;

    return depth;
}

void Container::addStaticChildItems()
{
    for (auto* info : staticChildren)
    {
        if (auto* p = info->create(rootDialog, getWidth()))
        {
            childItems.add(p);
            addFlexItem(*p);
        }
    }
}

void Container::rebuildAndInitChildren()
{
    const juce::ScopedValueSetter<bool> rebuilding(rootDialog.rebuildingContainers, true);
    const RadioGroups::ScopedBuild build(rootDialog.radioGroups);
    deleteOwnedChildren(childItems);

    auto* root = simple_css::CSSRootComponent::find(this);

    if (const auto* children = infoObject.getProperty("Children", {}).getArray())
    {
        for (const auto& c : *children)
        {
            if (auto info = factory.create(c))
            {
                if (auto* p = info->create(rootDialog, getWidth()))
                {
                    childItems.add(p);
                    addFlexItem(*p);
                    p->setStateObject(stateObject);

                    if (root != nullptr)
                        p->setCSS(root->css);

                    p->postInit();
                }
            }
        }
    }

    rootDialog.update(rootDialog.css);
}

void Container::clearInitValue()
{
    PageBase::clearInitValue();

    for (auto* c : childItems)
        c->clearInitValue();
}

juce::Result Container::checkGlobalState(const juce::var& obj)
{
    for (auto* c : childItems)
    {
        const auto r = c->check(obj);

        if (r.failed())
            return r;
    }

    return juce::Result::ok();
}

void Container::loadValue()
{
    for (auto* c : childItems)
        c->loadValue();
}

void Container::forEachChild(const std::function<void(PageBase&)>& f)
{
    for (auto* c : childItems)
    {
        f(*c);
        c->forEachChild(f);
    }
}

juce::Result Container::applyInfo(PageBase& page, const juce::var& info)
{
    page.checkGlobalState(info);
    rebuildLayoutUpwardsFromHere();
    return juce::Result::ok();
}

void Container::rebuildLayoutUpwardsFromHere()
{
    rebuildLayout();

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* fc = dynamic_cast<simple_css::FlexboxContainer*>(p))
            fc->rebuildLayoutAboveChange();
}

//==============================================================================

List::List(Dialog& d, int width, const juce::var& obj) : Container(d, width, obj)
{
    setDefaultStyleSheet(ColumnLayout);
}

List::~List() = default;

void List::readFoldInfo(const juce::var& info)
{
    foldable = info.getProperty("Foldable", false);
    folded = info.getProperty("Folded", false);
    title = info.getProperty("Text", "").toString();
}

void List::postInit()
{
    readFoldInfo(infoObject);
    foldButton = nullptr;

    if (foldable)
    {
        foldButton = std::make_unique<juce::TextButton>(title);
        foldButton->setClickingTogglesState(true);
        foldButton->setToggleState(folded, juce::dontSendNotification);
        simple_css::writeSelectorsToProperties(*foldButton, {".fold-bar"});
        addFlexItem(*foldButton);
        foldButton->onClick = [this] { refreshFold(); };
    }

    Container::postInit();

    if (foldButton != nullptr)
    {
        // the fold bar stays in front of the children
        foldButton->toBack();

        if (helpButton != nullptr)
            helpButton->toBack();

        foldButton->setToggleState(folded, juce::dontSendNotification);
        refreshFold();
    }
}

void List::refreshFold()
{
    if (foldButton == nullptr)
        return;

    const bool hide = foldButton->getToggleState();

    for (auto* c : childItems)
        setChildVisibility(c, hide ? ChildVisibility{false, true, false} : c->getVisibilityState());

    rebuildLayout();

    if (getWidth() > 0)
        setSize(getWidth(), juce::roundToInt(getAutoHeightForWidth(static_cast<float>(getWidth()))));

    rebuildLayoutUpwardsFromHere();
}

juce::Result List::applyInfo(PageBase& page, const juce::var& info)
{
    readFoldInfo(info);

    if (foldButton != nullptr)
        foldButton->setButtonText(title);

    return Container::applyInfo(page, info);
}

Column::Column(Dialog& d, int width, const juce::var& obj) : Container(d, width, obj)
{
    setDefaultStyleSheet(RowLayout);
}

Branch::Branch(Dialog& d, int width, const juce::var& obj) : Container(d, width, obj)
{
    setDefaultStyleSheet(ColumnLayout);
}

void Branch::postInit()
{
    const RadioGroups::ScopedBuild build(rootDialog.radioGroups);
    PageBase::postInit();

    currentIndex = StoredNumber::toInt(getValueFromGlobalState(0));
    rebuildChildren();
    addStaticChildItems();

    std::unique_ptr<PageBase> shown;

    if (juce::isPositiveAndBelow(currentIndex, childItems.size()))
        shown.reset(childItems.removeAndReturn(currentIndex));

    deleteOwnedChildren(childItems);

    if (shown != nullptr)
    {
        auto* p = childItems.add(shown.release());
        p->postInit();
    }

    rebuildLayout();
}

juce::Result Branch::checkGlobalState(const juce::var& obj)
{
    if (auto* shown = childItems.getFirst())
        return shown->check(obj);

    return juce::Result::fail("No branch selected");
}

//==============================================================================

const juce::Identifier& List::getStaticId()
{
    static const juce::Identifier id("List");
    return id;
}

Dialog::PageBase::DefaultProperties List::getStaticDefaultProperties()
{
    return {{PropertyIds::Text, "Title"}, {PropertyIds::Foldable, false}, {PropertyIds::Folded, false}};
}

const juce::Identifier& Column::getStaticId()
{
    static const juce::Identifier id("Column");
    return id;
}

Dialog::PageBase::DefaultProperties Column::getDefaultProperties() const
{
    return {{PropertyIds::ID, "columnId"}};
}

const juce::Identifier& Branch::getStaticId()
{
    static const juce::Identifier id("Branch");
    return id;
}

Dialog::PageBase::DefaultProperties Branch::getDefaultProperties() const
{
    return {{PropertyIds::ID, "branchId"}};
}

} // namespace runa::multipage::factory
