/*
 * Hosts an editor component that its owner hands in and draws the toolbar icons. setEditor() swaps
 * the component and stretches it over the whole panel, which stays empty while there is none.
 * Factory::createPath() turns a name into an icon by comparing its slug with a fixed set of ids;
 * the strokes of the match are collected in one path and outlined at the end.
 */
#include "ui/display_panels/MarkdownEditorPanel.h"

#include "markdown/MarkdownLink.h"

#include <functional>

namespace runa
{

MarkdownEditorPanel::MarkdownEditorPanel() = default;

MarkdownEditorPanel::~MarkdownEditorPanel() = default;

void MarkdownEditorPanel::setEditor(std::unique_ptr<juce::Component> newEditor)
{
    if (editor != nullptr)
        removeChildComponent(editor.get());

    editor = std::move(newEditor);

    if (editor != nullptr)
    {
        // The panel's own bounds do not change here, so resized() is called by hand to give the
        // new editor its size.
        addAndMakeVisible(editor.get());
        resized();
    }
}

void MarkdownEditorPanel::resized()
{
    if (editor != nullptr)
        editor->setBounds(getLocalBounds());
}

// Shapes are drawn in a box of about 100 by 100 units. A name that matches no id gives an empty
// path.
juce::Path MarkdownEditorPanel::Factory::createPath(const juce::String& name)
{
    const auto url = MarkdownLink::sanitizeUrl(name);
    juce::Path lines;
    bool found = false;

    const auto icon = [&](const char* id, const std::function<void()>& draw)
    {
        // Runs before the match test, so every call announces all ids, including those after the
        // match.
        addId(id);

        if (!found && url == id)
        {
            found = true;
            draw();
        }
    };

    const auto sheet = [&]()
    {
        // The page spans x 20 to 80, with its top right corner cut from (60, 0) to (80, 20).
        lines.startNewSubPath(20.0f, 0.0f);
        lines.lineTo(60.0f, 0.0f);
        lines.lineTo(80.0f, 20.0f);
        lines.lineTo(80.0f, 100.0f);
        lines.lineTo(20.0f, 100.0f);
        lines.closeSubPath();
    };

    icon("live-preview",
         [&]()
         {
             // an eye
             lines.startNewSubPath(0.0f, 50.0f);
             lines.quadraticTo(50.0f, 0.0f, 100.0f, 50.0f);
             lines.quadraticTo(50.0f, 100.0f, 0.0f, 50.0f);
             lines.addEllipse(38.0f, 38.0f, 24.0f, 24.0f);
         });
    icon("new-file",
         [&]()
         {
             sheet();
             lines.startNewSubPath(50.0f, 40.0f);
             lines.lineTo(50.0f, 80.0f);
             lines.startNewSubPath(30.0f, 60.0f);
             lines.lineTo(70.0f, 60.0f);
         });
    icon("open-file",
         [&]()
         {
             // a folder
             lines.startNewSubPath(0.0f, 20.0f);
             lines.lineTo(35.0f, 20.0f);
             lines.lineTo(45.0f, 30.0f);
             lines.lineTo(100.0f, 30.0f);
             lines.lineTo(100.0f, 90.0f);
             lines.lineTo(0.0f, 90.0f);
             lines.closeSubPath();
         });
    icon("save-file",
         [&]()
         {
             // a disk
             lines.addRoundedRectangle(0.0f, 0.0f, 100.0f, 100.0f, 10.0f);
             lines.addRectangle(25.0f, 0.0f, 50.0f, 30.0f);
             lines.addRectangle(20.0f, 55.0f, 60.0f, 45.0f);
         });
    icon("create-link",
         [&]()
         {
             // two chain links
             lines.addRoundedRectangle(0.0f, 35.0f, 55.0f, 30.0f, 15.0f);
             lines.addRoundedRectangle(45.0f, 35.0f, 55.0f, 30.0f, 15.0f);
         });
    icon("create-image",
         [&]()
         {
             // a framed mountain with a sun
             lines.addRectangle(0.0f, 10.0f, 100.0f, 80.0f);
             lines.startNewSubPath(10.0f, 80.0f);
             lines.lineTo(40.0f, 40.0f);
             lines.lineTo(60.0f, 65.0f);
             lines.lineTo(72.0f, 52.0f);
             lines.lineTo(90.0f, 80.0f);
             lines.addEllipse(65.0f, 20.0f, 14.0f, 14.0f);
         });
    icon("create-table",
         [&]()
         {
             lines.addRectangle(0.0f, 10.0f, 100.0f, 80.0f);
             // The lines split the height from 10 to 90 into rows of 26, 27 and 27 units.
             for (float y : {36.0f, 63.0f})
             {
                 lines.startNewSubPath(0.0f, y);
                 lines.lineTo(100.0f, y);
             }
             lines.startNewSubPath(50.0f, 10.0f);
             lines.lineTo(50.0f, 90.0f);
         });

    // Open strokes such as the plus enclose no area, hence the outline.
    return found ? createOutline(lines, 8.0f) : juce::Path();
}

} // namespace runa
