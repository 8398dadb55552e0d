/*
 * Translates HTML markup into the property objects from which dialog elements are created. The
 * usual path is parseMarkup(), then convert(), which walks the XML recursively and fills the head
 * data on the way, and finally applyHead(), which parses the collected CSS and runs the collected
 * script. The order matters, since the head holds no code before convert() has met the html
 * element. Two name tables drive the translation, and names missing from their first column are
 * dropped.
 */
#include "dialogs/HtmlConverter.h"

#include "core/util/StoredNumber.h"
#include "core/util/XmlNestingCheck.h"
#include "css/Parser.h"
#include "dialogs/State.h"

namespace runa::multipage
{

// The first column is HTML, so convert() accepts a name only for result 0: "input" gives 0,
// "TextInput" gives 1 and an unknown name gives -1.
int HtmlConverter::NamePairs::getColumn(const juce::Identifier& name) const
{
    for (const auto& [a, b] : pairs)
    {
        if (a == name)
            return 0;

        if (b == name)
            return 1;
    }

    return -1;
}

// Several names occur in more than one pair, and the earliest pair wins. From the dialog side
// "List" therefore leads to "body" and "Code" to "onclick", while from the HTML side both "body"
// and "div" lead to "List".
juce::Identifier HtmlConverter::NamePairs::getPartner(const juce::Identifier& name) const
{
    for (const auto& [a, b] : pairs)
    {
        if (a == name)
            return b;

        if (b == name)
            return a;
    }

    return {};
}

HtmlConverter::HtmlConverter()
{
    // The order of the pairs is part of the behaviour, because reverse lookups of repeated names
    // stop at the first match.
    tags.pairs = {{"body", "List"},       {"button", "Button"},   {"img", "Image"},          {"div", "List"},
                  {"select", "Choice"},   {"input", "TextInput"}, {"textarea", "TextInput"}, {"p", "MarkdownText"},
                  {"span", "SimpleText"}, {"li", "TagList"},      {"table", "Table"}};

    attributes.pairs = {{"id", "ID"},
                        {"class", "Class"},
                        {"style", "Style"},
                        {"onclick", "Code"},
                        {"onchange", "Code"},
                        {"src", "Source"},
                        {"required", "Required"},
                        {"items", "Items"},
                        {"disabled", "Enabled"},
                        {"placeholder", "EmptyText"},
                        {"autofocus", "Autofocus"}};
}

juce::var HtmlConverter::convert(DataProvider& provider, HeadData& head, const juce::XmlElement& e) const
{
    const juce::XmlElement* element = &e;

    // The head is read before the body and replaces what the caller's head data held. An html
    // element without a body falls through to the tag lookup, where "html" has no entry, and so
    // gives undefined.
    if (e.hasTagName("html"))
    {
        if (auto* h = e.getChildByName("head"))
        {
            auto parsed = parseHead(provider, *h);
            head.collection = parsed.collection;
            head.properties = parsed.properties;
            head.code[0] = parsed.code[0];
            head.code[1] = parsed.code[1];
        }

        if (auto* body = e.getChildByName("body"))
            return convert(provider, head, *body);
    }

    // Text nodes have an empty tag name, and an Identifier must not be empty. The underscore
    // stands in for it and matches no pair.
    const juce::Identifier tag(element->getTagName().isNotEmpty() ? element->getTagName() : "_");

    if (tags.getColumn(tag) != 0)
        return juce::var::undefined();

    const auto type = tags.getPartner(tag);
    auto* obj = new juce::DynamicObject();
    // The var shares ownership of the object from here on, so the raw pointer stays valid as long
    // as the result does.
    juce::var result(obj);

    obj->setProperty("Type", type.toString());
    obj->setProperty("NoLabel", true);

    // A list carries its child array even when the markup has no children; other types get the
    // property only when a child was converted.
    if (type == juce::Identifier("List"))
        obj->setProperty("Children", juce::Array<juce::var>());

    for (int i = 0; i < element->getNumAttributes(); ++i)
    {
        const juce::Identifier name(element->getAttributeName(i));

        if (attributes.getColumn(name) != 0)
            continue;

        const auto property = attributes.getPartner(name);
        const auto text = element->getAttributeValue(i);

        // HTML says "disabled" where the dialog says "Enabled", so the value is inverted:
        // disabled="yes" gives Enabled false and disabled="no" gives true.
        if (property == juce::Identifier("Enabled"))
            obj->setProperty(property, !(StoredNumber::toInt(text) != 0 || text.equalsIgnoreCase("true") ||
                                         text.equalsIgnoreCase("yes")));
        else
            obj->setProperty(property, text);
    }

    if (type == juce::Identifier("Table"))
        convertTable(*element, result);
    else
    {
        juce::String itemText;
        juce::Array<juce::var> children;

        for (auto* c : element->getChildIterator())
        {
            if (c->isTextElement())
                obj->setProperty("Text", c->getText());
            else if (c->hasTagName("option"))
                itemText << c->getAllSubText() << "\n";
            else
            {
                auto child = convert(provider, head, *c);

                // A child whose tag maps to no type comes back undefined and is left out together
                // with everything inside it.
                if (child.getDynamicObject() != nullptr)
                    children.add(child);
            }
        }

        // Options are collected one per line, and the last line break is cut: options A and B give
        // "A", a line break and "B", without an empty third item.
        if (itemText.isNotEmpty())
            obj->setProperty("Items", itemText.upToLastOccurrenceOf("\n", false, false));

        if (!children.isEmpty())
            obj->setProperty("Children", children);
    }

    // Both input and textarea become a TextInput, so this property is what tells them apart
    // afterwards.
    if (element->hasTagName("textarea"))
        obj->setProperty("Multiline", true);

    return result;
}

HtmlConverter::HeadData HtmlConverter::parseHead(DataProvider& provider, const juce::XmlElement& head) const
{
    HeadData d;

    // Slot 0 gathers CSS and slot 1 script, each in document order, so later rules and statements
    // follow earlier ones.
    for (auto* c : head.getChildIterator())
    {
        if (c->hasTagName("style"))
            d.appendCode(0, c->getAllSubText());
        else if (c->hasTagName("script"))
            d.appendCode(1, c->getAllSubText());
        else if (c->hasTagName("link"))
        {
            const auto rel = c->getStringAttribute("rel");
            const auto text = provider.importStyleSheet(c->getStringAttribute("href"));
            d.appendCode(rel == "stylesheet" ? 0 : 1, text);
        }
    }

    return d;
}

// The very first child must be the row with the column names; each further tr becomes one item.
// Header cells A and B with a second row 1 and 2 give the columns "name:A" and "name:B" and the
// item "1 | 2".
void HtmlConverter::convertTable(const juce::XmlElement& table, const juce::var& target) const
{
    juce::StringArray columns, rows;
    int index = 0;

    for (auto* c : table.getChildIterator())
    {
        const bool first = index++ == 0;

        if (!c->hasTagName("tr"))
            continue;

        if (first)
        {
            for (auto* cell : c->getChildIterator())
                columns.add("name:" + cell->getAllSubText());
        }
        else
        {
            juce::StringArray cells;

            for (auto* cell : c->getChildIterator())
                cells.add(cell->getAllSubText());

            rows.add(cells.joinIntoString(" | "));
        }
    }

    if (auto* o = target.getDynamicObject())
    {
        o->setProperty("Items", rows.joinIntoString("\n"));
        o->setProperty("Columns", columns.joinIntoString("\n"));
    }
}

// A CSS error ends the work early: the collection keeps its former content and the script does not
// run.
juce::Result HtmlConverter::applyHead(HeadData& head, DataProvider& provider, State& state)
{
    simple_css::Parser p(head.code[0]);
    const auto r = p.parse();

    if (r.failed())
        return r;

    head.collection = p.getCSSValues();
    head.collection.performAtRules(&provider);

    if (head.code[1].trim().isEmpty())
        return juce::Result::ok();

    // The lock is taken before the engine is fetched and is held until the script has finished.
    // Without an engine the script is skipped, and that counts as success.
    const juce::ScopedLock sl(state.getJavascriptEngineLock());

    if (auto* engine = state.getJavascriptEngine())
        return engine->execute(head.code[1]);

    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> HtmlConverter::parseMarkup(const juce::String& text)
{
    // Nesting is checked on the raw text, because the XML parser itself recurses with each level,
    // as convert() does later. Text that is too deep and text that is malformed both give null, so
    // a caller needs one test.
    if (XmlNestingCheck::isUnsafeToParse(text, MaxMarkupDepth))
        return nullptr;

    return juce::parseXML(text);
}

} // namespace runa::multipage
