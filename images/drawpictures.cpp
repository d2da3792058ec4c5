// Draws the ten pictures of this directory. Not part of the build; run it
// again after changing a drawing:
//   g++ -std=c++17 -fPIC drawpictures.cpp -o drawpictures $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen ./drawpictures images packaging/icons
// The second directory, when given, gets the desktop icon in the sizes the
// package installs.
// One family: gradient fills, a dark outline of the same hue, round joins,
// all drawn on a 48-unit canvas and scaled to the size of the picture.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

static const QColor Blue("#2f6db5"), Green("#2e9e44"), Red("#c8372d"), Amber("#e3a21a"),
    Grey("#6b7785"), White("#ffffff");

static QBrush fill(const QColor &base, const QRectF &r)
{
    // The gradient spans `r` in canvas units, so `r` should be the box of the shape being filled;
    // outside it the end colours simply continue.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base);
    return g;
}
static QPen outline(const QColor &base, qreal w = 2.0)
{
    // Half the pen lies outside the path: a shape that starts at 3 reaches out to 2 with the
    // default width.
    QPen p(base.darker(170), w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}
// Leaves its pen and brush set on the painter, so whatever is drawn next must set its own.
static void shape(QPainter &p, const QPainterPath &path, const QColor &c)
{
    p.setPen(outline(c));
    p.setBrush(fill(c, path.boundingRect()));
    p.drawPath(path);
}
static QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}
// A thick stroke drawn as outline + fill, like the solid shapes.
static void band(QPainter &p, const QPainterPath &centre, const QColor &c, qreal width)
{
    QPainterPathStroker s;
    s.setWidth(width);
    // Flat caps end the band exactly where the path ends, which the arrow heads and housings
    // placed there count on.
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::RoundJoin);
    // simplified() merges overlapping parts of the stroke, so that no outline runs across the
    // inside.
    shape(p, s.createStroke(centre).simplified(), c);
}
static QPainterPath arrowHead(QPointF tip, qreal angleDeg, qreal size)
{
    const qreal a = qDegreesToRadians(angleDeg);
    // Angles run counter-clockwise from the right while y grows downwards, hence the minus. A tip
    // at (46, 25) with angle 0 and size 11 has its base at x = 35, with corners 8.25 above and
    // below the axis.
    QPointF dir(qCos(a), -qSin(a)), side(-dir.y(), dir.x());
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - dir * size + side * size * 0.75);
    path.lineTo(tip - dir * size - side * size * 0.75);
    path.closeSubpath();
    return path;
}
static QPainterPath arc(QPointF c, qreal r, qreal start, qreal sweep)
{
    QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath path;
    // Without this move arcTo() would first draw a line from the origin to the start of the arc.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    return path;
}

// An arc band with an arrow head at its end, pointing along the arc.
static void arcArrow(QPainter &p, QPointF c, qreal r, qreal start, qreal sweep, const QColor &col,
                     qreal width, bool solid)
{
    const qreal end = start + sweep;
    const qreal a = qDegreesToRadians(end);
    const QPointF endPoint(c.x() + r * qCos(a), c.y() - r * qSin(a));
    // The tangent at the end, a quarter turn on from the radius in the direction of travel: an arc
    // from 110 over 130 degrees ends at 240 and heads for 330, right and down.
    const qreal heading = end + (sweep > 0 ? 90 : -90);
    const qreal h = qDegreesToRadians(heading);
    // The tip lies 1.3 widths past the end and the head is 1.9 long, so its base sits 0.6 widths
    // back and hides the flat end of the band.
    const QPointF tip = endPoint + QPointF(qCos(h), -qSin(h)) * width * 1.3;
    // The solid form is a plain stroke and head in one colour. The other unites both into one
    // path, so that a single outline runs round them with no line between.
    if (solid) {
        p.setPen(QPen(col, width, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc(c, r, start, sweep));
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawPath(arrowHead(tip, heading, width * 1.9));
    } else {
        QPainterPathStroker s;
        s.setWidth(width);
        s.setCapStyle(Qt::FlatCap);
        QPainterPath all = s.createStroke(arc(c, r, start, sweep));
        all = all.united(arrowHead(tip, heading, width * 1.9));
        shape(p, all.simplified(), col);
    }
}

static void tile(QPainter &p)
{
    shape(p, roundRect(3, 3, 42, 42, 9), Blue);
    // a sine period, the measured quantity, across the tile
    QPainterPath wave;
    // The period runs from x = 9 to 39 about y = 30, rising to 22 at the first quarter and falling
    // to 38 at the third.
    for (int i = 0; i <= 60; ++i) {
        const qreal x = 9 + 30.0 * i / 60;
        const qreal y = 30 - 8 * qSin(2 * M_PI * i / 60);
        i == 0 ? wave.moveTo(x, y) : wave.lineTo(x, y);
    }
    p.setPen(QPen(White, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.drawLine(QPointF(8, 30), QPointF(40, 30));
    QFont f("DejaVu Sans", 1, QFont::Black);
    // A pixel size replaces the point size of 1, so the text is measured in canvas units and
    // scales with the picture.
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(White);
    p.drawText(QRectF(3, 6, 42, 14), Qt::AlignCenter, "QX57");
}

static void lockOpen(QPainter &p)
{
    QPainterPath shackle;
    shackle.moveTo(14, 24);
    shackle.lineTo(14, 14);
    // The negative sweep goes clockwise, over the top from the left leg to x = 30.
    shackle.arcTo(QRectF(14, 4, 16, 18), 180, -180);
    // The right leg stops at 15, well above the body's top at 22; this gap is what shows the lock
    // as open.
    shackle.lineTo(30, 15);
    band(p, shackle, Grey, 4.5);
    // Drawn after the shackle, to cover the foot of the left leg, which reaches down to 24.
    shape(p, roundRect(8, 22, 28, 22, 4), Amber);
    p.setPen(Qt::NoPen);
    p.setBrush(Amber.darker(220));
    p.drawEllipse(QPointF(22, 31), 3, 3);
    p.drawRect(QRectF(21, 31, 2, 7));
}

// A plug (cable from the left, two pins to the right) and a socket (cable to
// the right), the given gap apart; a small gap shows the pins plugged in.
static void plugPair(QPainter &p, const QColor &c, qreal gap, bool plugged)
{
    const qreal y = 24;
    // Plugged with gap 4, the plug ends at 22 and the socket starts at 26; pins of 4 + 3 = 7 reach
    // 3 units into it. Unplugged with gap 6, they stand at 18 and 30, and pins of 6 end at 24,
    // short of the socket.
    const qreal plugRight = 24 - gap / 2 - (plugged ? 0 : 3);
    const qreal socketLeft = 24 + gap / 2 + (plugged ? 0 : 3);
    const qreal pinLength = plugged ? socketLeft - plugRight + 3 : 6;
    QPainterPath cables;
    cables.moveTo(2, y);
    cables.lineTo(plugRight - 12, y);
    cables.moveTo(socketLeft + 12, y);
    cables.lineTo(46, y);
    band(p, cables, c, 5);
    p.setPen(outline(Grey, 1.5));
    p.setBrush(fill(Grey, QRectF(0, 14, 48, 20)));
    for (qreal pinY : {y - 4.5, y + 4.5})
        p.drawRoundedRect(QRectF(plugRight - 1, pinY - 1.6, pinLength + 1, 3.2), 1, 1);
    // The housings come last, so that they cover the ends of the cables and pins.
    shape(p, roundRect(plugRight - 13, y - 9, 13, 18, 3), c);
    shape(p, roundRect(socketLeft, y - 9, 13, 18, 3), c);
}

static void connectIcon(QPainter &p)
{
    plugPair(p, Green, 4, true);
}

static void disconnectIcon(QPainter &p)
{
    plugPair(p, Red, 6, false);
    p.setPen(QPen(Amber.darker(120), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 8), QPointF(24, 13));
    p.drawLine(QPointF(17, 10), QPointF(19.5, 14));
    p.drawLine(QPointF(31, 10), QPointF(28.5, 14));
    // These three strokes mirror the upper ones about y = 24: 8 to 13 becomes 40 to 35.
    p.drawLine(QPointF(24, 40), QPointF(24, 35));
    p.drawLine(QPointF(17, 38), QPointF(19.5, 34));
    p.drawLine(QPointF(31, 38), QPointF(28.5, 34));
}

static void reconnectIcon(QPainter &p)
{
    const QPointF c(24, 24);
    // The two arcs start half a turn apart and cover 130 degrees each, which leaves gaps of 50
    // degrees for the heads.
    arcArrow(p, c, 16, 110, 130, Blue, 5, false);
    arcArrow(p, c, 16, 290, 130, Blue, 5, false);
    shape(p, roundRect(19, 19, 10, 10, 2.5), Green);
}

static void exitIcon(QPainter &p)
{
    // door frame and an open door leaf
    p.setPen(outline(Grey));
    p.setBrush(QColor("#e8ebef"));
    p.drawRect(QRectF(6, 5, 22, 38));
    QPainterPath leaf;
    leaf.moveTo(6, 5);
    leaf.lineTo(18, 9);
    // The free edge hangs 4 units lower than the hinged one, so the leaf seems to swing outwards.
    // At 47 its outline just reaches the edge of the canvas.
    leaf.lineTo(18, 47);
    leaf.lineTo(6, 43);
    leaf.closeSubpath();
    shape(p, leaf, Grey);
    p.setPen(Qt::NoPen);
    p.setBrush(Grey.darker(200));
    p.drawEllipse(QPointF(15.5, 27), 1.5, 1.5);
    // the way out
    QPainterPath shaft;
    shaft.moveTo(22, 25);
    shaft.lineTo(36, 25);
    band(p, shaft, Red, 6);
    // The head's base is at 46 - 11 = 35, so it overlaps the shaft, which ends at 36, by one unit.
    shape(p, arrowHead(QPointF(46, 25), 0, 11), Red);
}

static void circleBadge(QPainter &p, const QColor &c)
{
    QPainterPath disc;
    disc.addEllipse(QRectF(4, 4, 40, 40));
    shape(p, disc, c);
}

static void helpIcon(QPainter &p)
{
    circleBadge(p, Blue);
    QFont f("DejaVu Sans", 1, QFont::Black);
    f.setPixelSize(30);
    p.setFont(f);
    p.setPen(White);
    p.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, "?");
}

static void goIcon(QPainter &p)
{
    circleBadge(p, Green);
    QPainterPath tri;
    // The corners average to x = 24.3, which puts the triangle's weight near the disc's centre at
    // 24.
    tri.moveTo(19, 13);
    tri.lineTo(35, 24);
    tri.lineTo(19, 35);
    tri.closeSubpath();
    p.setPen(QPen(White, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(White);
    p.drawPath(tri);
}

static void resetIcon(QPainter &p)
{
    circleBadge(p, Amber);
    // The arc runs from 80 to 330 degrees and leaves 110 open for the head.
    arcArrow(p, QPointF(24, 24), 10.5, 80, 250, White, 4.5, true);
}

static void logo(QPainter &p)
{
    // The scale holds for the tile alone, which becomes 80 pixels high; after restore() the texts
    // are placed in pixels.
    p.save();
    p.scale(80.0 / 48, 80.0 / 48);
    tile(p);
    p.restore();
    QFont big("DejaVu Sans", 1, QFont::Black);
    big.setPixelSize(40);
    p.setFont(big);
    p.setPen(Blue.darker(130));
    p.drawText(QRectF(92, 4, 200, 48), Qt::AlignLeft | Qt::AlignVCenter, "QX57-RV");
    QFont small("DejaVu Sans", 1, QFont::DemiBold);
    small.setPixelSize(14);
    p.setFont(small);
    p.setPen(Grey.darker(130));
    p.drawText(QRectF(94, 50, 280, 22), Qt::AlignLeft | Qt::AlignVCenter,
               "Current & power measurement");
}

// `w` and `h` are pixels, and `scale` is pixels per unit of the drawing: 32 / 48 for the small
// icons, 1 for the logo, which lays itself out in pixels.
static void save(const QString &name, int w, int h, qreal scale,
                 std::function<void(QPainter &)> draw)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    // Painting has to end before the image is converted and written.
    p.end();
    img.convertToFormat(QImage::Format_ARGB32).save(name);
}

int main(int argc, char **argv)
{
    // Has to exist before any picture is drawn, because Qt's fonts need the application object.
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? argv[1] : ".";
    save(dir + "/qx57.png", 48, 48, 1, tile);
    save(dir + "/lock_open.png", 48, 48, 1, lockOpen);
    save(dir + "/connect.png", 48, 48, 1, connectIcon);
    save(dir + "/disconnect.png", 48, 48, 1, disconnectIcon);
    save(dir + "/reconnect.png", 48, 48, 1, reconnectIcon);
    save(dir + "/exit.png", 48, 48, 1, exitIcon);
    save(dir + "/help.png", 48, 48, 1, helpIcon);
    save(dir + "/go.png", 32, 32, 32.0 / 48, goIcon);
    save(dir + "/reset.png", 32, 32, 32.0 / 48, resetIcon);
    save(dir + "/logo.png", 352, 84, 1, logo);
    if (argc > 2) {
        // The tile is drawn anew at each size, not enlarged from a finished image, so its edges
        // stay sharp.
        for (int size : {64, 128, 256})
            save(QString("%1/qx57rv-config-%2.png").arg(argv[2]).arg(size), size, size, size / 48.0,
                 tile);
    }
    return 0;
}
