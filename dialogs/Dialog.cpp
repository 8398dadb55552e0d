#include "dialogs/Dialog.h"

#include "dialogs/Factory.h"
#include "dialogs/PropertyIds.h"

namespace runa::multipage
{

namespace
{

juce::Colour readColour(const juce::var& v, juce::Colour fallback)
{
    if (v.isVoid() || v.isUndefined())
        return fallback;

    if (v.isString())
    {
        const auto t = v.toString().trim();
        return juce::Colour(
            static_cast<juce::uint32>(t.startsWithIgnoreCase("0x") ? t.getHexValue64() : t.getLargeIntValue()));
    }

    return juce::Colour(static_cast<juce::uint32>(static_cast<juce::int64>(v)));
}

juce::DynamicObject& objectOf(juce::var& parent, const juce::Identifier& id)
{
    auto v = parent.getProperty(id, {});

    if (v.getDynamicObject() == nullptr)
    {
        v = new juce::DynamicObject();
        parent.getDynamicObject()->setProperty(id, v);
    }

    return *v.getDynamicObject();
}

constexpr int HeaderHeight = 48;
constexpr int ButtonRowHeight = 44;
constexpr int Margin = 16;

} // namespace

Dialog::PageBase::PageBase(Dialog& d, int width, const juce::var& obj) : rootDialog(d), infoObject(obj)
{
    setSize(width, getPreferredHeight());
}

Dialog::PageBase::~PageBase() = default;

juce::Identifier Dialog::PageBase::getId() const
{
    const auto id = infoObject.getProperty("ID", "").toString();
    return id.isNotEmpty() ? juce::Identifier(id) : juce::Identifier();
}

juce::var Dialog::PageBase::getValueObject() const
{
    return valueObject.getDynamicObject() != nullptr ? valueObject : rootDialog.getState().globalState;
}

juce::var Dialog::PageBase::readValue() const
{
    const auto id = getId();

    if (id.isNull())
        return {};

    const auto v = getValueObject();
    return v.getDynamicObject() != nullptr && v.getDynamicObject()->hasProperty(id)
               ? v.getProperty(id, {})
               : infoObject.getProperty("InitValue", {});
}

void Dialog::PageBase::writeValue(const juce::var& v)
{
    const auto id = getId();

    if (id.isNull())
        return;

    if (auto* o = getValueObject().getDynamicObject())
        o->setProperty(id, v);

    const auto code = infoObject.getProperty("Code", "").toString();

    if (code.startsWith("{BIND::") && code.endsWith("}"))
    {
        const auto name = code.fromFirstOccurrenceOf("{BIND::", false, false).upToLastOccurrenceOf("}", false, false);

        if (name.isNotEmpty())
        {
            juce::var args[2] = {id.toString(), v};
            rootDialog.getState().callCustomFunction(name, juce::var::NativeFunctionArgs({}, args, 2));
        }
    }
}

void Dialog::PageBase::applyPropertyChange(const juce::Identifier& id)
{
    switch (PropertyIds::getUpdateScope(id))
    {
    case UpdateScope::Element:
    case UpdateScope::Style:
        postInit();
        resized();
        repaint();
        break;
    case UpdateScope::Parent:
    case UpdateScope::Container:
        if (auto* p = findParentComponentOfClass<PageBase>())
        {
            p->postInit();
            p->resized();
            p->repaint();
            break;
        }
        postInit();
        repaint();
        break;
    case UpdateScope::Dialog:
        rootDialog.refreshCurrentPage();
        break;
    }
}

class Dialog::ModalPopup : public juce::Component
{
public:
    ModalPopup(Dialog& d, std::unique_ptr<PageBase> p, std::function<void()> f)
        : parent(d), page(std::move(p)), onComplete(std::move(f))
    {
        addAndMakeVisible(*page);
        addAndMakeVisible(okButton);
        okButton.onClick = [this] { confirm(); };
    }

    void confirm()
    {
        if (page->check().failed())
            return;

        // closed after the click that confirmed it has finished
        juce::Component::SafePointer<Dialog> d(&parent);
        juce::MessageManager::callAsync(
            [d, f = std::move(onComplete)]
            {
                if (d != nullptr)
                    d->modal = nullptr;

                if (f)
                    f();
            });
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black.withAlpha(0.6f));
        g.setColour(parent.backgroundColour.brighter(0.1f));
        g.fillRoundedRectangle(getContent().toFloat(), 6.0f);
    }

    juce::Rectangle<int> getContent() const
    {
        return getLocalBounds().withSizeKeepingCentre(juce::jmin(getWidth() - 40, page->getWidth() + 2 * Margin),
                                                      page->getPreferredHeight() + ButtonRowHeight + 2 * Margin);
    }

    void resized() override
    {
        auto b = getContent().reduced(Margin);
        okButton.setBounds(b.removeFromBottom(ButtonRowHeight - 12).removeFromRight(80));
        page->setBounds(b.withHeight(page->getPreferredHeight()));
    }

    Dialog& parent;
    std::unique_ptr<PageBase> page;
    std::function<void()> onComplete;
    juce::TextButton okButton{"OK"};
};

Dialog::Dialog(const juce::var& doc, State& s, bool addEmptyPage) : document(doc), state(&s)
{
    if (document.getDynamicObject() == nullptr)
        document = new juce::DynamicObject();

    for (const auto* id : {"Properties", "LayoutData", "StyleData"})
        objectOf(document, id);

    if (document.getProperty("Children", {}).getArray() == nullptr)
        document.getDynamicObject()->setProperty("Children", juce::Array<juce::var>());

    if (addEmptyPage && getNumPages() == 0)
    {
        auto* page = new juce::DynamicObject();
        page->setProperty("Type", "List");
        page->setProperty("Children", juce::Array<juce::var>());
        document.getProperty("Children", {}).getArray()->add(juce::var(page));
    }

    state->currentDialogs.add(this);
    ++state->numDialogs;
    state->setDocument(document);

    for (auto* b : {&prevButton, &nextButton, &cancelButton})
        addAndMakeVisible(*b);

    prevButton.onClick = [this] { navigate(false); };
    nextButton.onClick = [this] { navigate(true); };
    cancelButton.onClick = [this] { runFinish(); };

    setSize(getDialogBounds().getWidth(), getDialogBounds().getHeight());
    applyStyle();
}

Dialog::~Dialog()
{
    modal = nullptr;
    currentPage = nullptr;

    for (int i = state->currentDialogs.size(); --i >= 0;)
        if (state->currentDialogs[i] == nullptr || state->currentDialogs[i] == this)
            state->currentDialogs.remove(i);

    --state->numDialogs;
}

juce::var Dialog::getPages() const
{
    return document.getProperty("Children", {});
}

int Dialog::getNumPages() const
{
    const auto* a = getPages().getArray();
    return a != nullptr ? a->size() : 0;
}

juce::Rectangle<int> Dialog::getDialogBounds() const
{
    const auto layout = document.getProperty("LayoutData", {});
    const int w = layout.getProperty("DialogWidth", 700);
    const int h = layout.getProperty("DialogHeight", 500);
    return {juce::jlimit(100, 8192, w), juce::jlimit(100, 8192, h)};
}

juce::Font Dialog::getStyleFont() const
{
    const auto name = document.getProperty("StyleData", {}).getProperty("Font", "Default").toString();

    if (name.isEmpty() || name == "Default")
        return juce::Font(fontSize);

    return juce::Font(name, fontSize, juce::Font::plain);
}

void Dialog::applyStyle()
{
    const auto style = document.getProperty("StyleData", {});
    textColour = readColour(style.getProperty("textColour", {}), juce::Colours::white);
    headlineColour = readColour(style.getProperty("headlineColour", {}), textColour);
    fontSize = juce::jlimit(6.0f, 128.0f, static_cast<float>(style.getProperty("FontSize", 16.0)));

    const auto sheet = document.getProperty("LayoutData", {}).getProperty("StyleSheet", "Dark").toString();
    backgroundColour = sheet == "Bright" ? juce::Colour(0xFFEEEEEE) : juce::Colour(0xFF202020);

    for (auto* b : {&prevButton, &nextButton, &cancelButton})
    {
        b->setColour(juce::TextButton::buttonColourId, backgroundColour.brighter(0.2f));
        b->setColour(juce::TextButton::textColourOffId, textColour);
    }

    repaint();
}

void Dialog::refreshCurrentPage()
{
    modal = nullptr;
    currentPage = nullptr;

    const int num = getNumPages();

    if (num == 0)
        return;

    state->currentPageIndex = juce::jlimit(0, num - 1, state->currentPageIndex);

    Factory f;
    currentPage.reset(
        f.create(*this, getDialogBounds().getWidth() - 2 * Margin, (*getPages().getArray())[state->currentPageIndex]));

    if (currentPage != nullptr)
    {
        addAndMakeVisible(*currentPage);
        currentPage->postInit();
        currentPage->loadValue();
    }

    prevButton.setEnabled(state->currentPageIndex > 0);
    nextButton.setButtonText(state->currentPageIndex == num - 1 ? "Finish" : "Next");
    resized();
    repaint();
}

bool Dialog::navigate(bool forward)
{
    if (forward)
    {
        if (currentPage != nullptr)
        {
            const auto r = currentPage->check();

            if (r.failed())
            {
                errorMessage = r.getErrorMessage();
                repaint();
                return false;
            }
        }

        errorMessage = {};

        if (state->currentPageIndex + 1 >= getNumPages())
        {
            runFinish();
            return true;
        }

        ++state->currentPageIndex;
    }
    else
    {
        errorMessage = {};

        if (state->currentPageIndex == 0)
            return false;

        --state->currentPageIndex;
    }

    refreshCurrentPage();
    return true;
}

void Dialog::runFinish()
{
    // the callback may delete this dialog
    if (auto f = std::move(finishCallback))
        f();
}

Dialog::PageBase* Dialog::findPageBaseForInfoObject(const juce::var& obj) const
{
    if (obj.getDynamicObject() == nullptr)
        return nullptr;

    PageBase* found = nullptr;

    auto visit = [&](PageBase& p)
    {
        if (found == nullptr && p.getInfoObject().getDynamicObject() == obj.getDynamicObject())
            found = &p;
    };

    for (auto* root : {currentPage.get(), modal != nullptr ? modal->page.get() : nullptr})
    {
        if (root == nullptr)
            continue;

        visit(*root);
        root->forEachChild(visit);
    }

    return found;
}

void Dialog::showModalPage(std::unique_ptr<PageBase> page, std::function<void()> onComplete)
{
    if (page == nullptr)
        return;

    modal = std::make_unique<ModalPopup>(*this, std::move(page), std::move(onComplete));
    addAndMakeVisible(*modal);
    modal->page->postInit();
    modal->page->loadValue();
    modal->setBounds(getLocalBounds());
}

juce::var Dialog::exportAsJSON() const
{
    auto copy = document.clone();

    if (auto* o = copy.getDynamicObject())
        o->setProperty("GlobalState", state->globalState.clone());

    return copy;
}

void Dialog::paint(juce::Graphics& g)
{
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    auto b = getLocalBounds().reduced(Margin, 0);
    g.setColour(headlineColour);
    g.setFont(getStyleFont().withHeight(fontSize * 1.4f).boldened());
    g.drawText(document.getProperty("Properties", {}).getProperty("Header", "").toString(),
               b.removeFromTop(HeaderHeight), juce::Justification::centredLeft);

    if (errorMessage.isNotEmpty())
    {
        g.setColour(juce::Colour(0xFFE04040));
        g.setFont(getStyleFont());
        g.drawText(errorMessage, b.removeFromBottom(ButtonRowHeight).reduced(0, 8), juce::Justification::centredLeft);
    }
}

void Dialog::resized()
{
    auto b = getLocalBounds().reduced(Margin, 0);
    b.removeFromTop(HeaderHeight);

    auto row = b.removeFromBottom(ButtonRowHeight).reduced(0, 8);
    nextButton.setBounds(row.removeFromRight(90));
    row.removeFromRight(8);
    prevButton.setBounds(row.removeFromRight(90));
    cancelButton.setBounds(row.removeFromLeft(90));

    if (currentPage != nullptr)
        currentPage->setBounds(b.withHeight(juce::jmin(b.getHeight(), currentPage->getPreferredHeight())));

    if (modal != nullptr)
        modal->setBounds(getLocalBounds());
}

} // namespace runa::multipage
