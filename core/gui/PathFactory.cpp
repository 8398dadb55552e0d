/*
 * Shared parts of the icon factories: matching commands to icons and turning lines into filled
 * shapes. Mappings store their name as a URL id, so a command matches once its short name is
 * converted the same way.
 */
#include "core/gui/PathFactory.h"

#include "core/util/UrlId.h"

namespace runa
{

PathFactory::~PathFactory() = default;

PathFactory::Description::Description(const juce::String& name, const juce::String& d)
    : url(UrlId::makeUrlId(name)), description(d)
{
}

PathFactory::KeyMapping::KeyMapping(const juce::String& name, int keyCode, int modifierFlags)
    : url(UrlId::makeUrlId(name)), key(keyCode, juce::ModifierKeys(modifierFlags), 0)
{
}

void PathFactory::updateCommandInfoWithKeymapping(juce::ApplicationCommandInfo& info)
{
    const auto mappings = getKeyMapping();

    if (mappings.isEmpty())
        return;

    const auto url = UrlId::makeUrlId(info.shortName);

    // No stop at the first match, so one command can get several key presses.
    for (const auto& m : mappings)
        if (m.url == url)
            info.addDefaultKeypress(m.key.getKeyCode(), m.key.getModifiers());
}

juce::Path PathFactory::createLineIcon(std::initializer_list<std::initializer_list<float>> strokes, float thickness)
{
    juce::Path p;

    for (const auto& s : strokes)
    {
        const auto* v = s.begin();
        p.startNewSubPath(v[0], v[1]);

        // The values {0, 0, 10, 0, 10, 10} start at 0, 0 and draw two lines; an odd last value is
        // ignored. Each stroke needs at least two values.
        for (size_t i = 2; i + 1 < s.size(); i += 2)
            p.lineTo(v[i], v[i + 1]);
    }

    return createOutline(p, thickness);
}

juce::Path PathFactory::createOutline(const juce::Path& lines, float thickness)
{
    juce::Path p;
    juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(p, lines);
    return p;
}

void PathFactory::addId(const juce::String& name)
{
    ids.addIfNotAlreadyThere(name, false);
}

} // namespace runa
