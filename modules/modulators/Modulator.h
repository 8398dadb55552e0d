#pragma once

#include "core/events/RunaEvent.h"
#include "modules/core/Processor.h"

namespace runa
{

/** The module base of every modulator: a processor with a display colour that
    handles events. */
class Modulator : public Processor
{
public:
    Modulator(MainController* mc, const juce::String& id, int numVoices);
    ~Modulator() override;

    int getNumChildren() const override { return 0; }

    juce::Colour getColour() const override { return colour; }

    virtual void handleEvent(const RunaEvent& e) = 0;

    /** Stores c and passes it to every child modulator with its alpha x 0.8,
        so each level of nesting is drawn fainter. */
    virtual void setColour(juce::Colour c);

    /** The shared weak-reference object, created on first use. */
    juce::WeakReference<Modulator>::SharedRef getWeakReferenceHolder();

private:
    juce::Colour colour{0x00000000u};

    JUCE_DECLARE_WEAK_REFERENCEABLE(Modulator)
};

} // namespace runa
