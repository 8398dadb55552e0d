#pragma once

#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** A multi-page dialog shown over the interface on a dark backdrop. It has
    no value. */
class ScriptingApi::Content::ScriptMultipageDialog : public ScriptComponent
{
public:
    enum Properties
    {
        Font = ScriptComponent::numProperties,
        FontSize,
        EnableConsoleOutput,
        DialogWidth,
        DialogHeight,
        UseViewport,
        StyleSheet,
        ConfirmClose,
        numAllProperties
    };

    ScriptMultipageDialog(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y,
                          int width, int height);
    ~ScriptMultipageDialog() override;

    juce::Identifier getObjectName() const override { return "ScriptMultipageDialog"; }

    juce::var getValue() const override { return {}; }
    void setValue(const juce::var&) override {}
    void resetValueToDefault() override {}

protected:
    void applyTypeDeactivations() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptMultipageDialog)
};

} // namespace runa
