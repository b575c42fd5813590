/*
 * Asks for a custom output frame size and writes it into the "Video Size" row of the video grid it
 * was given. OK checks both edits as integers, one field at a time, and on success writes "width x
 * height" into that row and closes. Cancel only closes. On close, FormClose turns a row still
 * reading "Custom Size" back to "Original Size", so the grid never keeps a size that was not
 * given.
 */
#include "gui/dialogs/sizeform.h"

#include "core/files/intparse.h"
#include "core/profiles/valuelistmodel.h"
#include "gui/mainwindow/desktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kVideoSize = QStringLiteral("Video Size");

// The "Video Size" row by its exact key, -1 when the grid has none.
int videoSizeRow(const ValueListModel* grid) {
    // A null grid ends the loop at once and gives -1. The key must match exactly, case included.
    for (int row = 0; grid && row < grid->rowCount(); ++row) {
        if (grid->key(row) == kVideoSize)
            return row;
    }
    return -1;
}
} // namespace

TSizeForm::TSizeForm(QWidget* mainWindow, ValueListModel* videoGrid, Desktop* desktop)
    : OwnerDialog(mainWindow), videoGrid_(videoGrid), desktop_(desktop) {
    setObjectName(QStringLiteral("SizeForm"));
    setWindowTitle(QStringLiteral("Video Size of output files"));
    setAccessibleName(windowTitle());
    setFixedSize(336, 106);
    setModal(false);

    auto* labWidth = new QLabel(QStringLiteral("Width:"), this);
    labWidth->setObjectName(QStringLiteral("labWidth"));
    labWidth->setGeometry(24, 20, 44, 17);
    edtWidth = new QLineEdit(this);
    edtWidth->setObjectName(QStringLiteral("edtWidth"));
    edtWidth->setAccessibleName(QStringLiteral("Width"));
    edtWidth->setGeometry(72, 16, 81, 23);
    labWidth->setBuddy(edtWidth);

    auto* labHeight = new QLabel(QStringLiteral("Height:"), this);
    labHeight->setObjectName(QStringLiteral("labHeight"));
    labHeight->setGeometry(176, 20, 46, 17);
    edtHeight = new QLineEdit(this);
    edtHeight->setObjectName(QStringLiteral("edtHeight"));
    edtHeight->setAccessibleName(QStringLiteral("Height"));
    edtHeight->setGeometry(224, 16, 81, 23);
    labHeight->setBuddy(edtHeight);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(QStringLiteral("OK"));
    btnOK->setGeometry(80, 64, 75, 25);
    // Enter in either edit presses OK.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    btnCancel->setGeometry(176, 64, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, &TSizeForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSizeForm::btnCancelClick);
}

void TSizeForm::btnOKClick() {
    // Width is checked before height, so one click shows at most one message. The field that
    // failed gets the focus back and the dialog stays open.
    if (!ParseIntegerText(edtWidth->text())) {
        desktop_->message(this, QStringLiteral("Please specify a proper width for output videos."),
                          QStringLiteral("Incorrect Width"), Desktop::Icon::Information);
        edtWidth->setFocus();
        return;
    }
    if (!ParseIntegerText(edtHeight->text())) {
        desktop_->message(this, QStringLiteral("Please specify a proper height for output videos."),
                          QStringLiteral("Incorrect Height"), Desktop::Icon::Information);
        edtHeight->setFocus();
        return;
    }
    // The row gets the texts as typed, not the parsed numbers: 1280 and 720 give "1280x720".
    videoGrid_->setValue(videoSizeRow(videoGrid_),
                         edtWidth->text() + QStringLiteral("x") + edtHeight->text());
    // The size is written before close(), so FormClose no longer finds "Custom Size" in the row
    // and keeps the new value.
    close();
}

void TSizeForm::btnCancelClick() {
    close();
}

void TSizeForm::FormClose() {
    const int row = videoSizeRow(videoGrid_);
    // Only the "Custom Size" placeholder is reset. A real size such as "1280x720" stays.
    if (row >= 0 && videoGrid_->value(row) == QStringLiteral("Custom Size"))
        videoGrid_->setValue(row, QStringLiteral("Original Size"));
}
