/*
 * Draws the program's delivered pictures and its icon in code with QPainter, and writes them to
 * files. draw maps a picture's file name to its drawing function. all lists each name with its
 * pixel size, the same size that drawing function's canvas has, and writeAll walks that list to
 * write each picture as JPEG through writeJpeg. When asked to fill in only missing pictures,
 * writeAll keeps a file only if isReadablePicture accepts it. The icon is drawn on a 256-unit grid
 * scaled to each size in IconSizes, either into a QIcon or into a PNG icon-theme folder.
 */
#include "templates/SystemPictures.h"

#include "base/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace SystemPictures {

namespace {

const QColor kPaper(0xf8, 0xf5, 0xec);
const QColor kPaperEdge(0xa8, 0xa0, 0x8c);
const QColor kInk(0x33, 0x3a, 0x45);
const QColor kGuide(0xd0, 0x84, 0x3c);
const QColor kAccent(0xc6, 0x28, 0x28);
const QColor kBlue(0x1f, 0x5a, 0x96);

// The CJK faces the program installs; pixel sizes keep the layout the same on
// every screen resolution.
QFont uiFont(int pixelSize, bool bold = false)
{
    QFont f;
    // The first installed family in this list is used, and the rest are fallbacks in order.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage canvas(QSize size, const QColor &fill)
{
    // RGB32 has no alpha channel, so the fill and everything painted on it are opaque, as JPEG
    // needs.
    QImage img(size, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

void text(QPainter &p, const QRectF &box, const QString &s, int px, const QColor &color, bool bold = false,
          int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    // Font and pen are set on every call, so the painter's pen afterwards is the text colour.
    // Callers that draw lines next set their own pen.
    p.setFont(uiFont(px, bold));
    p.setPen(color);
    p.drawText(box, flags, s);
}

// A line with a filled head at to (and at from when both).
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &color, qreal width = 2.0, bool both = false)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The head is a triangle. Its two base corners lie len back from the tip, at 25 degrees on
    // either side of the line's direction. With width 2, len is 10; on an arrow pointing right the
    // corners sit about 9.1 back and 4.2 above and below the tip.
    const auto head = [&](QPointF tip, QPointF tail) {
        const qreal angle = qAtan2(tip.y() - tail.y(), tip.x() - tail.x());
        const qreal len = 6.0 + 2.0 * width;
        const qreal spread = qDegreesToRadians(25.0);
        QPainterPath path(tip);
        path.lineTo(tip - QPointF(len * qCos(angle - spread), len * qSin(angle - spread)));
        path.lineTo(tip - QPointF(len * qCos(angle + spread), len * qSin(angle + spread)));
        path.closeSubpath();
        p.fillPath(path, color);
    };
    head(to, from);
    if (both)
        head(from, to);
}

// A small bill: paper, a heading line and ruled rows, upright in box.
void billSketch(QPainter &p, const QRectF &box, bool withCaption)
{
    p.setPen(QPen(kPaperEdge, 1.2));
    p.setBrush(kPaper);
    p.drawRect(box);
    p.setBrush(Qt::NoBrush);
    // Margins scale with the box: 8% of the width at each side, with the ruled area from 28% down
    // to 10% above the bottom. For a 96x60 box, m is 7.68 and the inner rectangle runs from y+16.8
    // to bottom−6.
    const qreal m = box.width() * 0.08;
    const QRectF inner = box.adjusted(m, box.height() * 0.28, -m, -box.height() * 0.1);
    // With a caption, the title sits in the top 24% at no less than 9 px; 60 × 0.13 gives 7.8, so
    // 9 is used. Without one, a dark bar 30% of the width stands in for it.
    if (withCaption)
        text(p, QRectF(box.left(), box.top() + 2, box.width(), box.height() * 0.24), QStringLiteral("票 据"),
             qMax(9, int(box.height() * 0.13)), kInk, true, Qt::AlignCenter);
    else
        p.fillRect(QRectF(box.center().x() - box.width() * 0.15, box.top() + box.height() * 0.1,
                          box.width() * 0.3, box.height() * 0.06),
                   kInk);
    p.setPen(QPen(QColor(0xc9, 0xc0, 0xa8), 1.0));
    p.drawRect(inner);
    // Three lines split the inner area into four equal rows, and one vertical line sits at a
    // quarter of its width.
    for (int i = 1; i < 4; ++i) {
        const qreal y = inner.top() + inner.height() * i / 4.0;
        p.drawLine(QPointF(inner.left(), y), QPointF(inner.right(), y));
    }
    p.drawLine(QPointF(inner.left() + inner.width() * 0.25, inner.top()),
               QPointF(inner.left() + inner.width() * 0.25, inner.bottom()));
}

// The printer seen from above, its feed slot along the bottom edge.
void printerSketch(QPainter &p, const QRectF &body)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x62, 0x70));
    p.drawRoundedRect(body, 10, 10);
    p.setBrush(QColor(0x2b, 0x30, 0x38));
    // The slot is a 6 px strip 12 px above the bottom, inset 14 px at each side. The caption box
    // leaves out the bottom 14 px so the text clears the slot.
    p.drawRect(QRectF(body.left() + 14, body.bottom() - 12, body.width() - 28, 6));
    p.setBrush(Qt::NoBrush);
    text(p, body.adjusted(0, 0, 0, -14), QStringLiteral("打印机（俯视）"), 16, Qt::white, true, Qt::AlignCenter);
}

QImage drawBlankForm()
{
    QImage img = canvas({780, 420}, kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xe4, 0xde, 0xcc), 1.0));
    // Ruled lines every 40 px from y 60 to 380, nine in all, inside the 12 px frame.
    for (int y = 60; y < 400; y += 40)
        p.drawLine(24, y, 756, y);
    p.setPen(QPen(kPaperEdge, 2.0));
    p.drawRect(QRectF(12, 12, 756, 396));
    text(p, QRectF(12, 380, 744, 24), QStringLiteral("本模板未指定底图"), 12, QColor(0xc0, 0xb8, 0xa4), false,
         Qt::AlignRight | Qt::AlignVCenter);
    return img;
}

QImage drawSplash(const QString &versionText)
{
    // The gradient fills the whole image right after, so this fill colour never shows.
    QImage img = canvas({370, 249}, kBlue);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 249);
    sky.setColorAt(0, QColor(0x1b, 0x4f, 0x85));
    sky.setColorAt(1, QColor(0x2f, 0x7a, 0xbf));
    p.fillRect(img.rect(), sky);

    // Two bills fanned out, the front one with the red pick frame.
    billSketch(p, QRectF(30, 58, 96, 60), false);
    // The captioned bill is drawn second, so it overlaps the first. The red frame at (52,112) lies
    // inside its lower ruled rows.
    billSketch(p, QRectF(44, 74, 96, 60), true);
    p.setPen(QPen(kAccent, 1.6));
    p.drawRect(QRectF(52, 112, 40, 12));

    text(p, QRectF(156, 52, 200, 34), QStringLiteral("Slipdeck 票据打印"), 22, Qt::white, true);
    text(p, QRectF(156, 88, 200, 24), QStringLiteral("Veltra票据打印"), 16, QColor(0xdb, 0xe9, 0xf6));
    p.setPen(QPen(QColor(255, 255, 255, 110), 1.0));
    p.drawLine(QPointF(156, 118), QPointF(346, 118));
    text(p, QRectF(156, 122, 200, 22), QStringLiteral("银行票据与快递单套打"), 13, QColor(0xdb, 0xe9, 0xf6));

    // A translucent dark strip 44 px high along the bottom carries the version, prefixed with "V",
    // on the left and the starting text on the right.
    p.fillRect(QRectF(0, 205, 370, 44), QColor(0, 0, 0, 60));
    text(p, QRectF(18, 205, 200, 44), QStringLiteral("版本 V") + versionText, 13, Qt::white);
    text(p, QRectF(170, 205, 182, 44), QStringLiteral("正在启动…"), 13, Qt::white, false,
         Qt::AlignRight | Qt::AlignVCenter);
    return img;
}

QImage drawBackground()
{
    const QSize size(1280, 800);
    QImage img = canvas(size, QColor(0xe9, 0xef, 0xf5));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xf1, 0xf5, 0xf9));
    g.setColorAt(1, QColor(0xd3, 0xdf, 0xeb));
    p.fillRect(img.rect(), g);

    // A faint stack of bills in the lower right, behind the watermark.
    p.setOpacity(0.35);
    billSketch(p, QRectF(820, 420, 300, 170), false);
    billSketch(p, QRectF(860, 470, 300, 170), true);
    // Opacity goes back to full so the watermark text is not faded like the bills.
    p.setOpacity(1.0);
    text(p, QRectF(600, 650, 620, 70), QStringLiteral("Slipdeck 票据打印"), 48, QColor(0xb4, 0xc6, 0xd8), true,
         Qt::AlignRight | Qt::AlignVCenter);
    text(p, QRectF(600, 718, 620, 40), QStringLiteral("Veltra票据打印"), 24, QColor(0xb4, 0xc6, 0xd8), false,
         Qt::AlignRight | Qt::AlignVCenter);
    return img;
}

// The feed pictures share the printer, the left paper guide and the caption
// block; only the bill's lie differs.
QImage drawFeed(bool landscape)
{
    QImage img = canvas({400, 400}, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QRectF(16, 8, 368, 30),
         landscape ? QStringLiteral("横向进纸（打印方向：横向）") : QStringLiteral("纵向进纸（打印方向：纵向）"), 18,
         kInk, true, Qt::AlignCenter);
    printerSketch(p, QRectF(50, 44, 300, 86));

    // Paper guide at the left end of the slot.
    p.fillRect(QRectF(70, 130, 6, 196), kGuide);
    text(p, QRectF(16, 200, 52, 40), QStringLiteral("挡板"), 13, kGuide, true, Qt::AlignCenter);

    QRectF bill;
    // The portrait bill is drawn as a 230x128 box, and the landscape bill fills a 118x186 box.
    if (!landscape) {
        bill = QRectF(78, 150, 230, 128);
        billSketch(p, bill, true);
    } else {
        // Turned a quarter left: the face's top lies against the guide and
        // its right edge goes in first.
        bill = QRectF(78, 140, 118, 186);
        p.save();
        // After moving to the box's bottom-left corner and turning −90 degrees, local x runs up
        // the screen and local y runs right. A 186x118 bill drawn at the origin therefore fills
        // the 118x186 box, with its top edge along x 78 against the guide at 70–76. save and
        // restore undo the turn.
        p.translate(bill.left(), bill.bottom());
        p.rotate(-90);
        billSketch(p, QRectF(0, 0, bill.height(), bill.width()), true);
        p.restore();
    }
    // The arrow runs 20 px right of the bill, from its bottom to 6 px above its top. The label box
    // ends at x 384; for portrait, arrowX is 328, so the box is 56 px wide.
    const qreal arrowX = bill.right() + 20;
    arrow(p, QPointF(arrowX, bill.bottom()), QPointF(arrowX, bill.top() - 6), kAccent, 3.0);
    text(p, QRectF(arrowX + 6, bill.center().y() - 12, 384 - arrowX, 24), QStringLiteral("进纸方向"), 13, kAccent,
         true);

    const QString line1 = landscape ? QStringLiteral("票据向左转90度竖放，票面上边靠紧挡板，")
                                    : QStringLiteral("票据正面朝上平放，左边靠紧挡板，");
    const QString line2 = landscape ? QStringLiteral("票面右边先进入打印机。") : QStringLiteral("票面上边先进入打印机。");
    text(p, QRectF(16, 338, 368, 24), line1, 14, kInk);
    text(p, QRectF(16, 362, 368, 24), line2, 14, kInk);
    return img;
}

QImage drawPositionExplained()
{
    QImage img = canvas({600, 360}, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QRectF(20, 8, 560, 32), QStringLiteral("项目打印位置的测量（单位：0.1毫米）"), 18, kInk, true);

    const QRectF paper(40, 50, 520, 220);
    p.setPen(QPen(kPaperEdge, 1.5));
    p.setBrush(kPaper);
    p.drawRect(paper);
    p.setBrush(kInk);
    p.drawEllipse(paper.topLeft(), 4, 4);
    p.setBrush(Qt::NoBrush);
    text(p, QRectF(46, 244, 300, 22), QStringLiteral("票面（从纸张左上角量起）"), 12, kPaperEdge);

    // The item's top-left corner at (260,140) is the measured point, and the dot on the paper's
    // corner is the origin.
    const QRectF item(260, 140, 200, 40);
    p.setPen(QPen(kAccent, 1.5, Qt::DashLine));
    p.drawRect(item);
    text(p, item.adjusted(8, 0, 0, 0), QStringLiteral("收款人全称"), 16, kInk);
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(item.topLeft(), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);

    // 距左: paper's left edge to the item's left; 距顶: paper's top to the item's top.
    p.setPen(QPen(kBlue, 1.0, Qt::DotLine));
    // The dotted guides from the item's corner, up to y 110 and left to x 226, run past the two
    // measuring arrows. The horizontal arrow at y 118 spans from x 40 to 260; the vertical one at
    // x 230 spans from y 50 to 140.
    p.drawLine(QPointF(item.left(), item.top()), QPointF(item.left(), 110));
    p.drawLine(QPointF(item.left(), item.top()), QPointF(226, item.top()));
    arrow(p, QPointF(paper.left(), 118), QPointF(item.left(), 118), kBlue, 2.0, true);
    text(p, QRectF(70, 92, 180, 24), QStringLiteral("距左：纸左边到项目左边"), 13, kBlue, true, Qt::AlignCenter);
    arrow(p, QPointF(230, paper.top()), QPointF(230, item.top()), kBlue, 2.0, true);
    text(p, QRectF(236, 70, 220, 24), QStringLiteral("距顶：纸上边到项目上边"), 13, kBlue, true);

    // Which way positive numbers go, for item positions and the overall offset.
    const QPointF c(74, 318);
    // Red arrows point right and down, the positive directions; dark arrows point left and up.
    arrow(p, c, c + QPointF(26, 0), kAccent, 2.0);
    arrow(p, c, c + QPointF(0, 26), kAccent, 2.0);
    arrow(p, c, c + QPointF(-26, 0), kInk, 2.0);
    arrow(p, c, c + QPointF(0, -26), kInk, 2.0);
    text(p, QRectF(124, 286, 460, 24), QStringLiteral("正数：向右、向下移动；负数：向左、向上移动"), 14, kInk);
    text(p, QRectF(124, 312, 460, 24), QStringLiteral("输入 10 移动 1 毫米（整体偏移同样适用）"), 14, kInk);
    return img;
}

// The icon on a 256-unit square: a bill coming out of a printer on the
// splash's blue. Small sizes leave out the fine ruling, which would only blur.
void paintIcon(QPainter &p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // After this scale every coordinate below is in 256 units; at size 16 the factor is 0.0625.
    p.scale(size / 256.0, size / 256.0);
    const bool detailed = size >= 32;

    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0, QColor(0x2f, 0x7a, 0xbf));
    sky.setColorAt(1, QColor(0x1b, 0x4f, 0x85));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // The bill, its lower part still inside the printer.
    const QRectF bill(52, 36, 152, 132);
    p.setBrush(kPaper);
    // Below 32 px the paper edge and ruling are left out, and the red frame is drawn thicker, 10
    // units instead of 6. At 16 px that is 0.625 px, so the frame still shows.
    p.setPen(detailed ? QPen(kPaperEdge, 3.0) : Qt::NoPen);
    p.drawRect(bill);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(98, 52, 60, 12)); // heading
    if (detailed) {
        p.setPen(QPen(QColor(0xc9, 0xc0, 0xa8), 3.0));
        for (const qreal y : {84.0, 108.0, 132.0})
            p.drawLine(QPointF(66, y), QPointF(190, y));
        p.drawLine(QPointF(96, 76), QPointF(96, 150));
    }
    // The field the clerk fills in, framed in red as on the splash.
    p.setPen(QPen(kAccent, detailed ? 6.0 : 10.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(108, 90, 76, 34));

    // The printer body with its paper slot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0x43, 0x4f));
    p.drawRoundedRect(QRectF(24, 148, 208, 76), 16, 16);
    p.setBrush(QColor(0x1c, 0x20, 0x26));
    p.drawRect(QRectF(44, 156, 168, 10));
    p.setBrush(QColor(0x6c, 0xd0, 0x7a)); // power light
    p.drawEllipse(QPointF(204, 198), 9, 9);
}

QString ownVersion()
{
    // Built from the build's version macros; major 3 and minor 12 give "3.12".
    return QStringLiteral("%1.%2").arg(SLIP_VERSION_MAJOR).arg(SLIP_VERSION_MINOR);
}

} // namespace

QList<Picture> all()
{
    // Each size equals the canvas its drawing function makes, and this order is the order writeAll
    // writes in.
    return {
        {BlankForm, {780, 420}},      {Splash, {370, 249}},        {Background, {1280, 800}},
        {FeedPortrait, {400, 400}},   {FeedLandscape, {400, 400}}, {PositionExplained, {600, 360}},
    };
}

QImage draw(const QString &fileName, const QString &versionText)
{
    // Names are compared exactly. An unknown name gives a null image, which writeJpeg refuses, so
    // writeAll reports that name as failed. An empty versionText on the splash falls back to the
    // program's own version.
    if (fileName == BlankForm)
        return drawBlankForm();
    if (fileName == Splash)
        return drawSplash(versionText.isEmpty() ? ownVersion() : versionText);
    if (fileName == Background)
        return drawBackground();
    if (fileName == FeedPortrait)
        return drawFeed(false);
    if (fileName == FeedLandscape)
        return drawFeed(true);
    if (fileName == PositionExplained)
        return drawPositionExplained();
    return {};
}

bool writeJpeg(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    // QSaveFile writes aside and replaces the target only on commit. cancelWriting on failure
    // leaves an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(90);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isReadablePicture(const QString &path)
{
    QFile file(path);
    // Files under 4 bytes are refused outright.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
        return false;
    if (file.peek(2) == QByteArray("\xFF\xD8")) {
        // A JPEG cut off by a full disk or a killed program still has a valid
        // header: its end marker tells. Some writers add a few bytes after it.
        const qint64 tail = qMin<qint64>(file.size(), 64);
        // The JPEG end marker must appear in the last 64 bytes, or anywhere in a smaller file. The
        // seek back to 0 lets the reader see the file from its start.
        if (!file.seek(file.size() - tail) || !file.read(tail).contains(QByteArray("\xFF\xD9")))
            return false;
        file.seek(0);
    }
    QImageReader reader(&file);
    // The reader judges only the format and the size in the header, so a file of another format is
    // not checked for truncation. A zero size is refused.
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

QImage drawProgramIcon(int size)
{
    if (size <= 0)
        return {};
    // A premultiplied image filled transparent keeps the area outside the rounded square
    // see-through. Ending the painter before returning finishes the drawing.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintIcon(p, size);
    p.end();
    return img;
}

QIcon programIcon()
{
    QIcon icon;
    // One pixmap is added per size in IconSizes.
    for (const int size : IconSizes)
        icon.addPixmap(QPixmap::fromImage(drawProgramIcon(size)));
    return icon;
}

QStringList writeIconTheme(const QString &themeDir)
{
    QStringList failed;
    for (const int size : IconSizes) {
        // Files go to <themeDir>/<n>x<n>/apps/<IconName>.png, so size 48 goes under "48x48/apps".
        // A failed size is listed by full path and the loop goes on with the next.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(themeDir).arg(size);
        const QString path = dir + u'/' + IconName + QStringLiteral(".png");
        QSaveFile out(path);
        if (!QDir().mkpath(dir) || !out.open(QIODevice::WriteOnly)
            || !drawProgramIcon(size).save(&out, "png") || !out.commit())
            failed << path;
    }
    return failed;
}

QStringList writeAll(const QString &imageDir, bool onlyMissing, const QString &versionText)
{
    QStringList failed;
    QDir dir(imageDir);
    // When the folder cannot be made, every picture is reported failed without being tried. Unlike
    // writeIconTheme, this function returns file names, not paths.
    if (!dir.mkpath(QStringLiteral("."))) {
        for (const Picture &pic : all())
            failed << pic.fileName;
        return failed;
    }
    for (const Picture &pic : all()) {
        const QString path = dir.filePath(pic.fileName);
        // Only files that isReadablePicture accepts are kept, so cut-off or unreadable ones are
        // drawn again.
        if (onlyMissing && isReadablePicture(path))
            continue;
        if (!writeJpeg(draw(pic.fileName, versionText), path))
            failed << pic.fileName;
    }
    return failed;
}

} // namespace SystemPictures
