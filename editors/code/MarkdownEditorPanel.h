#pragma once

#include "core/gui/PathFactory.h"
#include "editors/code/FullEditor.h"
#include "editors/code/MarkdownPreviewSyncer.h"
#include "markdown/RunaMarkdownPreview.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class MarkdownPreview;

/** The markdown editor panel: a toolbar of eight buttons over a markdown
    code editor that loads, creates and saves ".md" pages of the
    documentation and keeps a preview in step with its text. */
class MarkdownEditorPanel : public FloatingTileContent,
                            public juce::Component,
                            public juce::Button::Listener,
                            public RunaMarkdownPreview::PageEditor
{
public:
    /** The toolbar icons; a name is compared as its link slug. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "Markdown Editor"; }
        juce::Path createPath(const juce::String& name) override;
    };

    explicit MarkdownEditorPanel(FloatingTile* parent = nullptr);
    ~MarkdownEditorPanel() override;

    static juce::Identifier getPanelId() { return "Markdown Editor"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    /** Adds the panel type to every tile's registry; once per process. */
    static void registerPanelType();

    /** Shows the file's text and edits that file; a file that cannot be read
        or is not UTF-8 text shows an error and changes nothing. */
    bool loadFile(const juce::File& file) override;

    /** Shows the text, tied to no file. */
    void loadText(const juce::String& text) override;

    /** Follows the preview (null ends the connection) with a new syncer. */
    void setPreview(MarkdownPreview* newPreview) override;

    /** True when a preview is connected, else connects the controller's most
        recent one when there is one. */
    bool findPreview();

    MarkdownPreview* getPreview() const noexcept { return preview.getComponent(); }
    mcl::MarkdownPreviewSyncer* getSyncer() const noexcept { return syncer.get(); }

    /** The documentation root folder of the project; none without a controller. */
    juce::File getRootDirectory() const;

    const juce::File& getCurrentFile() const noexcept { return currentFile; }
    juce::CodeDocument& getDocument() noexcept { return codeDocument; }
    mcl::TextDocument& getTextDocument() noexcept { return document; }

    /** The editor component the popups insert into; the panel's full editor
        unless another one was handed in. */
    juce::Component* getEditor() const noexcept { return editor.get(); }
    void setEditor(std::unique_ptr<juce::Component> newEditor);
    mcl::FullEditor* getFullEditor() const noexcept { return dynamic_cast<mcl::FullEditor*>(editor.get()); }

    /** The toolbar button of that name, or null. */
    juce::Button* getToolbarButton(const juce::String& name) const;

    void buttonClicked(juce::Button* b) override;

    /** F5 renders the preview again after 500 ms, Ctrl+S clicks "Save File". */
    bool keyPressed(const juce::KeyPress& key) override;

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void createNewFile();
    void openFile();
    void saveFile();
    void showSettings();
    void showCreator(juce::Component* creator, juce::Button* b);
    void setPanelTitle(const juce::String& t);

    Factory factory;
    GlobalRunaLookAndFeel laf;

    juce::CodeDocument codeDocument;
    mcl::TextDocument document;
    std::unique_ptr<juce::Component> editor;

    RunaShapeButton livePreviewButton, newFileButton, openFileButton, saveFileButton, createLinkButton,
        createImageButton, createTableButton, settingsButton;

    juce::File currentFile;
    juce::Component::SafePointer<MarkdownPreview> preview;
    std::unique_ptr<mcl::MarkdownPreviewSyncer> syncer;

    JUCE_DECLARE_NON_COPYABLE(MarkdownEditorPanel)
};

} // namespace runa
