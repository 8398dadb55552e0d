/*
 * Throws the node-graph error by value, built from its three numbers.
 */
#include "weavenet/core/Error.h"

namespace weavenet
{

void Error::throwError(std::int32_t code, std::int32_t expectedValue, std::int32_t actualValue)
{
    throw Error(code, expectedValue, actualValue);
}

} // namespace weavenet
