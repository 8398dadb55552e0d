/*
 * Draws the icon in a space of roughly 100 by 100 units, with five bars 13 units apart,
 * alternately 36 and 24 wide.
 */
#include "scripting/modules/ScriptModuleIcon.h"

namespace runa
{

juce::Path ScriptModuleIcon::create()
{
    juce::Path p;
    p.addRoundedRectangle(5.0f, 10.0f, 50.0f, 80.0f, 5.0f);

    for (int i = 0; i < 5; ++i)
        p.addRectangle(12.0f, 22.0f + 13.0f * static_cast<float>(i), i % 2 == 0 ? 36.0f : 24.0f, 5.0f);

    p.addEllipse(64.0f, 18.0f, 16.0f, 16.0f);
    p.addEllipse(64.0f, 66.0f, 16.0f, 16.0f);
    p.addEllipse(80.0f, 42.0f, 16.0f, 16.0f);
    return p;
}

} // namespace runa
