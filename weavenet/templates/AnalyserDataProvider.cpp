#include "weavenet/templates/AnalyserDataProvider.h"

namespace weavenet
{
namespace analyse
{
namespace Helpers
{

AnalyserDataProvider::~AnalyserDataProvider()
{
    masterReference.clear();
}

} // namespace Helpers
} // namespace analyse
} // namespace weavenet
