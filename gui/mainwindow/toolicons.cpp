/*
 * Paints each tool-bar picture with vector shapes on a 48-by-48 unit grid, then scales that grid
 * onto a transparent square pixmap of the asked size and wraps it in an icon. ToolIcon sets up the
 * painter and its scale, and drawPicture picks the shapes for one picture. The shape helpers share
 * the painter's pen and brush, so each one sets what it draws with before drawing. Several
 * pictures combine two helpers, the second drawn over the first's lower right part.
 */
#include "gui/mainwindow/toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

// Everything is drawn on a 48-unit grid and scaled to the requested size.
void drawDocument(QPainter& p) {
    // The page's top right corner is cut from (29,4) to (38,13), so the page reads as a sheet with
    // a folded corner.
    QPainterPath page;
    page.moveTo(9, 4);
    page.lineTo(29, 4);
    page.lineTo(38, 13);
    page.lineTo(38, 44);
    page.lineTo(9, 44);
    page.closeSubpath();
    p.setPen(QPen(QColor(70, 80, 100), 1.5));
    p.setBrush(QColor(250, 250, 252));
    p.drawPath(page);
    // A strip of film on the page.
    p.setBrush(QColor(60, 70, 90));
    // The dark frame keeps the page's outline pen; the lighter inner picture is inset 3 units on
    // each side and drawn without a pen.
    p.drawRect(QRectF(14, 16, 19, 16));
    p.setBrush(QColor(120, 180, 230));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(17, 19, 13, 10));
}

void drawFolder(QPainter& p) {
    // The tab runs along y 12 and slopes down to the body's top edge at y 16; the lighter
    // rectangle from y 21 to 40 is the front flap.
    QPainterPath folder;
    folder.moveTo(4, 12);
    folder.lineTo(17, 12);
    folder.lineTo(21, 16);
    folder.lineTo(42, 16);
    folder.lineTo(42, 40);
    folder.lineTo(4, 40);
    folder.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 20), 1.5));
    p.setBrush(QColor(245, 200, 80));
    p.drawPath(folder);
    p.setBrush(QColor(252, 222, 120));
    p.drawRect(QRectF(4, 21, 38, 19));
}

void drawPlusBadge(QPainter& p) {
    // The green disc of radius 9 centred at (37,37) covers the lower right corner of the picture
    // beneath it; flat caps end the 10-unit bars 5 units from the centre, 4 inside the disc's
    // edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(QPointF(37, 37), 9, 9);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(32, 37), QPointF(42, 37));
    p.drawLine(QPointF(37, 32), QPointF(37, 42));
}

void drawArrow(QPainter& p, bool up) {
    // The arrow points up: tip at (24,6), head 36 units wide at y 24, shaft 14 units wide down to
    // y 42.
    QPolygonF arrow;
    arrow << QPointF(24, 6) << QPointF(42, 24) << QPointF(31, 24) << QPointF(31, 42) << QPointF(17, 42)
          << QPointF(17, 24) << QPointF(6, 24);
    if (!up) {
        // Mirroring each y about 24 turns it downward: the tip at y 6 moves to y 42, and the
        // head's base stays at y 24.
        for (QPointF& pt : arrow)
            pt.setY(48 - pt.y());
    }
    p.setPen(QPen(QColor(20, 70, 140), 1.5));
    p.setBrush(QColor(60, 130, 210));
    p.drawPolygon(arrow);
}

void drawCross(QPainter& p, QPointF centre, double half, double width) {
    // Two diagonals through centre, each reaching half units along both axes. For Remove, centre
    // 36 and half 7 span 29 to 43; for Clear, centre 34 and half 9 span 25 to 43.
    p.setPen(QPen(QColor(200, 40, 40), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    p.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}

void drawList(QPainter& p) {
    p.setPen(QPen(QColor(70, 80, 100), 1.5));
    p.setBrush(QColor(250, 250, 252));
    p.drawRect(QRectF(6, 6, 30, 36));
    p.setPen(QPen(QColor(120, 130, 150), 3));
    // Lines at y 14, 21 and 28; the next step, 35, is past 34, so there are three.
    for (int y = 14; y <= 34; y += 7)
        p.drawLine(QPointF(11, y), QPointF(31, y));
}

void drawGear(QPainter& p) {
    const QPointF c(24, 24);
    QPainterPath gear;
    const int teeth = 8;
    // Each of the 16 steps covers pi/8 radians: even steps draw a tooth's flat top at radius 20,
    // odd steps the gap between teeth at radius 15, and the lines joining them form the flanks.
    // Step i = 2, for example, sits at a = pi/4 and spans pi/4 minus and plus pi/16.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a = i * M_PI / teeth;
        const double r = (i % 2 == 0) ? 20 : 15;
        const double a1 = a - M_PI / teeth / 2, a2 = a + M_PI / teeth / 2;
        const QPointF p1 = c + QPointF(r * qCos(a1), r * qSin(a1));
        const QPointF p2 = c + QPointF(r * qCos(a2), r * qSin(a2));
        if (i == 0)
            gear.moveTo(p1);
        else
            gear.lineTo(p1);
        gear.lineTo(p2);
    }
    gear.closeSubpath();
    // With the odd-even fill rule the circle of radius 6 stays unfilled, a hole through the gear.
    gear.addEllipse(c, 6, 6);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(60, 60, 70), 1.5));
    p.setBrush(QColor(150, 155, 165));
    p.drawPath(gear);
}

void drawRoundSign(QPainter& p, const QColor& colour, const QString& text) {
    p.setPen(QPen(colour.darker(140), 1.5));
    p.setBrush(colour);
    p.drawEllipse(QPointF(24, 24), 19, 19);
    QFont f = p.font();
    // The pixel size is in grid units, since the painter is scaled: 28 of 48, over half the
    // picture's height.
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text is centred in the 40-unit square around the disc of radius 19 at (24,24).
    p.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, text);
}

void drawPicture(QPainter& p, ToolPicture picture) {
    switch (picture) {
    case ToolPicture::AddFile:
        drawDocument(p);
        drawPlusBadge(p);
        break;
    case ToolPicture::AddDir:
        drawFolder(p);
        drawPlusBadge(p);
        break;
    case ToolPicture::Up:
        drawArrow(p, true);
        break;
    case ToolPicture::Down:
        drawArrow(p, false);
        break;
    case ToolPicture::Remove:
        drawDocument(p);
        drawCross(p, QPointF(36, 36), 7, 5);
        break;
    case ToolPicture::Clear:
        drawList(p);
        drawCross(p, QPointF(34, 34), 9, 6);
        break;
    case ToolPicture::Start:
    // Start and Play draw the same green triangle.
    case ToolPicture::Play: {
        QPolygonF tri;
        tri << QPointF(12, 6) << QPointF(42, 24) << QPointF(12, 42);
        p.setPen(QPen(QColor(20, 110, 40), 1.5));
        p.setBrush(QColor(50, 170, 70));
        p.drawPolygon(tri);
        break;
    }
    case ToolPicture::Stop:
        p.setPen(QPen(QColor(140, 20, 20), 1.5));
        p.setBrush(QColor(210, 50, 50));
        p.drawRoundedRect(QRectF(9, 9, 30, 30), 3, 3);
        break;
    case ToolPicture::Pause:
        p.setPen(QPen(QColor(30, 50, 110), 1.5));
        p.setBrush(QColor(70, 110, 200));
        p.drawRect(QRectF(10, 8, 10, 32));
        p.drawRect(QRectF(28, 8, 10, 32));
        break;
    case ToolPicture::Resume: {
        // The pause picture's colour, one bar and a triangle: "go on", not "start anew".
        p.setPen(QPen(QColor(30, 50, 110), 1.5));
        p.setBrush(QColor(70, 110, 200));
        p.drawRect(QRectF(8, 8, 9, 32));
        QPolygonF tri;
        tri << QPointF(22, 8) << QPointF(44, 24) << QPointF(22, 40);
        p.drawPolygon(tri);
        break;
    }
    case ToolPicture::Setting:
        drawGear(p);
        break;
    case ToolPicture::About:
        drawRoundSign(p, QColor(50, 110, 200), QStringLiteral("i"));
        break;
    case ToolPicture::Help:
        drawRoundSign(p, QColor(40, 150, 120), QStringLiteral("?"));
        break;
    }
}

} // namespace

QIcon ToolIcon(ToolPicture picture, int size) {
    // The scale maps grid units to pixels: for size 24 it is 0.5, so the grid's centre (24,24)
    // lands on pixel (12,12).
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    drawPicture(p, picture);
    // Painting is ended before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}
