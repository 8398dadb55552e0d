/*
 * Cancels any queued update, then clears weak references to the listener.
 */
#include "core/valuetree/Base.h"

namespace runa::valuetree
{

Base::~Base()
{
    cancelPendingUpdate();
    masterReference.clear();
}

} // namespace runa::valuetree
