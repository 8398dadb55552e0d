/*
 * Holds what the oversampling containers share whatever their factor: the check that prepare()
 * runs before anything else, the parameter description, and the two calls that prepare again
 * through BlockRules with the container's last specs.
 */
#include "weavenet/containers/OversampleNode.h"

#include "weavenet/containers/DynamicBlockSizeNode.h"
#include "weavenet/network/DspNetwork.h"

namespace weavenet
{

void OversampleNodeBase::checkSpecs(const PrepareSpecs& specs) const
{
    if (specs.blockSize == 1)
        Error::throwError(Error::IllegalFrameCall);

    if (auto* n = getRootNetwork(); n != nullptr && n->getCurrentSpecs().sampleRate != specs.sampleRate)
        Error::throwError(Error::SampleRateMismatch, static_cast<int>(n->getCurrentSpecs().sampleRate),
                          static_cast<int>(specs.sampleRate));
}

ParameterDescription OversampleNodeBase::createOversamplingParameter()
{
    ParameterDescription p("Oversampling", runa::ParameterRange(0.0, 4.0, 1.0));
    p.index = 0;
    // A name's position is the exponent setOversampling() uses: value 3 shows "8x" and gives 1 <<
    // 3 = 8.
    p.setValueNames({"None", "2x", "4x", "8x", "16x"});
    p.defaultValue = 1.0f;
    return p;
}

void OversampleNodeBase::prepareAgain()
{
    BlockRules::prepareAgain(*this, getContainerSpecs());
}

void OversampleNodeBase::setBypassedAndPrepare(bool shouldBeBypassed)
{
    BlockRules::setBypassed(*this, shouldBeBypassed, getContainerSpecs());
}

} // namespace weavenet
