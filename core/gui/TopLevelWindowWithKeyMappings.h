#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Mix-in of windows that own user-editable keyboard shortcuts. Components
    inside the window register and look up shortcuts by id; a shortcut can be
    named in a key text as "$" followed by its id. The mapping is kept in a
    settings file chosen by each window. */
class TopLevelWindowWithKeyMappings
{
public:
    TopLevelWindowWithKeyMappings();
    virtual ~TopLevelWindowWithKeyMappings();

    /** Registers the window's shortcuts; called by loadKeyPressMap(). */
    virtual void initialiseAllKeyPresses() {}

    /** The settings file of this window's mapping. */
    virtual juce::File getKeyPressSettingFile() const = 0;

    /** Registers the shortcuts, then restores the user's mapping from the
        settings file. A missing or empty file keeps the defaults. A file that
        cannot be read keeps the defaults, fails with a message and is moved
        aside (not overwritten) by the next saveKeyPressMap(). */
    juce::Result loadKeyPressMap();

    /** Writes the differences from the default mapping to the settings file. */
    juce::Result saveKeyPressMap();

    juce::KeyPressMappingSet& getKeyMappings() noexcept { return mappings; }

    /** These act on the first key-mapping window among c and its parents and
        do nothing (empty key press, false) when there is none. */
    static void addShortcut(juce::Component* c, const juce::String& category, const juce::Identifier& id,
                            const juce::String& description, const juce::KeyPress& defaultKey);
    static juce::KeyPress getFirstKeyPress(juce::Component* c, const juce::Identifier& id);
    static bool matches(juce::Component* c, const juce::KeyPress& k, const juce::Identifier& id);

    /** An empty text gives an empty key press, "$id" the first key press of
        that shortcut, any other text JUCE's key description. */
    static juce::KeyPress getKeyPressFromString(juce::Component* c, const juce::String& s);

private:
    static TopLevelWindowWithKeyMappings* findWindow(juce::Component* c);

    /** The command id of a shortcut, 0 when it is not registered. */
    juce::CommandID getCommandId(const juce::Identifier& id) const;

    juce::Array<juce::Identifier> shortcutIds;
    juce::ApplicationCommandManager commandManager;
    juce::KeyPressMappingSet mappings;
    juce::File unreadableFile;

    JUCE_DECLARE_NON_COPYABLE(TopLevelWindowWithKeyMappings)
};

} // namespace runa
