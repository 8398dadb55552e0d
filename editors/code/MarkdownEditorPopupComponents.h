#pragma once

#include "core/gui/PathFactory.h"
#include "ui/laf/AlertWindowLookAndFeel.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class MarkdownEditorPanel;
class MarkdownPreview;

namespace MarkdownEditorPopupComponents
{

/** The icon factories of the preview's global icon provider, in its order;
    none without a preview or such a provider. Not owned. */
juce::Array<PathFactory*> findIconFactories(MarkdownPreview* preview);

/** Base of the markdown editor's insert popups: a titled property panel with
    an "Insert at position" button that inserts the popup's markdown at the
    caret of the panel's code editor and closes the floating-tile popup that
    shows it. */
class Base : public juce::Component, public juce::Button::Listener
{
public:
    explicit Base(MarkdownEditorPanel* panel);
    ~Base() override;

    /** The markdown to insert. */
    virtual juce::String getTextToInsert() = 0;

    /** The title drawn at the top. */
    virtual juce::String getTitle() const = 0;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Return and F5 click the button (asynchronously). */
    bool keyPressed(const juce::KeyPress& key) override;

    void buttonClicked(juce::Button* b) override;

protected:
    juce::PropertyPanel& getPropertyPanel() noexcept { return propertyPanel; }

private:
    AlertWindowLookAndFeel alertLaf;
    MarkdownEditorPanel* parent;
    RuPropertyPanelLookAndFeel propertyLaf;
    juce::PropertyPanel propertyPanel;
    juce::TextButton insertButton;

    JUCE_DECLARE_NON_COPYABLE(Base)
};

/** The image popup of the markdown editor: a picture file (copied into the
    documentation's "images/custom" folder) or an icon of a path factory.
    Without a preview it has no rows and inserts nothing. */
class ImageCreator : public Base
{
public:
    /** The row of the picture file. */
    class FileDropper : public juce::PropertyComponent
    {
    public:
        explicit FileDropper(const juce::File& startFolder);

        void refresh() override {}
        void resized() override;

        juce::FilenameComponent fileComponent;
    };

    /** Chooses an icon of a path factory and its size. */
    class IconSelector : public juce::PropertyComponent, public juce::Value::Listener
    {
    public:
        /** A box of icon names, a box of sizes and the chosen icon below them. */
        class Content : public juce::Component, public juce::ComboBox::Listener
        {
        public:
            Content();
            ~Content() override;

            /** Not owned; the icon box does nothing without one. */
            void setFactory(PathFactory* f) noexcept { factory = f; }
            PathFactory* getFactory() const noexcept { return factory; }

            juce::ComboBox& getIconBox() noexcept { return iconBox; }
            juce::ComboBox& getSizeBox() noexcept { return sizeBox; }
            const juce::Path& getPath() const noexcept { return path; }
            juce::Rectangle<float> getPathArea() const noexcept { return pathArea; }

            void comboBoxChanged(juce::ComboBox* b) override;
            void paint(juce::Graphics& g) override;
            void resized() override;

        private:
            juce::Path path;
            juce::Rectangle<float> pathArea;
            juce::ComboBox iconBox;
            juce::ComboBox sizeBox;
            PathFactory* factory = nullptr;

            JUCE_DECLARE_NON_COPYABLE(Content)
        };

        /** Follows the factory id of the value. */
        IconSelector(const juce::Value& factoryIdValue, juce::Array<PathFactory*> factoriesToUse);
        ~IconSelector() override;

        /** Fills the icon box from the factory of the chosen id. */
        void refresh() override;
        void valueChanged(juce::Value& v) override;
        void resized() override;

        Content content;

    private:
        juce::Value factoryId;
        juce::Array<PathFactory*> factories;
    };

    /** The factories offer the icons (not owned); the preview gives the
        documentation root. */
    ImageCreator(MarkdownEditorPanel* panel, MarkdownPreview* preview, juce::Array<PathFactory*> factories = {});

    juce::String getTitle() const override { return "Create Image"; }

    /** An icon link when an icon is chosen; else the link of the picture
        file, which is copied into "images/custom" of the root first unless
        it lies there already. Empty without a preview. */
    juce::String getTextToInsert() override;

    FileDropper* getFileDropper() const noexcept { return fileDropper; }
    IconSelector* getIconSelector() const noexcept { return iconSelector; }
    juce::Value& getCustomName() noexcept { return customName; }
    juce::Value& getFactoryId() noexcept { return factoryId; }

private:
    juce::File root;
    bool hasPreview = false;
    juce::Value customName, factoryId;
    FileDropper* fileDropper = nullptr;
    IconSelector* iconSelector = nullptr;
};

/** Inserts a link: its name starts as the editor's selection (else the
    page's first keyword, else "Link"), its address as the clipboard text
    (else the preview's current link). */
class LinkCreator : public Base
{
public:
    explicit LinkCreator(MarkdownEditorPanel* panel);

    juce::String getTitle() const override { return "Link creator"; }
    juce::String getTextToInsert() override;

    juce::Value& getLinkName() noexcept { return linkName; }
    juce::Value& getLinkUrl() noexcept { return linkUrl; }

private:
    juce::Value linkName, linkUrl;
};

/** Inserts a table with a header row of the column names (one per line)
    and the number of rows of "cell" entries. */
class TableCreator : public Base
{
public:
    explicit TableCreator(MarkdownEditorPanel* panel);

    juce::String getTitle() const override { return "Create table"; }
    juce::String getTextToInsert() override;

    juce::Value& getColumns() noexcept { return columns; }
    juce::Value& getNumRows() noexcept { return numRows; }
    juce::Value& getFactoryId() noexcept { return factoryId; }

private:
    juce::Value columns, numRows, factoryId;
};

} // namespace MarkdownEditorPopupComponents
} // namespace runa
