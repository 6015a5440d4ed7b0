// The VRInsight panel pictures: one picture per block of each panel type and the CDU, drawn
// from the page layout tables so that every hotspot sits on its control, and the hotspot
// overlays (buttons, knobs with their slot variants, switches, toggles).
#include "panel_pictures.h"

#include "vri/panel_layout.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using namespace mervo::vri;

// Palette shared by the panel backgrounds, keys, captions and the hotspot overlays.
const QColor kPanel(0x2b, 0x30, 0x36), kPanelEdge(0x4a, 0x52, 0x5c), kKey(0x3c, 0x43, 0x4b),
    kKeyEdge(0x69, 0x73, 0x7e), kText(0xe6, 0xea, 0xee), kCaption(0xb8, 0xc4, 0xd0),
    kHover(0x00, 0x66, 0xd7), kLit(0x5f, 0xb4, 0xff), kAmber(0xe0, 0x8a, 0x1e);

QFont font(int px, bool bold = true) {
    QFont f("DejaVu Sans");
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// The layout's rectangle is carried over unchanged, so each drawn control lands exactly on its
// hotspot.
QRectF rectOf(const Rect& r) {
    return QRectF(r.x, r.y, r.w, r.h);
}

// Draws a key with its caption fitted in three stages. First it shrinks from 9 px (8 px on keys
// under 20 high) down to 8 px. If that is still too wide on a key at least 20 high, it splits the
// caption onto two lines and restarts at 8 px. Finally it shrinks to as little as 6 px.
void key(QPainter& p, const QRectF& r, const QString& caption) {
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.fillPath(path, kKey);
    p.setPen(QPen(kKeyEdge, 1));
    p.drawPath(path);
    p.setPen(kText);
    // Each line must fit within the key's width less 3 px. On a 30-wide key that leaves 27 px per
    // line.
    const auto tooWide = [&](const QString& text, int px) {
        const QFontMetrics m(font(px));
        for (const QString& line : text.split('\n'))
            if (m.horizontalAdvance(line) > r.width() - 3)
                return true;
        return false;
    };
    QString text = caption;
    int px = r.height() < 20 ? 8 : 9;
    while (px > 8 && tooWide(text, px))
        --px;
    // A long caption on a key tall enough for two lines breaks after its "/" or at its space
    // rather than shrinking to an unreadable size.
    if (tooWide(text, px) && r.height() >= 20) {
        // Indices must be above 0, so a leading "/" or space never leaves an empty first line. The
        // slash stays on the first line, while the space is dropped. With neither present, the
        // text stays whole and only shrinks.
        const qsizetype slash = caption.indexOf('/'), space = caption.indexOf(' ');
        if (slash > 0)
            text = caption.left(slash + 1) + "\n" + caption.mid(slash + 1);
        else if (space > 0)
            text = caption.left(space) + "\n" + caption.mid(space + 1);
        px = 8;
    }
    while (px > 6 && tooWide(text, px))
        --px;
    p.setFont(font(px));
    p.drawText(r, Qt::AlignCenter, text);
}

void captionAbove(QPainter& p, const Rect& r, const QString& caption) {
    p.setPen(kCaption);
    p.setFont(font(9));
    // A 12-high strip ending 1 px above the control, widened by 20 px on each side and centred
    // over it.
    p.drawText(QRectF(r.x - 20, r.y - 13, r.w + 40, 12), Qt::AlignCenter, caption);
}

// The outer disc is inset 2 px and the cap 9 px. Twelve ticks are drawn 30 degrees apart, each
// from 2 to 6 px inside the rim. On a 52-pixel knob that is radius 24 down to 20.
void knobBody(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kKeyEdge, 1.5));
    p.setBrush(QColor(0x1e, 0x22, 0x27));
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
    p.setBrush(kKey);
    p.drawEllipse(r.adjusted(9, 9, -9, -9));
    // Ticks round the knob.
    p.setPen(QPen(kCaption, 1));
    const QPointF c = r.center();
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        const double r1 = r.width() / 2 - 2, r2 = r1 - 4;
        p.drawLine(QPointF(c.x() + r1 * std::cos(a), c.y() + r1 * std::sin(a)),
                   QPointF(c.x() + r2 * std::cos(a), c.y() + r2 * std::sin(a)));
    }
}

void drawPanel(QPainter& p, const PanelPicture& pic, const QString& title) {
    QPainterPath bg;
    bg.addRoundedRect(QRectF(0.5, 0.5, pic.width - 1, pic.height - 1), 10, 10);
    p.fillPath(bg, kPanel);
    p.setPen(QPen(kPanelEdge, 1));
    p.drawPath(bg);
    p.setPen(kAmber);
    p.setFont(font(11));
    // The title sits at the bottom left, 30 px above the panel's lower edge.
    p.drawText(QRectF(12, pic.height - 30, 200, 24), Qt::AlignLeft | Qt::AlignVCenter, title);
    bool radios = false;
    for (const PanelControl& c : pic.controls) {
        const QRectF r = rectOf(c.rect);
        const QString caption = QString::fromStdString(c.caption);
        // Records whether any control belongs to the radios block, so its separator is drawn after
        // all the controls.
        radios |= c.block == kRadios;
        switch (c.kind) {
        case ControlKind::Button:
        case ControlKind::Radio:
            key(p, r, caption);
            break;
        case ControlKind::Knob:
            knobBody(p, r);
            captionAbove(p, c.rect, caption);
            // The pull rectangle is optional; a knob without one gets no PULL key.
            if (c.pull)
                key(p, rectOf(*c.pull), "PULL");
            break;
        case ControlKind::Switch:
            p.setPen(QPen(kKeyEdge, 1));
            p.setBrush(QColor(0x1e, 0x22, 0x27));
            p.drawRoundedRect(r, 4, 4);
            captionAbove(p, c.rect, caption);
            break;
        case ControlKind::Toggle:
            p.setPen(QPen(kKeyEdge, 1));
            p.setBrush(QColor(0x1e, 0x22, 0x27));
            p.drawRoundedRect(r, 4, 4);
            captionAbove(p, c.rect, caption);
            break;
        }
    }
    if (radios) {
        // Starts from the picture's height so that the minimum finds the topmost radio control.
        // The dashed rule goes 22 px above that control.
        int top = pic.height;
        for (const PanelControl& c : pic.controls)
            if (c.block == kRadios)
                top = std::min(top, c.rect.y);
        p.setPen(QPen(kPanelEdge, 1, Qt::DashLine));
        p.drawLine(QPointF(10, top - 22), QPointF(pic.width - 10, top - 22));
        p.setPen(kAmber);
        p.setFont(font(9));
        // The label box sits at a fixed x of 500 to 610, whatever the panel's width.
        p.drawText(QRectF(500, top - 20, 110, 14), Qt::AlignRight, "RADIOS");
    }
}

void drawCdu(QPainter& p, const PanelPicture& pic) {
    QPainterPath bg;
    bg.addRoundedRect(QRectF(0.5, 0.5, pic.width - 1, pic.height - 1), 12, 12);
    p.fillPath(bg, kPanel);
    p.setPen(QPen(kPanelEdge, 1));
    p.drawPath(bg);
    // The display, with a few lines of a made-up page.
    const QRectF screen(40, 20, 220, 150);
    p.setPen(QPen(kKeyEdge, 1));
    p.setBrush(QColor(0x0c, 0x10, 0x0e));
    p.drawRoundedRect(screen, 4, 4);
    p.setFont(font(9, false));
    p.setPen(QColor(0x5d, 0xd8, 0x6b));
    const char* lines[] = {
        "     POS INIT      1/3", "", "REF AIRPORT", "----", "", "GATE", "-----"};
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(48, 26 + i * 20, 204, 16), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    for (const PanelControl& c : pic.controls)
        key(p, rectOf(c.rect), QString::fromStdString(c.caption));
    p.setPen(kAmber);
    p.setFont(font(11));
    p.drawText(QRectF(12, 2, 100, 16), Qt::AlignLeft | Qt::AlignVCenter, "CDU");
}

// Hotspot overlays: transparent where the panel shows through.
void frame(QPainter& p, const QRectF& r, bool round, bool hover) {
    // Idle overlays are a faint outline (alpha 40) with no fill, so the panel shows through. Hover
    // overlays use a 2-pixel lit outline over a translucent blue fill. The 1-pixel inset below
    // keeps the stroke inside the picture.
    p.setPen(QPen(hover ? kLit : QColor(0xff, 0xff, 0xff, 40), hover ? 2 : 1));
    p.setBrush(hover ? QColor(0x00, 0x66, 0xd7, 90) : Qt::transparent);
    if (round)
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    else
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
}

// A triangle with its point at tip and its base size px behind it. dir +1 points right and -1
// points left. The base is 1.4 x size tall.
void arrow(QPainter& p, QPointF tip, double dir, double size) {
    QPolygonF a;
    a << tip << QPointF(tip.x() - dir * size, tip.y() - size * 0.7)
      << QPointF(tip.x() - dir * size, tip.y() + size * 0.7);
    p.drawPolygon(a);
}

// A knob's slot variant: which turn or press the line is about.
void knobSlot(QPainter& p, int size, const QString& slot) {
    const QRectF r(0, 0, size, size);
    // Every slot variant is drawn over the hover frame. Only the mark drawn on top differs.
    frame(p, r, true, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xff, 0xff));
    const QPointF c = r.center();
    if (slot == "A_show") {
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(4, 4, -4, -4));
    } else if (slot == "press" || slot == "pull") {
        p.drawEllipse(c, 7, 7);
        p.setPen(QPen(Qt::white, 2));
        // On a 52-pixel knob the centre is 26. For press (d = 1) the line runs from y 6 to 15,
        // above the dot, which spans 19 to 33. For pull (d = -1) it runs from 37 to 46, below the
        // dot.
        const double d = slot == "press" ? 1 : -1;
        p.drawLine(QPointF(c.x(), c.y() - d * 20), QPointF(c.x(), c.y() - d * 11));
    } else {
        // Any name not starting with "A_plus" points left, including "A_minus" and "A_minusfast".
        // On a 52-pixel knob the tip is at x 49 for plus and 3 for minus. The second "fast" arrow
        // sits 9 px behind the first.
        const bool plus = slot.startsWith("A_plus");
        const bool fast = slot.endsWith("fast");
        const double dir = plus ? 1 : -1;
        const QPointF tip(c.x() + dir * (size / 2.0 - 3), c.y());
        arrow(p, tip, dir, 8);
        if (fast)
            arrow(p, QPointF(tip.x() - dir * 9, tip.y()), dir, 8);
        p.setFont(font(12));
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - 10, c.y() - 10, 20, 20), Qt::AlignCenter, plus ? "+" : "-");
    }
}

void lever(QPainter& p, const QRectF& r, int position, bool horizontal, bool lit) {
    // position: -1 up/left, 0 centre, 1 down/right.
    const QPointF c = r.center();
    // The lever reaches to 6 px short of the edge along its axis: 44 / 2 - 6 = 16 px on both the
    // switch and the toggle. At position 0 the end equals the centre, so only the knob dot shows.
    const double reach = (horizontal ? r.width() : r.height()) / 2 - 6;
    const QPointF end = horizontal ? QPointF(c.x() + position * reach, c.y())
                                   : QPointF(c.x(), c.y() + position * reach);
    p.setPen(QPen(lit ? kLit : kCaption, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, end);
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? Qt::white : kText);
    p.drawEllipse(end, 4, 4);
}

} // namespace

bool writePicture(const QDir& out, const QString& name, int w, int h,
                  const std::function<void(QPainter&)>& draw) {
    bool ok = true;
    // Each picture is drawn twice into a transparent image. The painter is scaled by 1 or 2, so
    // draw always works in 1x coordinates.
    for (int scale : {1, 2}) {
        QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            draw(p);
        }
        QString file = name;
        if (scale == 2)
            file.replace(".png", "@2x.png");
        if (!img.save(out.filePath(file))) {
            std::fprintf(stderr, "make-pictures: cannot write %s\n",
                         qPrintable(out.filePath(file)));
            // A failed save is reported, and the other scale is still attempted.
            ok = false;
        }
    }
    return ok;
}

bool drawPanelPictures(const QDir& root) {
    bool ok = true;
    const QDir mcp(root.filePath("mcp")), fcu(root.filePath("fcu"));
    // Panels.
    const char* boeingTitles[] = {"EFIS", "MCP", "USER"};
    const char* airbusTitles[] = {"EFIS", "FCU", "USER"};
    // Types 1 and 2 go to the mcp folder with one title set; type 3 goes to fcu with the other.
    // Both tables are indexed by block - 1, so block runs from 1 to 3.
    for (int type = 1; type <= 3; ++type)
        for (int block = 1; block <= 3; ++block) {
            const PanelPicture& pic = panelPicture(type, block);
            const QDir& dir = type == 3 ? fcu : mcp;
            const QString title = type == 3 ? airbusTitles[block - 1] : boeingTitles[block - 1];
            ok &= writePicture(dir, QString::fromStdString(pic.file), pic.width, pic.height,
                               [&](QPainter& p) { drawPanel(p, pic, title); });
        }
    const PanelPicture& cdu = cduPicture();
    ok &= writePicture(mcp, QString::fromStdString(cdu.file), cdu.width, cdu.height,
                       [&](QPainter& p) { drawCdu(p, cdu); });

    // Hotspot overlays, by the size of their controls.
    struct Overlay {
        const QDir* dir;
        QString base;
        int w, h;
        bool round;
    };
    // Each base name gets an "_inactive" and a "_hover" file at the listed size. The "btn" and
    // "btnS" sizes appear in both folders.
    const Overlay overlays[] = {
        {&mcp, "btn", 40, 24, false},  {&fcu, "btn", 40, 24, false},
        {&fcu, "btnL", 44, 26, false}, {&fcu, "btnS", 30, 18, false},
        {&mcp, "btnS", 30, 18, false}, {&mcp, "cdukey", 30, 22, false},
    };
    for (const Overlay& o : overlays)
        for (bool hover : {false, true})
            ok &= writePicture(
                *o.dir, o.base + (hover ? "_hover.png" : "_inactive.png"), o.w, o.h,
                [&](QPainter& p) { frame(p, QRectF(0, 0, o.w, o.h), o.round, hover); });
    // The CDU's line select and function keys are smaller or wider than its letter keys: the
    // page scales the overlay, which is only a frame.
    const QString knobSlotNames[] = {"A_show",      "A_plus", "A_plusfast", "A_minus",
                                     "A_minusfast", "press",  "pull"};
    // Each prefix gets the same three plain frames and the seven slot variants, in both folders.
    // knob_inactive and knob_empty are drawn identically.
    for (const QDir* dir : {&mcp, &fcu})
        for (const QString letter : {"", "e", "m", "r"}) {
            ok &= writePicture(*dir, letter + "knob_inactive.png", 52, 52,
                               [](QPainter& p) { frame(p, QRectF(0, 0, 52, 52), true, false); });
            ok &= writePicture(*dir, letter + "knob_empty.png", 52, 52,
                               [](QPainter& p) { frame(p, QRectF(0, 0, 52, 52), true, false); });
            ok &= writePicture(*dir, letter + "knob_hover.png", 52, 52,
                               [](QPainter& p) { frame(p, QRectF(0, 0, 52, 52), true, true); });
            for (const QString& s : knobSlotNames)
                ok &= writePicture(*dir, letter + "knob_" + s + ".png", 52, 52,
                                   [&](QPainter& p) { knobSlot(p, 52, s); });
        }
    // The second field is the lever position passed to lever(). Only the inactive file has an
    // unlit frame. The lever is lit only when it is off centre, so switch_center shows a lit frame
    // with an unlit lever.
    const std::pair<const char*, int> switches[] = {{"switch_inactive.png", 0},
                                                    {"switch_center.png", 0},
                                                    {"switch_up.png", -1},
                                                    {"switch_down.png", 1}};
    for (auto [name, pos] : switches) {
        const bool lit = QString(name) != "switch_inactive.png";
        ok &= writePicture(mcp, name, 22, 44, [&](QPainter& p) {
            const QRectF r(0, 0, 22, 44);
            frame(p, r, false, lit);
            lever(p, r, pos, false, lit && pos != 0);
        });
    }
    const std::pair<const char*, int> toggles[] = {{"toggle_inactive.png", 0},
                                                   {"toggle_off.png", 0},
                                                   {"toggle_left.png", -1},
                                                   {"toggle_right.png", 1}};
    // Unlike the switches, every toggle other than the inactive one lights its lever too,
    // including toggle_off at the centre.
    for (auto [name, pos] : toggles) {
        const bool lit = QString(name) != "toggle_inactive.png";
        ok &= writePicture(fcu, name, 44, 22, [&](QPainter& p) {
            const QRectF r(0, 0, 44, 22);
            frame(p, r, false, lit);
            lever(p, r, pos, true, lit);
        });
    }
    return ok;
}
