// Draws the interface pictures (every look of every picture button, the logo, the block
// buttons, the device pictures of the joystick page, the VRInsight panels) into a folder tree:
// <out>/iface, <out>/mcp, <out>/fcu and <out>/hid, each at 1x and 2x.
#include "panel_pictures.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// One colour set for one state of a picture. Its suffix is appended to a picture's base name, so
// each state becomes its own file. The device pictures use a look whose suffix is empty and take
// their file suffixes from a separate table.
struct Look {
    const char* suffix;
    QColor background, border, text;
};

// The block buttons and the scroll arrows index this array directly, taking entry 0 as the idle
// look and entry 1 as hover, so keep that order. Only the page buttons are written in all four
// looks.
const Look kLooks[] = {
    {"_inact.png", QColor(0x33, 0x4a, 0x63), QColor(0x4b, 0x66, 0x84), QColor(0xdd, 0xe6, 0xf0)},
    {"_hover.png", QColor(0x3f, 0x7c, 0xb8), QColor(0xbf, 0xe0, 0xff), QColor(0xff, 0xff, 0xff)},
    {"_active.png", QColor(0xe0, 0x8a, 0x1e), QColor(0xff, 0xd0, 0x8a), QColor(0x1d, 0x1d, 0x1d)},
    {"_dis.png", QColor(0x5a, 0x5f, 0x66), QColor(0x6a, 0x70, 0x78), QColor(0x94, 0x99, 0xa0)},
};

// The width is in 1x pixels. The height is not stored here; each group of buttons passes its own
// height where it is written.
struct Button {
    const char* name;
    const char* caption;
    int width;
};

void drawButton(QPainter& p, const QString& caption, int width, int height, const Look& look) {
    QPainterPath path;
    // The 1.5 inset keeps the 2-pixel border, which is centred on the path, inside the picture: it
    // spans 0.5 to width - 0.5.
    path.addRoundedRect(QRectF(1.5, 1.5, width - 3, height - 3), 7, 7);
    p.fillPath(path, look.background);
    p.setPen(QPen(look.border, 2));
    p.drawPath(path);
    QFont f("DejaVu Sans");
    // The caption is a third of the button's height: 44 gives 14 px, 30 gives 10 px and 60 gives
    // 20 px.
    f.setPixelSize(height / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(look.text);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, caption);
}

// A device picture of the joystick page's switcher strip: the kind's outline on a tile.
void drawDevice(QPainter& p, const QString& kind, int width, int height, const Look& look) {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(2, 2, width - 4, height - 4), 10, 10);
    p.fillPath(tile, look.background);
    p.setPen(QPen(look.border, 2));
    p.drawPath(tile);
    // Only "small" is drawn wider than high (152 x 76). It puts the art in a square on the left
    // and the caption on its right. Every other kind is 152 square, with the art above and the
    // caption below.
    const bool small = height < width;
    // For 152 x 76 the art is (8, 8, 60, 60). For 152 x 152 it is (30.4, 15.2, 91.2, 91.2), the
    // middle 60% across and 60% down from 10%.
    const QRectF art = small ? QRectF(8, 8, height - 16, height - 16)
                             : QRectF(width * 0.2, height * 0.1, width * 0.6, height * 0.6);
    p.setPen(QPen(look.text, small ? 3 : 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Every shape below is placed relative to the art box's centre, size and top, so one drawing
    // fits both layouts.
    const double cx = art.center().x(), w = art.width(), h = art.height(), top = art.top();
    if (kind == "yoke") {
        QPainterPath y;
        y.moveTo(cx - w * 0.45, top + h * 0.15);
        y.lineTo(cx - w * 0.45, top + h * 0.55);
        y.quadTo(cx, top + h * 0.8, cx + w * 0.45, top + h * 0.55);
        y.lineTo(cx + w * 0.45, top + h * 0.15);
        p.drawPath(y);
        p.drawLine(QPointF(cx, top + h * 0.68), QPointF(cx, top + h));
    } else if (kind == "throttle") {
        p.drawRoundedRect(QRectF(cx - w * 0.4, top + h * 0.7, w * 0.8, h * 0.3), 4, 4);
        p.drawLine(QPointF(cx - w * 0.15, top + h * 0.7), QPointF(cx - w * 0.05, top + h * 0.1));
        p.drawLine(QPointF(cx + w * 0.15, top + h * 0.7), QPointF(cx + w * 0.25, top + h * 0.1));
    } else if (kind.startsWith("saitek") || kind == "BUXUSB" || kind == "other") {
        p.drawRoundedRect(QRectF(art.left(), top + h * 0.2, w, h * 0.6), 5, 5);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(art.left() + w * (0.2 + 0.2 * i), top + h * 0.5), w * 0.05,
                          w * 0.05);
    } else { // joystick, hotas, small
        p.drawRoundedRect(QRectF(cx - w * 0.4, top + h * 0.78, w * 0.8, h * 0.22), 4, 4);
        p.drawLine(QPointF(cx, top + h * 0.78), QPointF(cx, top + h * 0.3));
        p.drawEllipse(QPointF(cx, top + h * 0.2), w * 0.12, h * 0.12);
        if (kind == "hotas")
            p.drawRoundedRect(QRectF(cx + w * 0.25, top + h * 0.45, w * 0.2, h * 0.33), 3, 3);
    }
    QFont f("DejaVu Sans");
    f.setPixelSize(small ? 13 : 16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(look.text);
    // Small layout: the caption starts at x = height (76) and is 152 - 76 - 6 = 70 wide. Square
    // layout: the caption is the band from 72% to 98% of the height.
    const QRectF caption = small ? QRectF(height, 0, width - height - 6, height)
                                 : QRectF(0, height * 0.72, width, height * 0.26);
    // "small" stands for any device in the shrunken strip, so it is captioned with a generic word
    // instead of its kind name.
    p.drawText(caption, Qt::AlignCenter, kind == "small" ? QString("device") : kind);
}

// A picture button's look, at 1x and 2x.
bool writeButton(const QDir& dir, const QString& file, const QString& caption, int width,
                 int height, const Look& look) {
    // The lambda captures by reference. That works because writePicture calls it for both scales
    // before it returns.
    return writePicture(dir, file, width, height,
                        [&](QPainter& p) { drawButton(p, caption, width, height, look); });
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application is constructed, so this must come first. It lets
    // the tool draw and load fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-pictures OUTPUT-FOLDER\n");
        // Exit code 2 means a usage error. Exit code 1 means a folder or a picture could not be
        // made.
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath creates each folder and any missing parents under the output root. The || stops at
    // the first folder that fails.
    if (!out.mkpath("iface") || !out.mkpath("mcp") || !out.mkpath("fcu") || !out.mkpath("hid")) {
        std::fprintf(stderr, "make-pictures: cannot create %s\n", argv[1]);
        return 1;
    }
    const Button pageButtons[] = {
        {"btn_home", "HOME", 76},     {"btn_vri", "MCP", 76},   {"btn_cdu", "CDU", 76},
        {"btn_joysticks", "JOY", 76}, {"btn_save", "SAVE", 76}, {"btn_revert", "UNDO", 76},
        {"btn_edit", "EDIT", 76},     {"btn_new", "NEW", 76},   {"btn_fsx_sync", "SYNC", 76},
    };
    const QDir iface(out.filePath("iface")), hid(out.filePath("hid"));
    // Failures are combined with &=, not returned early. Every picture is still attempted, and the
    // exit status reports whether any write failed.
    bool ok = true;
    for (const auto& b : pageButtons)
        for (const auto& look : kLooks)
            ok &= writeButton(iface, QString(b.name) + look.suffix, b.caption, b.width, 44, look);

    // The block buttons are 70 x 30 and come only in the idle and hover looks (kLooks[0] and [1]).
    const Button blocks[] = {
        {"efis", "EFIS", 70},      {"mcp", "MCP", 70},        {"user", "USER", 70},
        {"radios", "RADIOS", 70},  {"efis_mcp", "MCP", 70},   {"user_mcp", "MCP", 70},
        {"efis_mcp2", "MCP2", 70}, {"user_mcp2", "MCP2", 70}, {"aefis", "EFIS", 70},
        {"afcu", "FCU", 70},       {"auser", "USER", 70},     {"aradios", "RADIOS", 70},
    };
    // Both panel folders: the Airbus page takes its pictures from the FCU folder.
    for (const char* folder : {"mcp", "fcu"})
        for (const auto& b : blocks)
            for (int k : {0, 1})
                ok &= writeButton(QDir(out.filePath(folder)), QString(b.name) + kLooks[k].suffix,
                                  b.caption, b.width, 30, kLooks[k]);

    for (const char* side : {"left", "right"}) {
        // The first letter of side chooses the arrow glyph: 'l' takes the first string, anything
        // else the second.
        QString caption = QString::fromUtf8(side[0] == 'l' ? "\xE2\x97\x80" : "\xE2\x96\xB6");
        // Scroll arrows are 28 x 60. The idle file has no state suffix; only hover gets "_hover".
        ok &= writeButton(iface, QString("btn_hid_scroll_%1.png").arg(side), caption, 28, 60,
                          kLooks[0]);
        ok &= writeButton(iface, QString("btn_hid_scroll_%1_hover.png").arg(side), caption, 28, 60,
                          kLooks[1]);
    }

    // Device kinds: <kind>.png for the shown device, _inact and _hover; "small" with more
    // than five devices, where the pictures are half as high.
    const Look shown{"", QColor(0xe0, 0x8a, 0x1e), QColor(0xff, 0xd0, 0x8a),
                     QColor(0xff, 0xff, 0xff)};
    // looks and suffixes run in parallel: index i pairs a look with the file suffix it is saved
    // under.
    const Look looks[] = {shown, kLooks[0], kLooks[1]};
    const char* suffixes[] = {".png", "_inact.png", "_hover.png"};
    for (const char* kind : {"joystick", "hotas", "throttle", "yoke", "saitekSP", "saitekMP",
                             "saitekRP", "saitekFIP", "BUXUSB", "other", "small"})
        for (int i = 0; i < 3; ++i) {
            const int height = QString(kind) == "small" ? 76 : 152;
            ok &= writePicture(hid, QString(kind) + suffixes[i], 152, height,
                               [&](QPainter& p) { drawDevice(p, kind, 152, height, looks[i]); });
        }

    ok &= writePicture(iface, "logo.png", 150, 44, [](QPainter& p) {
        QFont f("DejaVu Sans");
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0xe8, 0xee, 0xf4));
        p.drawText(QRect(0, 0, 150, 44), Qt::AlignVCenter | Qt::AlignLeft, "MERVO");
        p.setBrush(QColor(0xe0, 0x8a, 0x1e));
        p.setPen(Qt::NoPen);
        // The dot sits at x 138 with radius 5, so it ends 7 px from the 150-wide picture's right
        // edge.
        p.drawEllipse(QPointF(138, 12), 5, 5);
    });
    // The header's "saved" tick.
    ok &= writePicture(iface, "saved.png", 44, 44, [](QPainter& p) {
        p.setBrush(QColor(0x2e, 0x9e, 0x4f));
        p.setPen(Qt::NoPen);
        // A 32-pixel disc centred in the 44-pixel tile, with 6 px of margin on each side.
        p.drawEllipse(QRectF(6, 6, 32, 32));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(14, 22), QPointF(20, 28), QPointF(30, 16)}));
    });
    // The panel pictures go under the same root. Their mcp and fcu folders were already created
    // above.
    ok &= drawPanelPictures(out);
    return ok ? 0 : 1;
}
