#pragma once
// A task as the encoder gets it: the record of a newly added source, the probe's fields taken into a
// task, the encoder's argument list, and the same list as text for people and logs.

#include "core/probing/probe.h"
#include "core/tasks/task.h"

#include <QString>
#include <QStringList>

// The record of a newly added source: length from the probe (empty when unknown), status "OK",
// output name the source's base name, the whole length as clip range, the seconds fields derived.
ltvItemData NewTaskRecord(const QString& inputFile, const QString& lengthText, const QString& sizeText,
                          const QString& profileExt);

// A source as it is added, before its probe has answered: status "OK", the output named after the
// source, the extension given; the fields a probe fills are left empty (Task::awaitsProbeFields).
Task AddedTask(const QString& inputFile, const QString& subfolder, const QString& profileExt);

// Fills the seconds fields of rec from its texts (-1 for a text that is no time).
void ComputeSeconds(ltvItemData& rec);

// What a probe result changes in a task: the stream facts always; the length, size and clip range
// only while the task awaits them (a task restored with its fields keeps them and the clip the user
// chose). The seconds fields follow the texts. A source the prober could not read (error says why) is
// marked "Failed" at once, with the reason as its status tip, unless it was converted already; a
// probe that failed for reasons of its own (a prober missing or too slow) marks nothing.
void ApplyProbeResult(Task& task, const ProbeResult& result, const QString& error = QString());

// The status tip of a source the prober could not read for this reason; empty when the reason is the
// prober's own and says nothing about the file.
QString UnreadableSourceTip(const QString& error);

// The encoder's arguments for a task, without the program: "-y"; the switches that concern how the
// input is read (inputSwitches, e.g. a decoder named for one of its tracks); the clip start ("-ss"
// and the clip start text) when the task is clipped at its start, placed before the input so that
// the encoder seeks to it instead of decoding everything before it; "-i" and the input; the task's
// switches split as the encoder takes them; "-t" and the clip length in whole seconds (halves to
// even) when the length is clipped; the output path last.
QStringList TaskArguments(const ltvItemData& rec, const QString& switches, const QString& output,
                          const QString& inputSwitches = QString());

// program and arguments as one line a POSIX shell reads back as the same words: a word with
// anything but letters, digits and "-_./:=,+%@" is put in single quotes.
QString CommandText(const QString& program, const QStringList& arguments);
