/*
 * Binds a combo box to a string property of a node in both directions: a pick is stored through
 * comboBoxChanged(), and a property change is posted back as text. Nothing is stored until
 * initModes() has run with a valid node.
 */
#include "weavenet/node/ComboBoxWithModeProperty.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

ComboBoxWithModeProperty::ComboBoxWithModeProperty(const juce::String& defaultText, const juce::Identifier& propertyId)
    : mode(propertyId, defaultText), laf(std::make_unique<runa::WeavenetComboBoxLookAndFeel>())
{
    setLookAndFeel(laf.get());
    setColour(juce::ComboBox::textColourId, juce::Colour(0xffaaaaaa));
    addListener(this);
}

ComboBoxWithModeProperty::~ComboBoxWithModeProperty()
{
    mode.setAdditionalCallback({});
    removeListener(this);
    // JUCE components keep a plain pointer to their look and feel, so it is reset before laf is
    // destroyed.
    setLookAndFeel(nullptr);
}

void ComboBoxWithModeProperty::initModes(const juce::StringArray& modeNames, NodeBase* node)
{
    // A null node leaves the box unbound, so a later call can still bind it.
    if (initialised || node == nullptr)
        return;

    clear(juce::dontSendNotification);
    // Ids start at 1 because JUCE reserves 0 for no selection.
    addItemList(modeNames, 1);
    undoManager = node->getUndoManager();
    mode.initialise(node);

    juce::WeakReference<ComboBoxWithModeProperty> safeThis(this);
    auto show = [safeThis](const juce::Identifier&, const juce::var& v)
    {
        const auto text = v.toString();
        juce::MessageManager::callAsync(
            [safeThis, text]
            {
                // The box may be deleted before the posted call runs. Setting the text silently
                // keeps it from being stored again.
                if (safeThis != nullptr)
                    safeThis->setText(text, juce::dontSendNotification);
            });
    };

    mode.setAdditionalCallback(show);
    setText(mode.getValue(), juce::dontSendNotification);
    initialised = true;
}

void ComboBoxWithModeProperty::comboBoxChanged(juce::ComboBox*)
{
    if (!initialised)
        return;

    mode.storeValue(getText(), undoManager);
}

} // namespace weavenet
