#include "scripting/objects/ApiClass.h"

#include "core/util/IdentifierCache.h"
#include "scripting/interpreter/InterpreterDebugRows.h"

namespace runa
{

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
    for (int r = 0; r < NumRows; ++r)
        for (int i = 0; i < NumSlots; ++i)
            functionNames[r][i] = {};

    std::fill(std::begin(functions0), std::end(functions0), nullptr);
    std::fill(std::begin(functions1), std::end(functions1), nullptr);
    std::fill(std::begin(functions2), std::end(functions2), nullptr);
    std::fill(std::begin(functions3), std::end(functions3), nullptr);
    std::fill(std::begin(functions4), std::end(functions4), nullptr);
    std::fill(std::begin(functions5), std::end(functions5), nullptr);

    for (int i = 0; i < numConstants; ++i)
        constants[i] = {};

    constants = nullptr;
    heapConstants.reset();
    callbackFunctions.clear();
}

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

template <typename FunctionType>
int ApiClass::addToRow(int row, FunctionType* slots, const juce::Identifier& name, FunctionType f)
{
    for (int i = 0; i < NumSlots; ++i)
    {
        if (slots[i] == nullptr)
        {
            slots[i] = f;
            functionNames[row][i] = name;
            return i;
        }
    }

    return -1;
}

void ApiClass::addFunction(const juce::Identifier& name, call0 f)
{
    addToRow(0, functions0, name, f);
}

void ApiClass::addFunction(const juce::Identifier& name, call1 f)
{
    addToRow(1, functions1, name, f);
}

void ApiClass::addFunction(const juce::Identifier& name, call2 f)
{
    addToRow(2, functions2, name, f);
}

void ApiClass::addFunction(const juce::Identifier& name, call3 f)
{
    addToRow(3, functions3, name, f);
}

void ApiClass::addFunction(const juce::Identifier& name, call4 f)
{
    addToRow(4, functions4, name, f);
}

void ApiClass::addFunction(const juce::Identifier& name, call5 f)
{
    addToRow(5, functions5, name, f);
}

void ApiClass::addShorterForm(const juce::Identifier& name, call1 f)
{
    if (const int i = addToRow(1, functions1, name, f); i >= 0)
        shorterForms[1][i] = true;
}

void ApiClass::addShorterForm(const juce::Identifier& name, call2 f)
{
    if (const int i = addToRow(2, functions2, name, f); i >= 0)
        shorterForms[2][i] = true;
}

int ApiClass::findConstant(const juce::Identifier& name) const noexcept
{
    for (int i = 0; i < numConstants; ++i)
        if (constants[i].name == name)
            return i;

    return -1;
}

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

bool ApiClass::findFunction(const juce::Identifier& name, int& index, int& numArgs) const noexcept
{
    for (int i = 0; i < NumSlots; ++i)
    {
        for (int r = 0; r < NumRows; ++r)
        {
            if (functionNames[r][i] == name && !name.isNull() && !shorterForms[r][i])
            {
                index = i;
                numArgs = r;
                return true;
            }
        }
    }

    index = -1;
    numArgs = -1;
    return false;
}

bool ApiClass::findFunctionForCall(const juce::Identifier& name, int numGiven, int& index, int& numArgs) const noexcept
{
    if (juce::isPositiveAndBelow(numGiven, NumRows) && !name.isNull())
    {
        for (int i = 0; i < NumSlots; ++i)
        {
            if (functionNames[numGiven][i] == name)
            {
                index = i;
                numArgs = numGiven;
                return true;
            }
        }
    }

    return findFunction(name, index, numArgs);
}

juce::var ApiClass::callWrapper(int index, const juce::var* args, int numArgs)
{
    if (!juce::isPositiveAndBelow(index, NumSlots) || !juce::isPositiveAndBelow(numArgs, NumRows))
        return {};

    jassert(numArgs == 0 || args != nullptr);

    switch (numArgs)
    {
    case 0:
        if (auto f = functions0[index])
            return f(this);
        break;
    case 1:
        if (auto f = functions1[index])
            return f(this, args[0]);
        break;
    case 2:
        if (auto f = functions2[index])
            return f(this, args[0], args[1]);
        break;
    case 3:
        if (auto f = functions3[index])
            return f(this, args[0], args[1], args[2]);
        break;
    case 4:
        if (auto f = functions4[index])
            return f(this, args[0], args[1], args[2], args[3]);
        break;
    case 5:
        if (auto f = functions5[index])
            return f(this, args[0], args[1], args[2], args[3], args[4]);
        break;
    default:
        break;
    }

    return {};
}

void ApiClass::collectMethodNames(juce::Array<juce::Identifier>& names) const
{
    names.ensureStorageAllocated(NumRows * NumSlots);

    for (int i = 0; i < NumSlots; ++i)
        for (int r = 0; r < NumRows; ++r)
            if (!functionNames[r][i].isNull() && !shorterForms[r][i])
                names.add(functionNames[r][i]);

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

void ApiClass::addPureFunction(const juce::Identifier& name)
{
    pureFunctionNames.addIfNotAlreadyThere(name);
}

bool ApiClass::isPureFunction(const juce::Identifier& name) const noexcept
{
    return pureFunctionNames.contains(name);
}

} // namespace runa
