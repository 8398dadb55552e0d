#include "dialogs/DefaultStyleSheets.h"

#include "css/Parser.h"

namespace runa::multipage
{

namespace
{

juce::String pathToData(const juce::Path& p)
{
    juce::MemoryOutputStream out;
    p.writePathToStream(out);
    return out.getMemoryBlock().toBase64Encoding();
}

juce::Path createIcon(const juce::String& name)
{
    juce::Path p;

    if (name == "triangle")
        p.addTriangle(0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.6f);
    else if (name == "error")
    {
        // an exclamation mark: a bar and a dot
        p.addRoundedRectangle(0.4f, 0.0f, 0.2f, 0.65f, 0.08f);
        p.addEllipse(0.4f, 0.8f, 0.2f, 0.2f);
    }
    else if (name == "help-pointer")
        p.addTriangle(0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f);

    return p;
}

juce::String icon(const juce::String& name)
{
    return "\"" + DefaultStyleSheets::getIconData(name) + "\"";
}

juce::String baseBlock()
{
    return R"(
* {
  color: #ddd;
  font-family: var(--Font);
  font-size: var(--FontSize);
  opacity: 1.0;
  color: var(--textColour);
  --triangle-icon: )" +
           icon("triangle") + R"(;
}
*:disabled { opacity: 0.5; }
body { --global-padding: 10px; }
div { gap: 5px; }
label { text-align: left; min-width: 70px; }
h1, h2, h3, h4 { font-size: 1.8rem; }
#content { background: transparent; }
#title { font-size: 1.5em; font-weight: 500; color: var(--headlineColour); }
::selection { background: var(--headlineColour); color: black; }
)";
}

const char* propertyEditorBlock = R"(
body { font-size: 14px; }
#header, #footer { display: none; }
#content { padding: 5px; background: #222; }
input, select { background: #999; border-radius: 3px; border: 1px solid #aaa; margin: 2px; color: #111; text-align: left; padding-left: 8px; padding-right: 8px; padding-top: 3px; }
input:focus { border: 2px solid; border-color: var(--headlineColour); }
select::after { content: ''; background: #333; width: 100vh; background-image: var(--triangle-icon); margin: 8px; }
select:hover { color: #222; }
select::after:hover { background: #555; }
button { background: #282828; color: transparent; width: 32px; margin: 0px; box-shadow: none; border: 0px; }
button:hover { background-color: #282828; }
button::before { position: absolute; content: ''; width: 45px; margin: 6px; left: 0px; border-radius: 50%; border: 2px solid #ccc; background: transparent; box-shadow: 0px 3px 8px rgba(0, 0, 0, 0.3); }
button::before:hover { border: 2px solid white; transition: background 0.2s; background: rgba(255, 255, 255, 0.1); transform: scale(104%); }
button::before:active, button::before:active:checked { transform: scale(99%); }
button::before:checked { transform: scale(99%); background: var(--headlineColour); box-shadow: inset 0px 2px 8px black; }
button::after { position: absolute; content: ''; left: 0px; width: 100vh; margin: 10px; border-radius: 50%; background: #ccc; }
button::after:checked { background: white; left: 13px; transition: left 0.2s; }
)";

const char* rawHtmlBlock = R"(
* { color: black; }
#content { background: transparent; }
#header, #footer { display: none; }
body { background: white; }
)";

const char* darkBlock = R"(
body { background: #333; --global-padding: 30px; }
#header { background-color: #282828; height: auto; padding: var(--global-padding); display: flex; flex-direction: column; align-items: flex-start; transform: none; box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.7); }
#content { padding: var(--global-padding); border-top: 1px solid #444; }
#title { font-size: 2.0em; font-weight: 500; padding-bottom: 5px; color: var(--headlineColour); }
#footer { gap: 5px; padding: var(--global-padding); height: auto; margin: 0px; background: #222; box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.5); }
button { padding: 10px 20px; background: #444; border-radius: 3px; margin: 2px; border: 1px solid #555; box-shadow: 0px 2px 3px rgba(0, 0, 0, 0.2); }
button:hover { background: #555; transition: all 0.1s ease-in-out; }
button:active { box-shadow: none; transform: translate(0px, 1px); }
input, select { height: 40px; background: #999; border-radius: 3px; border: 1px solid #aaa; margin: 2px; color: #111; text-align: left; padding-left: 8px; padding-right: 8px; padding-top: 3px; }
input:focus { border: 2px solid; border-color: var(--headlineColour); }
select::after { content: ''; background: #333; width: 100vh; background-image: var(--triangle-icon); margin: 10px; }
select:hover { color: #333; }
select::after:hover { background: #555; }
.toggle-button { background: #282828; color: transparent; width: auto; margin: 0px; box-shadow: none; border: 0px; text-align: left; padding-left: 10px; }
.toggle-button:hover { background-color: #282828; }
.toggle-button:checked { }
.toggle-button::before { position: initial; content: ''; width: 32px; margin: 6px; left: 0px; border-radius: 5px; border: 2px solid #ccc; background: transparent; box-shadow: 0px 3px 8px rgba(0, 0, 0, 0.3); }
.toggle-button::before:hover { border: 2px solid white; transition: background 0.5s; background: rgba(255, 255, 255, 0.1); transform: scale(104%); }
.toggle-button::before:active { transform: scale(99%); }
.toggle-button::after { position: absolute; content: ''; left: 0px; width: 100vh; margin: 10px; border-radius: 2px; background: transparent; }
.toggle-button::after { background: transparent; }
.toggle-button::after:checked { background: #ccc; }
.no-label { color: white; width: 100%; }
)";

const char* modalPopupBlock = R"(
body { background: #333; --global-padding: 30px; }
#header { display: flex; background-color: #282828; height: auto; padding: 20px; margin: 1px; flex-direction: column; align-items: center; transform: none; box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.7); }
#content { padding: var(--global-padding); border-top: 1px solid #444; }
#subtitle { display: none; }
#footer { gap: 5px; padding: 20px; height: auto; margin: 1px; display: flex; flex-direction: row; background: #222; box-shadow: inset 0px 0px 5px rgba(0, 0, 0, 0.5); }
button { padding: 10px 20px; background: #444; border-radius: 3px; margin: 2px; border: 1px solid #555; box-shadow: 0px 2px 3px rgba(0, 0, 0, 0.2); }
button:hover { background: #555; transition: all 0.1s ease-in-out; }
button:active { box-shadow: none; transform: translate(0px, 1px); }
input, select { height: 40px; background: #999; border-radius: 3px; border: 1px solid #aaa; margin: 2px; color: #111; text-align: left; padding-left: 8px; padding-right: 8px; padding-top: 3px; }
input:focus { border: 2px solid; border-color: var(--headlineColour); }
select::after { content: ''; background: #333; width: 100vh; background-image: var(--triangle-icon); margin: 10px; }
select:hover { color: #333; }
select::after:hover { background: #555; }
.toggle-button { background: #282828; color: transparent; width: 32px; margin: 0px; box-shadow: none; border: 0px; }
.toggle-button:hover { background-color: #282828; }
.toggle-button:checked { }
.toggle-button::before { position: absolute; content: ''; width: 32px; margin: 6px; right: 0px; border-radius: 5px; border: 2px solid #ccc; background: transparent; box-shadow: 0px 3px 8px rgba(0, 0, 0, 0.3); }
.toggle-button::before:hover { border: 2px solid white; transition: background 0.5s; background: rgba(255, 255, 255, 0.1); transform: scale(104%); }
.toggle-button::before:active { transform: scale(99%); }
.toggle-button::after { position: absolute; content: ''; right: 0px; width: 100vh; margin: 10px; border-radius: 2px; background: transparent; }
.toggle-button::after { background: transparent; }
.toggle-button::after:checked { background: #ccc; }
.no-label { color: white; width: 100%; }
)";

const char* popupMenuBlock = R"(
.popup { background: linear-gradient(to bottom, #222, #161616); border: 1px solid #444; }
.popup-item { border: 0px solid transparent; font-size: 14px; font-family: Lato; background: transparent; color: #ddd; text-align: left; padding: 3px 15px; margin: 3px; font-weight: 400; }
.popup-item:hover { background: rgba(255,255,255, 0.05); }
.popup-item:active { color: white; font-weight: 500; }
.popup-item:disabled { color: #555; }
.popup-item:focus { font-weight: 500; }
.popup-item::after:root { content: ''; margin: 5px; width: 100vh; background: #888; background-image: var(--triangle-icon); transform: rotate(270deg); }
.popup-item::after { width: 0px; }
hr { border: 1px solid #555; }
)";

const char* tableBlock = R"(
th { border-radius: 0px; background: linear-gradient(to bottom, #282828, #242424); font-size: 1.2em; font-weight: 500; padding: 8px 10px; text-align: left; margin-right: 1px; }
th:first-child { border-radius: 8px 0px 0px 0px; }
th:last-child { margin-right: 0px; border-radius: 0px 8px 0px 0px; }
tr { background: transparent; }
tr:hover { background: #383838; }
tr:focus, tr:checked { background: #414141; }
td { border: 1px solid #282828; border-top: 0px; border-left: 0px; color: #ccc; font-weight: 400; text-align: left; padding: 7px 10px; }
td:first-child { border-left: 1px; }
td:checked { color: #fff; font-weight: 500; }
)";

juce::String errorBlock()
{
    return R"(
.error { padding: 5px; border: 1px solid #e44; border-radius: 4px; background: rgba(255, 0, 0, 0.05); padding-right: 40px; }
.error::after { content: ''; background: #e44; width: 20px; height: 20px; top: calc(50% - 10px); right: 10px; background-image: )" +
           icon("error") + R"(; box-shadow: 0px 0px 5px black; }
.help-button, .retry-button { order: 1000; height: 20px; width: 24px; background: #999; }
.help-button:hover, .retry-button:hover { background: #aaa; }
.help-button:checked, .retry-button:checked { background: #bbb; }
.stop-button { order: 1000; height: 24px; width: 24px; }
.help-popup { display: flex; height: auto; background: #161616; margin: 10px; padding: 15px; margin-top: 15px; border-radius: 5px; border: 1px solid #353535; box-sizing: border-box; box-shadow: 0px 0px 5px rgba(0, 0, 0, 0.2); }
.help-popup::before { background: #161616; background-image: )" +
           icon("help-pointer") +
           R"(; content: ''; width: 20px; height: 12px; position: absolute; top: -10px; left: calc(50% - 10px); }
.help-text { width: calc(100% - 18px); height: auto; max-height: 300px; }
.help-close { position: absolute; width: 18px; height: 18px; right: 0px; top: 0px; }
.modal-bg { position: absolute; background: rgba(25,25,25, 0.8); }
.modal-popup { border: 1px solid #555; border-radius: 3px; box-shadow: 0px 2px 4px black; }
)";
}

const char* progressBlock = R"(
progress { margin: 4px; height: 36px; background: #444; border-radius: 50%; border: 1px solid #999; box-shadow: 0px 1px 3px rgba(0, 0, 0, 0.5); color: white; font-size: 14px; font-weight: 500; }
progress::before { content: ''; height: 100%; border-radius: 50%; margin: 4px; position: absolute; background: linear-gradient(to bottom, #999, #888); width: var(--progress); }
#total-progress { box-shadow: none; border: 0px; margin: 0px; background: transparent; color: #777; height: 24px; width: 100%; font-size: 14px; vertical-align: top; text-align: right; }
#total-progress::after:hover { background: white; transition: all 0.4s ease-in-out; }
#total-progress::before { position: absolute; margin: 0px; content: ''; width: 100%; height: 4px; top: 20px; background: #181818; border-radius: 2px; }
#total-progress::after { position: absolute; left: 2px; top: 21px; content: ''; width: var(--progress); background: #ddd; height: 2px; max-width: calc(100% - 4px); border-radius: 1px; box-shadow: 0px 0px 3px rgba(255, 255, 255, 0.1); }
)";

const char* foldBarBlock = R"(
.fold-bar { margin: 0px; margin-bottom: 10px; width: 100%; height: 34px; font-weight: 500; background: #202020; border-radius: 5px 5px 0px 0px; border: 0px; color: #ccc; }
.fold-bar:checked { background: #202020; border-radius: 5px; }
.fold-bar:hover { background: #242424; }
.fold-bar::before { content: ''; position: absolute; width: 100vh; background-color: #555; background-image: var(--triangle-icon); margin: 6px; top: 3px; height: 20px; transform: none; }
.fold-bar::before:hover { background-color: #999; }
.fold-bar::before:checked { transform: rotate(-90deg); transition: transform 0.2s ease-in; }
.fold-bar::after { display:none; }
)";

const char* tagButtonBlock = R"(
.tag-button { color: #bbb; font-size: 0.95em; padding: 5px 10px; width: auto; border-radius: 50%; margin: 5px; box-shadow: 0px 2px 3px rgba(0, 0, 0, 0.5); border: 1px solid #666; }
.tag-button:checked { background: #bbb; border: 1px solid #ddd; color: #222; }
.tag-list { gap: 0px; }
)";

const char* brightBlock = R"(
* { color: #333; }
body { background-color: #cccccf; }
#header { background-color: #aaa; }
#content { border-top: 0px; background-color: transparent; padding: 30px 100px; }
#footer { background-color: #aaa; }
button { background: #bbb; border: 1px solid #999; }
button:hover { background: #ccc; }
.nav-button { background-color: #bbb; border: 1px solid #888; cursor: pointer; }
.nav-button:hover { background-color: #eee; transition: background-color 0.1s ease-in-out; }
.text-button:checked { background: #ddd; }
.text-button: hover { background-color: #ccc; border: 1px solid #999; }
.toggle-button { margin-left: 2px; margin-right: 2px; background: rgba(0, 0, 0, 0.1); }
.toggle-button:hover { background: rgba(0, 0, 0, 0.15); }
.toggle-button::before { box-shadow: unset; border-color: #444; }
.toggle-button::before:hover { border-color: #555; }
.toggle-button::after:checked { background: #444; }
input, select { background: rgba(0, 0, 0, 0.1); }
input:focus { border-color: #eee; }
.popup { background: #ddd; border-color: #888; }
.popup-item, .popup-item:active { color: #333; }
::selection { background: var(--headlineColour); color: #ddd; }
.tag-button { background: #666; border-color: #555; }
.tag-button:hover { background: #777; }
.tag-button:checked { background: #fff; border-color: #333; }
.help-button, .stop-button, .retry-button { background-color: #444; }
.error { background: rgba(255, 0, 0, 0.2); }
progress { background: #bbb; color: #333; box-shadow: unset; }
progress::before { background: #ddd; margin: 3px; color: blue; }
progress::after { background: #eee; }
#total-progress { color: #333; }
#total-progress::before { background: #888; }
#total-progress::after { background: #fff; }
.fold-bar, .fold-bar:checked, .fold-bar:hover { background: #aaa; border: 1px solid #999; color: #333; }
.help-popup { background: #888; border-color: #777; }
.help-popup::before { background: #888; }
.modal-bg { background: rgba(200, 200, 200, 0.8); }
.modal-popup { background: #aaa; border: 1px solid #888; box-shadow: unset; }
th { background: linear-gradient(to bottom, #b4b4b4, #aaaaaa); }
td { color: #333; border-color: #aaa; }
td:checked { color: #111; }
tr:hover { background: #c2c2c6; }
tr:focus, tr:checked { background: #b6b6ba; }
)";

} // namespace

const juce::StringArray& DefaultStyleSheets::getTemplateNames()
{
    static const juce::StringArray names =
        juce::StringArray::fromLines("None\nProperty Editor\nRawHTML\nDark\nBright\nModalPopup");
    return names;
}

juce::String DefaultStyleSheets::getIconData(const juce::String& name)
{
    return pathToData(createIcon(name));
}

juce::String DefaultStyleSheets::getCode(StyleTemplate t)
{
    auto code = baseBlock();
    const auto index = static_cast<int>(t);

    if (t == StyleTemplate::None)
        return code;

    switch (index)
    {
    case 1:
        code << propertyEditorBlock;
        break;
    case 2:
        code << rawHtmlBlock;
        break;
    case 3:
    case 4:
        code << darkBlock;
        break;
    case 5:
        code << modalPopupBlock;
        break;
    default:
        break;
    }

    code << popupMenuBlock << tableBlock << errorBlock() << progressBlock << foldBarBlock << tagButtonBlock;

    if (t == StyleTemplate::Bright)
        code << brightBlock;

    return code;
}

simple_css::StyleSheet::Collection DefaultStyleSheets::getCollection(StyleTemplate t, const juce::String& extraCode)
{
    simple_css::Parser p(getCode(t) + extraCode);
    p.parse();
    return p.getCSSValues();
}

} // namespace runa::multipage
