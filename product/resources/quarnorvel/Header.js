// The header: product name, preset bar, window size, bank state and instrument.
const var QO_ZOOMS = [0.75, 0.85, 1.0, 1.15, 1.3, 1.5];

const var Title = qoAddLabel("Title", 24, 18, 260, 48, QO_FONTS.title, 34.0, QO_COLOURS.accent, "left");
Title.set("text", "QUARNORVEL");

const var Subtitle = qoAddLabel("Subtitle", 26, 58, 260, 18, QO_FONTS.serif, 12.0, QO_COLOURS.dim, "left");
Subtitle.set("text", "guitar to bowed strings");

// the header's text buttons, drawn in script
const var QO_HEADER_LAF = Content.createLocalLookAndFeel();

QO_HEADER_LAF.registerFunction("drawToggleButton", function(g, obj)
{
    var a = obj.area;
    g.setColour(obj.over ? QO_COLOURS.frameEdge : QO_COLOURS.frame);
    g.fillRoundedRectangle(a, 4.0);
    g.setColour(QO_COLOURS.frameEdge);
    g.drawRoundedRectangle([a[0] + 0.5, a[1] + 0.5, a[2] - 1, a[3] - 1], 4.0, 1.0);
    g.setColour(obj.value ? QO_COLOURS.accent : QO_COLOURS.text);
    g.setFont(QO_FONTS.bold, 13.0);
    g.drawAlignedText(obj.text, a, "centred");
});

inline function qoAddHeaderButton(name, text, x, w)
{
    local b = Content.addButton(name, x, 28);
    b.set("width", w);
    b.set("height", 28);
    b.set("text", text);
    b.set("isMomentary", true);
    b.set("saveInPreset", false);
    b.setLocalLookAndFeel(QO_HEADER_LAF);
    return b;
}

const var PresetPrev = qoAddHeaderButton("PresetPrev", "<", 330, 32);

const var PresetName = qoAddLabel("PresetName", 368, 28, 260, 28, QO_FONTS.bold, 15.0, QO_COLOURS.text, "centred");
PresetName.set("editable", true);
PresetName.set("bgColour", QO_COLOURS.meterBack);

const var PresetEdited = qoAddLabel("PresetEdited", 628, 28, 16, 28, QO_FONTS.bold, 15.0, QO_COLOURS.accent, "left");

const var PresetNext = qoAddHeaderButton("PresetNext", ">", 646, 32);
const var PresetSave = qoAddHeaderButton("PresetSave", "SAVE", 690, 64);
const var PresetRename = qoAddHeaderButton("PresetRename", "RENAME", 760, 76);
const var PresetDelete = qoAddHeaderButton("PresetDelete", "DELETE", 842, 70);

// the window size: a click opens the list of sizes
const var ZoomMenu = Content.addPanel("ZoomMenu", 930, 28);
ZoomMenu.set("width", 90);
ZoomMenu.set("height", 28);
ZoomMenu.set("saveInPreset", false);
ZoomMenu.set("allowCallbacks", "Clicks Only");
ZoomMenu.set("popupMenuItems", "75 %\n85 %\n100 %\n115 %\n130 %\n150 %");
ZoomMenu.set("popupOnRightClick", false);

ZoomMenu.setPaintRoutine(function(g)
{
    g.setColour(QO_COLOURS.frame);
    g.fillRoundedRectangle([0, 0, 90, 28], 4.0);
    g.setColour(QO_COLOURS.frameEdge);
    g.drawRoundedRectangle([0.5, 0.5, 89, 27], 4.0, 1.0);
    g.setColour(QO_COLOURS.text);
    g.setFont(QO_FONTS.bold, 13.0);
    g.drawAlignedText("SIZE " + Math.round(Settings.getZoomLevel() * 100.0) + " %", [0, 0, 90, 28], "centred");
});

inline function qoSetZoom(index)
{
    if (index >= 0 && index < QO_ZOOMS.length)
        Settings.setZoomLevel(QO_ZOOMS[index]);

    ZoomMenu.repaint();
}

ZoomMenu.setMouseCallback(function(event)
{
    if (event.result > 0)
        qoSetZoom(event.result - 1);
});

const var BankState = qoAddLabel("BankState", 1040, 16, 220, 24, QO_FONTS.title, 15.0, QO_COLOURS.dim, "right");
BankState.set("text", "LOADING");

const var HeaderInstrument = qoAddLabel("HeaderInstrument", 1040, 42, 220, 24, QO_FONTS.bold, 15.0, QO_COLOURS.text, "right");
HeaderInstrument.set("text", "--");

inline function qoShowPreset()
{
    if (qoRestoredName != "")
        PresetName.set("text", qoRestoredName);
    else
        PresetName.set("text", qoNumPresets() > 0 ? qoPresetAt(qoCurrentPreset).name : "");

    PresetEdited.set("text", qoPresetEdited ? "*" : "");
}
