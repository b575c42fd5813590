/*
 * Keeps one grid's rows in a vector of key, value, edit style, pick list and read-only flag, and
 * serves them to views as a two-column table. User edits come through setData, which checks flags
 * and accepts before storing, then emits dataChanged and valueEdited. The setters used by code
 * emit only dataChanged, and only when something changed. Key look-ups scan from the first row
 * ignoring letter case, so with duplicate keys the first row wins. clearRows, appendRow and
 * setDesignRows wrap their changes in reset or insert notifications so attached views stay in
 * step.
 */
#include "core/profiles/valuelistmodel.h"

ValueListModel::ValueListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ValueListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ValueListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ValueListModel::data(const QModelIndex& index, int role) const {
    // Rows past the vector and columns other than key and value give an empty QVariant.
    if (!index.isValid() || index.row() >= rows_.size() || index.column() > 1)
        return {};
    // Display and edit roles return the same text, so an editor opens on the shown value.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const Row& row = rows_.at(index.row());
    return index.column() == 0 ? row.key : row.value;
}

bool ValueListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_.size())
        return false;
    // Checking the flags again means a setData call from code can change neither the key column
    // nor the value of a read-only plain row.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    if (!accepts(text))
        return false;
    Row& row = rows_[index.row()];
    // A read-only pick list may be chosen from but not typed into.
    if (row.readOnly && row.style == EditStyle::PickList && !row.pick.contains(text))
        return false;
    // An unchanged value reports success without signals, so choosing the same pick item again
    // emits no valueEdited.
    if (row.value == text)
        return true;
    row.value = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit valueEdited(index.row());
    return true;
}

Qt::ItemFlags ValueListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Row& row = rows_.at(index.row());
    // Only column 1 can be editable. A read-only pick list stays editable so its items can still
    // be chosen, and setData then holds it to those items.
    if (index.column() == 1 && !(row.readOnly && row.style == EditStyle::Plain))
        f |= Qt::ItemIsEditable;
    return f;
}

void ValueListModel::clearRows() {
    // An empty model is not reset, so views are not reset for nothing.
    if (rows_.isEmpty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int ValueListModel::appendRow(const QString& key, const QString& value) {
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    // A new row starts plain, with no pick list, and writable.
    rows_.append(Row{key, value, EditStyle::Plain, {}, false});
    endInsertRows();
    return at;
}

void ValueListModel::setDesignRows(const QStringList& keys) {
    // A reset rather than removals and inserts, since the whole set of rows is replaced.
    beginResetModel();
    rows_.clear();
    for (const QString& key : keys)
        rows_.append(Row{key, {}, EditStyle::Plain, {}, false});
    endResetModel();
}

QString ValueListModel::key(int row) const {
    // Out-of-range rows give an empty string, which is how valueOf turns findKey's -1 into an
    // empty value.
    return row >= 0 && row < rows_.size() ? rows_.at(row).key : QString();
}

QString ValueListModel::value(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).value : QString();
}

void ValueListModel::setValue(int row, const QString& value) {
    if (row < 0 || row >= rows_.size() || rows_.at(row).value == value)
        return;
    rows_[row].value = value;
    const QModelIndex cell = index(row, 1);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

ValueListModel::EditStyle ValueListModel::editStyle(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).style : EditStyle::Plain;
}

void ValueListModel::setEditStyle(int row, EditStyle style) {
    if (row < 0 || row >= rows_.size() || rows_.at(row).style == style)
        return;
    rows_[row].style = style;
    const QModelIndex cell = index(row, 1);
    // Style, pick list and read-only change no text, so these notify with no roles, which tells
    // views that any role may have changed.
    emit dataChanged(cell, cell);
}

QStringList ValueListModel::pickList(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row).pick : QStringList();
}

void ValueListModel::setPickList(int row, const QStringList& items) {
    if (row < 0 || row >= rows_.size() || rows_.at(row).pick == items)
        return;
    rows_[row].pick = items;
    const QModelIndex cell = index(row, 1);
    emit dataChanged(cell, cell);
}

bool ValueListModel::readOnly(int row) const {
    return row >= 0 && row < rows_.size() && rows_.at(row).readOnly;
}

void ValueListModel::setReadOnly(int row, bool readOnly) {
    if (row < 0 || row >= rows_.size() || rows_.at(row).readOnly == readOnly)
        return;
    rows_[row].readOnly = readOnly;
    const QModelIndex cell = index(row, 1);
    emit dataChanged(cell, cell);
}

int ValueListModel::findKey(const QString& key) const {
    for (int i = 0; i < rows_.size(); ++i) {
        // Scans from row 0, so with rows keyed "Size" and "size" the first one is returned.
        if (rows_.at(i).key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ValueListModel::valueOf(const QString& key) const {
    return value(findKey(key));
}

bool ValueListModel::setValueOf(const QString& key, const QString& value) {
    const int row = findKey(key);
    if (row < 0)
        return false;
    // Goes through setValue, so it emits no valueEdited and nothing at all when the value is
    // unchanged.
    setValue(row, value);
    return true;
}

bool ValueListModel::accepts(const QString& text) const {
    // An INI-backed grid uses isStorable, which also refuses "[". Otherwise only line breaks and
    // NUL are refused, so "[a]" is taken by the output grid but not by a profile grid.
    if (iniBacked_)
        return isStorable(text);
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(u'\0'));
}

bool ValueListModel::isStorable(const QString& text) {
    for (const QChar c : text) {
        // A NUL would end the file's text when it is read back.
        if (c == u'[' || c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    }
    return true;
}
