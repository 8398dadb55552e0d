/*
 * Keeps the last descriptor a node was handed; the index goes unused here.
 */
#include "weavenet/templates/DataBase.h"

namespace weavenet
{
namespace data
{

base::~base() = default;

void base::setExternalData(const kolt::ExternalData& d, int)
{
    externalData = d;
}

} // namespace data
} // namespace weavenet
