/*
 * Stores the constants and native wrappers that a script object offers, and finds and calls them
 * by index. Wrappers sit in rows, where the row number is the argument count, so a slot index
 * means something only together with its count. Registration fills the rows, findFunction() or
 * findFunctionForCall() turns a name into such a pair, and callWrapper() takes the pair to run the
 * wrapper. Constants live in a table whose size is fixed at construction.
 */
#include "scripting/objects/ApiClass.h"

#include "core/util/IdentifierCache.h"
#include "scripting/interpreter/InterpreterDebugRows.h"

namespace runa
{

// A negative count becomes 0. Small tables use the inline array and larger ones the heap, and the
// constants pointer hides the difference from the other methods.
ApiClass::ApiClass(int numConstants_) : numConstants(juce::jmax(0, numConstants_))
{
    if (numConstants <= NumInlineConstants)
    {
        constants = inlineConstants;
    }
    else
    {
        heapConstants.reset(new Constant[static_cast<size_t>(numConstants)]);
        constants = heapConstants.get();
    }
}

ApiClass::~ApiClass()
{
    for (auto& row : rows)
        row.clear();

    // The inline table is not covered by the heap reset below, so the values are released here,
    // while the pointer is still set.
    for (int i = 0; i < numConstants; ++i)
        constants[i] = {};

    constants = nullptr;
    heapConstants.reset();
    callbackFunctions.clear();
}

// Takes the first slot whose name is null. With a full table the constant is dropped silently; a
// repeated name takes a second slot, but findConstant() keeps returning the first.
void ApiClass::addConstant(const juce::String& name, const juce::var& value)
{
    for (int i = 0; i < numConstants; ++i)
    {
        if (constants[i].name.isNull())
        {
            constants[i].name = IdentifierCache::get(name);
            constants[i].value = value;
            return;
        }
    }
}

// Returns the slot used in this row, or -1 when the row is full. Only the last slot can be free
// for reuse, because the next registration fills it before the row grows.
int ApiClass::addToRow(int row, const juce::Identifier& name, AnyCall f)
{
    auto& methods = rows[row];

    // A slot registered without a wrapper is still free and is taken by the next one.
    if (!methods.empty() && methods.back().call == nullptr)
    {
        methods.back() = Method{name, f};
        return static_cast<int>(methods.size()) - 1;
    }

    if (methods.size() >= static_cast<size_t>(NumSlots))
        return -1;

    if (methods.capacity() == 0)
        methods.reserve(8);

    methods.push_back(Method{name, f});
    return static_cast<int>(methods.size()) - 1;
}

void ApiClass::addFunction(const juce::Identifier& name, call0 f)
{
    // The cast drops the signature, so the row number is the only record of it: callWrapper() must
    // cast back to the type that belongs to the row.
    addToRow(0, name, reinterpret_cast<AnyCall>(f));
}

void ApiClass::addFunction(const juce::Identifier& name, call1 f)
{
    addToRow(1, name, reinterpret_cast<AnyCall>(f));
}

void ApiClass::addFunction(const juce::Identifier& name, call2 f)
{
    addToRow(2, name, reinterpret_cast<AnyCall>(f));
}

void ApiClass::addFunction(const juce::Identifier& name, call3 f)
{
    addToRow(3, name, reinterpret_cast<AnyCall>(f));
}

void ApiClass::addFunction(const juce::Identifier& name, call4 f)
{
    addToRow(4, name, reinterpret_cast<AnyCall>(f));
}

void ApiClass::addFunction(const juce::Identifier& name, call5 f)
{
    addToRow(5, name, reinterpret_cast<AnyCall>(f));
}

// Registers the wrapper in each row that has room, possibly at a different slot in each, but lists
// it in just one so that name listings show it once. With numArgsRead 2 it is listed in row 2,
// while a call with 4 arguments finds it in row 4.
void ApiClass::addFunctionOfAnyCount(const juce::Identifier& name, int numArgsRead, callAny f)
{
    if (f == nullptr)
        return;

    for (int r = 0; r < NumRows; ++r)
    {
        if (const int i = addToRow(r, name, reinterpret_cast<AnyCall>(f)); i >= 0)
        {
            auto& m = rows[r][static_cast<size_t>(i)];
            m.anyCount = true;
            m.listed = r == juce::jlimit(0, NumRows - 1, numArgsRead);
        }
    }
}

int ApiClass::findConstant(const juce::Identifier& name) const noexcept
{
    for (int i = 0; i < numConstants; ++i)
        if (constants[i].name == name)
            return i;

    return -1;
}

// A null identifier stands for an index out of range as well as for a slot not filled yet.
juce::Identifier ApiClass::constantNameAt(int index) const noexcept
{
    if (juce::isPositiveAndBelow(index, numConstants))
        return constants[index].name;

    return {};
}

juce::var ApiClass::constantValueAt(int index) const
{
    if (juce::isPositiveAndBelow(index, numConstants))
        return constants[index].value;

    return {};
}

// Searches by slot first and by row second: a name at slot 3 of row 0 and slot 1 of row 2 gives
// index 1 with 2 arguments. At equal slots the smaller argument count wins.
bool ApiClass::findFunction(const juce::Identifier& name, int& index, int& numArgs) const noexcept
{
    if (!name.isNull())
    {
        size_t longest = 0;

        for (const auto& row : rows)
            longest = juce::jmax(longest, row.size());

        for (size_t i = 0; i < longest; ++i)
        {
            for (int r = 0; r < NumRows; ++r)
            {
                if (i < rows[r].size() && rows[r][i].name == name && rows[r][i].listed)
                {
                    index = static_cast<int>(i);
                    numArgs = r;
                    return true;
                }
            }
        }
    }

    index = -1;
    numArgs = -1;
    return false;
}

bool ApiClass::findFunctionForCall(const juce::Identifier& name, int numGiven, int& index, int& numArgs) const noexcept
{
    if (numGiven >= 0 && !name.isNull())
    {
        // a longer call can only be one of any count, found in the last row
        const bool beyondRows = numGiven >= NumRows;
        const auto& row = rows[beyondRows ? NumRows - 1 : numGiven];

        for (size_t i = 0; i < row.size(); ++i)
        {
            // For a longer call the last row stands in, and its fixed-count wrappers must not
            // match because they take fewer arguments than were given.
            if (row[i].name == name && (row[i].anyCount || !beyondRows))
            {
                index = static_cast<int>(i);
                numArgs = numGiven;
                return true;
            }
        }
    }

    // A match from here has a numArgs that differs from numGiven, which tells the caller that the
    // name exists but with another argument count.
    return findFunction(name, index, numArgs);
}

// The index and numArgs must come from the same lookup. A pair that leads to no wrapper gives a
// void var, the same as a wrapper that returns nothing.
juce::var ApiClass::callWrapper(int index, const juce::var* args, int numArgs)
{
    if (!juce::isPositiveAndBelow(index, NumSlots) || numArgs < 0)
        return {};

    const auto& row = rows[juce::jmin(numArgs, NumRows - 1)];

    if (static_cast<size_t>(index) >= row.size() || row[static_cast<size_t>(index)].call == nullptr)
        return {};

    jassert(numArgs == 0 || args != nullptr);

    const auto& method = row[static_cast<size_t>(index)];
    const auto f = method.call;

    // Has to come before the check for long calls below, since these wrappers accept them; they
    // see at most NumRows - 1 arguments and the rest are cut off.
    if (method.anyCount)
        return reinterpret_cast<callAny>(f)(this, Arguments{args, juce::jmin(numArgs, NumRows - 1)});

    // The row was clamped above, so without this a longer call could reach the switch with a
    // fixed-count wrapper of the last row.
    if (numArgs >= NumRows)
        return {};

    switch (numArgs)
    {
    case 0:
        return reinterpret_cast<call0>(f)(this);
    case 1:
        return reinterpret_cast<call1>(f)(this, args[0]);
    case 2:
        return reinterpret_cast<call2>(f)(this, args[0], args[1]);
    case 3:
        return reinterpret_cast<call3>(f)(this, args[0], args[1], args[2]);
    case 4:
        return reinterpret_cast<call4>(f)(this, args[0], args[1], args[2], args[3]);
    case 5:
        return reinterpret_cast<call5>(f)(this, args[0], args[1], args[2], args[3], args[4]);
    default:
        break;
    }

    return {};
}

// Appends one entry per listed slot, so a name registered for two argument counts appears twice.
// The sort covers the whole array, including names the caller had already put in it.
void ApiClass::collectMethodNames(juce::Array<juce::Identifier>& names) const
{
    size_t longest = 0;
    int total = 0;

    for (const auto& row : rows)
    {
        longest = juce::jmax(longest, row.size());
        total += static_cast<int>(row.size());
    }

    names.ensureStorageAllocated(names.size() + total);

    for (size_t i = 0; i < longest; ++i)
        for (const auto& row : rows)
            if (i < row.size() && !row[i].name.isNull() && row[i].listed)
                names.add(row[i].name);

    if (names.size() > 1)
    {
        struct ByText
        {
            static int compareElements(const juce::Identifier& a, const juce::Identifier& b)
            {
                return a.toString().compare(b.toString());
            }
        } comparator;

        names.sort(comparator);
    }
}

void ApiClass::collectConstantNames(juce::Array<juce::Identifier>& names) const
{
    for (int i = 0; i < numConstants; ++i)
        if (!constants[i].name.isNull())
            names.add(constants[i].name);
}

int ApiClass::debugChildCount() const
{
    return InterpreterDebugRows::apiClassChildCount(*this);
}

std::shared_ptr<DebugInformationBase> ApiClass::debugChildAt(int index) const
{
    return InterpreterDebugRows::apiClassChildAt(*this, index);
}

// Values that hold no debugable object are ignored, and an object already in the list is not added
// again; the comparison is by identity.
void ApiClass::addCallbackFunction(const juce::var& function)
{
    auto* d = dynamic_cast<DebugableObjectBase*>(function.getObject());

    if (d == nullptr)
        return;

    for (const auto& existing : callbackFunctions)
        if (existing.get() == d)
            return;

    callbackFunctions.add(d);
}

// Stores just the name, without checking that such a function is registered, so the mark applies
// to that name at every argument count.
void ApiClass::addPureFunction(const juce::Identifier& name)
{
    pureFunctionNames.addIfNotAlreadyThere(name);
}

bool ApiClass::isPureFunction(const juce::Identifier& name) const noexcept
{
    return pureFunctionNames.contains(name);
}

} // namespace runa
