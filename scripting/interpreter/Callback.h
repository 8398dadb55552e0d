#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/DebugableObjectBase.h"

namespace runa
{

/** Something whose variables can be shown as one object. */
struct RunaJavascriptEngine::RootObject::LocalScopeCreator
{
    virtual ~LocalScopeCreator() = default;
    virtual juce::DynamicObject::Ptr createScopeObject() const = 0;
};

/** One named entry point of a compiled script that the processor runs by
    index, with up to four arguments stored beforehand. */
struct RunaJavascriptEngine::RootObject::Callback : public juce::DynamicObject,
                                                    public DebugableObject,
                                                    public LocalScopeCreator
{
    static constexpr int MaxParameters = 4;

    Callback(const juce::Identifier& id, int numArgs, double bufferTime);
    ~Callback() override;

    juce::Identifier objectTypeId() const override { return callbackName; }
    juce::String debugNameText() const override { return callbackName.toString() + "()"; }
    juce::String debugDataTypeText() const override { return "Callback"; }
    juce::String debugValueText() const override;

    /** The used parameters, then the local variables, read live. */
    int debugChildCount() const override;
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** Takes the block (deleting a previous one); defined when it holds at
        least one plain statement. */
    bool attachBody(std::unique_ptr<BlockStatement> block);

    bool hasBody() const noexcept { return isCallbackDefined; }

    /** Runs the body in the root scope; the value of a return, undefined
        otherwise. The budget, when given, is the run's time limit. */
    ReleasingVar run(RootObject* root, ExecutionBudget* budget = nullptr);

    /** Sets the locals (names kept) and the used parameters to void. */
    void resetValues();

    void setArgument(int index, const juce::var& newValue);

    /** The value slot of the first parameter of that name, or null. */
    juce::var* findArgumentSlot(const juce::Identifier& id);

    juce::DynamicObject::Ptr createScopeObject() const override;

    const juce::Identifier& getName() const noexcept { return callbackName; }
    int getNumArgs() const noexcept { return numArgs; }
    BlockStatement* getBody() const noexcept { return statements.get(); }

    juce::Identifier parameters[MaxParameters];
    ReleasingVar parameterValues[MaxParameters];
    juce::NamedValueSet localProperties;

    double lastExecutionTime = 0.0;

private:
    std::unique_ptr<BlockStatement> statements;
    juce::Identifier callbackName;
    int numArgs = 0;
    double bufferTime = 0.0;
    bool isCallbackDefined = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Callback)
};

} // namespace runa
