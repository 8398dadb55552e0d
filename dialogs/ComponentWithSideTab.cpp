#include "dialogs/ComponentWithSideTab.h"

#include "dialogs/DefaultStyleSheets.h"

namespace runa::multipage
{

ComponentWithSideTab::ComponentWithSideTab()
    : propertyEditorSheets(DefaultStyleSheets::getCollection(DefaultStyleSheets::StyleTemplate::PropertyEditor))
{
}

ComponentWithSideTab::~ComponentWithSideTab() = default;

void SideTabHost::setFinishCallback(std::function<void()> f)
{
    finishCallback = std::move(f);

    if (sideDialog != nullptr)
        sideDialog->setFinishCallback(finishCallback);
}

void SideTabHost::showSideDialog()
{
    if (sideDialog == nullptr)
    {
        auto next = createSideDialog();

        if (next != nullptr)
        {
            sideDialog = std::move(next);
            addAndMakeVisible(*sideDialog);
            resized();
            sideDialog->setFinishCallback(finishCallback);
            sideDialog->getState().currentPageIndex = -1;
            sideDialog->navigate(true);
        }
    }

    if (sideDialog != nullptr)
        sideDialog->setBounds(getLocalBounds());
}

void SideTabHost::resized()
{
    if (sideDialog != nullptr)
        sideDialog->setBounds(getLocalBounds());
}

} // namespace runa::multipage
