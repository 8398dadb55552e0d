/*
 * Loads XML text into its own document and shows it in a full editor, which leaves a strip of up
 * to 24 pixels free at the top.
 */
#include "editors/code/XmlEditor.h"

#include "editors/code/XmlLanguageManager.h"

namespace mcl
{

namespace
{
constexpr juce::int64 maxFileSize = 64 << 20;

/** The file's text when it is UTF-8 and of a size an editor can hold, else empty. */
juce::String loadText(const juce::File& file)
{
    juce::MemoryBlock data;

    // The size is tested before the read, so a file above 64 MiB (64 << 20 = 67108864 bytes) is
    // not brought into memory.
    if (!file.existsAsFile() || file.getSize() > maxFileSize || !file.loadFileAsData(data))
        return {};

    auto* bytes = static_cast<const char*>(data.getData());

    if (!juce::CharPointer_UTF8::isValidString(bytes, (int)data.getSize()))
        return {};

    return juce::String::fromUTF8(bytes, (int)data.getSize());
}
} // namespace

XmlEditor::XmlEditor(const juce::File& file, const juce::String& content)
{
    if (content.isNotEmpty())
        codeDocument.replaceAllContent(content);
    else
    {
        codeDocument.replaceAllContent(loadText(file));
        setName(file.getFileName());
    }

    // Without this, undo could step back past the loaded text to the empty document.
    codeDocument.clearUndoHistory();
    addAndMakeVisible(editor);
    editor.editor.setLanguageManager(new XmlLanguageManager());
    addAndMakeVisible(resizer);
    setSize(600, 400);
}

XmlEditor::~XmlEditor() = default;

void XmlEditor::resized()
{
    auto b = getLocalBounds();
    b.removeFromTop(juce::jmin(24, b.getHeight()));
    editor.setBounds(b);
    resizer.setBounds(getLocalBounds().removeFromRight(15).removeFromBottom(15));
}

} // namespace mcl
