/*
 * Finds the full code editor near a given component and reads or changes its document, selection
 * and caret. Each call looks the editor up anew through findFullEditor and keeps no pointer to it,
 * so an editor may come and go between calls.
 */
#include "editors/script/EditorAccess.h"

#include "editors/code/FullEditor.h"

namespace runa
{

mcl::FullEditor* EditorAccess::findFullEditor(juce::Component* c)
{
    if (c == nullptr)
        return nullptr;

    if (auto* fe = dynamic_cast<mcl::FullEditor*>(c))
        return fe;

    if (auto* fe = c->findParentComponentOfClass<mcl::FullEditor>())
        return fe;

    // Only direct children are tested; an editor nested deeper is not found from here.
    for (auto* child : c->getChildren())
        if (auto* fe = dynamic_cast<mcl::FullEditor*>(child))
            return fe;

    return nullptr;
}

juce::CodeDocument& EditorAccess::getDocument(juce::Component* c)
{
    if (auto* fe = findFullEditor(c))
        return fe->editor.getTextDocument().getCodeDocument();

    // A reference has to be returned even without an editor. This one object is shared by all such
    // callers, so it stays empty only while none of them writes to it.
    static juce::CodeDocument emptyDocument;
    return emptyDocument;
}

juce::CodeDocument::Position EditorAccess::getCaretPosition(juce::Component* c)
{
    auto& doc = getDocument(c);

    if (auto* fe = findFullEditor(c))
    {
        const auto& td = fe->editor.getTextDocument();
        const auto head = td.getNumSelections() > 0 ? td.getSelections().getFirst().head : juce::Point<int>();
        return {doc, head.x, head.y};
    }

    return {doc, 0};
}

juce::String EditorAccess::getCurrentToken(juce::Component* c)
{
    auto* fe = findFullEditor(c);

    if (fe == nullptr)
        return {};

    auto& td = fe->editor.getTextDocument();

    if (td.getNumSelections() == 0)
        return {};

    // A copy is widened, so the user's own selection stays as it is. Once oriented, the head moves
    // backward and the tail forward, each to the edge of its token.
    auto s = td.getSelections().getFirst().oriented();
    td.navigate(s.head, mcl::TextDocument::Target::tokenRun, mcl::TextDocument::Direction::backwardCol);
    td.navigate(s.tail, mcl::TextDocument::Target::tokenRun, mcl::TextDocument::Direction::forwardCol);
    return td.getSelectionContent(s);
}

void EditorAccess::insertTextAtCarets(juce::Component* c, const juce::String& text)
{
    if (auto* fe = findFullEditor(c))
        fe->editor.insert(text);
}

juce::String EditorAccess::getSelectedText(juce::Component* c)
{
    auto* fe = findFullEditor(c);

    if (fe == nullptr)
        return {};

    const auto& td = fe->editor.getTextDocument();
    return td.getNumSelections() > 0 ? td.getSelectionContent(td.getSelections().getFirst()) : juce::String();
}

void EditorAccess::placeCaret(juce::Component* c, const juce::CodeDocument::Position& pos)
{
    if (auto* fe = findFullEditor(c))
    {
        juce::Array<mcl::Selection> caret;
        // Line first, then column, matching how getCaretPosition reads the point back.
        caret.add(mcl::Selection(juce::Point<int>(pos.getLineNumber(), pos.getIndexInLine())));
        fe->editor.getTextDocument().setSelections(caret, true);
        // Has to follow setSelections, since it scrolls to the caret that is current at that time.
        fe->editor.keepCaretInView();
        fe->editor.repaint();
    }
}

} // namespace runa
