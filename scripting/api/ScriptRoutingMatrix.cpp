/*
 * Lets a script read and edit the channel routing of one module. A script call enters through a
 * static function that casts the object back, converts its arguments and forwards them to the
 * method of the same name. That method looks the module up again through a weak reference, so the
 * handle may outlive its module; edits then do nothing and queries answer 0 or -1. The edit calls
 * leave locking to the matrix, while the queries hold its read lock themselves.
 */
#include "scripting/api/ScriptRoutingMatrix.h"

#include "core/threads/ReadWriteSpinLock.h"
#include "modules/core/Processor.h"
#include "modules/routing/RoutableProcessor.h"
#include "scripting/interpreter/StackGuard.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

// The static functions that addFunction() registers. Their arguments and results are juce::var, so
// calls that have nothing to report return undefined.
struct ScriptingObjects::ScriptRoutingMatrix::Wrapper
{
    // The cast is unchecked. It holds because the constructor registers these functions on its own
    // object, which is a ScriptRoutingMatrix.
    static ScriptRoutingMatrix& self(ApiClass* o) { return *static_cast<ScriptRoutingMatrix*>(o); }

    static juce::var addConnection(ApiClass* o, juce::var s, juce::var d)
    {
        return self(o).addConnection(VarKind::toInt(s), VarKind::toInt(d));
    }

    static juce::var removeConnection(ApiClass* o, juce::var s, juce::var d)
    {
        return self(o).removeConnection(VarKind::toInt(s), VarKind::toInt(d));
    }

    static juce::var addSendConnection(ApiClass* o, juce::var s, juce::var d)
    {
        return self(o).addSendConnection(VarKind::toInt(s), VarKind::toInt(d));
    }

    static juce::var removeSendConnection(ApiClass* o, juce::var s, juce::var d)
    {
        return self(o).removeSendConnection(VarKind::toInt(s), VarKind::toInt(d));
    }

    static juce::var clear(ApiClass* o)
    {
        self(o).clear();
        return juce::var::undefined();
    }

    static juce::var getSourceGainValue(ApiClass* o, juce::var c)
    {
        return self(o).getSourceGainValue(VarKind::toInt(c));
    }

    static juce::var setNumChannels(ApiClass* o, juce::var n)
    {
        self(o).setNumChannels(VarKind::toInt(n));
        return juce::var::undefined();
    }

    // The argument is passed on as a var, unlike the integer calls above, because converting it
    // here would lose an array before mapElements() could walk it.
    static juce::var getSourceChannelsForDestination(ApiClass* o, juce::var d)
    {
        return self(o).getSourceChannelsForDestination(d);
    }

    static juce::var getDestinationChannelForSource(ApiClass* o, juce::var s)
    {
        return self(o).getDestinationChannelForSource(s);
    }
};

namespace script_routing_matrix_cpp
{
// Null both for a null module and for one that is not a RoutableProcessor, since dynamic_cast
// gives null in either case, so callers need a single test.
RoutableProcessor::MatrixData* matrixOf(Processor* m)
{
    auto* r = dynamic_cast<RoutableProcessor*>(m);
    return r != nullptr ? &r->getMatrix() : nullptr;
}

/** f for a plain value; an array of the results for each element of an
    array, nested arrays alike. */
template <typename F>
juce::var mapElements(const juce::var& v, F&& f)
{
    // With f doubling its number, 3 gives 6 and [1, [2, 3]] gives [2, [4, 6]]. An empty array
    // gives an empty array without calling f.
    auto* a = v.getArray();

    if (a == nullptr)
        return f(VarKind::toInt(v));

    // an array that holds itself ends here instead of in a crash
    if (!StackGuard::hasRoom())
        throw juce::String(StackGuard::errorMessage);

    juce::Array<juce::var> results;

    // The callable is passed down as an lvalue and not forwarded, because the same f has to serve
    // the remaining elements too.
    for (const auto& element : *a)
        results.add(mapElements(element, f));

    return results;
}
} // namespace script_routing_matrix_cpp

ScriptingObjects::ScriptRoutingMatrix::ScriptRoutingMatrix(ProcessorWithScriptingContent* p, Processor* m)
    : ConstScriptingObject(p, 2), module(m)
{
    using W = Wrapper;

    // The counts are read once, here. A later setNumChannels() does not alter these constants, so
    // a script that resizes the matrix must not rely on them afterwards.
    auto* matrix = script_routing_matrix_cpp::matrixOf(m);
    addConstant("NumInputs", matrix != nullptr ? matrix->getNumSourceChannels() : -1);
    addConstant("NumOutputs", matrix != nullptr ? matrix->getNumDestinationChannels() : -1);

    addFunction(RUNA_API_NAME("addConnection"), W::addConnection);
    addFunction(RUNA_API_NAME("removeConnection"), W::removeConnection);
    addFunction(RUNA_API_NAME("addSendConnection"), W::addSendConnection);
    addFunction(RUNA_API_NAME("removeSendConnection"), W::removeSendConnection);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("getSourceGainValue"), W::getSourceGainValue);
    addFunction(RUNA_API_NAME("setNumChannels"), W::setNumChannels);
    addFunction(RUNA_API_NAME("getSourceChannelsForDestination"), W::getSourceChannelsForDestination);
    addFunction(RUNA_API_NAME("getDestinationChannelForSource"), W::getDestinationChannelForSource);
}

ScriptingObjects::ScriptRoutingMatrix::~ScriptRoutingMatrix() = default;

// The validity check runs before the cast. A failed check and a module that cannot be routed both
// come out as null, which the callers turn into their neutral answer.
RoutableProcessor* ScriptingObjects::ScriptRoutingMatrix::getRoutable() const
{
    return checkValidObject() ? dynamic_cast<RoutableProcessor*>(module.get()) : nullptr;
}

bool ScriptingObjects::ScriptRoutingMatrix::addConnection(int source, int destination)
{
    auto* r = getRoutable();
    // The null test short-circuits, so the matrix is only touched when there is one; false covers
    // a missing matrix as well as an edit that the matrix reports as not done.
    return r != nullptr && r->getMatrix().addConnection(source, destination);
}

bool ScriptingObjects::ScriptRoutingMatrix::removeConnection(int source, int destination)
{
    auto* r = getRoutable();
    return r != nullptr && r->getMatrix().removeConnection(source, destination);
}

bool ScriptingObjects::ScriptRoutingMatrix::addSendConnection(int source, int destination)
{
    auto* r = getRoutable();
    return r != nullptr && r->getMatrix().addSendConnection(source, destination);
}

bool ScriptingObjects::ScriptRoutingMatrix::removeSendConnection(int source, int destination)
{
    auto* r = getRoutable();
    return r != nullptr && r->getMatrix().removeSendConnection(source, destination);
}

void ScriptingObjects::ScriptRoutingMatrix::clear()
{
    auto* r = getRoutable();

    if (r == nullptr)
        return;

    auto& m = r->getMatrix();
    // The reset has to come first, as it brings the default connections back; removing the two
    // pairs before it would have no lasting effect.
    m.resetToDefault();
    m.removeConnection(0, 0);
    m.removeConnection(1, 1);
}

float ScriptingObjects::ScriptRoutingMatrix::getSourceGainValue(int channel) const
{
    auto* r = getRoutable();

    if (r == nullptr)
        return 0.0f;

    auto& m = r->getMatrix();
    // The lock stays held until the return value has been read, so the peak is not fetched while a
    // writer changes the matrix.
    const ReadWriteSpinLock::ScopedReadLock sl(m.getLock());
    return m.getGainValue(channel, true);
}

void ScriptingObjects::ScriptRoutingMatrix::setNumChannels(int numSourceChannels)
{
    // Both ends of the range are accepted: 0 and NumMaxChannels pass, while -1 and NumMaxChannels
    // + 1 return before the module is looked at.
    if (numSourceChannels < 0 || numSourceChannels > RoutableProcessor::MatrixData::NumMaxChannels)
        return;

    // no validity check: a gone module has no matrix
    auto* matrix = script_routing_matrix_cpp::matrixOf(module.get());

    if (matrix == nullptr || !matrix->isResizingAllowed())
        return;

    // Count and limit get the same number, so a call with 4 asks for four sources and a limit of
    // four channels.
    matrix->setNumSourceChannels(numSourceChannels, juce::sendNotification);
    matrix->setChannelLimit(numSourceChannels);
}

juce::var ScriptingObjects::ScriptRoutingMatrix::getSourceChannelsForDestination(const juce::var& destination) const
{
    return script_routing_matrix_cpp::mapElements(destination,
                                                  [this](int d) -> juce::var
                                                  {
                                                      // Looked up anew for each element, so an array
                                                      // argument keeps its length even without a module:
                                                      // [0, 1] then gives [-1, -1].
                                                      auto* r = getRoutable();

                                                      if (r == nullptr)
                                                          return -1;

                                                      auto& m = r->getMatrix();
                                                      juce::Array<juce::var> sources;

                                                      {
                                                          // The read lock covers both the source count and the
                                                          // connections, so the loop bound belongs to the same
                                                          // state as the destinations it compares. The inner
                                                          // scope ends the lock before the result is built.
                                                          const ReadWriteSpinLock::ScopedReadLock sl(m.getLock());

                                                          // Sources are collected in ascending order. If 0 and
                                                          // 2 both feed destination 1, asking for 1 gives [0,
                                                          // 2]; if only 2 feeds it, the answer is the plain
                                                          // number 2.
                                                          for (int s = 0; s < m.getNumSourceChannels(); ++s)
                                                              if (m.getConnectedDestination(s) == d)
                                                                  sources.add(s);
                                                      }

                                                      if (sources.isEmpty())
                                                          return -1;

                                                      return sources.size() == 1 ? sources.getFirst()
                                                                                 : juce::var(sources);
                                                  });
}

juce::var ScriptingObjects::ScriptRoutingMatrix::getDestinationChannelForSource(const juce::var& source) const
{
    return script_routing_matrix_cpp::mapElements(source,
                                                  [this](int s) -> juce::var
                                                  {
                                                      auto* r = getRoutable();

                                                      if (r == nullptr)
                                                          return -1;

                                                      auto& m = r->getMatrix();
                                                      // Taken per element and not for the whole array, so
                                                      // an edit from another thread may fall between two
                                                      // elements of one answer.
                                                      const ReadWriteSpinLock::ScopedReadLock sl(m.getLock());
                                                      return m.getConnectedDestination(s);
                                                  });
}

} // namespace runa
