#include "dialogs/Dom.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "dialogs/Action.h"
#include "dialogs/Element.h"
#include "dialogs/MarkdownText.h"

#include <cmath>

namespace runa::multipage
{

Dom::Dom(State& s) : ApiObject(s)
{
    setMethodWithHelp(
        "getElementById",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            return getElementById(args.arguments[0].toString());
        },
        "Returns the first element that matches the given ID");

    setMethodWithHelp(
        "getElementByTagName",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            const auto type = args.arguments[0].toString();
            juce::Array<juce::var> list;

            if (auto* d = canTouchComponents() ? state.getFirstDialog() : nullptr)
                callRecursive<Dialog::PageBase>(d,
                                                [&](Dialog::PageBase* p)
                                                {
                                                    if (p->getInfoObject().getProperty("Type", "").toString() == type)
                                                        list.add(p->getInfoObject());

                                                    return false;
                                                });

            return juce::var(list);
        },
        "Returns an array with all elements that match the given Type.");

    setMethodWithHelp(
        "getStyleData",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 0);

            if (auto* d = canTouchComponents() ? state.getFirstDialog() : nullptr)
                return d->getStyleData().toJSON(false);

            return juce::var::undefined();
        },
        "Returns the global markdown style data.");

    setMethodWithHelp(
        "setStyleData",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            MarkdownStyle style;
            style.fromJSON(args.arguments[0], [this](const juce::String& url) { return state.loadFont(url); });

            if (canTouchComponents())
                for (const auto& d : juce::Array<juce::Component::SafePointer<Dialog>>(state.currentDialogs))
                    if (d != nullptr)
                        d->setStyleData(style);

            return juce::var::undefined();
        },
        "Sets the global markdown style data");

    setMethodWithHelp(
        "getClipboardContent",
        [](const juce::var::NativeFunctionArgs&) { return juce::var(juce::SystemClipboard::getTextFromClipboard()); },
        "Returns the current clipboard content");

    setMethodWithHelp(
        "copyToClipboard",
        [](const juce::var::NativeFunctionArgs& args)
        {
            if (args.numArguments == 1)
                juce::SystemClipboard::copyTextToClipboard(args.arguments[0].toString());

            return juce::var::undefined();
        },
        "Copies the string to the system clipboard");

    setMethodWithHelp(
        "writeFile",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            if (args.numArguments != 2)
                return juce::var(false);

            return juce::var(writeFile(args.arguments[0].toString(), args.arguments[1].toString()));
        },
        "Writes the string content to the file");

    setMethodWithHelp(
        "readFile",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            if (args.numArguments != 1)
                return juce::var(juce::String());

            return juce::var(readFile(args.arguments[0].toString()));
        },
        "Loads string content of the file");

    setMethodWithHelp(
        "navigate",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            if (args.numArguments == 0)
                return juce::var(false);

            return juce::var(
                navigate(args.arguments[0], args.numArguments == 1 || static_cast<bool>(args.arguments[1])));
        },
        "Navigates to the page with the given index");

    setMethodWithHelp(
        "createElement",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            const auto tag = args.arguments[0].toString();
            juce::var definition;

            if (juce::XmlElement::isValidXmlName(tag))
                definition = Element::convertXml(juce::XmlElement(tag));

            return juce::var(new Element(state, definition));
        },
        "Creates an element");

    setMethodWithHelp(
        "callAction",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            // more arguments are accepted; none is an error
            if (args.numArguments < 1)
                expectArguments(args, 1);

            if (const auto id = args.arguments[0].toString(); id.isNotEmpty())
                factory::Action::callManualActions(state, id);

            return juce::var();
        },
        "Calls the action for the given ID");

    setMethodWithHelp(
        "bindCallback",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            const auto name = args.arguments[0].toString();
            const auto function = args.arguments[1];
            // weak: the engine that keeps the function is the state's own
            juce::WeakReference<State> weak(&state);

            return juce::var(juce::var::NativeFunction(
                [weak, name, function](const juce::var::NativeFunctionArgs& a)
                {
                    auto* s = weak.get();
                    juce::var result;

                    if (s == nullptr || s->callNativeFunction(name, a, &result))
                        return result;

                    const juce::ScopedLock sl(s->getJavascriptEngineLock());
                    juce::DynamicObject::Ptr scope = a.thisObject.getDynamicObject();

                    if (scope == nullptr)
                        scope = new juce::DynamicObject();

                    auto r = juce::Result::ok();
                    result = s->getJavascriptEngine()->callFunctionObject(scope.get(), function, a, &r);

                    if (r.failed())
                        throw r.getErrorMessage();

                    return result;
                }));
        },
        "Registers an external function");

    setMethodWithHelp(
        "addEventListener",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            state.addEventListener(args.arguments[0].toString(), args.arguments[1]);
            return juce::var();
        },
        "Adds a event listener to a global event");

    setMethodWithHelp(
        "removeEventListener",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            state.removeEventListener(args.arguments[0].toString(), args.arguments[1]);
            return juce::var();
        },
        "Removes the event listener.");

    setMethodWithHelp(
        "clearEventListeners",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            state.clearEventListeners(args.arguments[0].toString());
            return juce::var();
        },
        "Clears all listeners with the given group ID");
}

Dom::~Dom() = default;

juce::var Dom::getElementById(const juce::String& id)
{
    // the dialogs belong to the message thread (or a task holding its lock)
    if (!canTouchComponents())
        return juce::var::undefined();

    for (const auto& e : createdElements)
        if (auto* element = dynamic_cast<Element*>(e.getDynamicObject()))
            if (element->getDefinition().getProperty("ID", "").toString() == id && isShown(element->getDefinition()))
                return e;

    juce::var found;

    iterateCurrentPage(
        [&](const juce::var& definition)
        {
            if (definition.getDynamicObject() == nullptr || definition.getProperty("ID", "").toString() != id)
                return false;

            found = new Element(state, definition);
            return true;
        });

    if (found.isVoid() && id.isNotEmpty())
        callForEachPage({}, id,
                        [&](Dialog::PageBase* p)
                        {
                            if (found.isVoid())
                                found = new Element(state, p->getInfoObject());
                        });

    if (found.isVoid())
        return juce::var::undefined();

    createdElements.add(found);
    return found;
}

juce::var Dom::findCreatedElement(const juce::var& definition) const
{
    for (const auto& e : createdElements)
        if (auto* element = dynamic_cast<Element*>(e.getDynamicObject()))
            if (definition.getDynamicObject() != nullptr &&
                element->getDefinition().getDynamicObject() == definition.getDynamicObject())
                return e;

    return juce::var::undefined();
}

bool Dom::isShown(const juce::var& definition)
{
    auto* target = definition.getDynamicObject();

    if (target == nullptr)
        return false;

    if (iterateCurrentPage([target](const juce::var& d) { return d.getDynamicObject() == target; }))
        return true;

    for (const auto& d : state.currentDialogs)
        if (d != nullptr && d->findPageBaseForInfoObject(definition) != nullptr)
            return true;

    return false;
}

bool Dom::navigate(const juce::var& index, bool submit)
{
    int pageIndex = 0;

    if (index.isInt() || index.isInt64())
        pageIndex = StoredNumber::toInt(index);
    else if (index.isDouble())
    {
        const auto v = static_cast<double>(index);

        if (!std::isfinite(v) || std::floor(v) != v || std::abs(v) > 1.0e9)
            return false;

        pageIndex = static_cast<int>(v);
    }
    else
        return false;

    const int numPages = [this]
    {
        if (!canTouchComponents())
            return static_cast<int>(state.getDocument().getProperty("Children", {}).size());

        auto* d = state.getFirstDialog();
        return d != nullptr ? d->getNumPages() : 0;
    }();

    if (!juce::isPositiveAndBelow(pageIndex, numPages))
        return false;

    if (submit)
        state.requestPageWithSubmit(pageIndex);
    else
        state.requestPage(pageIndex);

    return true;
}

juce::File Dom::getAbsoluteFile(const juce::String& path) const
{
    return Platform::getAbsoluteFile(factory::MarkdownText::replaceVariables(path, state));
}

juce::String Dom::readFile(const juce::String& path)
{
    const auto f = getAbsoluteFile(path);

    if (f == juce::File())
        return {};

    state.logMessage(MessageType::FileOperation, "load " + f.getFullPathName() + " into JS");
    return f.existsAsFile() ? f.loadFileAsString() : juce::String();
}

bool Dom::writeFile(const juce::String& path, const juce::String& content)
{
    const auto f = getAbsoluteFile(path);

    if (f == juce::File())
        return false;

    state.logMessage(MessageType::FileOperation, "write " + f.getFullPathName() + " from JS");

    if (!f.getParentDirectory().createDirectory().wasOk())
        return false;

    return f.replaceWithText(content, false, false, "\n");
}

} // namespace runa::multipage
