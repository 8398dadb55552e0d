#pragma once

#include "weavenet/core/Error.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/templates/Mothernode.h"

namespace weavenet
{
namespace core
{

/** The Faust node of a build without Faust: it refuses to prepare. */
struct faust : public mothernode
{
    [[noreturn]] void prepare(PrepareSpecs) { Error::throwError(Error::FaustDisabled); }
};

} // namespace core
} // namespace weavenet
