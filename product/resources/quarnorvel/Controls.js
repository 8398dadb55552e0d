// One control per engine setting, on the background and its group frames.
Content.makeFrontInterface(1280, 760);

const var Background = Content.addPanel("Background", 0, 0);
Background.set("width", 1280);
Background.set("height", 760);
Background.set("saveInPreset", false);
Background.set("allowCallbacks", "No Callbacks");
Background.loadImage(QO_IMAGES.background, "bg");
qoHasBackground = Background.isImageLoaded("bg");

// the film strips come from the image pool; without them the knobs are drawn
Background.loadImage(QO_IMAGES.knobLarge, "knob");
const var QO_HAS_STRIPS = Background.isImageLoaded("knob");

Background.setPaintRoutine(function(g)
{
    if (qoHasBackground)
        g.drawImage("bg", [0, 0, 1280, 760], 0, 0);
    else
        g.fillAll(QO_COLOURS.background);
});

const var QO_GROUP_PANELS = {};

for (group in QO_GROUP_TITLES)
{
    var r = QO_GROUPS[group];
    var p = Content.addPanel(group.capitalize() + "Group", r[0], r[1]);
    p.set("width", r[2]);
    p.set("height", r[3]);
    p.set("text", QO_GROUP_TITLES[group]);
    p.set("saveInPreset", false);
    p.set("allowCallbacks", "No Callbacks");
    p.setPaintRoutine(qoPaintGroup);
    QO_GROUP_PANELS[group] = p;
}

// a static or changing text in a font of the theme
inline function qoAddLabel(name, x, y, w, h, font, size, colour, align)
{
    local l = Content.addLabel(name, x, y);
    l.set("width", w);
    l.set("height", h);
    l.set("text", "");
    l.set("fontName", font);
    l.set("fontSize", size);
    l.set("textColour", colour);
    l.set("alignment", align);
    l.set("editable", false);
    l.set("saveInPreset", false);
    return l;
}

// settings chosen from a list are menus; their values count the items from 1,
// the engine's from 0
inline function qoIsMenu(index)
{
    return QO_PLACES[QO_SETTINGS[index].id][3] == 3;
}

inline function qoControlValue(index, setting)
{
    return qoIsMenu(index) ? setting + 1 : setting;
}

inline function qoSettingValue(index, value)
{
    return qoIsMenu(index) ? value - 1 : value;
}

inline function qoMenuItems(id)
{
    if (id == "vn_octave")
        return QO_OCTAVES;

    local names = [];

    for (inst in QO_INSTRUMENTS)
        names.push(inst.name);

    return names;
}

// the knob mode that gives the host the text the interface shows
inline function qoKnobMode(s)
{
    if (s.min == 0 && s.max == 1 && s.mode == 1)
        return "NormalizedPercentage";

    if (s.unit == "ms")
        return "Time";

    if (s.unit == "Hz")
        return "Frequency";

    return "Linear";
}

// the shown text of a setting's value: what the host shows, with its label
inline function qoFormat(index, value)
{
    local s = QO_SETTINGS[index];

    if (s.unit == "switch")
        return value > 0.5 ? "On" : "Off";

    if (qoIsMenu(index))
    {
        local items = qoMenuItems(s.id);
        return items[Math.round(Math.range(value, 0, items.length - 1))];
    }

    local mode = qoKnobMode(s);

    if (mode == "NormalizedPercentage")
        return Math.round(value * 100.0) + "%";

    if (mode == "Time")
        return value > 1000 ? Engine.doubleToString(value * 0.001, 1) + "s" : Math.round(value) + "ms";

    if (mode == "Frequency")
        return Engine.doubleToString(value, 1) + " Hz";

    return Engine.doubleToString(value, 1) + " " + s.unit;
}

// the menus' frame, text and arrow
const var QO_MENU_LAF = Content.createLocalLookAndFeel();

QO_MENU_LAF.registerFunction("drawComboBox", function(g, obj)
{
    var a = obj.area;
    g.setColour(obj.hover ? QO_COLOURS.frameEdge : QO_COLOURS.meterBack);
    g.fillRoundedRectangle(a, 4.0);
    g.setColour(QO_COLOURS.frameEdge);
    g.drawRoundedRectangle([a[0] + 0.5, a[1] + 0.5, a[2] - 1, a[3] - 1], 4.0, 1.0);
    g.setColour(QO_COLOURS.text);
    g.setFont(QO_FONTS.bold, 13.0);
    g.drawAlignedText(obj.text, [a[0] + 10, a[1], a[2] - 34, a[3]], "left");
    g.setColour(QO_COLOURS.accent);
    g.fillTriangle([a[0] + a[2] - 22, a[1] + a[3] / 2 - 3, 10, 6], Math.PI);
});

inline function qoStepSize(s)
{
    if (s.mode == 0)
        return 1;

    if (s.unit == "ms")
        return 1;

    if (s.unit == "dB")
        return 0.1;

    return 0.01;
}

const var QO_INDEX = {};
const var QO_CONTROLS = [];
const var QO_VALUE_LABELS = [];

for (i = 0; i < QO_SETTINGS.length; i++)
{
    var s = QO_SETTINGS[i];
    var place = QO_PLACES[s.id];
    var x = qoGroupX(place[0]) + place[1];
    var y = qoGroupY(place[0]) + place[2];
    var c;
    var w = 72;
    var mode = "";

    QO_INDEX[s.id] = i;

    if (place[3] == 2)
    {
        c = Content.addButton(s.id, x, y);
        c.set("width", 56);
        c.set("height", 28);
        c.set("filmstripImage", QO_IMAGES.toggle);
        c.set("numStrips", 2);
        c.set("text", s.name);
        w = 56;
    }
    else if (place[3] == 3)
    {
        // a host steps through the items and names them
        w = s.id == "vn_inst" ? 190 : 120;
        c = Content.addComboBox(s.id, x, y);
        c.set("width", w);
        c.set("height", 28);
        c.set("items", qoMenuItems(s.id).join("\n"));
        c.set("fontName", QO_FONTS.bold);
        c.setLocalLookAndFeel(QO_MENU_LAF);
    }
    else
    {
        w = place[3] == 1 ? 72 : 48;
        c = Content.addKnob(s.id, x, y);

        // the mode gives the host the interface's texts: percentages, times, rates
        mode = qoKnobMode(s);
        c.set("mode", mode);
        c.set("width", w);
        c.set("height", w);
        c.set("min", s.min);
        c.set("max", s.max);
        c.set("stepSize", qoStepSize(s));

        // exponential settings centre on the geometric mean, the others on the middle
        if (s.mode == 2)
            c.set("middlePosition", Math.sqrt(s.min * s.max));
        else
            c.set("middlePosition", (s.min + s.max) / 2);

        // the unit is the host's label, unless the mode's text carries it
        c.set("suffix", mode == "Linear" && s.unit != "" ? " " + s.unit : "");

        c.set("filmstripImage", place[3] == 1 ? QO_IMAGES.knobLarge : QO_IMAGES.knobSmall);
        c.set("numStrips", QO_KNOB_FRAMES);
        c.set("showTextBox", false);
        c.set("dragDirection", "Vertical");
    }

    if (!QO_HAS_STRIPS && place[3] != 3)
        c.setLocalLookAndFeel(QO_DRAWN_LAF);

    c.set("isPluginParameter", true);
    c.set("pluginParameterName", s.name);
    c.set("defaultValue", qoControlValue(i, s["default"]));
    c.set("saveInPreset", true);
    c.setValue(qoControlValue(i, s["default"]));
    QO_CONTROLS.push(c);

    // switches carry their name beside them, menus a name below (they show
    // their value), knobs a name and a value below
    if (place[3] == 2)
    {
        qoAddLabel(s.id + "_label", x - 124, y + 4, 120, 20, QO_FONTS.serif, 13.0, QO_COLOURS.dim, "right").set("text", s.name);
        QO_VALUE_LABELS.push(0);
    }
    else if (place[3] == 3)
    {
        qoAddLabel(s.id + "_label", x, y + 30, w, 16, QO_FONTS.serif, 12.0, QO_COLOURS.dim, "centred").set("text", s.name.replace("Violin ", ""));
        QO_VALUE_LABELS.push(0);
    }
    else
    {
        qoAddLabel(s.id + "_label", x + w / 2 - 50, y + w + 2, 100, 16, QO_FONTS.serif, 12.0, QO_COLOURS.dim, "centred").set("text", s.name.replace("Violin ", "").replace("Bow ", ""));
        QO_VALUE_LABELS.push(qoAddLabel(s.id + "_value", x + w / 2 - 55, y + w + 18, 110, 16, QO_FONTS.bold, 12.0, QO_COLOURS.text, "centred"));
    }
}

// a level meter: the panel's value is the level in dB
inline function qoAddMeter(name, x, y)
{
    local m = Content.addPanel(name, x, y);
    m.set("width", 12);
    m.set("height", 120);
    m.set("saveInPreset", false);
    m.set("allowCallbacks", "No Callbacks");
    m.loadImage(QO_IMAGES.meterBack, "back");
    m.loadImage(QO_IMAGES.meterFill, "fill");
    m.setValue(-100.0);
    m.setPaintRoutine(qoPaintMeter);
    return m;
}

const var InMeter = qoAddMeter("InMeter", qoGroupX("input") + 176, qoGroupY("input") + 60);
const var BowMeter = qoAddMeter("BowMeter", qoGroupX("bow") + 460, qoGroupY("bow") + 60);
const var VoiceMeter = qoAddMeter("VoiceMeter", qoGroupX("violin") + 1200, qoGroupY("violin") + 60);
const var OutMeter = qoAddMeter("OutMeter", qoGroupX("output") + 200, qoGroupY("output") + 60);

// pitch confidence under the input meter, swell beside the bow knobs
const var Confidence = qoAddLabel("Confidence", qoGroupX("input") + 130, qoGroupY("input") + 190, 80, 16, QO_FONTS.serif, 12.0, QO_COLOURS.dim, "centred");
const var Swell = qoAddLabel("Swell", qoGroupX("bow") + 354, qoGroupY("bow") + 200, 110, 16, QO_FONTS.serif, 12.0, QO_COLOURS.dim, "centred");

// the note the sampled instrument plays
const var NoteDisplay = Content.addPanel("NoteDisplay", qoGroupX("violin") + 20, qoGroupY("violin") + 50);
NoteDisplay.set("width", 240);
NoteDisplay.set("height", 240);
NoteDisplay.set("saveInPreset", false);
NoteDisplay.set("allowCallbacks", "No Callbacks");
NoteDisplay.data.note = -1;
NoteDisplay.data.cents = 0;
NoteDisplay.data.dyn = 0;
NoteDisplay.data.voices = 0;
NoteDisplay.data.lo = 0;
NoteDisplay.data.hi = 0;

NoteDisplay.setPaintRoutine(function(g)
{
    var d = this.data;
    g.setColour(QO_COLOURS.meterBack);
    g.fillRoundedRectangle([0, 0, 240, 240], 6.0);

    g.setColour(d.note < 0 ? QO_COLOURS.dim : QO_COLOURS.accent);
    g.setFont(QO_FONTS.bold, 56.0);
    g.drawAlignedText(d.note < 0 ? "--" : Engine.getMidiNoteName(Math.round(d.note)), [0, 20, 240, 70], "centred");

    // cents needle: -299..299 over the width; no bend without a note
    g.setColour(QO_COLOURS.frameEdge);
    g.fillRect([20, 124, 200, 4]);

    if (d.note >= 0)
    {
        g.setColour(QO_COLOURS.text);
        g.setFont(QO_FONTS.serif, 16.0);
        g.drawAlignedText((d.cents >= 0 ? "+" : "") + d.cents + " cents", [0, 96, 240, 20], "centred");
        g.setColour(QO_COLOURS.accent);
        g.fillRect([118 + Math.range(d.cents, -299, 299) / 3.0, 118, 4, 16]);
    }

    g.setColour(QO_COLOURS.dim);
    g.setFont(QO_FONTS.serif, 13.0);
    g.drawAlignedText("DYNAMICS", [20, 148, 100, 16], "left");
    g.setColour(QO_COLOURS.frameEdge);
    g.fillRect([20, 168, 200, 8]);
    g.setColour(QO_COLOURS.good);
    g.fillRect([20, 168, 200 * Math.range(d.dyn, 0, 1), 8]);

    g.setColour(QO_COLOURS.dim);
    g.drawAlignedText("VOICES " + d.voices, [20, 188, 200, 16], "left");
    g.drawAlignedText(d.hi > d.lo ? "RANGE " + Engine.getMidiNoteName(d.lo) + " - " + Engine.getMidiNoteName(d.hi) : "RANGE --", [20, 210, 200, 16], "left");
});

// the help line along the bottom of the voice group
const var HelpLine = qoAddLabel("HelpLine", qoGroupX("violin") + 290, qoGroupY("violin") + 292, 900, 20, QO_FONTS.serif, 13.0, QO_COLOURS.dim, "left");
HelpLine.set("text", QO_HELP_DEFAULT);
