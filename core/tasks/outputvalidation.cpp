/*
 * Turns a task record into the texts the Output grid shows, and a typed grid change back into an
 * output name, extension and clip texts that StoreOutputEdit writes into the row. ValidateOutput
 * only reads the record. Any typed time that fails its test falls back to the record's current
 * clip start or end. ApplyClipRange instead writes a command-line range straight into the record,
 * after checking it against the source's known length.
 */
#include "core/tasks/outputvalidation.h"

#include "core/tasks/task.h"
#include "core/tasks/tasklistmodel.h"
#include "core/text/tasktext.h"

OutputGridValues OutputGridFor(const ltvItemData& rec, const QString& profileExt) {
    return {rec.NewFileName + profileExt, rec.ClipStartText, rec.ClipEndText};
}

QString OutputExtOf(const QString& name) {
    const QString file = FileNamePart(name);
    const qsizetype dot = file.lastIndexOf(u'.');
    // When the name part has no dot, the result is empty; otherwise it runs from the last dot to
    // the end, so "clip.v2.mkv" gives ".mkv".
    return dot < 0 ? QString() : file.mid(dot);
}

OutputEdit ValidateOutput(const ltvItemData& rec, const QString& newFilename, const QString& startText,
                          const QString& endText) {
    OutputEdit edit;
    edit.NewFileName = FileBaseName(newFilename);
    edit.OutputExt = OutputExtOf(newFilename);

    double start = TimeToSeconds(startText);
    double end = TimeToSeconds(endText);
    // -1 is what TimeToSeconds gives for text that is no time, so such a field keeps the record's
    // current clip value.
    if (start == -1)
        start = rec.ClipStartSec;
    if (end == -1)
        end = rec.ClipEndSec;

    // The start is tested against the new end first, the end then against the start that stands.
    if (!(start >= 0 && start < end && start < rec.EndSec))
        start = rec.ClipStartSec;
    // Take a record clipped 10 to 90 of a 0 to 120 source, with start 100 and end 50 typed. The
    // start fails (100 is not before 50) and falls back to 10. The end then passes against 10 and
    // stays at 50, giving a clip from 10 to 50.
    if (!(end > 0 && end > start && end > rec.StartSec))
        end = rec.ClipEndSec;

    // A fallback to a stored text that is no time (an unreadable length) keeps that text as it is,
    // rather than turning it into a made-up zero that would later clip the conversion.
    edit.ClipStartText = start >= 0 ? SecondsToTime(start) : rec.ClipStartText;
    edit.ClipEndText = end >= 0 ? SecondsToTime(end) : rec.ClipEndText;
    edit.ClipLengthText = (start >= 0 && end >= start) ? SecondsToTime(end - start) : rec.ClipLengthText;
    return edit;
}

QString ApplyClipRange(ltvItemData& rec, const QString& startText, const QString& endText) {
    if (startText.isEmpty() && endText.isEmpty())
        return {};
    // This is also true for -1, the value of a length text that is no time.
    if (!(rec.LengthSec > 0))
        return QStringLiteral("its length is not known, so it cannot be clipped");
    // An empty text keeps that end of the current clip. A typed text that is no time gives -1 and
    // is refused just below.
    const double start = startText.isEmpty() ? rec.ClipStartSec : TimeToSeconds(startText);
    double end = endText.isEmpty() ? rec.ClipEndSec : TimeToSeconds(endText);
    if (start < 0 || end < 0)
        return QStringLiteral("the clip range is not a time");
    if (start >= rec.LengthSec)
        return QStringLiteral("the clip starts at %1, at or past its length %2")
            .arg(SecondsToTime(start), SecondsToTime(rec.LengthSec));
    // The end is cut to the source's end time when that is known, else to its length: with a
    // length of 120 and an end of 200, the clip ends at 120.
    end = qMin(end, rec.EndSec > 0 ? rec.EndSec : rec.LengthSec);
    if (end <= start)
        return QStringLiteral("the clip ends at %1, before it starts at %2")
            .arg(SecondsToTime(end), SecondsToTime(start));
    rec.ClipStartText = SecondsToTime(start);
    rec.ClipEndText = SecondsToTime(end);
    rec.ClipLengthText = SecondsToTime(end - start);
    // The seconds are read back from the stored texts, so they equal what any later ComputeSeconds
    // would find in them.
    rec.ClipStartSec = TimeToSeconds(rec.ClipStartText);
    rec.ClipEndSec = TimeToSeconds(rec.ClipEndText);
    rec.ClipLengthSec = TimeToSeconds(rec.ClipLengthText);
    return {};
}

void StoreOutputEdit(TaskListModel& model, int row, const OutputEdit& edit) {
    // A fresh record carries only the five edited texts, and one SetTaskData call is made for each
    // selector in kOutputEditSubItems.
    ltvItemData rec;
    rec.NewFileName = edit.NewFileName;
    rec.OutputExt = edit.OutputExt;
    rec.ClipLengthText = edit.ClipLengthText;
    rec.ClipStartText = edit.ClipStartText;
    rec.ClipEndText = edit.ClipEndText;
    for (int selector : kOutputEditSubItems)
        SetTaskData(model, row, selector, rec);
}
