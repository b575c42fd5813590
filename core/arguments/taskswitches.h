#pragma once
// The switches one task hands the encoder: the profile's, fitted to what its source is. A profile
// names codecs and sizes for every source alike; some sources need more to come out right:
// - HDR (PQ or HLG) into an output of 8 bits a sample is tone-mapped to BT.709 SDR and tagged so, in
//   the profile's own video filter chain (the encoder takes only the last "-vf"); an output that
//   keeps 10 bits keeps the HDR tags, and an HEVC one also the mastering display and light levels.
// - A GIF has no field for the pixels' shape, so non-square pixels are scaled square first.
// - SVT-AV1 takes no picture smaller than 64x64: a smaller one is padded to that.
// - Opus takes surround sound only in the channel orders of its surround mapping, so the sound is
//   brought into the nearest of those (5.1 with side speakers becomes 5.1 with back speakers).
// - A sound bit rate chosen in the profile is a figure for stereo: sound of more channels (AAC, Opus,
//   Vorbis) gets that figure times half its channels, and for AAC and Opus no less than 320 and
//   256 kb/s for 5.1, in proportion for other counts (per track where the profile keeps every one).
// - MP4, MKV, MOV and WebM store each frame's own time: the frames keep their timing (a variable
//   frame rate stays variable) unless the profile sets a frame rate.
// - A bit rate chosen in the profile asks for a size, not a quality: a constant quality ("-crf")
//   of the same profile gives way to it.
// - The tracks, as StreamSwitches adds them.
// - The crop the task or its profile chooses (WithCrop, core/arguments/autocrop.h), ahead of every other filter:
//   cropChoice and cropFound are the task's (Task::crop, Task::cropFound); a profile's "Auto" that was
//   not measured crops nothing.
// Without facts (a file not probed) only the rules that need none apply.

#include <QString>
#include <QStringList>

// Where the value of the last of the given options stands in args (the one the encoder obeys), -1
// when none of them is there.
qsizetype LastOptionAt(const QStringList& args, const QStringList& names);

// The video filters that turn a PQ or HLG picture with these colour facts (encoder names; empty
// ones are taken for BT.2020) into BT.709 SDR with 8 bits a sample, as one "-vf" chain.
QString ToneMapFilter(const QString& transfer, const QString& primaries, const QString& matrix);

// The bits a sample of the named pixel format holds ("yuv420p10le" 10), 8 when it does not say.
int PixelFormatBits(const QString& pixelFormat);

// inputDecoders: the command names InputSwitches(facts) before the input (see StreamSwitches).
QString TaskSwitches(const QString& switches, const QString& profileExt, const QString& facts,
                     bool inputDecoders = false, const QString& cropChoice = QString(),
                     const QString& cropFound = QString());
