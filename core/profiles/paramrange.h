#pragma once
// The values a numeric parameter of a profile takes beyond the choices of its list: whatever the
// encoder the profile picks accepts for it (a quality level, a bit rate, a frame size). The one table
// of these ranges; the command line's --set and --show-profile read it.

#include <QString>

struct ParameterRange {
    enum class Kind {
        None,      // only the list's choices
        Whole,     // a whole number, shown and passed on as it is ("18")
        Kilobits,  // a bit rate in kbps, passed on as "2500k"
        FrameSize, // WIDTHxHEIGHT, each side in the range
    };
    Kind kind = Kind::None;
    int min = 0;
    int max = 0;
};

// The range of the parameter name (the section's name, e.g. "Quality") whose switch is cmd, for the
// video and audio encoders the profile picks (the Value of its "-c:v" and "-c:a" parameters, e.g.
// "libx264", "aac"). Kind::None for a parameter that takes only its list, and for an encoder whose
// range is not known here.
ParameterRange RangeOfParameter(const QString& name, const QString& cmd, const QString& videoCodec,
                                const QString& audioCodec);

// What the range takes, for people: "a whole number from 0 to 51", "a bit rate in kbps from 16 to
// 100000 (e.g. 2500)" (the example where it fits), "WIDTHxHEIGHT, each from 16 to 8192". Empty for
// Kind::None.
QString DescribeRange(const ParameterRange& range);

// The value a grid row shows for text when it fits range ("18"; "2500k" for "2500", "2500k" or
// "2500 kbps"; "1280x720"); an empty text when it does not.
QString FitToRange(const ParameterRange& range, const QString& text);
