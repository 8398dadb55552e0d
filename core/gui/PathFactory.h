#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Turns icon names into vector paths. A factory records the names it serves
    in ids while it builds paths, so that editors can list them. */
class PathFactory
{
public:
    /** The factory's name; empty unless a factory gives one. */
    virtual juce::String getId() const { return {}; }

    virtual ~PathFactory();

    /** The icon for a name; an empty path for a name the factory does not know. */
    virtual juce::Path createPath(const juce::String& name) = 0;

    /** An icon's description under its URL id. */
    struct Description
    {
        Description(const juce::String& name, const juce::String& description);

        juce::String url;
        juce::String description;
    };

    /** A default key press for the command of an icon, under its URL id. */
    struct KeyMapping
    {
        KeyMapping(const juce::String& name, int keyCode, int modifierFlags);

        juce::String url;
        juce::KeyPress key;
    };

    virtual juce::Array<Description> getDescription() const { return {}; }
    virtual juce::Array<KeyMapping> getKeyMapping() const { return {}; }

    const juce::StringArray& getIds() const noexcept { return ids; }

    /** The filled outline of lines stroked with round joints and ends, for icons drawn as lines. */
    static juce::Path createOutline(const juce::Path& lines, float thickness);

    /** The outline of polylines, each given as x, y pairs. */
    static juce::Path createLineIcon(std::initializer_list<std::initializer_list<float>> strokes, float thickness);

    /** Adds the default key presses of every mapping whose url is the command's short name as URL id. */
    void updateCommandInfoWithKeymapping(juce::ApplicationCommandInfo& info);

protected:
    /** Adds the name to ids unless it is there (case-sensitive). */
    void addId(const juce::String& name);

    juce::StringArray ids;
};

} // namespace runa
