#pragma once
// A task as the command line adds it: its record before any edit, and the encoder command-line text
// a run composes for it (shown by a dry run without starting anything).

#include "app/taskdata.h"

#include <QString>

// The record of a newly added source: length from the probe (empty when unknown), status "OK",
// output name the source's base name, the whole length as clip range, the seconds fields derived.
ltvItemData NewTaskRecord(const QString& inputFile, const QString& lengthText, const QString& sizeText,
                          const QString& profileExt);

// " -y -i "<input>"" + switches + the clip switches + " "<target>"": the text a run shows for the
// task, with the final target.
QString TaskCommandText(const ltvItemData& rec, const QString& switches, const QString& target);
