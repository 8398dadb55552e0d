#include "core/gui/DialogServices.h"

namespace runa
{

namespace dialogservices_detail
{

DialogServices::LookAndFeelFactory& getLookAndFeelFactory()
{
    static DialogServices::LookAndFeelFactory f;
    return f;
}

DialogServices::HelpButtonFactory& getHelpButtonFactory()
{
    static DialogServices::HelpButtonFactory f;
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

juce::LookAndFeel* DialogServices::createAlertWindowLookAndFeel(MainController* mc)
{
    if (auto& f = dialogservices_detail::getLookAndFeelFactory())
        if (auto* laf = f(mc))
            return laf;

    return new juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme());
}

DialogServices::HelpButton* DialogServices::createHelpButton()
{
    if (auto& f = dialogservices_detail::getHelpButtonFactory())
        return f();

    return nullptr;
}

} // namespace runa
