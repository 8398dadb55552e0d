/*
 * Follows a script object through weak references, so both the object and its holder may vanish
 * between calls. The expression is copied once at construction and is what a lost object is found
 * by. findObjectByExpression() tries the compile lock's read side, then hands the provider's top
 * rows to searchRow(), which recurses until one matches and stores its object.
 */
#include "scripting/objects/ComponentForDebugInformation.h"

#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

ComponentForDebugInformation::ComponentForDebugInformation(DebugableObjectBase* o, ApiProviderBase::Holder* h)
    : expression(o != nullptr ? o->expressionText : juce::String()), holder(h), object(o)
{
}

ComponentForDebugInformation::~ComponentForDebugInformation() = default;

ApiProviderBase::Holder* ComponentForDebugInformation::findHolder(const ScriptingObject* o)
{
    return o != nullptr ? dynamic_cast<ApiProviderBase::Holder*>(o->getScriptProcessor()) : nullptr;
}

juce::String ComponentForDebugInformation::getTitle() const
{
    if (auto* o = object.get())
        return o->debugNameText() + ": " + expression;

    return expression;
}

ReadWriteSpinLock& ComponentForDebugInformation::getLock()
{
    auto* h = holder.get();
    return h != nullptr ? h->getCompileLock() : fallbackLock;
}

void ComponentForDebugInformation::findObjectByExpression()
{
    auto* h = holder.get();

    if (h == nullptr || expression.isEmpty())
        return;

    // a compile deletes the old object under the lock's write side
    const ReadWriteSpinLock::ScopedTryReadLock sl(getLock());

    // An object that is still alive is kept, so repeated calls cost no search.
    if (!sl.isLocked() || h->isCompiling() || object.get() != nullptr)
        return;

    auto* provider = h->getProviderBase();

    if (provider == nullptr)
        return;

    juce::Array<const DebugableObjectBase*> path;

    for (int i = 0; i < provider->getNumDebugRows(); ++i)
        if (searchRow(provider->getDebugRow(i), 0, path))
            return;
}

bool ComponentForDebugInformation::searchRow(const DebugInformationBase::Ptr& row, int depth,
                                             juce::Array<const DebugableObjectBase*>& path)
{
    auto* h = holder.get();

    // True here means give up, not found: it unwinds every level of the recursion.
    if (h == nullptr || h->isCompiling())
        return true;

    if (row == nullptr)
        return false;

    auto* rowObject = row->debugObject();

    if (row->insertionText() == expression)
    {
        object = rowObject;
        // Runs with the read lock still held by findObjectByExpression().
        objectChanged();
        return true;
    }

    // a self-containing object is not entered again
    if (depth >= MaxSearchDepth || (rowObject != nullptr && path.contains(rowObject)))
        return false;

    // The path holds only the rows above the current one, so an object may be entered again under
    // a sibling row.
    path.add(rowObject);

    for (int i = 0; i < row->childCount(); ++i)
    {
        if (searchRow(row->childAt(i), depth + 1, path))
        {
            path.removeLast();
            return true;
        }
    }

    path.removeLast();
    return false;
}

} // namespace runa
