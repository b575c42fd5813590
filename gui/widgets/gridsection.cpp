/*
 * Builds one collapsible section: a header frame holding a bold caption with a small toggle button
 * laid over its leading blanks, and below it a value grid filled with design rows. The grid's
 * fixed height carries the collapsed or expanded state, and the button's text records which.
 * toggled tells the owner after each change, so it can lay out again. LoadProfileIntoSections
 * fills three such sections from one profile and refits their heights.
 */
#include "gui/widgets/gridsection.h"

#include "core/profiles/profile.h"
#include "gui/widgets/valuelisteditor.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kHeaderHeight = 18;
// One row's height plus the one-pixel grid line below it.
constexpr int kRowPitch = ValueListEditor::kRowHeight + 1;
} // namespace

// Members are initialised in declaration order, pan_ first, so caption_ and btn_ can be made its
// children in the same list; the grid is a child of the section itself.
GridSection::GridSection(const QString& role, const QStringList& designRows, QWidget* parent)
    : QFrame(parent), pan_(new QFrame(this)), caption_(new QLabel(QStringLiteral("      ") + role, pan_)),
      btn_(new QPushButton("-", pan_)), vle_(new ValueListEditor(this)) {
    setObjectName(QStringLiteral("sec") + role);
    setAccessibleName(role);
    pan_->setObjectName(QStringLiteral("pan") + role);
    btn_->setObjectName(QStringLiteral("btn") + role);
    vle_->setObjectName(QStringLiteral("vle") + role);
    caption_->setObjectName(QStringLiteral("pan") + role + QStringLiteral("Caption"));
    pan_->setAccessibleName(role + QStringLiteral(" header"));
    btn_->setAccessibleName(QStringLiteral("Collapse or expand ") + role);
    caption_->setAccessibleName(role);
    vle_->setAccessibleName(role);

    pan_->setFixedHeight(kHeaderHeight);
    pan_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pan_->setAutoFillBackground(true);
    QPalette panPalette = pan_->palette();
    // The header takes the section's Dark colour, and the caption below is set to black whatever
    // the palette holds.
    panPalette.setColor(QPalette::Window, palette().color(QPalette::Dark));
    pan_->setPalette(panPalette);

    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, Qt::black);
    caption_->setPalette(captionPalette);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* panLayout = new QHBoxLayout(pan_);
    panLayout->setContentsMargins(0, 0, 0, 0);
    panLayout->addWidget(caption_);

    // The button floats over the caption's leading blanks.
    QFont sign = btn_->font();
    sign.setBold(true);
    sign.setPixelSize(16);
    btn_->setFont(sign);
    // Tab focus only, so a click on the button leaves the focus where it was.
    btn_->setFocusPolicy(Qt::TabFocus);
    // The button is outside the header's layout: placed at y 3, its 12 pixels leave 3 above and 3
    // below in the 18-pixel header, and raise keeps it over the caption.
    btn_->setGeometry(5, 3, 12, 12);
    btn_->setFixedSize(12, 12);
    btn_->raise();

    vle_->model()->setDesignRows(designRows);
    fitRows();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(pan_);
    lay->addWidget(vle_);
    lay->addStretch(1);
    // With a fixed vertical policy, the section's height follows the grid's fixed height set by
    // toggle and fitRows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pan_->installEventFilter(this);
}

void GridSection::toggle() {
    // Any text but "+" counts as expanded. Collapsing leaves the grid 1 pixel high, not 0.
    if (btn_->text() != QStringLiteral("+")) {
        vle_->setFixedHeight(1);
        btn_->setText(QStringLiteral("+"));
    } else {
        // An empty grid still shows its one blank row.
        const int rows = qMax(1, vle_->model()->rowCount());
        // For example, 3 rows expand to 3 x kRowHeight + 4 pixels.
        vle_->setFixedHeight(rows * ValueListEditor::kRowHeight + rows + 1);
        btn_->setText(QStringLiteral("-"));
    }
    emit toggled();
}

void GridSection::fitRows() {
    // For example, six design rows give 6 x kRowPitch, and a grid with no rows gets one kRowPitch.
    vle_->setFixedHeight(qMax(1, vle_->model()->rowCount()) * kRowPitch);
}

void GridSection::setHeaderDoubleClickToggles(bool on) {
    dblClickToggles_ = on;
}

bool GridSection::eventFilter(QObject* watched, QEvent* event) {
    // The double-click is consumed only when it toggles; a disabled section, or one without the
    // setting, passes it on.
    if (watched == pan_ && event->type() == QEvent::MouseButtonDblClick && dblClickToggles_ && isEnabled()) {
        toggle();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

bool LoadProfileIntoSections(const QString& path, const std::array<GridSection*, 3>& sections,
                             QString* profileExt, QString* error) {
    // The models go in video, audio, advanced order, matching sections[0], [1] and [2].
    if (!LoadProfile(path,
                     {sections[0]->vle()->model(), sections[1]->vle()->model(), sections[2]->vle()->model()},
                     profileExt, error))
        return false;
    // A collapsed section shows its new rows under its "+", as after any load.
    for (GridSection* section : sections)
        section->fitRows();
    return true;
}
