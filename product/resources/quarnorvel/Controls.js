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

// the shown text of a setting's value
inline function qoFormat(index, value)
{
    local s = QO_SETTINGS[index];

    if (s.unit == "switch")
        return value > 0.5 ? "On" : "Off";

    if (s.id == "vn_octave")
        return QO_OCTAVES[Math.round(Math.range(value, 0, 2))];

    if (s.id == "vn_inst")
        return QO_INSTRUMENTS[Math.round(Math.range(value, 0, 18))].name;

    if (s.unit == "")
        return Engine.doubleToString(value * 100.0, 0) + " %";

    if (s.unit == "ms")
        return Engine.doubleToString(value, 0) + " ms";

    if (s.unit == "dB")
        return Engine.doubleToString(value, 1) + " dB";

    return Engine.doubleToString(value, 2) + " " + s.unit;
}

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
    else
    {
        w = place[3] == 1 ? 72 : 48;
        c = Content.addKnob(s.id, x, y);

        // shares of a whole read as percentages, also for the host
        if (s.min == 0 && s.max == 1 && s.mode == 1)
            c.set("mode", "NormalizedPercentage");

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

        // the unit is the host's label; a percentage carries its sign in the text
        c.set("suffix", s.unit != "" ? " " + s.unit : "");

        c.set("filmstripImage", place[3] == 1 ? QO_IMAGES.knobLarge : QO_IMAGES.knobSmall);
        c.set("numStrips", QO_KNOB_FRAMES);
        c.set("showTextBox", false);
        c.set("dragDirection", "Vertical");
    }

    if (!QO_HAS_STRIPS)
        c.setLocalLookAndFeel(QO_DRAWN_LAF);

    c.set("isPluginParameter", true);
    c.set("pluginParameterName", s.name);
    c.set("defaultValue", s["default"]);
    c.set("saveInPreset", true);
    c.setValue(s["default"]);
    QO_CONTROLS.push(c);

    // switches carry their name beside them, knobs a name and a value below
    if (place[3] == 2)
    {
        qoAddLabel(s.id + "_label", x - 124, y + 4, 120, 20, QO_FONTS.serif, 13.0, QO_COLOURS.dim, "right").set("text", s.name);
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

    g.setColour(QO_COLOURS.text);
    g.setFont(QO_FONTS.serif, 16.0);
    g.drawAlignedText((d.cents >= 0 ? "+" : "") + d.cents + " cents", [0, 96, 240, 20], "centred");

    // cents needle: -299..299 over the width
    g.setColour(QO_COLOURS.frameEdge);
    g.fillRect([20, 124, 200, 4]);
    g.setColour(QO_COLOURS.accent);
    g.fillRect([118 + Math.range(d.cents, -299, 299) / 3.0, 118, 4, 16]);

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
