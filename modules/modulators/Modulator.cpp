/*
 * Keeps a modulator's display colour in step with the modulators nested in it, and ends its weak
 * references on destruction.
 */
#include "modules/modulators/Modulator.h"

#include <cmath>

namespace runa
{

Modulator::Modulator(MainController* mc, const juce::String& id, int numVoices) : Processor(mc, id, numVoices) {}

Modulator::~Modulator()
{
    masterReference.clear();
}

void Modulator::setColour(juce::Colour c)
{
    colour = c;

    // Rounds to the nearest step: alpha 255 becomes 204 for a child and 163 one level further
    // down.
    const auto fainterAlpha = static_cast<int>(std::lround(static_cast<double>(c.getAlpha()) * 0.8));
    const auto childColour = c.withAlpha(static_cast<juce::uint8>(juce::jmin(255, fainterAlpha)));

    for (int i = 0; i < getNumChildren(); ++i)
    {
        if (auto* m = dynamic_cast<Modulator*>(getChild(i)))
            m->setColour(childColour);
    }
}

juce::WeakReference<Modulator>::SharedRef Modulator::getWeakReferenceHolder()
{
    return masterReference.getSharedPointer(this);
}

} // namespace runa
