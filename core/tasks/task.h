#pragma once
// One task as every part of the program carries it: the record of its row, the folder below the output
// folder its output goes to, what the source's streams are, and the reason a failed conversion gave.
// The row model, the saved list, the command line and the run session all hold this struct. A status
// is an enum everywhere; its text is made only where it is shown or stored.

#include "core/tasks/taskdata.h"

#include <QString>

enum class TaskStatus { Ready, Converting, Paused, Complete, Stopped, Failed };

// The text the "Status" column shows and the saved list stores: "OK", "Converting", "Paused",
// "Complete", "Stop", "Failed".
QString StatusText(TaskStatus status);
// The status a stored text names; a text that names none is a task ready to convert.
TaskStatus StatusOf(const QString& text);

// The ten sub-items of a row, in row order; the value is the selector GetTaskData and SetTaskData take.
enum SubItem : int {
    siLength = 0,
    siSize = 1,
    siStatus = 2,
    siNewFileName = 3,
    siOutputExt = 4,
    siStartTime = 5,
    siEndTime = 6,
    siClipLength = 7,
    siClipStart = 8,
    siClipEnd = 9,
};
constexpr int kSubItemCount = 10;

// The record's text behind a sub-item (siLength..siClipEnd), and the record's caption.
QString ltvItemData::*SubItemField(int subItem);

// The selectors an output-grid change writes, in the order it writes them.
constexpr int kOutputEditSubItems[] = {siNewFileName, siOutputExt, siClipLength, siClipStart, siClipEnd};

struct Task {
    ltvItemData rec;
    QString subfolder; // below the output folder: "" or "a/b/"
    QString streams;   // the source's stream facts (core/probing/streamfacts.h); empty until probed
    QString statusTip; // why the last conversion failed, with the encoder's last lines
    // How the picture is cropped (core/arguments/autocrop.h): empty as the profile says, else "None", "Auto" or
    // "W:H:X:Y"; and what "Auto" found: empty until measured, "None" or "W:H:X:Y".
    QString crop;
    QString cropFound;

    TaskStatus status() const { return StatusOf(rec.StatusText); }
    void setStatus(TaskStatus status) { rec.StatusText = StatusText(status); }
    // The probe has not answered for this task yet: none of the fields it fills is there.
    bool awaitsProbeFields() const {
        return rec.LengthText.isEmpty() && rec.SizeText.isEmpty() && rec.StartTimeText.isEmpty();
    }
};
