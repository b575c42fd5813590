/*
 * A two-column key and value grid over a ValueListModel: keys in column 0 are fixed, and values in
 * column 1 are edited in place through ValueListDelegate, which builds a pick list or a line edit
 * per row and paints cells in the colours cellColors gives. The grid keeps the cursor in the value
 * column and a current row whenever there are rows. The delegate sets and clears editor_, so the
 * grid can commit or close the open editor. The column line can be dragged by hand while the
 * headers are hidden, and an empty grid still paints one blank current row.
 */
#include "gui/widgets/valuelisteditor.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace {
const QColor kSilver(192, 192, 192);
const QColor kFocusedKey(49, 106, 197);
constexpr int kLineGrip = 2; // pixels either side of the column line that start a column drag
} // namespace

// In-place editors (a fixed pick list or a line edit that refuses what the INI format cannot hold)
// and the grid's cell colours.
class ValueListDelegate : public QStyledItemDelegate {
public:
    explicit ValueListDelegate(ValueListEditor* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // No editor is made while editing is off, on a key cell, or on a row the model marks not
        // editable; returning null leaves the cell as it is.
        if (!grid_->editing_ || index.column() != 1 || !(index.flags() & Qt::ItemIsEditable))
            return nullptr;
        const ValueListModel* model = grid_->model();
        const int row = index.row();
        QWidget* editor = nullptr;
        if (model->editStyle(row) == ValueListModel::EditStyle::PickList) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(false);
            combo->setFrame(false);
            combo->addItems(model->pickList(row));
            // A choice from the list is a change of the row at once, as a pick list behaves.
            connect(combo, &QComboBox::activated, this,
                    [this, combo] { emit const_cast<ValueListDelegate*>(this)->commitData(combo); });
            editor = combo;
        } else {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            // Built once and shared by every editor. When the model is INI-backed, '[' is refused
            // as well as CR, LF and NUL; otherwise only those three.
            static const QRegularExpression storable(QStringLiteral("[^\\[\\r\\n\\x{0}]*"));
            static const QRegularExpression oneLine(QStringLiteral("[^\\r\\n\\x{0}]*"));
            edit->setValidator(
                new QRegularExpressionValidator(model->iniBacked() ? storable : oneLine, edit));
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("valueEditor"));
        editor->setAccessibleName(model->key(row));
        // Recorded so the grid knows an editor is open and can commit or close it.
        grid_->editor_ = editor;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Cleared only when it is the editor being destroyed, so another open editor stays
        // recorded.
        if (grid_->editor_ == editor)
            grid_->editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString value = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A value outside the list (a custom frame size) is shown but is no choice.
            combo->setPlaceholderText(value);
            // findText gives -1 for a value outside the list, which leaves no item current, so the
            // placeholder shows the value.
            combo->setCurrentIndex(combo->findText(value));
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // Writing only a changed value keeps the edit's text, cursor and undo history when the
            // model just repeats what is typed.
            if (edit->text() != value)
                edit->setText(value);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // No choice made: leave a value that is not in the list alone.
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // The validator has already held back refused characters, so the text goes to the
            // model as it is.
            model->setData(index, edit->text(), Qt::EditRole);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Colours come from the grid, which knows the current row and where the focus is.
        const ValueListEditor::CellColors colors = grid_->cellColors(index.row(), index.column());
        // The grid marks its current row itself; the style's selection and focus marks stay off.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.backgroundBrush = colors.background;
        // The text colour is set for both groups, so the cell looks the same whether or not the
        // window is active.
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            opt.palette.setColor(group, QPalette::Text, colors.text);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    ValueListEditor* grid_;
};

ValueListEditor::ValueListEditor(QWidget* parent) : QTableView(parent), model_(new ValueListModel(this)) {
    setModel(model_);
    setItemDelegate(new ValueListDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A minimum of 1 keeps the small fixed row height from being raised to the style's minimum.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The section includes the one-pixel grid line below the row.
    verticalHeader()->setDefaultSectionSize(kRowHeight + 1);
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Stretching the last section makes the value column fill whatever width the key column
    // leaves.
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // Tracking lets mouseMoveEvent change the cursor near the column line while no button is held.
    viewport()->setMouseTracking(true);

    // A reset or an insertion can leave no current index; ensureCurrentRow then picks the first
    // row.
    connect(model_, &QAbstractItemModel::modelReset, this, &ValueListEditor::ensureCurrentRow);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ValueListEditor::ensureCurrentRow);
    // The current key cell's colour depends on where the focus is, editor included.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only focus moving into or out of this grid or a child of it, such as its editor, causes
        // a repaint.
        if ((old && (old == this || isAncestorOf(old))) || (now && (now == this || isAncestorOf(now))))
            viewport()->update();
    });
}

void ValueListEditor::setColumnWidths(int keyWidth, int valueWidth) {
    setColumnWidth(0, keyWidth);
    setColumnWidth(1, valueWidth);
}

void ValueListEditor::setEditingEnabled(bool enabled) {
    if (editing_ == enabled)
        return;
    editing_ = enabled;
    if (enabled) {
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
        return;
    }
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Turning editing off commits the open editor's text to the model before closing it, so what
    // was typed is kept.
    if (QWidget* editor = editor_) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int ValueListEditor::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

bool ValueListEditor::hasFocusWithin() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

ValueListEditor::CellColors ValueListEditor::cellColors(int row, int column) const {
    const QColor window = palette().color(QPalette::Base);
    const QColor font = palette().color(QPalette::Text);
    // With no current index currentRow is -1, so row -1 counts as current; paintEvent relies on
    // this for its empty row.
    const bool current = row == currentRow();
    const bool plainReadOnly =
        model_->readOnly(row) && model_->editStyle(row) == ValueListModel::EditStyle::Plain;
    // Value cells: a read-only Plain row greys its text, the current row's text is black, and
    // other rows use the palette.
    if (column == 1) {
        if (plainReadOnly)
            return {window, kSilver};
        return {window, current ? QColor(Qt::black) : font};
    }
    // Key cells: other rows get the Button background; the current row's key is highlighted while
    // the focus is within the grid, and drawn on Base with black text otherwise.
    if (!current)
        return {palette().color(QPalette::Button), font};
    if (hasFocusWithin())
        return {kFocusedKey, font};
    return {window, QColor(Qt::black)};
}

// Picks the first row's value cell, column 1, when there are rows and none is current.
void ValueListEditor::ensureCurrentRow() {
    // Like the grid it stands for, there is always a current row while there are rows.
    if (!currentIndex().isValid() && model_->rowCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(0, 1), QItemSelectionModel::ClearAndSelect);
}

void ValueListEditor::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A move to column 0 is redirected to the same row's value cell; that call comes back here
    // with column 1 and does the repaint and editing, so this call returns.
    if (current.isValid() && current.column() == 0) {
        // Keys are fixed: the cursor stays in the value column.
        selectionModel()->setCurrentIndex(current.siblingAtColumn(1), QItemSelectionModel::ClearAndSelect);
        return;
    }
    // Repaints so the old and new current rows take their colours.
    viewport()->update();
    // The in-place editor follows the cursor while the grid has the focus.
    if (current.isValid() && editing_ && hasFocusWithin() && !editor_)
        edit(current, QAbstractItemView::AllEditTriggers, nullptr);
}

bool ValueListEditor::nearColumnLine(int x) const {
    // A press within kLineGrip of column 1's left edge starts a drag: with that edge at x 100, x
    // 98 to 102 counts. A one-column model has no line.
    return model_->columnCount() > 1 && qAbs(x - columnViewportPosition(1)) <= kLineGrip;
}

void ValueListEditor::mousePressEvent(QMouseEvent* event) {
    // Text typed into the open editor counts before anyone looks at the press.
    if (QWidget* editor = editor_)
        commitData(editor);
    // The signal goes out for every press, before any drag or edit is handled.
    emit mousePressed(event->button(), event->globalPosition().toPoint());
    if (event->button() == Qt::LeftButton && nearColumnLine(event->position().toPoint().x())) {
        // resizeFrom_ at 0 or more marks a drag in progress until mouseReleaseEvent sets it back
        // to -1. The base class never sees this press, so the cell under it is not made current.
        resizeFrom_ = event->position().toPoint().x();
        resizeWidth_ = columnWidth(0);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    // A press on the current value cell with no editor open (after Escape) edits it again.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid() && at.siblingAtColumn(1) == currentIndex() &&
        editing_ && !editor_ && hasFocusWithin())
        edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr);
}

void ValueListEditor::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (resizeFrom_ >= 0) {
        // The key column follows the pointer from where the drag began: starting at x 100 with
        // width 100, x 130 gives 130, while x 0 would give 0 and is raised to the minimum of 8.
        setColumnWidth(0, qMax(horizontalHeader()->minimumSectionSize(), resizeWidth_ + x - resizeFrom_));
        event->accept();
        return;
    }
    // The split cursor shows only while no button is held, so a drag keeps the cursor it started
    // with.
    if (event->buttons() == Qt::NoButton) {
        if (nearColumnLine(x))
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
    QTableView::mouseMoveEvent(event);
}

void ValueListEditor::mouseReleaseEvent(QMouseEvent* event) {
    // Taken before the release is handled; clicked goes out for every release inside the viewport,
    // the end of a column drag included.
    const bool inside = viewport()->rect().contains(event->position().toPoint());
    if (resizeFrom_ >= 0) {
        resizeFrom_ = -1;
        event->accept();
    } else {
        QTableView::mouseReleaseEvent(event);
    }
    if (inside)
        emit clicked();
}

void ValueListEditor::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // With rows, the base class has drawn everything.
    if (model_->rowCount() > 0)
        return;
    // A grid without rows still shows one empty row, its current row, as the grid it stands for does.
    QPainter painter(viewport());
    const int keyWidth = columnWidth(0);
    const int width = viewport()->width();
    // cellColors(-1, ...) draws this row as the current one, since currentRow is -1 while there
    // are no rows.
    painter.fillRect(QRect(0, 0, keyWidth, kRowHeight), cellColors(-1, 0).background);
    painter.fillRect(QRect(keyWidth, 0, width - keyWidth, kRowHeight), cellColors(-1, 1).background);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The lines take the style's table grid colour, matching those QTableView draws between real
    // rows.
    const QColor line =
        QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    painter.setPen(line);
    // Lines along the row's bottom, the key column's right edge and the viewport's right edge.
    painter.drawLine(0, kRowHeight, width - 1, kRowHeight);
    painter.drawLine(keyWidth - 1, 0, keyWidth - 1, kRowHeight);
    painter.drawLine(width - 1, 0, width - 1, kRowHeight);
}
