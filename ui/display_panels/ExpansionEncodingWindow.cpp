#include "ui/display_panels/ExpansionEncodingWindow.h"

#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/Expansion.h"

namespace runa
{

ExpansionEncodingWindow::ExpansionEncodingWindow(MainController* mc, Expansion* e, bool, bool closeWhenDone)
    : ControlledObject(mc), expansion(e), closeAfterEncoding(closeWhenDone)
{
    setName("Encode Expansion");
    status = e != nullptr ? "Encode the expansion " + e->getProperty("Name") : juce::String("No expansion selected");

    for (auto* b : {&encodeButton, &cancelButton})
    {
        b->setLookAndFeel(&laf);
        b->addListener(this);
        addAndMakeVisible(b);
    }

    encodeButton.setEnabled(e != nullptr);
    setSize(400, 130);
}

ExpansionEncodingWindow::~ExpansionEncodingWindow()
{
    for (auto* b : {&encodeButton, &cancelButton})
    {
        b->removeListener(this);
        b->setLookAndFeel(nullptr);
    }
}

void ExpansionEncodingWindow::buttonClicked(juce::Button* b)
{
    if (b == &encodeButton && expansion != nullptr)
    {
        const auto r = expansion->encodeExpansion();
        status = r.wasOk() ? juce::String("The expansion was encoded") : r.getErrorMessage();
        repaint();

        if (!r.wasOk() || !closeAfterEncoding)
            return;
    }

    close();
}

void ExpansionEncodingWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff222222));
    g.setColour(juce::Colours::white);
    g.setFont(getCurrentBoldFont(15.0f));
    g.drawText(getName(), 10, 10, getWidth() - 20, 24, juce::Justification::centredLeft, true);
    g.setFont(getCurrentRegularFont(14.0f));
    g.drawText(status, 10, 44, getWidth() - 20, 24, juce::Justification::centredLeft, true);
}

void ExpansionEncodingWindow::resized()
{
    encodeButton.setBounds(getWidth() - 190, getHeight() - 40, 85, 28);
    cancelButton.setBounds(getWidth() - 95, getHeight() - 40, 85, 28);
}

} // namespace runa
