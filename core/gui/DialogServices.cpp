/*
 * Keeps three replaceable hooks for dialogs (look and feel, help button, error box) and defines
 * what happens while one is empty. Storing an empty function restores that behaviour.
 */
#include "core/gui/DialogServices.h"

namespace runa
{

namespace dialogservices_detail
{

DialogServices::LookAndFeelFactory& getLookAndFeelFactory()
{
    // Built on the first call, so a hook can be set from another file's static initialiser
    // whatever the initialisation order.
    static DialogServices::LookAndFeelFactory f;
    return f;
}

DialogServices::HelpButtonFactory& getHelpButtonFactory()
{
    static DialogServices::HelpButtonFactory f;
    return f;
}

DialogServices::ErrorBoxFunction& getErrorBoxFunction()
{
    static DialogServices::ErrorBoxFunction f;
    return f;
}

} // namespace dialogservices_detail

DialogServices::HelpButton::~HelpButton() = default;

void DialogServices::setLookAndFeelFactory(LookAndFeelFactory f)
{
    dialogservices_detail::getLookAndFeelFactory() = std::move(f);
}

void DialogServices::setHelpButtonFactory(HelpButtonFactory f)
{
    dialogservices_detail::getHelpButtonFactory() = std::move(f);
}

void DialogServices::setErrorBoxFunction(ErrorBoxFunction f)
{
    dialogservices_detail::getErrorBoxFunction() = std::move(f);
}

void DialogServices::showErrorBox(const juce::String& title, const juce::String& text)
{
    if (auto& f = dialogservices_detail::getErrorBoxFunction())
    {
        f(title, text);
        return;
    }

    // Without a display the message is dropped, as there is nowhere to show it.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, text);
}

bool DialogServices::hasLookAndFeelFactory()
{
    return static_cast<bool>(dialogservices_detail::getLookAndFeelFactory());
}

juce::LookAndFeel* DialogServices::createAlertWindowLookAndFeel(MainController* mc)
{
    // A factory may return null, which leads to the dark scheme below.
    if (auto& f = dialogservices_detail::getLookAndFeelFactory())
        if (auto* laf = f(mc))
            return laf;

    // Newly allocated and not kept here: the caller has to delete it.
    return new juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme());
}

DialogServices::HelpButton* DialogServices::createHelpButton()
{
    if (auto& f = dialogservices_detail::getHelpButtonFactory())
        return f();

    // There is no default button, so callers must expect null.
    return nullptr;
}

} // namespace runa
