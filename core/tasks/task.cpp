/*
 * Maps task statuses to their shown texts and back through one shared table, and maps a sub-item
 * selector to the record field that holds its text.
 */
#include "core/tasks/task.h"

namespace {

struct StatusName {
    TaskStatus status;
    const QString* text;
};

// One table serves both directions, so a status and its text cannot drift apart.
const StatusName kStatusNames[] = {
    {TaskStatus::Ready, &kStatusOK},      {TaskStatus::Converting, &kStatusConverting},
    {TaskStatus::Paused, &kStatusPaused}, {TaskStatus::Complete, &kStatusComplete},
    {TaskStatus::Stopped, &kStatusStop},  {TaskStatus::Failed, &kStatusFailed},
};

QString ltvItemData::*const kSubItemFields[kSubItemCount] = {
    &ltvItemData::LengthText,  &ltvItemData::SizeText,       &ltvItemData::StatusText,
    &ltvItemData::NewFileName, &ltvItemData::OutputExt,      &ltvItemData::StartTimeText,
    &ltvItemData::EndTimeText, &ltvItemData::ClipLengthText, &ltvItemData::ClipStartText,
    &ltvItemData::ClipEndText,
};

} // namespace

QString StatusText(TaskStatus status) {
    for (const StatusName& name : kStatusNames) {
        if (name.status == status)
            return *name.text;
    }
    // All six enum values are in the table, so this line is reached only for a value outside the
    // enum.
    return kStatusOK;
}

TaskStatus StatusOf(const QString& text) {
    for (const StatusName& name : kStatusNames) {
        // The comparison is exact, so "ok" or "Complete " names no status and is read as Ready.
        if (*name.text == text)
            return name.status;
    }
    return TaskStatus::Ready;
}

QString ltvItemData::*SubItemField(int subItem) {
    if (subItem == selCaption)
        return &ltvItemData::InputFile;
    // Index i holds the field of sub-item i, matching the SubItem enum. selAll and any other
    // number outside 0..9 give nullptr.
    return subItem >= 0 && subItem < kSubItemCount ? kSubItemFields[subItem] : nullptr;
}
