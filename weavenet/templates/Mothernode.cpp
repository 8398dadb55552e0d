/*
 * Destroying a node clears its weak-reference master, so references to it turn null.
 */
#include "weavenet/templates/Mothernode.h"

namespace weavenet
{

mothernode::~mothernode()
{
    masterReference.clear();
}

} // namespace weavenet
