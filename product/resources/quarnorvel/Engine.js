// The road to the engine: one packed parameter in, fourteen display values out.
const var QO_FX = Synth.getEffect("QO Engine");

// without the engine module (a damaged module tree) the interface still opens, showing silence
const var QO_PACK = Engine.getComplexDataReference("SliderPack", "QO Engine", 0);
const var QO_HAS_ENGINE = typeof(QO_PACK) == "object";

if (QO_HAS_ENGINE)
    QO_PACK.setNumSliders(14);

const var QO_VALUES = QO_HAS_ENGINE ? QO_PACK.getDataAsBuffer() : Buffer.create(14);

// until the engine's first block the display shows silence and no note, and
// the bank loading until the loader tells its state
const var QO_IDLE_VALUES = [-100, -100, -1, 0, 0, 0, 1, -100, -100, 0, 0, 0, 0, -1];

for (i = 0; i < 14; i++)
    QO_VALUES[i] = QO_IDLE_VALUES[i];

// the engine's raw 0..16383 for a shown value, the inverse of its decoding
inline function qoRaw(index, value)
{
    local s = QO_SETTINGS[index];

    if (s.mode == 0)
        return Math.round(Math.range(value, s.min, s.max));

    local t = 0.0;

    if (s.mode == 2)
        t = Math.log(Math.range(value, s.min, s.max) / s.min) / Math.log(s.max / s.min);
    else
        t = (Math.range(value, s.min, s.max) - s.min) / (s.max - s.min);

    return Math.round(Math.range(t, 0.0, 1.0) * 16383.0);
}

inline function qoSend(index, value)
{
    if (QO_HAS_ENGINE)
        QO_FX.setAttribute(0, index * 16384 + qoRaw(index, value));
}

// one display value by its slot name; 0 when the engine has not written it
inline function qoDisplay(slot)
{
    return QO_VALUES[QO_DISPLAY.indexOf(slot)];
}
