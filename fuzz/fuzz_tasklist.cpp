// The saved task list: any bytes are read as a list or refused (damaged or newer) without a crash,
// and a list that was read is written and read back to the same texts.

#include "fuzzsupport.h"

#include "core/tasks/tasklistfile.h"
#include "core/tasks/tasklistmodel.h"

#include <QByteArray>

#include <cstdint>

namespace {

QStringList texts(const Task& t) {
    const ltvItemData& r = t.rec;
    return {r.InputFile,   r.LengthText,    r.SizeText,    r.StatusText,     r.NewFileName,
            r.OutputExt,   r.StartTimeText, r.EndTimeText, r.ClipLengthText, r.ClipStartText,
            r.ClipEndText, t.statusTip,     t.subfolder,   t.streams};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TaskListParse first = ParseTaskList(bytes);
    if (first.problem != TaskListParse::Problem::None) {
        FUZZ_CHECK(first.tasks.isEmpty());
        return 0;
    }
    for (const Task& task : first.tasks)
        FUZZ_CHECK(task.rec.StatusText != kStatusConverting && !task.rec.InputFile.isEmpty());

    const TaskListParse again = ParseTaskList(SerializeTaskList(first.tasks));
    FUZZ_CHECK(again.problem == TaskListParse::Problem::None);
    FUZZ_CHECK(again.tasks.size() == first.tasks.size());
    for (qsizetype i = 0; i < first.tasks.size(); ++i)
        FUZZ_CHECK(texts(again.tasks[i]) == texts(first.tasks[i]));

    // Through the rows, as the window restores it: each path once.
    TaskListModel model;
    AppendTasks(model, first.tasks);
    FUZZ_CHECK(model.rowCount() <= first.tasks.size());
    return 0;
}
