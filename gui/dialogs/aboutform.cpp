/*
 * Builds the fixed-size About dialog entirely in code. Two pictures are painted into pixmaps: a
 * reel strip and a light background, which together fill a 503 by 167 top band, and the program
 * name and version sit on the background. Below that band, a wrapped licence text and an OK button
 * fill a lower band. The dialog's height is worked out from how many lines the licence needs at
 * the current font, with 290 as the least total height. OK only closes the dialog.
 */
#include "gui/dialogs/aboutform.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace {

// The strip along the left: a reel of film on a dark band.
QPixmap reelPicture() {
    // The pixmap is exactly the size of the label it fills at the left (117 by 167), so the
    // label's scaled contents never stretch it.
    QPixmap pixmap(117, 167);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient over the full height: dark blue at the top, lighter at the bottom.
    QLinearGradient band(0, 0, 0, 167);
    band.setColorAt(0, QColor(28, 46, 84));
    band.setColorAt(1, QColor(58, 96, 160));
    p.fillRect(pixmap.rect(), band);
    const QPointF c(58, 78);
    p.setPen(QPen(QColor(210, 220, 235), 3));
    p.setBrush(QColor(90, 110, 140));
    // The reel's rim has radius 38 around (58, 78), so it spans x 20 to 96 and stays inside the
    // 117-wide strip.
    p.drawEllipse(c, 38, 38);
    p.setBrush(QColor(28, 46, 84));
    p.setPen(Qt::NoPen);
    // Five holes 72 degrees apart go round once, each centred 22 from the hub and painted in the
    // band's dark colour so they look cut through the reel.
    for (int i = 0; i < 5; ++i) {
        const double a = i * 72.0 * M_PI / 180.0;
        p.drawEllipse(c + QPointF(22 * std::cos(a), 22 * std::sin(a)), 9, 9);
    }
    p.setBrush(QColor(210, 220, 235));
    p.drawEllipse(c, 5, 5);
    // The film running off the reel.
    p.setPen(QPen(QColor(210, 220, 235), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath film;
    // The film leaves from the bottom of the rim at (58, 116) and curves to the strip's right edge
    // at (117, 150), where the background label begins.
    film.moveTo(c + QPointF(0, 38));
    film.cubicTo(QPointF(60, 140), QPointF(95, 135), QPointF(117, 150));
    p.drawPath(film);
    return pixmap;
}

// The light background behind the program's name.
QPixmap backgroundPicture() {
    // 386 is the dialog's width of 503 less the 117 of the reel strip.
    QPixmap pixmap(386, 167);
    QPainter p(&pixmap);
    QLinearGradient wash(0, 0, 386, 167);
    wash.setColorAt(0, QColor(246, 248, 252));
    wash.setColorAt(1, QColor(214, 224, 242));
    p.fillRect(pixmap.rect(), wash);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 204, 228), 1));
    // Each line rises 160 to the right across the full height, one every 24 pixels; starting at
    // -160 lets lines whose foot lies left of the picture still cross its left part.
    for (int x = -160; x < 386; x += 24)
        p.drawLine(QPointF(x, 167), QPointF(x + 160, 0));
    return pixmap;
}

} // namespace

TAboutForm::TAboutForm(QWidget* mainWindow, const QString& productName, const QString& versionText)
    : OwnerDialog(mainWindow) {
    setObjectName(QStringLiteral("TAboutForm"));
    setAccessibleName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    // Title and close button only, with no minimise or maximise, plus the fixed-size hint for
    // Windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setAccessibleName(QStringLiteral("Program"));
    panel1->setGeometry(0, 0, 503, 167);

    auto* imgbk = new QLabel(panel1);
    imgbk->setObjectName(QStringLiteral("imgbk"));
    imgbk->setAccessibleName(QStringLiteral("Picture"));
    imgbk->setGeometry(0, 0, 117, 167);
    imgbk->setScaledContents(true);
    imgbk->setPixmap(reelPicture());

    auto* image2 = new QLabel(panel1);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setAccessibleName(QStringLiteral("Background"));
    image2->setGeometry(117, 0, 503 - 117, 167);
    image2->setScaledContents(true);
    image2->setPixmap(backgroundPicture());

    // Both labels are children of the background label, so they are drawn over its picture.
    labProgramName = new QLabel(productName, image2);
    labProgramName->setObjectName(QStringLiteral("labProgramName"));
    // The two labels carry values: a screen reader hears their text, their role is the description.
    labProgramName->setAccessibleDescription(QStringLiteral("Program Name"));
    QFont big = labProgramName->font();
    big.setPointSize(20);
    big.setBold(true);
    labProgramName->setFont(big);
    labProgramName->setGeometry(24, 40, 340, 40);

    labVersion = new QLabel(QStringLiteral("Version ") + versionText, image2);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setAccessibleDescription(QStringLiteral("Version"));
    labVersion->setGeometry(26, 86, 340, 20);
    for (QLabel* label : {labProgramName, labVersion}) {
        // Translucent, so the picture shows around the text; the text takes the reel band's dark
        // blue.
        label->setAttribute(Qt::WA_TranslucentBackground);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, QColor(28, 46, 84));
        label->setPalette(pal);
    }

    auto* panBottom = new QWidget(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setAccessibleName(QStringLiteral("Buttons"));
    // The licences, above OK; the dialog is as tall as their lines need at the font in use.
    labLicence = new QLabel(
        QStringLiteral("%1 is free software: you may share and change it under the GNU General Public "
                       "License, version 3 or later (GPL-3.0-or-later; see the file COPYING). It comes "
                       "with no warranty.\n"
                       "It uses Qt (LGPL-3.0); FFmpeg, the ffmpeg program and its libavformat, libavcodec and "
                       "libavutil libraries (GPL-2.0-or-later, as Debian builds them); and for the "
                       "preview GStreamer (LGPL-2.1-or-later).")
            .arg(productName),
        panBottom);
    labLicence->setObjectName(QStringLiteral("labLicence"));
    labLicence->setAccessibleDescription(QStringLiteral("Licence"));
    // Word wrap is set before the height is asked for, so heightForWidth counts the wrapped lines
    // at 471 pixels, the width less a 16-pixel margin on each side.
    labLicence->setWordWrap(true);
    labLicence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int textWidth = 503 - 2 * 16;
    const int textHeight = labLicence->heightForWidth(textWidth);
    labLicence->setGeometry(16, 12, textWidth, textHeight);
    // The lower band holds the licence text with 12 above and below, the 25-pixel button and 16
    // under it, but never less than 123, so the dialog is at least 290 tall; a 60-pixel text gives
    // 125 and a window 292 tall.
    const int bottomHeight = qMax(290 - 167, 12 + textHeight + 12 + 25 + 16);
    setFixedSize(503, 167 + bottomHeight);
    // The band gets its height before the button is placed, since the button's position is read
    // from panBottom's height.
    panBottom->setGeometry(0, 167, 503, bottomHeight);
    btnOK = new QPushButton(QStringLiteral("&OK"), panBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(QStringLiteral("OK"));
    btnOK->setDefault(true);
    // The button sits 16 from the right and bottom edges: x is 407, y is the band's height less
    // 41.
    btnOK->setGeometry(503 - 16 - 80, panBottom->height() - 16 - 25, 80, 25);
    connect(btnOK, &QPushButton::clicked, this, &TAboutForm::btnOKClick);
}

void TAboutForm::btnOKClick() {
    close();
}
