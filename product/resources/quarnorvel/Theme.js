// Colours, fonts, images and the panel layout.
//
// Group frames on the 1280 x 760 background (x, y, w, h):
//   header   0    0 1280  84
//   input   16  100  220 310
//   bow    252  100  500 310
//   room   768  100  240 310
//   output 1024 100  240 310
//   violin  16  426 1248 318

const var QO_COLOURS = {
    "background": 0xFF17140F,
    "frame": 0xFF2A241C,
    "frameEdge": 0xFF4A3F30,
    "text": 0xFFE8DCC4,
    "dim": 0xFF9C8F78,
    "accent": 0xFFD9A55B,
    "good": 0xFF7FBF6A,
    "warn": 0xFFE0A21B,
    "bad": 0xFFC8372D,
    "meter": 0xFFD9A55B,
    "meterBack": 0xFF0C0A08
};

const var QO_FONTS = {"title": "QO Caps", "serif": "QO Serif", "bold": "QO Serif Bold"};

const var QO_IMAGES = {
    "knobLarge": "{PROJECT_FOLDER}knob_large.png",
    "knobSmall": "{PROJECT_FOLDER}knob_small.png",
    "toggle": "{PROJECT_FOLDER}switch.png",
    "background": "{PROJECT_FOLDER}background.png",
    "meterBack": "{PROJECT_FOLDER}meter_back.png",
    "meterFill": "{PROJECT_FOLDER}meter_fill.png"
};

const var QO_KNOB_FRAMES = 128;

const var QO_GROUPS = {
    "header": [0, 0, 1280, 84],
    "input": [16, 100, 220, 310],
    "bow": [252, 100, 500, 310],
    "room": [768, 100, 240, 310],
    "output": [1024, 100, 240, 310],
    "violin": [16, 426, 1248, 318]
};

const var QO_GROUP_TITLES = {"input": "INPUT", "bow": "BOW", "room": "ROOM", "output": "OUTPUT", "violin": "VOICE"};

// place of each setting's control: group, x and y in the group, kind (0 small knob, 1 large knob, 2 switch, 3 menu)
const var QO_PLACES = {
    "in_gain": ["input", 28, 50, 1],
    "blend": ["input", 28, 180, 1],
    "bw_on": ["bow", 420, 8, 2],
    "bw_attack": ["bow", 24, 50, 1],
    "bw_sens": ["bow", 134, 50, 1],
    "bw_sustain": ["bow", 244, 50, 1],
    "bw_body": ["bow", 354, 50, 1],
    "bw_rosin": ["bow", 24, 180, 1],
    "bw_vib": ["bow", 134, 180, 1],
    "bw_rate": ["bow", 244, 180, 1],
    "vn_on": ["violin", 1168, 8, 2],
    "vn_gate": ["violin", 290, 50, 1],
    "vn_dyn": ["violin", 400, 50, 1],
    "vn_sustain": ["violin", 510, 50, 1],
    "vn_attack": ["violin", 620, 50, 1],
    "vn_release": ["violin", 730, 50, 1],
    "vn_glide": ["violin", 290, 176, 1],
    "vn_vib": ["violin", 400, 176, 1],
    "vn_octave": ["violin", 494, 198, 3],
    "vn_bend": ["violin", 750, 198, 2],
    "dry": ["output", 136, 62, 0],
    "room_mix": ["room", 28, 50, 1],
    "room_decay": ["room", 138, 50, 1],
    "room_size": ["room", 28, 180, 1],
    "tone": ["room", 138, 180, 1],
    "out_vol": ["output", 28, 50, 1],
    "trim": ["output", 40, 192, 0],
    "vn_inst": ["violin", 846, 72, 3]
};

inline function qoGroupX(group) { return QO_GROUPS[group][0]; }
inline function qoGroupY(group) { return QO_GROUPS[group][1]; }

// true once the background image, which holds the group frames, is loaded
reg qoHasBackground = false;

// the paint routine of a group: its frame when there is no background image, and its title
function qoPaintGroup(g)
{
    var a = this.getLocalBounds(0);

    if (!qoHasBackground)
    {
        g.setColour(QO_COLOURS.frame);
        g.fillRoundedRectangle(a, 6.0);
        g.setColour(QO_COLOURS.frameEdge);
        g.drawRoundedRectangle([a[0] + 0.5, a[1] + 0.5, a[2] - 1, a[3] - 1], 6.0, 1.0);
    }

    g.setColour(QO_COLOURS.accent);
    g.setFont(QO_FONTS.title, 15.0);
    g.drawAlignedText(this.get("text"), [16, 10, 200, 20], "left");
}

// drawn knobs and switches for when the image pool lacks their film strips
const var QO_DRAWN_LAF = Content.createLocalLookAndFeel();

QO_DRAWN_LAF.registerFunction("drawRotarySlider", function(g, obj)
{
    var a = obj.area;
    var d = Math.min(a[2], a[3]) - 8;
    var x = a[0] + (a[2] - d) / 2;
    var y = a[1] + (a[3] - d) / 2;
    var start = -2.4;
    var angle = start + 4.8 * obj.valueNormalized;

    g.setColour(QO_COLOURS.meterBack);
    g.fillEllipse([x, y, d, d]);
    g.setColour(QO_COLOURS.frameEdge);
    g.drawEllipse([x + 1, y + 1, d - 2, d - 2], 2.0);

    // the two empty sub-paths pin the path to the knob's area
    var arc = Content.createPath();
    arc.startNewSubPath(0, 0);
    arc.startNewSubPath(a[2], a[3]);
    arc.addArc([x + 3, y + 3, d - 6, d - 6], start, angle);
    g.setColour(QO_COLOURS.accent);
    g.drawPath(arc, [0, 0, a[2], a[3]], 3.0);

    var cx = x + d / 2;
    var cy = y + d / 2;
    g.setColour(QO_COLOURS.text);
    g.drawLine(cx + Math.sin(angle) * d * 0.12, cx + Math.sin(angle) * d * 0.36,
               cy - Math.cos(angle) * d * 0.12, cy - Math.cos(angle) * d * 0.36, 2.5);
});

QO_DRAWN_LAF.registerFunction("drawToggleButton", function(g, obj)
{
    var a = obj.area;
    g.setColour(obj.value ? QO_COLOURS.accent : QO_COLOURS.meterBack);
    g.fillRoundedRectangle([a[0] + 2, a[1] + 4, a[2] - 4, a[3] - 8], (a[3] - 8) / 2);
    g.setColour(QO_COLOURS.text);
    var knob = a[3] - 12;
    g.fillEllipse([obj.value ? a[0] + a[2] - 4 - knob - 2 : a[0] + 6, a[1] + 6, knob, knob]);
});

// the level at the meters' foot: what is quieter shows as nothing
const var QO_METER_FLOOR = -60.0;

// a vertical meter of a level in dB (-60..+6), drawn from the meter images or plainly
function qoPaintMeter(g)
{
    var a = this.getLocalBounds(0);
    var level = this.getValue();
    var t = Math.range((level - QO_METER_FLOOR) / (6.0 - QO_METER_FLOOR), 0.0, 1.0);
    var h = Math.round(a[3] * t);

    if (this.isImageLoaded("back") && this.isImageLoaded("fill"))
    {
        g.drawImage("back", a, 0, 0);
        g.drawImage("fill", [0, a[3] - h, a[2], h], 0, a[3] - h);
    }
    else
    {
        g.setColour(QO_COLOURS.meterBack);
        g.fillRect(a);
        g.setColour(level > 0.0 ? QO_COLOURS.bad : QO_COLOURS.meter);
        g.fillRect([1, a[3] - h, a[2] - 2, h]);
    }
}
