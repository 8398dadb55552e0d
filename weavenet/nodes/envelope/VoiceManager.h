#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/core/VoiceManagerBase.h"
#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace envelope
{

/** "envelope.voice_manager": a "Kill Voice" value below 0.5 that arrives
    while a voice is being rendered ends that voice (typically the "GT" of an
    envelope); nothing else runs. */
struct voice_manager : public voice_manager_base
{
    static const char* getDescription() { return "Sends a voice reset message when `Value < 0.5`"; }

    ~voice_manager() override { mothernode::masterReference.clear(); }

    void prepare(PrepareSpecs ps) { voice_manager_base::prepare(ps); }

    void setKillVoice(double v)
    {
        if (v < 0.5 && polyHandler != nullptr && polyHandler->getVoiceIndex() != -1)
            sendVoiceResetMessage(polyHandler, false);
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Kill Voice", {0.0, 1.0, 1.0}, NodeParameters::linear(), 1.0, this,
                            [](void* o, double v) { static_cast<voice_manager*>(o)->setKillVoice(v); })
            .index = -1;
    }
};

} // namespace envelope
} // namespace weavenet
