/*
 * Passes each codeChanged call on to the callback, if one is set.
 */
#include "editors/code/LambdaCodeDocumentListener.h"

namespace mcl
{

void LambdaCodeDocumentListener::codeChanged(bool inserted, int startIndex, int endIndex)
{
    if (callback)
        callback(inserted, startIndex, endIndex);
}

} // namespace mcl
