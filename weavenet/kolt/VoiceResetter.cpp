#include "weavenet/kolt/VoiceResetter.h"

namespace kolt
{
namespace Types
{

VoiceResetter::~VoiceResetter() = default;

} // namespace Types
} // namespace kolt
