#pragma once
// What makes a finished output "Complete": the encoder's exit is only the first test. Its console text
// must hold no error writing or closing the output (an encoder that fills the disk while it writes the
// trailer still ends with exit status 0), and the prober, reading the output's every packet, must
// find the streams the task asked for and the length it was to have.

#include "core/probing/probe.h"

#include <QString>
#include <QStringList>

struct OutputExpectation {
    bool video = true;              // the output must hold a moving picture
    bool audio = false;             // the output must hold sound
    double seconds = -1;            // its length, -1 when not known
    bool lengthIsEstimated = false; // the container only estimates its length (wider tolerance)
    int width = 0;                  // the picture's frame, when a crop sets it; 0 when not checked
    int height = 0;
};

// What the output of a task must hold, from the encoder's arguments (everything between the input and
// the output: "-vn" and "-an" drop a kind), the source's stream facts (a source without sound or
// with sound the encoder cannot decode is not asked for sound; without facts, sound is not required)
// and the length the task converts; when the arguments crop the picture and scale it no further, the
// frame's size (CroppedFrame), which the output's picture must have.
OutputExpectation ExpectedOutput(const QStringList& arguments, const QString& sourceStreams,
                                 double clipSeconds, const QString& profileExt);

// A console record that says the output could not be written or closed whole, or empty.
bool IsOutputWriteError(const QString& record);

// Why an output that the prober checked (result, error) is not what was expected, as one sentence for
// the user; empty when it is. The prober's length is the span of the packets it read.
QString OutputProblem(const OutputExpectation& expected, const ProbeResult& checked, const QString& error);

// True when the output checked (result, error) fails on its length alone: it holds what it should
// and ends early. Only then can the source's own measure (WithMeasuredSource) change the verdict.
bool FallsShortOnly(const OutputExpectation& expected, const ProbeResult& checked, const QString& error);

// The expectation with its length taken from what the source's media holds, when that is less than
// the length the task was given (which comes from the source's header): measured is the prober's
// read-through of the source (the span its picture and sound packets cover, so neither a start
// offset nor a data track counts), clipStart where the task's clip begins. A header that claims more
// than the media holds (a fragmented file's declared duration, a first timestamp after zero, a data
// track that outlasts the picture) no longer makes a whole output look short. A source that could
// not be read through, or holds no such packets, changes nothing.
OutputExpectation WithMeasuredSource(OutputExpectation expected, const ProbeResult& measured,
                                     const QString& error, double clipStart);

// How far short of the expected length an output may end: half a second or 2 % for containers that
// store their packets' times, five times that where the length is only estimated.
double LengthTolerance(double expectedSeconds, bool estimated);

// The sentence for an output the encoder could not write whole, given the records that said so.
QString WriteFailureSentence(const QStringList& errorRecords);
