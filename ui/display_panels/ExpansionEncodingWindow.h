#pragma once

#include "core/gui/QuasiModalComponent.h"
#include "core/objects/ControlledObject.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class Expansion;

/** The dialog that encodes an expansion (or, without one, says so): one
    button runs the expansion's own encoding and shows its result. */
class ExpansionEncodingWindow : public juce::Component,
                                public QuasiModalComponent,
                                public ControlledObject,
                                public juce::Button::Listener
{
public:
    ExpansionEncodingWindow(MainController* mc, Expansion* e, bool projectExport, bool closeWhenDone);
    ~ExpansionEncodingWindow() override;

    Expansion* getExpansion() const noexcept { return expansion.get(); }
    const juce::String& getStatus() const noexcept { return status; }

    void buttonClicked(juce::Button* b) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::WeakReference<Expansion> expansion;
    bool closeAfterEncoding = true;
    juce::String status;
    BlackTextButtonLookAndFeel laf;
    juce::TextButton encodeButton{"Encode"}, cancelButton{"Cancel"};
};

} // namespace runa
