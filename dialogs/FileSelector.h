#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "dialogs/LabelledComponent.h"

namespace runa::multipage::factory
{

/** A path editor with a "Browse" button that asks for a file or folder
    through the dialog presenter. Every new file is announced
    asynchronously. */
class BetterFileSelector : public simple_css::FlexboxComponent, public juce::TextEditor::Listener
{
public:
    BetterFileSelector(const juce::String& name, const juce::File& initialFile, bool directoryMode, bool saveMode,
                       const juce::String& wildcard);
    ~BetterFileSelector() override;

    /** Asks for a file or folder and takes the answer; the enclosing
        dialog gets the keyboard focus afterwards. */
    void browse();

    /** Takes the file and shows its path; announces it when asked to. */
    void setCurrentFile(const juce::File& f, juce::NotificationType n = juce::dontSendNotification);

    /** An absolute path becomes the current file, an empty text clears it,
        anything else is ignored. */
    void textEditorReturnKeyPressed(juce::TextEditor&) override;

    bool isDirectoryMode() const noexcept { return directoryMode; }
    bool isSaveMode() const noexcept { return saveMode; }
    const juce::String& getWildcard() const noexcept { return wildcard; }

    juce::File currentFile;
    juce::TextEditor editor;
    juce::TextButton browseButton{"Browse"};
    LambdaBroadcaster<juce::File> fileBroadcaster;

private:
    juce::File chooseFolder();
    void focusDialog();

    juce::String wildcard;
    bool directoryMode, saveMode;
};

/** Picks or types a file or directory and stores its full path. */
class FileSelector : public LabelledComponent
{
public:
    FileSelector(Dialog& d, int width, const juce::var& obj);
    ~FileSelector() override;

    DefaultProperties getDefaultProperties() const override;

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
