#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "dialogs/LabelledComponent.h"

namespace runa::multipage::factory
{

/** A path editor with a "Browse" button that asks for a file or folder
    through the dialog presenter and announces every chosen file. */
class BetterFileSelector : public simple_css::FlexboxComponent
{
public:
    BetterFileSelector(const juce::String& title, const juce::File& initialFile, bool directoryMode, bool saveMode,
                       const juce::String& wildcard);
    ~BetterFileSelector() override;

    /** Asks for a file and, when one was chosen, takes and announces it. */
    void browse();

    /** Takes the file and shows its path without announcing it. */
    void setCurrentFile(const juce::File& f);

    juce::File currentFile, startFile;
    juce::TextEditor editor;
    juce::TextButton browseButton{"Browse"};
    LambdaBroadcaster<juce::File> fileBroadcaster;

private:
    juce::String title, wildcard;
    bool directoryMode, saveMode;
};

/** Picks or types a file or directory and stores its full path. */
class FileSelector : public LabelledComponent
{
public:
    FileSelector(Dialog& d, int width, const juce::var& obj);
    ~FileSelector() override;

    static BetterFileSelector* createFileComponent(const juce::var& obj);

    /** A text path (with "$" names replaced), a special location by its
        number, else no file. */
    juce::File getInitialFile(const juce::var& value) const;

    /** The folder numbered as the toolkit numbers its special locations on
        Windows; numbers naming no folder here give no file. */
    static juce::File getSpecialLocation(int index);

    void postInit() override;
    void loadValue() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;

    BetterFileSelector& fileSelector;

private:
    bool isDirectory = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FileSelector)
};

} // namespace runa::multipage::factory
