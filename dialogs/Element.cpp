#include "dialogs/Element.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/XmlNestingCheck.h"
#include "dialogs/Container.h"
#include "dialogs/HtmlConverter.h"
#include "scripting/interpreter/VarGraph.h"

#include <string_view>
#include <unordered_map>

namespace runa::multipage
{

namespace
{

/** Converting single tags and markup without a head loads nothing. */
struct NoHeadResources : public simple_css::StyleSheet::Collection::DataProvider
{
    juce::Font loadFont(const juce::String&, const juce::String&) override { return juce::Font(13.0f); }
    juce::String importStyleSheet(const juce::String&) override { return {}; }
    juce::Image loadImage(const juce::String&) override { return {}; }
};

Element* asElement(const juce::var& v)
{
    return dynamic_cast<Element*>(v.getDynamicObject());
}

void setDefinitionProperty(const juce::var& definition, const juce::Identifier& id, const juce::var& value)
{
    if (auto* o = definition.getDynamicObject())
        o->setProperty(id, value);
}

const juce::Identifier childrenId("Children");
const juce::Identifier enabledId("Enabled");

} // namespace

//==============================================================================

Element::StyleObject::StyleObject(State& s, Element& e) : ApiObject(s), element(&e)
{
    const auto style = e.definition.getProperty("Style", "").toString();
    auto declarations = parse(style);

    // one property per name, at the place of its first declaration with the
    // value of its last, found through a hash rather than along the set
    std::unordered_map<std::string_view, size_t> places;
    std::vector<size_t> kept;

    for (size_t i = 0; i < declarations.size(); ++i)
    {
        const auto& name = declarations[i].first;
        const auto [place, isNew] =
            places.emplace(std::string_view(name.toRawUTF8(), name.getNumBytesAsUTF8()), kept.size());

        if (isNew)
            kept.push_back(i);
        else
            declarations[kept[place->second]].second = declarations[i].second;
    }

    if (kept.size() > static_cast<size_t>(MaxProperties))
    {
        writtenStyle = style;
        return;
    }

    auto& properties = getProperties();

    for (const auto i : kept)
        VarGraph::append(properties, juce::Identifier(declarations[i].first), declarations[i].second);
}

Element::StyleObject::~StyleObject()
{
    if (!changed)
        return;

    const auto text = toStyleText();

    if (auto* e = element.get())
    {
        setDefinitionProperty(e->definition, "Style", text);
        callForEachPage(e->definition, {}, [](Dialog::PageBase* p) { p->updateStyleSheetInfo(true); });
    }
}

void Element::StyleObject::setProperty(const juce::Identifier& name, const juce::var& value)
{
    DynamicObject::setProperty(name, value);
    changed = true;
}

std::vector<std::pair<juce::String, juce::String>> Element::StyleObject::parse(const juce::String& style)
{
    std::vector<std::pair<juce::String, juce::String>> list;
    bool quoted = false;

    auto add = [&list](juce::String::CharPointerType start, juce::String::CharPointerType end)
    {
        const juce::String part(start, end);
        const auto name = part.upToFirstOccurrenceOf(":", false, false).trim();
        const auto value = part.fromFirstOccurrenceOf(":", false, false).trim();

        if (name.isNotEmpty() && value.isNotEmpty())
            list.emplace_back(name, value);
    };

    auto partStart = style.getCharPointer();
    auto p = partStart;

    for (; !p.isEmpty(); ++p)
    {
        if (*p == '"')
            quoted = !quoted;

        if (*p == ';' && !quoted)
        {
            add(partStart, p);
            partStart = p + 1;
        }
    }

    add(partStart, p);
    return list;
}

juce::String Element::StyleObject::toStyleText()
{
    juce::MemoryOutputStream text;
    text << writtenStyle;

    if (writtenStyle.isNotEmpty() && !writtenStyle.trimEnd().endsWithChar(';'))
        text << ";";

    for (const auto& nv : getProperties())
        text << nv.name.toString() << ":" << nv.value.toString() << ";";

    return text.toUTF8();
}

//==============================================================================

Element::Element(State& s, const juce::var& d) : ApiObject(s), definition(d)
{
    // the weak-reference master is made here, on the creating thread
    const juce::WeakReference<Element> self(this);

    const auto idText = definition.getProperty("ID", "").toString();
    const auto undefined = juce::var::undefined();
    DynamicObject::setProperty("innerText", definition.getProperty("Text", undefined));
    DynamicObject::setProperty("id", definition.getProperty("ID", undefined));
    DynamicObject::setProperty("value",
                               idText.isNotEmpty() ? state.globalState.getProperty(idText, undefined) : undefined);
    setProperty("style", new StyleObject(s, *this));

    setMethodWithHelp(
        "addEventListener",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2, "addEventListener needs 2 arguments (event type and function)");
            const auto type = args.arguments[0].toString();
            const auto f = args.arguments[1];
            callForEachPage(definition, {}, [type, f](Dialog::PageBase* p) { p->elementListeners.add({type, f}); });
            return juce::var();
        },
        "Adds an event listener to the element");

    setMethodWithHelp(
        "removeEventListener",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2, "removeEventListener needs 2 arguments (event type and function)");
            const auto type = args.arguments[0].toString();
            const auto f = args.arguments[1];
            callForEachPage(definition, {},
                            [type, f](Dialog::PageBase* p)
                            {
                                auto& list = p->elementListeners;

                                for (int i = list.size(); --i >= 0;)
                                    if (list.getReference(i).first == type && list.getReference(i).second == f)
                                        list.remove(i);
                            });
            return juce::var();
        },
        "Removes an event listener to the element");

    setMethodWithHelp(
        "appendChild",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            auto* children = definition.getProperty(childrenId, {}).getArray();

            if (children == nullptr)
                throw juce::String("Can't append to non-container type");

            if (auto* child = asElement(args.arguments[0]))
            {
                children->add(child->definition);
                rebuildLiveChildren();
            }

            return juce::var(true);
        },
        "Appends a child to the element");

    setMethodWithHelp(
        "replaceChildren",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            auto* children = definition.getProperty(childrenId, {}).getArray();

            if (children == nullptr)
                throw juce::String("Can't replace children of non-container type");

            children->clear();

            if (const auto* list = args.arguments[0].getArray())
            {
                for (const auto& v : *list)
                    if (auto* child = asElement(v))
                        children->add(child->definition);
            }
            else if (auto* child = asElement(args.arguments[0]))
                children->add(child->definition);

            rebuildLiveChildren();
            return juce::var(true);
        },
        "Replaces all children with an array of new elements");

    setMethodWithHelp(
        "updateElement",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 0);
            updateElement();
            return juce::var();
        },
        "Refreshes the element (call this after you change any property).");

    setMethodWithHelp(
        "setAttribute",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            const auto id = translateAttribute(args.arguments[0].toString());
            const auto& v = args.arguments[1];
            setDefinitionProperty(definition, id, id == enabledId ? juce::var(!static_cast<bool>(v)) : v);
            changed = true;
            return juce::var(0);
        },
        "Sets an attribute (using HTML ids)");

    setMethodWithHelp(
        "getAttribute",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            const auto id = translateAttribute(args.arguments[0].toString());
            const auto v = definition.getProperty(id, juce::var::undefined());
            return id == enabledId ? juce::var(!static_cast<bool>(v)) : v;
        },
        "Returns an attribute (using HTML ids)");
}

Element::~Element()
{
    // releases the style object first, which writes a changed style back
    DynamicObject::setProperty("style", juce::var::undefined());

    if (changed)
        updateElement();

    masterReference.clear();
}

void Element::setProperty(const juce::Identifier& name, const juce::var& value)
{
    if (name == juce::Identifier("innerText"))
    {
        setDefinitionProperty(definition, "Text", value);
        changed = true;
    }
    else if (name == juce::Identifier("value"))
    {
        const auto idText = definition.getProperty("ID", "").toString();

        if (idText.isNotEmpty())
        {
            setDefinitionProperty(state.globalState, idText, value);
            callForEachPage(definition, {},
                            [values = state.globalState](Dialog::PageBase* p)
                            {
                                p->loadValue();
                                p->check(values);
                            });
        }
    }
    else if (name == juce::Identifier("id"))
    {
        setDefinitionProperty(definition, "ID", value);
        changed = true;
    }
    else if (name == juce::Identifier("innerHTML"))
    {
        if (auto* children = definition.getProperty(childrenId, {}).getArray())
        {
            auto converted = convertInnerHtml(value.toString());

            if (auto* newChildren = converted.getProperty(childrenId, {}).getArray())
                children->swapWith(*newChildren);
            else
                children->clear();

            rebuildLiveChildren();
        }
        else
        {
            setProperty("innerText", value);
            return; // stored by that call
        }
    }

    DynamicObject::setProperty(name, value);
}

void Element::writeAsJSON(juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces)
{
    if (auto* o = definition.getDynamicObject())
        o->writeAsJSON(out, indentLevel, allOnOneLine, maximumDecimalPlaces);
    else
        out << "null";
}

juce::Identifier Element::translateAttribute(const juce::String& name)
{
    if (name.isEmpty())
        return {};

    static const HtmlConverter converter;
    const juce::Identifier id(name);
    const auto& pairs = converter.getAttributePairs();

    if (pairs.getColumn(id) < 0)
        throw "Unknown attribute " + name;

    return pairs.getPartner(id);
}

juce::var Element::convertInnerHtml(const juce::String& markup)
{
    const auto text = "<div>" + markup + "</div>";

    std::vector<XmlNestingCheck::ValueWithReferences> values;
    XmlNestingCheck::Names names;

    if (XmlNestingCheck::isUnsafeToParse(text, HtmlConverter::MaxMarkupDepth, values, names))
        throw juce::String("Markup nested too deeply");

    if (names.mostAttributes > MaxMarkupAttributes)
        throw "Markup with an element of more than " + juce::String(MaxMarkupAttributes) + " attributes";

    if (names.numDistinct > MaxMarkupNames)
        throw "Markup of more than " + juce::String(MaxMarkupNames) + " distinct names";

    juce::XmlDocument doc(text);
    const auto xml = doc.getDocumentElement();

    if (xml == nullptr)
    {
        const auto error = doc.getLastParseError();
        throw error.isNotEmpty() ? error : juce::String("Malformed markup");
    }

    return convertXml(*xml);
}

juce::var Element::convertXml(const juce::XmlElement& xml)
{
    NoHeadResources resources;
    HtmlConverter::HeadData head;
    return HtmlConverter().convert(resources, head, xml);
}

void Element::updateElement()
{
    callForEachPage(definition, {},
                    [](Dialog::PageBase* p)
                    {
                        auto& d = p->rootDialog;
                        p->postInit();
                        d.resized();
                        d.refreshCurrentPage();
                    });
}

void Element::rebuildLiveChildren()
{
    callForEachPage(definition, {},
                    [](Dialog::PageBase* p)
                    {
                        auto& d = p->rootDialog;

                        if (auto* c = dynamic_cast<factory::Container*>(p))
                            c->rebuildAndInitChildren();

                        d.refreshCurrentPage();
                    });
}

} // namespace runa::multipage
