#include "dialogs/Factory.h"

namespace runa::multipage
{

namespace
{

template <typename T>
Factory::CreateFunction creator()
{
    return [](Dialog& d, int w, const juce::var& obj) -> Dialog::PageBase* { return new T(d, w, obj); };
}

constexpr int RowHeight = 32;
constexpr int Gap = 8;

} // namespace

Factory::Factory()
{
    items.push_back({"Column", "Layout", [](Dialog& d, int w, const juce::var& obj) -> Dialog::PageBase* {
                         return new factory::Container(d, w, obj, true);
                     }});
    items.push_back({"List", "Layout", [](Dialog& d, int w, const juce::var& obj) -> Dialog::PageBase* {
                         return new factory::Container(d, w, obj, false);
                     }});
    items.push_back({"SimpleText", "Layout", creator<factory::SimpleText>()});
    items.push_back({"Button", "UI Elements", creator<factory::Button>()});
    items.push_back({"TextInput", "UI Elements", creator<factory::TextInput>()});
}

Dialog::PageBase* Factory::create(Dialog& d, int width, const juce::var& infoObject) const
{
    if (infoObject.getDynamicObject() == nullptr)
        return nullptr;

    const auto type = infoObject.getProperty("Type", "").toString();

    for (const auto& item : items)
        if (item.id.toString() == type)
            return item.create(d, width, infoObject);

    return nullptr;
}

juce::Array<juce::Identifier> Factory::getIdList() const
{
    juce::Array<juce::Identifier> ids;

    for (const auto& item : items)
        ids.add(item.id);

    return ids;
}

namespace factory
{

Container::Container(Dialog& d, int width, const juce::var& obj, bool h) : PageBase(d, width, obj), horizontal(h) {}

void Container::postInit()
{
    childItems.clear();
    Factory f;

    if (const auto* children = infoObject.getProperty("Children", {}).getArray())
    {
        const int n = juce::jmax(1, children->size());
        const int w = horizontal ? (getWidth() - (n - 1) * Gap) / n : getWidth();

        for (const auto& c : *children)
        {
            if (auto* p = f.create(rootDialog, juce::jmax(1, w), c))
            {
                if (valueObject.getDynamicObject() != nullptr)
                    p->setValueObject(valueObject);

                childItems.add(p);
                addAndMakeVisible(p);
                p->postInit();
            }
        }
    }

    resized();
}

void Container::loadValue()
{
    for (auto* c : childItems)
        c->loadValue();
}

juce::Result Container::check()
{
    for (auto* c : childItems)
    {
        const auto r = c->check();

        if (r.failed())
            return r;
    }

    return juce::Result::ok();
}

int Container::getPreferredHeight() const
{
    int h = 0;

    for (auto* c : childItems)
        h = horizontal ? juce::jmax(h, c->getPreferredHeight()) : h + c->getPreferredHeight() + Gap;

    return juce::jmax(RowHeight, h);
}

void Container::forEachChild(const std::function<void(PageBase&)>& f)
{
    for (auto* c : childItems)
    {
        f(*c);
        c->forEachChild(f);
    }
}

void Container::resized()
{
    auto b = getLocalBounds();
    const int n = juce::jmax(1, childItems.size());
    const int w = (b.getWidth() - (n - 1) * Gap) / n;

    for (auto* c : childItems)
    {
        if (horizontal)
        {
            c->setBounds(b.removeFromLeft(w).withHeight(c->getPreferredHeight()));
            b.removeFromLeft(Gap);
        }
        else
        {
            c->setBounds(b.removeFromTop(c->getPreferredHeight()));
            b.removeFromTop(Gap);
        }
    }
}

SimpleText::SimpleText(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj) {}

void SimpleText::paint(juce::Graphics& g)
{
    g.setColour(rootDialog.getTextColour());
    g.setFont(rootDialog.getStyleFont());
    g.drawFittedText(infoObject.getProperty("Text", "").toString(), getLocalBounds(), juce::Justification::centredLeft,
                     2);
}

TextInput::TextInput(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    addAndMakeVisible(editor);
    editor.onTextChange = [this] { writeValue(editor.getText()); };
}

void TextInput::postInit()
{
    editor.setTextToShowWhenEmpty(infoObject.getProperty("EmptyText", "").toString(),
                                  rootDialog.getTextColour().withAlpha(0.4f));
    editor.setEnabled(static_cast<bool>(infoObject.getProperty("Enabled", true)));
    editor.setTooltip(infoObject.getProperty("Tooltip", "").toString());
}

void TextInput::loadValue()
{
    editor.setText(readValue().toString(), juce::dontSendNotification);
}

juce::Result TextInput::check()
{
    if (static_cast<bool>(infoObject.getProperty("Required", false)) && editor.getText().trim().isEmpty())
        return juce::Result::fail("You need to enter a value for " + infoObject.getProperty("Text", "").toString());

    return juce::Result::ok();
}

void TextInput::paint(juce::Graphics& g)
{
    g.setColour(rootDialog.getTextColour());
    g.setFont(rootDialog.getStyleFont());
    g.drawText(infoObject.getProperty("Text", "").toString(), getLocalBounds().removeFromLeft(getWidth() / 3),
               juce::Justification::centredLeft);
}

void TextInput::resized()
{
    editor.setBounds(getLocalBounds().withTrimmedLeft(getWidth() / 3));
}

Button::Button(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    addAndMakeVisible(button);
    button.onClick = [this]
    {
        if (button.getClickingTogglesState())
            writeValue(button.getToggleState());
        else
            writeValue(true);
    };
}

void Button::postInit()
{
    button.setButtonText(infoObject.getProperty("Text", "").toString());
    button.setClickingTogglesState(infoObject.getProperty("ButtonType", "").toString() == "Toggle");
    button.setTooltip(infoObject.getProperty("Tooltip", "").toString());
    button.setEnabled(static_cast<bool>(infoObject.getProperty("Enabled", true)));
}

void Button::loadValue()
{
    if (button.getClickingTogglesState())
        button.setToggleState(static_cast<bool>(readValue()), juce::dontSendNotification);
}

void Button::resized()
{
    button.setBounds(getLocalBounds().withWidth(juce::jmin(getWidth(), 160)));
}

} // namespace factory
} // namespace runa::multipage
