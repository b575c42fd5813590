#pragma once
// Draws the "Status" cell of a converting task as a bar of its own percentage; every other cell,
// and that cell once the task is no longer converting, is drawn as usual.

#include <QStyledItemDelegate>

class StatusProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
