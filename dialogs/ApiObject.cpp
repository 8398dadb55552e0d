#include "dialogs/ApiObject.h"

#include "core/gui/SafeAsyncCall.h"

namespace runa::multipage
{

ApiObject::ApiObject(State& s) : state(s) {}

ApiObject::~ApiObject() = default;

void ApiObject::setMethodWithHelp(const juce::Identifier& name, juce::var::NativeFunction f, const juce::String& help)
{
    setMethod(name, std::move(f));
    helpTexts[name.toString()] = help;
}

juce::String ApiObject::getMethodHelp(const juce::Identifier& name) const
{
    const auto it = helpTexts.find(name.toString());
    return it != helpTexts.end() ? it->second : juce::String();
}

void ApiObject::expectArguments(const juce::var::NativeFunctionArgs& args, int expected, const juce::String& message)
{
    if (args.numArguments == expected)
        return;

    throw message.isNotEmpty() ? message : "Argument amount mismatch: Expected " + juce::String(expected);
}

namespace
{

void visitMatching(Dialog& d, const juce::var& infoObject, const juce::Identifier& id,
                   const std::function<void(Dialog::PageBase*)>& f)
{
    // collected first: f may rebuild or delete parts of the tree
    juce::Array<juce::WeakReference<Dialog::PageBase>> matches;

    callRecursive<Dialog::PageBase>(&d,
                                    [&](Dialog::PageBase* p)
                                    {
                                        const bool sameObject =
                                            infoObject.getDynamicObject() != nullptr &&
                                            p->getInfoObject().getDynamicObject() == infoObject.getDynamicObject();

                                        if (sameObject || (!id.isNull() && p->getId() == id))
                                            matches.add(p);

                                        return false;
                                    });

    for (auto& m : matches)
        if (auto* p = m.get())
            f(p);
}

} // namespace

bool ApiObject::canTouchComponents()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && (mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager());
}

void ApiObject::callForEachPage(const juce::var& infoObject, const juce::Identifier& id,
                                const std::function<void(Dialog::PageBase*)>& f)
{
    const auto visitAll = [infoObject, id, f](State& s)
    {
        // a visitor may rebuild pages and so the list of dialogs
        const auto dialogs = s.currentDialogs;

        for (const auto& d : dialogs)
            if (d != nullptr)
                visitMatching(*d.getComponent(), infoObject, id, f);
    };

    if (canTouchComponents())
        visitAll(state);
    else
        SafeAsyncCall::callAsyncIfAlive(state, visitAll);
}

bool ApiObject::iterateCurrentPage(const std::function<bool(const juce::var&)>& f)
{
    auto* d = state.getFirstDialog();

    if (d == nullptr)
        return false;

    const auto pages = d->getPageData();

    if (juce::isPositiveAndBelow(state.currentPageIndex, pages.size()))
        return iterateInfoObjects(pages[state.currentPageIndex], f);

    return callRecursive<Dialog::PageBase>(d, [&](Dialog::PageBase* p) { return f(p->getInfoObject()); });
}

bool ApiObject::iterateInfoObjects(const juce::var& v, const std::function<bool(const juce::var&)>& f)
{
    if (f(v))
        return true;

    if (const auto* a = v.getArray())
    {
        for (const auto& e : *a)
            if (iterateInfoObjects(e, f))
                return true;
    }
    else if (v.getDynamicObject() != nullptr)
    {
        if (const auto* children = v.getProperty("Children", {}).getArray())
            for (const auto& c : *children)
                if (iterateInfoObjects(c, f))
                    return true;
    }

    return false;
}

} // namespace runa::multipage
