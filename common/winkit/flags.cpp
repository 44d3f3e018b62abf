/*
 * Paints a market's flag on a small pixmap and returns it as an icon. The market code picks one
 * branch, and each branch works from back to front: stripes or a full ground first, then any
 * cross, triangle, letter or disc on top. The two local helpers draw through the same painter and
 * cover the whole picture.
 */
#include "common/winkit/flags.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace xq {

QIcon flagIcon(std::string_view code) {
    QPixmap pm(kFlagSize);
    // Filled before the painter starts; this white stays visible around the globe, which has no
    // ground of its own.
    pm.fill(Qt::white);
    QPainter p(&pm);
    // Without a pen the rectangles cover exactly the width and height given, with no outline
    // added.
    p.setPen(Qt::NoPen);
    // The pixmap cannot be filled while it is painted on: a full rectangle instead.
    auto ground = [&](const QColor& c) { p.fillRect(pm.rect(), c); };
    auto hStripes = [&](std::initializer_list<QColor> colours) {
        int n = int(colours.size()), i = 0;
        for (const QColor& c : colours) {
            p.setBrush(c);
            // The extra pixel closes gaps left by integer division: three stripes start at 0, 10
            // and 21, and a height of 10 would leave row 20 bare. The next stripe paints over the
            // overlap.
            p.drawRect(0, 32 * i / n, 48, 32 / n + 1);
            ++i;
        }
    };
    if (code == "DE" || code == "ED") {
        hStripes({Qt::black, QColor(221, 0, 0), QColor(255, 206, 0)});
        if (code == "ED") {
            // The endorsers: a white "E" on the German flag.
            p.setBrush(Qt::white);
            p.drawRect(18, 7, 4, 18);
            p.drawRect(18, 7, 12, 4);
            p.drawRect(18, 14, 10, 4);
            p.drawRect(18, 21, 12, 4);
        }
    } else if (code == "AU" || code == "AT") {
        hStripes({QColor(200, 16, 46), Qt::white, QColor(200, 16, 46)});
    } else if (code == "PL") {
        hStripes({Qt::white, QColor(220, 20, 60)});
    } else if (code == "BN") {
        hStripes({QColor(174, 28, 40), Qt::white, QColor(33, 70, 139)});
    } else if (code == "CH") {
        ground(QColor(218, 41, 28));
        p.setBrush(Qt::white);
        p.drawRect(20, 6, 8, 20);
        p.drawRect(14, 12, 20, 8);
    } else if (code == "UK") {
        ground(QColor(1, 33, 105));
        p.setBrush(Qt::white);
        p.drawRect(0, 11, 48, 10);
        p.drawRect(19, 0, 10, 32);
        // The red bars are 6 thick on white ones of 10, which leaves a white edge of 2 on both
        // sides.
        p.setBrush(QColor(200, 16, 46));
        p.drawRect(0, 13, 48, 6);
        p.drawRect(21, 0, 6, 32);
    } else if (code == "CZ") {
        hStripes({Qt::white, QColor(215, 20, 26)});
        p.setBrush(QColor(17, 69, 126));
        QPainterPath tri;
        tri.moveTo(0, 0);
        tri.lineTo(24, 16);
        tri.lineTo(0, 32);
        tri.closeSubpath();
        p.drawPath(tri);
    } else if (code == "SA") {
        ground(QColor(0, 156, 59));
        p.setBrush(QColor(255, 223, 0));
        QPainterPath d;
        d.moveTo(24, 3);
        d.lineTo(45, 16);
        d.lineTo(24, 29);
        d.lineTo(3, 16);
        d.closeSubpath();
        p.drawPath(d);
        p.setBrush(QColor(0, 39, 118));
        p.drawEllipse(QPoint(24, 16), 7, 7);
    } else {
        // The export: a globe.
        p.setBrush(QColor(70, 130, 200));
        p.drawEllipse(QPoint(24, 16), 14, 14);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(24, 16), 6, 14);
        p.drawLine(10, 16, 38, 16);
        p.drawLine(24, 2, 24, 30);
    }
    // The painter has to be finished with the pixmap before the icon takes it.
    p.end();
    return QIcon(pm);
}

}  // namespace xq
