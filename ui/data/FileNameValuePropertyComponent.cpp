/*
 * Keeps a text field and a shared value in step. The value is the single source: refresh copies it
 * into the editor, while a chosen file or an accepted typed path is written back to it.
 */
#include "ui/data/FileNameValuePropertyComponent.h"

#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/AlertWindowLookAndFeel.h"

namespace runa
{

FileNameValuePropertyComponent::FileNameValuePropertyComponent(const juce::String& name, const juce::File&, int mode,
                                                               juce::Value valueToEdit)
    : juce::PropertyComponent(name, 25), filenameComponent(*this, mode)
{
    // Referring to the caller's value makes edits here reach it, and has to come before refresh,
    // which fills the editor from it.
    value.referTo(valueToEdit);
    addAndMakeVisible(filenameComponent);
    refresh();
}

FileNameValuePropertyComponent::~FileNameValuePropertyComponent() = default;

void FileNameValuePropertyComponent::refresh()
{
    // Sent without notification, so that showing the value does not count as an edit.
    filenameComponent.getEditor().setText(value.toString(), juce::dontSendNotification);
}

void FileNameValuePropertyComponent::resized()
{
    filenameComponent.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

FileNameValuePropertyComponent::MyFunkyFilenameComponent::MyFunkyFilenameComponent(FileNameValuePropertyComponent& o,
                                                                                   int m)
    : mode(m), owner(o), browseButton("Browse"), buttonLookAndFeel(std::make_unique<AlertWindowLookAndFeel>())
{
    addAndMakeVisible(editor);
    editor.setFont(getCurrentBoldFont(14.0f));
    editor.setSelectAllWhenFocused(true);
    editor.setTextToShowWhenEmpty("No folder selected", juce::Colour(0xff808080));
    editor.addListener(this);

    addAndMakeVisible(browseButton);
    browseButton.setLookAndFeel(buttonLookAndFeel.get());
    browseButton.addListener(this);
}

FileNameValuePropertyComponent::MyFunkyFilenameComponent::~MyFunkyFilenameComponent()
{
    // Members are destroyed in reverse order, so the look and feel goes before the button that
    // uses it; the button must let go of it first.
    browseButton.setLookAndFeel(nullptr);
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::resized()
{
    auto b = getLocalBounds();
    // The button takes up to 60 pixels and the gap up to 5: a width of 200 leaves 135 for the
    // editor, a width of 40 leaves none.
    browseButton.setBounds(b.removeFromRight(juce::jmin(60, b.getWidth())));
    b.removeFromRight(juce::jmin(5, b.getWidth()));
    editor.setBounds(b);
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::buttonClicked(juce::Button*)
{
    const auto kind = mode == 1 ? DialogPresenter::ChooserKind::Folder : DialogPresenter::ChooserKind::LoadFile;
    const auto f = DialogPresenter::getCurrent().chooseFile(kind, "Select Folder", {});

    // An empty file means that nothing was chosen, and the value stays as it is.
    if (f == juce::File())
        return;

    owner.value.setValue(f.getFullPathName());
    owner.refresh();
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    acceptTypedText();
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::textEditorFocusLost(juce::TextEditor&)
{
    acceptTypedText();
}

void FileNameValuePropertyComponent::MyFunkyFilenameComponent::acceptTypedText()
{
    const auto text = editor.getText();

    // The absolute path test runs first because juce::File must not be built from a relative path.
    // Rejected text stays in the editor but does not reach the value; the next refresh replaces
    // it.
    if (text.isEmpty() || (juce::File::isAbsolutePath(text) && juce::File(text).isDirectory()))
        owner.value.setValue(text);
}

} // namespace runa
