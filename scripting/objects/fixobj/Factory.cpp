#include "scripting/objects/fixobj/Factory.h"

#include "core/util/StoredNumber.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa::fixobj
{

namespace factory_cpp
{

struct Wrapper
{
    static Factory& f(ApiClass* o) { return *static_cast<Factory*>(o); }

    static juce::var create(ApiClass* o) { return f(o).create(); }
    static juce::var createArray(ApiClass* o, juce::var n) { return f(o).createArray(StoredNumber::toInt(n)); }
    static juce::var createStack(ApiClass* o, juce::var n) { return f(o).createStack(StoredNumber::toInt(n)); }

    static juce::var setCompareFunction(ApiClass* o, juce::var c)
    {
        f(o).setCompareFunction(c);
        return {};
    }
};

} // namespace factory_cpp

Factory::Factory(ProcessorWithScriptingContent* p, const juce::var& prototype)
    : ConstScriptingObject(p, 1), compareHolder(p, this, juce::var(), 2)
{
    using W = factory_cpp::Wrapper;

    allocator = new Allocator();
    items = createLayout(allocator, prototype, initResult);
    layoutHash = computeHash(items);
    compareFunction = makeDefaultCompare();

    addConstant("prototype", prototype);

    addFunction(RUNA_API_NAME("create"), W::create);
    addFunction(RUNA_API_NAME("createArray"), W::createArray);
    addFunction(RUNA_API_NAME("createStack"), W::createStack);
    addFunction(RUNA_API_NAME("setCompareFunction"), W::setCompareFunction);
}

Factory::~Factory() = default;

ObjectReference::CompareFunction Factory::makeDefaultCompare()
{
    juce::WeakReference<LayoutBase> self(this);

    return [self](const ObjectReference& a, const ObjectReference& b)
    {
        if (auto* f = self.get())
            return static_cast<Factory*>(f)->compare(a, b);

        if (a.equals(b))
            return 0;

        return &b < &a ? 1 : -1;
    };
}

int Factory::compare(const ObjectReference& a, const ObjectReference& b)
{
    if (compareHolder)
    {
        juce::var args[2] = {juce::var(const_cast<ObjectReference*>(&a)), juce::var(const_cast<ObjectReference*>(&b))};
        juce::var result;

        if (compareHolder.callSync(args, 2, &result).failed())
            return 0;

        return StoredNumber::toInt(result);
    }

    if (a.equals(b))
        return 0;

    return &b < &a ? 1 : -1;
}

juce::var Factory::create()
{
    if (initResult.failed())
        return juce::var::undefined();

    const auto size = sumOfSizes(items);
    ObjectReference::Ptr r = new ObjectReference();
    r->init(this, allocator->allocate(size), true);
    records.add(r);
    return juce::var(r.get());
}

juce::var Factory::addContainer(Array* container)
{
    juce::var v(container);
    container->setCompareFunction(compareFunction);
    container->init(this);
    containers.add(v);
    return v;
}

juce::var Factory::createArray(int numElements)
{
    if (initResult.failed())
        return juce::var::undefined();

    return addContainer(new Array(getScriptProcessor(), numElements));
}

juce::var Factory::createStack(int numElements)
{
    if (initResult.failed())
        return juce::var::undefined();

    return addContainer(new Stack(getScriptProcessor(), numElements));
}

void Factory::setCompareFunction(const juce::var& f)
{
    if (f.isString())
    {
        const auto text = f.toString();

        if (text.contains(","))
        {
            ObjectReference::MultiComparator multi;

            for (const auto& piece : juce::StringArray::fromTokens(text, ",", ""))
                if (auto* item = findItem(piece))
                    multi.descriptors.add(static_cast<std::uint32_t>(item->offset & 0xffff) |
                                          (static_cast<std::uint32_t>(item->type & 0xff) << 16) |
                                          (static_cast<std::uint32_t>(juce::jmin(255, item->numElements)) << 24));

            if (multi.descriptors.size() >= 2 && multi.descriptors.size() <= 4)
                compareFunction = multi;
        }
        else if (auto* item = findItem(text))
        {
            ObjectReference::NumberComparator c;
            c.offset = item->offset;
            c.type = item->type;
            c.numElements = item->numElements < 2 ? 1 : item->numElements;
            compareFunction = c;
        }
    }
    else if (RunaJavascriptEngine::isCallableValue(f))
    {
        compareHolder = WeakCallbackHolder(getScriptProcessor(), this, f, 2);
        compareHolder.retainFunction();
    }
    else
    {
        compareFunction = makeDefaultCompare();
    }

    for (auto& v : containers)
        if (auto* a = dynamic_cast<Array*>(v.getObject()))
            a->setCompareFunction(compareFunction);
}

} // namespace runa::fixobj
