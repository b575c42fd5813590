/*
 * Builds task records as sources are added, fills them from probe results, and turns a record into
 * the encoder's argument list and into a shell-readable command line. NewTaskRecord, AddedTask and
 * ApplyProbeResult all end in ComputeSeconds. This keeps the seconds fields that TaskArguments
 * compares in step with the texts.
 */
#include "core/tasks/taskcommand.h"

#include "core/encoder/encoderprocess.h"
#include "core/text/tasktext.h"

#include <QRegularExpression>

ltvItemData NewTaskRecord(const QString& inputFile, const QString& lengthText, const QString& sizeText,
                          const QString& profileExt) {
    ltvItemData rec;
    rec.InputFile = inputFile;
    rec.LengthText = lengthText;
    rec.SizeText = sizeText;
    rec.StatusText = kStatusOK;
    rec.NewFileName = FileBaseName(FileNamePart(inputFile));
    rec.OutputExt = profileExt;
    // The clip start is this same text, so an unclipped task has ClipStartSec equal to StartSec
    // and gets no "-ss".
    rec.StartTimeText = QStringLiteral("00:00:00.0");
    rec.EndTimeText = lengthText;
    rec.ClipLengthText = lengthText;
    rec.ClipStartText = rec.StartTimeText;
    rec.ClipEndText = lengthText;
    ComputeSeconds(rec);
    return rec;
}

Task AddedTask(const QString& inputFile, const QString& subfolder, const QString& profileExt) {
    Task task;
    task.rec.InputFile = inputFile;
    task.rec.StatusText = kStatusOK;
    task.rec.NewFileName = FileBaseName(FileNamePart(inputFile));
    task.rec.OutputExt = profileExt;
    task.subfolder = subfolder;
    ComputeSeconds(task.rec);
    return task;
}

void ComputeSeconds(ltvItemData& rec) {
    rec.LengthSec = TimeToSeconds(rec.LengthText);
    rec.StartSec = TimeToSeconds(rec.StartTimeText);
    rec.EndSec = TimeToSeconds(rec.EndTimeText);
    rec.ClipLengthSec = TimeToSeconds(rec.ClipLengthText);
    rec.ClipStartSec = TimeToSeconds(rec.ClipStartText);
    rec.ClipEndSec = TimeToSeconds(rec.ClipEndText);
}

QString UnreadableSourceTip(const QString& error) {
    static const QStringList kProbersOwn{QStringLiteral("the prober cannot be started"),
                                         QStringLiteral("reading this file took too long"),
                                         QStringLiteral("the prober gave an answer that does not fit")};
    // The prober's own failures say nothing about the file, so they give no tip, and
    // ApplyProbeResult leaves the status alone.
    if (error.isEmpty() || kProbersOwn.contains(error))
        return {};
    // what the file's reader says of a file that is there but is no video it can read
    static const QRegularExpression damaged(
        QStringLiteral("Invalid data|not found|could not find codec parameters|End of file|reading stopped"),
        QRegularExpression::CaseInsensitiveOption);
    // Case is ignored, so "invalid data found" matches too. Any other reason still gives a tip,
    // just without calling the source damaged.
    if (damaged.match(error).hasMatch())
        return QStringLiteral("The source cannot be read: it is damaged, incomplete, or not a video (%1).")
            .arg(error);
    return QStringLiteral("The source cannot be read (%1).").arg(error);
}

void ApplyProbeResult(Task& task, const ProbeResult& result, const QString& error) {
    if (const QString tip = UnreadableSourceTip(error);
        !tip.isEmpty() && task.status() == TaskStatus::Ready) {
        task.setStatus(TaskStatus::Failed);
        task.statusTip = tip;
    }
    task.streams = result.StreamsText;
    // Only when the length, size and start texts are all empty is the clip range reset, so any one
    // of them present keeps the stored clip.
    if (task.awaitsProbeFields()) {
        ltvItemData& rec = task.rec;
        const QString start = QStringLiteral("00:00:00.0");
        rec.LengthText = result.LengthText;
        rec.SizeText = result.SizeText;
        rec.StartTimeText = start;
        rec.EndTimeText = result.LengthText;
        rec.ClipLengthText = result.LengthText;
        rec.ClipStartText = start;
        rec.ClipEndText = result.LengthText;
    }
    // This runs even when the texts were kept, so the seconds fields match them either way.
    ComputeSeconds(task.rec);
}

QStringList TaskArguments(const ltvItemData& rec, const QString& switches, const QString& output,
                          const QString& inputSwitches) {
    QStringList args{QStringLiteral("-y")};
    args << EncoderProcess::splitSwitches(inputSwitches);
    // The test compares seconds, not text. With StartSec 0 and ClipStartSec 12.5, "-ss" and the
    // clip start text go before "-i".
    if (rec.ClipStartSec != rec.StartSec)
        args << QStringLiteral("-ss") << rec.ClipStartText;
    args << QStringLiteral("-i") << rec.InputFile;
    args << EncoderProcess::splitSwitches(switches);
    if (rec.ClipLengthSec != rec.LengthSec)
        args << QStringLiteral("-t") << QString::number(RoundHalfEven(rec.ClipLengthSec));
    args << output;
    return args;
}

namespace {

QString ShellWord(const QString& word) {
    static const QString plain = QStringLiteral("-_./:=,+%@");
    bool quote = word.isEmpty();
    for (const QChar c : word) {
        // Only ASCII letters and digits count as plain, so "é" or a space forces quotes. An empty
        // word is quoted too, since unquoted it would vanish.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !plain.contains(c))
            quote = true;
    }
    if (!quote)
        return word;
    // Each ' becomes '\'' (close the quote, an escaped quote, reopen), so "it's" is written as
    // 'it'\''s'.
    return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace

QString CommandText(const QString& program, const QStringList& arguments) {
    QStringList words{ShellWord(program)};
    for (const QString& arg : arguments)
        words << ShellWord(arg);
    return words.join(u' ');
}
