/*
 * Builds a fresh task record for an added file and the command-line text shown for a task, which
 * adds the same clip switches BatchRun passes to the encoder.
 */
#include "app/taskcommand.h"

#include "app/tasktext.h"

ltvItemData NewTaskRecord(const QString& inputFile, const QString& lengthText, const QString& sizeText,
                          const QString& profileExt) {
    ltvItemData rec;
    rec.InputFile = inputFile;
    rec.LengthText = lengthText;
    rec.SizeText = sizeText;
    rec.StatusText = kStatusOK;
    rec.NewFileName = FileBaseName(FileNamePart(inputFile));
    rec.OutputExt = profileExt;
    // The clip starts at zero and spans the whole length, so TaskCommandText adds no -ss or -t
    // until the clip is edited.
    rec.StartTimeText = QStringLiteral("00:00:00.0");
    rec.EndTimeText = lengthText;
    rec.ClipLengthText = lengthText;
    rec.ClipStartText = rec.StartTimeText;
    rec.ClipEndText = lengthText;
    rec.LengthSec = TimeToSeconds(rec.LengthText);
    rec.StartSec = TimeToSeconds(rec.StartTimeText);
    rec.EndSec = TimeToSeconds(rec.EndTimeText);
    rec.ClipLengthSec = TimeToSeconds(rec.ClipLengthText);
    rec.ClipStartSec = TimeToSeconds(rec.ClipStartText);
    rec.ClipEndSec = TimeToSeconds(rec.ClipEndText);
    return rec;
}

QString TaskCommandText(const ltvItemData& rec, const QString& switches, const QString& target) {
    QString clip;
    // The switches appear only where the clip differs from the whole file, compared on the
    // seconds, not the texts.
    if (rec.ClipStartSec != rec.StartSec)
        clip += QStringLiteral(" -ss ") + rec.ClipStartText;
    if (rec.ClipLengthSec != rec.LengthSec)
        clip += QStringLiteral(" -t ") + QString::number(RoundHalfEven(rec.ClipLengthSec));
    // switches is placed directly after the input's closing quote, so it must begin with a blank
    // to stay a separate argument.
    return QStringLiteral(" -y -i \"") + rec.InputFile + u'"' + switches + clip + QStringLiteral(" \"") +
           target + u'"';
}
