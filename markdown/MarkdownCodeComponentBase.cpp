#include "markdown/MarkdownCodeComponentBase.h"

#include "markdown/MarkdownElement.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownParserTokeniser.h"
#include "markdown/MarkdownRenderer.h"
#include "ui/widgets/JavascriptTokeniser.h"

namespace runa
{

namespace markdown_code_component_base_cpp
{

/** A caret that stays hidden and starts no timer. */
class StillCaret : public juce::CaretComponent
{
public:
    using juce::CaretComponent::CaretComponent;

    void setCaretPosition(const juce::Rectangle<int>& characterArea) override
    {
        setVisible(false);
        setBounds(characterArea.withWidth(2));
    }
};

juce::Font codeFont(float size)
{
    return juce::Font("Consolas", 14.0f, juce::Font::plain).withHeight(size);
}

/** Two lines for collapsed code, else two more than it has. */
int preferredHeight(int lineHeight, int numLines, bool collapsed)
{
    return collapsed ? lineHeight * 2 : lineHeight * (numLines + 2);
}

constexpr int maxExpandedLines = 20;

} // namespace markdown_code_component_base_cpp

juce::CaretComponent* MarkdownCodeComponentBase::StillCaretLook::createCaretComponent(juce::Component* keyFocusOwner)
{
    return new markdown_code_component_base_cpp::StillCaret(keyFocusOwner);
}

void MarkdownCodeComponentBase::Overlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xAA262626));
}

MarkdownCodeComponentBase::MarkdownCodeComponentBase(const juce::String& code, float size)
    : MarkdownCodeComponentBase(0, code, 0.0f, size, nullptr)
{
    createEditor();
    addChildren();
}

MarkdownCodeComponentBase::MarkdownCodeComponentBase(int lang, const juce::String& code, float, float size,
                                                     MarkdownParser* p)
    : language(lang), fontSize(size), parser(p)
{
    document.replaceAllContent(code);

    switch (language)
    {
    case 1:
        tokeniser = std::make_unique<juce::CPlusPlusCodeTokeniser>();
        break;
    case 6:
        tokeniser = std::make_unique<juce::XmlTokeniser>();
        break;
    case 7:
        tokeniser = std::make_unique<MarkdownParser::SnippetTokeniser>();
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
        tokeniser = std::make_unique<JavascriptTokeniser>();
        break;
    default:
        break;
    }
}

void MarkdownCodeComponentBase::createEditor()
{
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());

    if (!lock.lockWasGained())
        return;

    if (editor != nullptr)
        removeChildComponent(editor.get());

    editor = std::make_unique<juce::CodeEditorComponent>(document, tokeniser.get());
    editor->setLookAndFeel(&editorLook.get());

    if (language == 1)
    {
        juce::CodeEditorComponent::ColourScheme scheme;
        const std::pair<const char*, juce::uint32> entries[] = {
            {"Error", 0xffbb3333},       {"Comment", 0xff77cc77},          {"Keyword", 0xffbbbbff},
            {"Operator", 0xffcccccc},    {"Identifier", 0xffddddff},       {"Integer", 0xffddaadd},
            {"Float", 0xffeeaa00},       {"String", 0xffddaaaa},           {"Bracket", 0xffffffff},
            {"Punctuation", 0xffcccccc}, {"Preprocessor Text", 0xffcc7777}};

        for (const auto& e : entries)
            scheme.set(e.first, juce::Colour(e.second));

        editor->setColourScheme(scheme);
    }

    using CE = juce::CodeEditorComponent;
    editor->setColour(CE::backgroundColourId, juce::Colour(0xff262626));
    editor->setColour(CE::defaultTextColourId, juce::Colour(0xffcccccc));
    editor->setColour(CE::lineNumberTextId, juce::Colour(0xffcccccc));
    editor->setColour(CE::lineNumberBackgroundId, juce::Colour(0xff363636));
    editor->setColour(CE::highlightColourId, juce::Colour(0xff666666));
    editor->setColour(juce::CaretComponent::caretColourId, juce::Colour(0xffdddddd));
    editor->setColour(juce::ScrollBar::thumbColourId, juce::Colour(0x3dffffff));
    editor->setFont(markdown_code_component_base_cpp::codeFont(fontSize));
    editor->setReadOnly(true);
    editor->setLineNumbersShown(true);
}

void MarkdownCodeComponentBase::addChildren()
{
    addAndMakeVisible(editor.get());
    addAndMakeVisible(overlay);

    expandButton = std::make_unique<juce::TextButton>("Expand this code");
    addAndMakeVisible(expandButton.get());
    expandButton->setLookAndFeel(&laf.get());
    expandButton->addListener(this);
}

int MarkdownCodeComponentBase::getPreferredHeight() const
{
    const auto lineHeight = editor != nullptr ? editor->getLineHeight() : 0;
    return markdown_code_component_base_cpp::preferredHeight(lineHeight, document.getNumLines(), isCollapsed());
}

int MarkdownCodeComponentBase::getPreferredHeightOf(const juce::String& code, float size)
{
    using namespace markdown_code_component_base_cpp;
    juce::CodeDocument doc;
    doc.replaceAllContent(code);
    const auto numLines = doc.getNumLines();
    return preferredHeight(juce::roundToInt(codeFont(size).getHeight()), numLines, numLines > maxExpandedLines);
}

juce::Rectangle<float> MarkdownCodeComponentBase::getCharacterBounds(int index) const
{
    if (editor == nullptr)
        return {};

    return editor->getCharacterBounds(juce::CodeDocument::Position(document, index)).toFloat();
}

juce::String MarkdownCodeComponentBase::generateHtml() const
{
    return createHtmlForCodeBlock(language, document.getAllContent());
}

juce::String MarkdownCodeComponentBase::createHtmlForCode(int lang, const juce::String& code)
{
    juce::String cls = "language-javascript";

    if (lang == 6)
        cls = "language-xml";
    else if (lang == 1)
        cls = "language-clike";

    return "<pre><code class=\"" + cls + " line-numbers\">" + MarkdownParser::Element::escapeHtml(code) +
           "</code></pre>\n";
}

juce::String MarkdownCodeComponentBase::createHtmlForCodeBlock(int lang, const juce::String& code)
{
    if (lang != 5)
        return createHtmlForCode(lang, code);

    using E = MarkdownParser::Element;
    return E::createHtmlElement(E::createHtmlElement({}, "img", "src=\"\""), "p");
}

MarkdownCodeComponentBase::~MarkdownCodeComponentBase()
{
    if (expandButton != nullptr)
    {
        expandButton->removeListener(this);
        expandButton->setLookAndFeel(nullptr);
        expandButton.reset();
    }

    if (editor != nullptr)
        editor->setLookAndFeel(nullptr);

    editor.reset();
}

bool MarkdownCodeComponentBase::isCollapsed() const
{
    return !expanded && document.getNumLines() > markdown_code_component_base_cpp::maxExpandedLines;
}

void MarkdownCodeComponentBase::resized()
{
    if (editor == nullptr || expandButton == nullptr)
        return;

    editor->setBounds(getLocalBounds());
    editor->scrollToLine(0);
    editor->scrollToColumn(0);

    // Where the first character starts is the width of the line-number gutter.
    const auto gutter = editor->getCharacterBounds(juce::CodeDocument::Position(document, 0, 0)).getX();

    auto area = getLocalBounds();
    area.removeFromLeft(juce::jlimit(0, area.getWidth(), gutter));

    if (isCollapsed())
    {
        const auto lineHeight = editor->getLineHeight();

        overlay.setVisible(true);
        overlay.setBounds(area);

        expandButton->setVisible(true);
        expandButton->setBounds(area.getX() + (area.getWidth() - 130) / 2,
                                area.getY() + (area.getHeight() - lineHeight) / 2, 130, lineHeight);
    }
    else
    {
        overlay.setVisible(false);
        expandButton->setVisible(false);
    }
}

void MarkdownCodeComponentBase::buttonClicked(juce::Button*)
{
    expanded = true;

    if (auto* r = dynamic_cast<MarkdownRenderer*>(parser))
        r->updateComponentLayout();
    else
        resized();
}

juce::Path MarkdownCodeComponentBase::Factory::createPath(const juce::String& name)
{
    juce::Path p;
    addId("copy");

    if (name == "copy")
    {
        // two overlapping sheets
        juce::Path sheets;
        sheets.addRoundedRectangle(0.0f, 0.0f, 60.0f, 70.0f, 8.0f);
        sheets.addRoundedRectangle(30.0f, 30.0f, 60.0f, 70.0f, 8.0f);
        p = createOutline(sheets, 8.0f);
    }

    return p;
}

} // namespace runa
