#pragma once

#include "core/objects/ControlledObject.h"
#include "markdown/MarkdownRenderer.h"
#include "resources/expansions/ExpansionHandler.h"
#include "ui/display_panels/ExpansionEditBar.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A markdown page about expansions in a tile popup, under a strip of
    controls; it closes itself when the expansion handler reports a change,
    so it never shows stale content. */
class ExpansionPopupBase : public juce::Component, public ControlledObject, public ExpansionHandler::Listener
{
public:
    explicit ExpansionPopupBase(MainController* mc);
    ~ExpansionPopupBase() override;

    virtual void rebuildContent() = 0;

    /** Takes the text and sizes the popup to the width and the text's height
        below the header. */
    void setMarkdownContent(const juce::String& text, int width, int newHeaderHeight);

    const juce::String& getMarkdownText() const noexcept { return markdownText; }
    int getHeaderHeight() const noexcept { return headerHeight; }

    void currentExpansionChanged(Expansion*) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    juce::Rectangle<float> getTextArea() const;

    int headerHeight = 0;
    MarkdownRenderer renderer{""};
    ExpansionPathFactory factory;
    BlackTextButtonLookAndFeel blaf;

private:
    juce::String markdownText;
};

/** The properties and contents of the current expansion; an encoded one
    can be unlocked back to a file-based one. */
class ExpansionEditPopup : public ExpansionPopupBase, public juce::Button::Listener
{
public:
    explicit ExpansionEditPopup(MainController* mc);
    ~ExpansionEditPopup() override;

    void rebuildContent() override;

    /** Asks, then deletes the encoded info file and scans the expansions
        again; a file-based expansion's info file is never deleted. */
    void unlock();

    juce::TextButton& getUnlockButton() noexcept { return unlockButton; }
    juce::PropertyPanel& getProperties() noexcept { return properties; }

    void buttonClicked(juce::Button*) override { unlock(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    RuPropertyPanelLookAndFeel plaf;
    juce::PropertyPanel properties;
    juce::TextButton unlockButton{"Unlock"};
    int storageType = 0;
};

/** The state of the expansion handler: its expansions, allowed kinds and
    initialisation errors. */
class ExpansionHandlerPopup : public ExpansionPopupBase
{
public:
    explicit ExpansionHandlerPopup(MainController* mc);
    ~ExpansionHandlerPopup() override;

    void rebuildContent() override;
    void resized() override;

    juce::TextButton& getRefreshButton() noexcept { return refreshButton; }

private:
    juce::TextButton refreshButton{"Refresh expansions"};
};

} // namespace runa
