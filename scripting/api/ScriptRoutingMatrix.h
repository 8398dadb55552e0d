#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace runa
{

class RoutableProcessor;

/** The script handle of a module's channel routing matrix.

    Constants: "NumInputs" and "NumOutputs", the channel counts when it was
    made (-1 for a module that is gone or has no matrix). A module without a
    matrix answers as a gone one. Edits and queries run under the matrix's
    lock.
*/
class ScriptingObjects::ScriptRoutingMatrix : public ConstScriptingObject
{
public:
    /** The module may be null. */
    ScriptRoutingMatrix(ProcessorWithScriptingContent* p, Processor* module);
    ~ScriptRoutingMatrix() override;

    juce::Identifier objectTypeId() const override { return "RoutingMatrix"; }

    bool wrappedObjectExists() const override { return module.get() != nullptr; }
    bool wrappedObjectDeleted() const override { return !wrappedObjectExists(); }

    bool addConnection(int source, int destination);
    bool removeConnection(int source, int destination);
    bool addSendConnection(int source, int destination);
    bool removeSendConnection(int source, int destination);

    /** Back to the default routing with the peaks zeroed, then sources 0 and
        1 disconnected (a matrix limited to one stereo pair keeps it). */
    void clear();

    /** The recorded peak of the source channel, 0 outside the sources. */
    float getSourceGainValue(int channel) const;

    /** Sets the source count and the channel limit of a resizable matrix;
        counts outside 0..16 change nothing. */
    void setNumChannels(int numSourceChannels);

    /** The sources that feed the destination: -1 for none, a number for one,
        an array for more. An array argument gives an array of such results. */
    juce::var getSourceChannelsForDestination(const juce::var& destination) const;

    /** The destination of the source, -1 when not connected. An array
        argument gives an array of such results. */
    juce::var getDestinationChannelForSource(const juce::var& source) const;

private:
    struct Wrapper;

    /** The module's matrix, null once it is gone or without one. */
    RoutableProcessor* getRoutable() const;

    juce::WeakReference<Processor> module;

    JUCE_DECLARE_NON_COPYABLE(ScriptRoutingMatrix)
};

} // namespace runa
