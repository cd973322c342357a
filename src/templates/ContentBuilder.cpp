/*
 * Builds the template catalogue from JSON content sources: an items folder with one file per bill
 * kind, and a templates folder with one file per template (paper, drawing strokes, item boxes in
 * mm, settings). loadContent parses and cross-checks these into a ContentSet, throwing DbError
 * with the file's path on any bad source. writeDatabaseContent turns the set into NameDict,
 * CKTypeTable, ckControl and DMTable rows. It converts each mm box into screen pixels and into the
 * print engine's 0.1 mm coordinates, measuring fonts as a 180 dpi device would.
 * drawTemplatePicture, templatePictureJpeg and writePictures render the entry-form pictures from
 * the same sources.
 */
#include "templates/ContentBuilder.h"

#include "base/Barcode.h"

#include "base/FontMap.h"
#include "base/PrinterDevice.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/SystemPictures.h"

#include <QBuffer>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

namespace ContentBuilder {

namespace {

// Points to millimetres: 9 pt is 9 × 0.3528 ≈ 3.175 mm.
constexpr double kMmPerPt = 25.4 / 72.0;
constexpr int kJpegQuality = 90;
// Resolution at which the print geometry is worked out (the printers' and
// the PDF back end's): character widths count in whole dots there.
constexpr double kLayoutDpi = 180.0;

// Content errors are thrown as DbError, so callers that handle database failures also handle bad
// sources. The message reads "Content source <path>: <what>".
[[noreturn]] void fail(const QString &file, const QString &what)
{
    throw DbError(QStringLiteral("Content source %1: %2").arg(file, what));
}

// An unreadable file and a file whose top level is not a JSON object both fail. The parser's
// message and byte offset are added to the text.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(path, QStringLiteral("cannot be read"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        fail(path, QStringLiteral("not a JSON object (%1 at %2)").arg(err.errorString()).arg(err.offset));
    return doc.object();
}

QStringList jsonFiles(const QString &dir)
{
    QStringList out;
    // Only regular files ending in .json, sorted by name. Load order, and so which of two clashing
    // files is reported, does not depend on the directory's order.
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &n : names)
        out << dir + u'/' + n;
    return out;
}

// "DEFCHECK{0-5}" → DEFCHECK0 .. DEFCHECK5; the label's "{}" takes the number.
QList<QPair<QString, QString>> expandNames(const QString &name, const QString &label)
{
    // Only the first {from-to} in the name is expanded. A range with from above to yields no
    // names, so the entry adds no items.
    static const QRegularExpression range(QStringLiteral("\\{(\\d+)-(\\d+)\\}"));
    const QRegularExpressionMatch m = range.match(name);
    if (!m.hasMatch())
        return {{name, label}};
    QList<QPair<QString, QString>> out;
    const int from = m.captured(1).toInt();
    const int to = m.captured(2).toInt();
    for (int i = from; i <= to; ++i) {
        QString n = name;
        // The range is replaced at its own position: "DEFCHECK{0-2}" with label "Box {}" gives
        // DEFCHECK0/"Box 0", DEFCHECK1/"Box 1" and DEFCHECK2/"Box 2".
        n.replace(m.capturedStart(), m.capturedLength(), QString::number(i));
        QString l = label;
        l.replace(QStringLiteral("{}"), QString::number(i));
        out.append({n, l});
    }
    return out;
}

KindSource loadKind(const QString &path)
{
    const QJsonObject o = readJson(path);
    KindSource k;
    k.file = path;
    k.kind = o.value(QStringLiteral("kind")).toString();
    if (k.kind.isEmpty())
        fail(path, QStringLiteral("no \"kind\""));
    int ord = 0;
    for (const QJsonValue &v : o.value(QStringLiteral("items")).toArray()) {
        const QJsonObject io = v.toObject();
        // An item without "type" is TEXT. The type is upper-cased so later comparisons can use
        // fixed capitals.
        const QString type = io.value(QStringLiteral("type")).toString(QStringLiteral("TEXT")).toUpper();
        for (const auto &[name, label] : expandNames(io.value(QStringLiteral("name")).toString(),
                                                     io.value(QStringLiteral("label")).toString())) {
            if (name.isEmpty())
                fail(path, QStringLiteral("an item without a name"));
            // find ignores letter case, so "zdJE" and "ZDJE" in one kind file clash, even when
            // they come from two expansions.
            if (k.find(name))
                fail(path, QStringLiteral("item %1 listed twice").arg(name));
            ItemSource item;
            item.name = name;
            item.label = label;
            item.type = type;
            item.group = io.value(QStringLiteral("group")).toString();
            QString sample = io.value(QStringLiteral("sample")).toString();
            // A sample's "{}" takes the item name's trailing digits: DEFCHECK3 with sample "{}"
            // gets "3".
            sample.replace(QStringLiteral("{}"), name.mid(name.indexOf(QRegularExpression(QStringLiteral("\\d+$")))));
            item.sample = sample;
            item.printable = io.value(QStringLiteral("print")).toInt(1) != 0;
            item.longChars = io.value(QStringLiteral("long")).toInt(0);
            // Show order runs 10, 20, 30 in file order, across expansions, leaving gaps between
            // neighbours.
            ord += 10;
            item.showOrd = ord;
            k.items << item;
        }
    }
    if (k.items.isEmpty())
        fail(path, QStringLiteral("no items"));
    return k;
}

// A template source may name a base ("extends"): its keys are taken unless
// the template gives them, its drawing comes first, its items are merged by
// name, its settings by key.
QJsonObject mergedTemplate(const QString &path, int depth = 0)
{
    QJsonObject o = readJson(path);
    const QString base = o.value(QStringLiteral("extends")).toString();
    if (base.isEmpty())
        return o;
    // The template and its bases form a chain. A file at the sixth level that still names a base
    // fails, which also stops files that extend each other in a loop. A base is looked up beside
    // the file that names it.
    if (depth > 4)
        fail(path, QStringLiteral("\"extends\" nests too deep"));
    QJsonObject merged = mergedTemplate(QFileInfo(path).absolutePath() + u'/' + base, depth + 1);
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        // The base's strokes come first, so a template draws over its base. An item or setting
        // given by both is taken whole from the template, not merged field by field.
        if (key == QLatin1String("drawing")) {
            QJsonArray d = merged.value(key).toArray();
            for (const QJsonValue &v : it.value().toArray())
                d.append(v);
            merged.insert(key, d);
        } else if (key == QLatin1String("items") || key == QLatin1String("settings")) {
            QJsonObject m = merged.value(key).toObject();
            const QJsonObject own = it.value().toObject();
            for (auto jt = own.begin(); jt != own.end(); ++jt)
                m.insert(jt.key(), jt.value());
            merged.insert(key, m);
        } else if (key != QLatin1String("extends")) {
            merged.insert(key, it.value());
        }
    }
    return merged;
}

MmBox readBox(const QString &path, const QString &item, const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    // Exactly four entries are required. Entries that are not numbers read as 0.
    if (a.size() != 4)
        fail(path, QStringLiteral("item %1: a box is [x, y, w, h] in mm").arg(item));
    return MmBox{a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble()};
}

ItemPlacement readPlacement(const QString &path, const QString &name, const QJsonValue &v)
{
    ItemPlacement p;
    p.name = name;
    // A bare [x, y, w, h] is a shown and printed item with every other attribute at its default.
    if (v.isArray()) {
        p.box = readBox(path, name, v);
        return p;
    }
    const QJsonObject o = v.toObject();
    p.box = readBox(path, name, o.value(QStringLiteral("box")));
    p.show = o.value(QStringLiteral("show")).toInt(1) != 0;
    // "print" defaults to the value of "show", so a hidden item also stays off the print unless
    // the source asks otherwise.
    p.print = o.value(QStringLiteral("print")).toInt(p.show ? 1 : 0) != 0;
    p.fontName = o.value(QStringLiteral("font")).toString();
    p.fontSizePt = o.value(QStringLiteral("size")).toDouble(0);
    p.bold = o.value(QStringLiteral("bold")).toInt(0) != 0;
    p.pitchMm = o.value(QStringLiteral("pitch")).toDouble(0);
    p.wrap = o.value(QStringLiteral("wrap")).toInt(0);
    p.lineHeightMm = o.value(QStringLiteral("lineHeight")).toDouble(0);
    p.centre = o.value(QStringLiteral("centre")).toBool(false);
    p.fullWidth = o.value(QStringLiteral("fullWidth")).toBool(false);
    p.initValue = o.value(QStringLiteral("init")).toString();
    if (o.contains(QStringLiteral("barcode"))) {
        static const QHash<QString, QString> types = {{QStringLiteral("code128"), QStringLiteral("BARCODE")},
                                                      {QStringLiteral("qr"), QStringLiteral("QRCODE")},
                                                      {QStringLiteral("pdf417"), QStringLiteral("PDF417")}};
        // An unknown barcode name maps to "", which fails just below. Without the key, barType
        // stays empty and the kind's own type is used.
        p.barType = types.value(o.value(QStringLiteral("barcode")).toString());
        if (p.barType.isEmpty())
            fail(path, QStringLiteral("item %1: \"barcode\" is code128, qr or pdf417").arg(name));
    }
    p.barSource = o.value(QStringLiteral("source")).toString();
    p.barText = o.value(QStringLiteral("text")).toString();
    // -1 stands for no "quiet" key; writeDatabaseContent then stores a null BarQuiet.
    p.barQuietMm = o.value(QStringLiteral("quiet")).toDouble(-1);
    p.barHrt = o.value(QStringLiteral("hrt")).toBool(false);
    return p;
}

// The eleven amount cells from the highest place down to 分, in the same order as kCellCaptions.
const QStringList kCellSuffixes = {
    QStringLiteral("YY"), QStringLiteral("QW"), QStringLiteral("BW"), QStringLiteral("SW"),
    QStringLiteral("WY"), QStringLiteral("QY"), QStringLiteral("BY"), QStringLiteral("SY"),
    QStringLiteral("Y"),  QStringLiteral("J"),  QStringLiteral("F")};

TemplateSource loadTemplate(const QString &path, const ContentSet &set)
{
    const QJsonObject o = mergedTemplate(path);
    TemplateSource t;
    t.file = path;
    t.id = o.value(QStringLiteral("id")).toInt(0);
    // A missing or non-numeric "id" reads as 0 and fails, as does a negative one.
    if (t.id <= 0)
        fail(path, QStringLiteral("\"id\" must be a positive number"));
    t.kind = o.value(QStringLiteral("kind")).toString();
    // Kinds must be loaded before templates; loadContent reads the items folder first.
    const KindSource *kind = set.kind(t.kind);
    if (!kind)
        fail(path, QStringLiteral("unknown kind \"%1\"").arg(t.kind));
    t.last = o.value(QStringLiteral("name")).toString();
    if (t.last.isEmpty())
        fail(path, QStringLiteral("no \"name\""));
    t.image = o.value(QStringLiteral("image")).toString();
    // Without "image" the name is the kind's code, then the id, then ".jpg": kind code "zp" and id
    // 12 give "zp12.jpg".
    if (t.image.isEmpty())
        t.image = CheckTypeCatalog::getTypeCodeByTypeName(t.kind) + QString::number(t.id) + QStringLiteral(".jpg");
    t.source = o.value(QStringLiteral("source")).toString();
    const QJsonArray paper = o.value(QStringLiteral("paper")).toArray();
    if (paper.size() != 2 || paper.at(0).toDouble() <= 0 || paper.at(1).toDouble() <= 0)
        fail(path, QStringLiteral("\"paper\" is [width, height] in mm"));
    t.paperWMm = paper.at(0).toDouble();
    t.paperHMm = paper.at(1).toDouble();
    t.tWidthPx = o.value(QStringLiteral("screenWidth")).toInt(780);
    // The screen height is never read from the source. It is derived from the paper height at the
    // template's pixels per mm, so the picture keeps the paper's shape.
    t.tHeightPx = int(std::lround(t.paperHMm * t.pxPerMm()));
    t.hvPrint = o.value(QStringLiteral("hvPrint")).toInt(0);
    t.enabled = o.value(QStringLiteral("enabled")).toBool(true);
    t.isDefault = o.value(QStringLiteral("default")).toBool(false);
    // A default template is common unless the source says otherwise.
    t.common = o.value(QStringLiteral("common")).toBool(t.isDefault);
    t.checkBoxs = o.value(QStringLiteral("checkBoxs")).toString();
    const QJsonObject colors = o.value(QStringLiteral("colors")).toObject();
    if (colors.contains(QStringLiteral("paper")))
        t.paperColor = QColor(colors.value(QStringLiteral("paper")).toString());
    if (colors.contains(QStringLiteral("ink")))
        t.inkColor = QColor(colors.value(QStringLiteral("ink")).toString());
    const QJsonObject font = o.value(QStringLiteral("font")).toObject();
    // Without a "font" object the template keeps the defaults TemplateSource starts with.
    t.fontName = font.value(QStringLiteral("name")).toString(t.fontName);
    t.fontSizePt = font.value(QStringLiteral("size")).toDouble(t.fontSizePt);

    for (const QJsonValue &v : o.value(QStringLiteral("drawing")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.isEmpty())
            continue;
        Stroke s;
        s.op = a.at(0).toString();
        bool hasText = false;
        // Numbers go to nums in order. The first string is the text and any later string the
        // alignment, the last one winning. Mixed orders such as ["T", "text", 10, 20, 30, 5] are
        // read the same way.
        for (int i = 1; i < a.size(); ++i) {
            if (a.at(i).isDouble()) {
                s.nums << a.at(i).toDouble();
            } else if (!hasText) {
                s.text = a.at(i).toString();
                hasText = true;
            } else {
                s.align = a.at(i).toString();
            }
        }
        // Each operation needs at least as many numbers as it reads without a default. A, the
        // amount row, needs five; every other operation needs four. Unknown operations and empty
        // arrays inside the list are handled differently: unknown operations fail, empty arrays
        // were already skipped.
        static const QHash<QString, int> minNums = {{"L", 4}, {"D", 4}, {"R", 4}, {"F", 4}, {"T", 4}, {"A", 5}};
        if (!minNums.contains(s.op) || s.nums.size() < minNums.value(s.op))
            fail(path, QStringLiteral("bad drawing step %1").arg(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))));
        t.drawing << s;
    }

    QHash<QString, ItemPlacement> placed;
    auto place = [&](const ItemPlacement &p) {
        // Every placement must name an item of the template's kind, and a barcode's source must be
        // an item of the same kind.
        const ItemSource *item = kind->find(p.name);
        if (!item)
            fail(path, QStringLiteral("item %1 is not an item of %2").arg(p.name, t.kind));
        if (!p.barSource.isEmpty() && !kind->find(p.barSource))
            fail(path, QStringLiteral("item %1 carries %2, which is not an item of %3").arg(p.name, p.barSource, t.kind));
        // A barcode type may only be given to an item for which barcodeKindOf accepts the kind's
        // own type.
        if (!p.barType.isEmpty() && !barcodeKindOf(item->type, nullptr))
            fail(path, QStringLiteral("item %1 is no barcode item of %2").arg(p.name, t.kind));
        ItemPlacement q = p;
        q.name = item->name;
        // Keyed by the upper-cased name and stored with the kind's spelling. A later placement of
        // the same item in any letter case replaces an earlier one.
        placed.insert(item->name.toUpper(), q);
    };
    // Digit cells: "cells": [{"prefix": "zd", "box": [x, y, cellW, h]}] gives
    // zdYY .. zdF side by side, each centred in its cell.
    for (const QJsonValue &v : o.value(QStringLiteral("cells")).toArray()) {
        // A box [100, 20, 5, 8] with prefix "zd" places zdYY at x 100, zdQW at 105 and so on, up
        // to zdF at 150, each 5 × 8 mm.
        const QJsonObject c = v.toObject();
        const QString prefix = c.value(QStringLiteral("prefix")).toString();
        const MmBox first = readBox(path, prefix + QStringLiteral(" cells"), c.value(QStringLiteral("box")));
        for (int i = 0; i < kCellSuffixes.size(); ++i) {
            ItemPlacement p;
            p.name = prefix + kCellSuffixes.at(i);
            p.box = MmBox{first.xMm + i * first.wMm, first.yMm, first.wMm, first.hMm};
            p.centre = true;
            p.fullWidth = c.value(QStringLiteral("fullWidth")).toBool(false);
            p.fontSizePt = c.value(QStringLiteral("size")).toDouble(0);
            p.show = c.value(QStringLiteral("show")).toInt(1) != 0;
            p.print = p.show;
            place(p);
        }
    }
    // Items are placed after cells, so an "items" entry for a cell name replaces that cell's
    // generated placement.
    const QJsonObject items = o.value(QStringLiteral("items")).toObject();
    for (auto it = items.begin(); it != items.end(); ++it)
        place(readPlacement(path, it.key(), it.value()));
    // One row per item of the kind, in the kind's order.
    for (const ItemSource &item : kind->items) {
        // Items the template does not place get a hidden placement. The result has exactly one
        // placement per kind item, in the kind's order, and writeDatabaseContent prints them in
        // that order.
        ItemPlacement p = placed.value(item.name.toUpper(), hiddenPlacement(item.name));
        // Tick boxes are centred on the width of "√" in layoutGeometry rather than a digit's.
        p.tick = item.type.compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0;
        t.items << p;
    }

    const QJsonObject settings = o.value(QStringLiteral("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        // Only settings starting with "cfg", in any letter case, are accepted, because
        // buildCheckIniFile copies only DMTable rows named like 'cfg%' into the check INI.
        if (!it.key().startsWith(QLatin1String("cfg"), Qt::CaseInsensitive))
            fail(path, QStringLiteral("template setting %1 must begin with \"cfg\"").arg(it.key()));
        // A value that is not a JSON string becomes "".
        t.settings.append({it.key(), it.value().toString()});
    }
    return t;
}

int tenth(double mm)
{
    // Millimetres to 0.1 mm, rounded half away from zero: 12.34 mm gives 123 and 12.35 mm gives
    // 124.
    return int(std::lround(mm * 10.0));
}

int px(double mm, double scale)
{
    return int(std::lround(mm * scale));
}

double effectiveSizePt(const TemplateSource &t, const ItemPlacement &p)
{
    // A placement's size of 0 or less falls back to the template's size.
    return p.fontSizePt > 0 ? p.fontSizePt : t.fontSizePt;
}

QFont formFont(double heightPx, bool bold = false)
{
    QFont f(FontMap::mappedFamily(QStringLiteral("宋体")));
    // The pixel size is rounded and kept at least 1, so a tiny scale still yields a valid font.
    f.setPixelSize(std::max(1, int(std::lround(heightPx))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

const QStringList kCellCaptions = {
    QStringLiteral("亿"), QStringLiteral("千"), QStringLiteral("百"), QStringLiteral("十"),
    QStringLiteral("万"), QStringLiteral("千"), QStringLiteral("百"), QStringLiteral("十"),
    QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")};

} // namespace

const ItemSource *KindSource::find(const QString &name) const
{
    // A linear search ignoring letter case that returns the first match. The pointer lives only as
    // long as items is unchanged.
    for (const ItemSource &i : items)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const ItemPlacement *TemplateSource::find(const QString &name) const
{
    for (const ItemPlacement &i : items)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const KindSource *ContentSet::kind(const QString &k) const
{
    // Kind names compare exactly, letter case included, unlike item names.
    for (const KindSource &s : kinds)
        if (s.kind == k)
            return &s;
    return nullptr;
}

ContentSet loadContent(const QString &root)
{
    ContentSet set;
    // Items come before templates because loadTemplate checks each template's kind and items
    // against the loaded kinds.
    for (const QString &f : jsonFiles(root + QStringLiteral("/items"))) {
        KindSource k = loadKind(f);
        if (set.kind(k.kind))
            fail(f, QStringLiteral("kind %1 has a second item file").arg(k.kind));
        set.kinds << k;
    }
    QHash<int, QString> ids;
    for (const QString &f : jsonFiles(root + QStringLiteral("/templates"))) {
        // Files beginning "_" are bases that templates extend.
        if (QFileInfo(f).fileName().startsWith(u'_'))
            continue;
        TemplateSource t = loadTemplate(f, set);
        // Template ids must be unique across files. The message names the file that took the id
        // first.
        if (ids.contains(t.id))
            fail(f, QStringLiteral("id %1 is taken by %2").arg(t.id).arg(ids.value(t.id)));
        ids.insert(t.id, f);
        set.templates << t;
    }
    // Sorted by id, so rows and pictures come out in id order whatever the file names are.
    std::sort(set.templates.begin(), set.templates.end(),
              [](const TemplateSource &a, const TemplateSource &b) { return a.id < b.id; });
    return set;
}

ItemPlacement hiddenPlacement(const QString &name)
{
    ItemPlacement p;
    p.name = name;
    // A small box near the top-left corner, neither shown nor printed. It gives every kind item a
    // ckControl row with a valid box.
    p.box = MmBox{2, 2, 30, 5};
    p.show = false;
    p.print = false;
    return p;
}

// Width of text in mm as the printer device measures it: whole dots at the
// house resolution, the family mapped as the program maps it at start (so
// the rows do not depend on whether the mapping is installed).
static double printedWidthMm(const QString &fontName, double sizePt, bool bold, const QString &text)
{
    DeviceFont f;
    f.family = FontMap::mappedFamily(fontName.isEmpty() ? DeviceFont{}.family : fontName);
    // The engine takes whole point sizes, so 10.4 pt is measured as 10.
    f.pointSize = int(std::lround(sizePt));
    f.bold = bold;
    int dots = 0;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QImage probe(1, 1, QImage::Format_RGB32);
        // 180 dpi is 180 / 0.0254 ≈ 7086.6 dots per metre, rounded to 7087, so the metrics are
        // those of that device.
        const int dotsPerMetre = int(std::lround(kLayoutDpi / 0.0254));
        probe.setDotsPerMeterX(dotsPerMetre);
        probe.setDotsPerMeterY(dotsPerMetre);
        // The width of "x" goes through halfWidthCharWidth. Other text is measured by its advance.
        dots = text == QLatin1String("x") ? halfWidthCharWidth(f, &probe)
                                          : QFontMetrics(qFontFor(f), &probe).horizontalAdvance(text);
    } else {
        // No font access without a GUI application: in the CJK fonts an
        // ASCII letter is half an em, anything else a full em.
        const double emDots = f.pointSize * kLayoutDpi / 72.0;
        double units = 0;
        for (const QChar c : text)
            units += c.unicode() < 0x80 ? 0.5 : 1.0;
        // At 12 pt an em is 12 × 180 / 72 = 30 dots, so "中" gives 30 dots = 4.233 mm and "x" gives
        // 15 dots = 2.117 mm.
        dots = int(std::lround(emDots * units));
    }
    return dots * 25.4 / kLayoutDpi;
}

// Height of a printed line in mm as the device measures it: the font's
// ascent plus descent (what a PDF's text layer gives as a word's box), the
// glyphs' top at CtlY.
static double printedLineMm(const QString &fontName, int sizePt, bool bold)
{
    DeviceFont f;
    f.family = FontMap::mappedFamily(fontName.isEmpty() ? DeviceFont{}.family : fontName);
    f.pointSize = sizePt;
    f.bold = bold;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QImage probe(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = int(std::lround(kLayoutDpi / 0.0254));
        probe.setDotsPerMeterX(dotsPerMetre);
        probe.setDotsPerMeterY(dotsPerMetre);
        const QFontMetricsF fm(qFontFor(f), &probe);
        // Ascent plus descent in dots, converted back to mm at 180 dpi.
        return (fm.ascent() + fm.descent()) * 25.4 / kLayoutDpi;
    }
    // The CJK fonts' ascent and descent: 1.151 and 0.286 em.
    return 1.437 * sizePt * kMmPerPt;
}

// With the fallback metrics a 12 pt item in a 5 mm high box tries 12 pt (6.08 mm), 11 pt (5.58 mm)
// and 10 pt (5.07 mm), and settles on 9 pt (4.56 mm). Wrapped items keep their size because their
// lines are handled by the break settings.
int printedSizePt(const TemplateSource &t, const ItemPlacement &p)
{
    // A single line must fit its box's height: the size comes down to the
    // largest whole size whose line does (never below 6 pt).
    int size = int(std::lround(effectiveSizePt(t, p)));
    if (p.wrap > 0)
        return size;
    const QString fontName = p.fontName.isEmpty() ? t.fontName : p.fontName;
    while (size > 6 && printedLineMm(fontName, size, p.bold) > p.box.hMm)
        --size;
    return size;
}

WrapFit fitLongValue(const TemplateSource &t, const ItemPlacement &p, int longChars, double previousMinHalfMm,
                     double previousMaxHalfMm)
{
    // Only single-line, left-aligned items with a known long length are wrapped here. Centred
    // cells, equal-width rows and items that already wrap return an empty fit, whose breakNum is
    // 0.
    if (longChars <= 0 || p.wrap > 0 || p.pitchMm > 0 || p.centre)
        return {};
    const QString fontName = p.fontName.isEmpty() ? t.fontName : p.fontName;
    const int size = printedSizePt(t, p);
    const double em = printedWidthMm(fontName, size, p.bold, QStringLiteral("中"));
    // With a 40 mm box and a 4.233 mm em, floor(9.45) = 9 characters fit, so a 12-character name
    // goes on to wrap.
    if (std::floor(p.box.wMm / em) >= longChars)
        return {}; // fits on one line
    // The first line starts where the single line does: centred.
    const double top = p.box.yMm + (p.box.hMm - printedLineMm(fontName, size, p.bold)) / 2;
    const double bottom = p.box.yMm + p.box.hMm;
    // Break sizes are tried from the item's own size down to 6 pt. The first size whose lines all
    // fit between the centred first line's top and the box's bottom is taken.
    for (int b = size; b >= 6; --b) {
        // The first line is shifted by the previous item's font, the others
        // by the break font: CtlX keeps the smaller shift, so the line with
        // the larger one starts that much right of the box.
        const double breakHalfMm = printedWidthMm(fontName, b, p.bold, QStringLiteral("x"));
        const double indent = 2 * (std::max(previousMaxHalfMm, breakHalfMm) - std::min(previousMinHalfMm, breakHalfMm));
        // Each line loses the indent on the left. A width smaller than one em after the indent
        // skips that size.
        const int perLine = int(std::floor((p.box.wMm - indent) / em));
        if (perLine < 1)
            continue;
        // Ceiling division: 12 characters at 9 per line need 2 lines.
        const int lines = (longChars + perLine - 1) / perLine;
        const double lineBox = printedLineMm(fontName, b, p.bold);
        const double emB = b * kMmPerPt;
        // Lines as far apart as the box allows, at most a line's height, at
        // least an em, so glyphs never overlap.
        double lh = lines > 1 ? (bottom - top - lineBox) / (lines - 1) : lineBox;
        lh = std::min(lh, lineBox);
        if (lh >= emB && top + (lines - 1) * lh + lineBox <= bottom)
            return {perLine, b, std::floor(lh * 10) / 10, 2 * std::min(previousMinHalfMm, breakHalfMm), breakHalfMm};
    }
    return {};
}

// Where the ink of text like inkText is centred below the top of its line,
// in mm, as the 180 dpi device measures the font.
static double inkCentreMm(const QString &fontName, int sizePt, bool bold, const QString &inkText)
{
    DeviceFont f;
    f.family = FontMap::mappedFamily(fontName.isEmpty() ? DeviceFont{}.family : fontName);
    f.pointSize = sizePt;
    f.bold = bold;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QImage probe(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = int(std::lround(kLayoutDpi / 0.0254));
        probe.setDotsPerMeterX(dotsPerMetre);
        probe.setDotsPerMeterY(dotsPerMetre);
        // lineMetricsOn measures the ink of the given text on the 180 dpi probe, and the result is
        // converted to mm.
        return lineMetricsOn(f, &probe).inkCentre(inkText) * 25.4 / kLayoutDpi;
    }
    // The CJK fonts: ink centred about 0.77 em below the line's top.
    return 0.77 * sizePt * kMmPerPt;
}

LayoutGeometry layoutGeometry(const TemplateSource &t, const ItemPlacement &p, double shiftMm, const QString &inkText)
{
    const double scale = t.pxPerMm();
    LayoutGeometry g;
    // Screen positions scale the mm box by the template's pixels per mm; the print positions below
    // use 0.1 mm.
    g.srcXPx = px(p.box.xMm, scale);
    g.srcYPx = px(p.box.yMm, scale);
    g.srcWPx = px(p.box.wMm, scale);
    g.srcHPx = px(p.box.hMm, scale);

    // The printer writes a line with the top of its font's ascent at CtlY:
    // a single line is centred in its box by its ink (the digits' or the
    // Chinese characters'), so it sits in the middle of the form's box
    // whatever the font's ascent and descent.
    const int sizePt = printedSizePt(t, p);
    const QString lineFont = p.fontName.isEmpty() ? t.fontName : p.fontName;
    const double lineMm = printedLineMm(lineFont, sizePt, p.bold);
    double dy = 0;
    if (p.wrap <= 0) {
        // An empty or blank sample is centred as if it were "国", so Chinese text sits mid-box.
        const QString ink = inkText.trimmed().isEmpty() ? QStringLiteral("国") : inkText;
        // With the fallback metrics, a 9 pt line in an 8 mm box has its ink 0.77 × 3.175 = 2.445
        // mm below the top, so dy = 4 − 2.445 = 1.555 mm.
        dy = p.box.hMm / 2 - inkCentreMm(lineFont, sizePt, p.bold, ink);
        // The whole line stays inside the box.
        dy = std::clamp(dy, 0.0, std::max(0.0, p.box.hMm - lineMm));
    }

    const QString fontName = p.fontName.isEmpty() ? t.fontName : p.fontName;
    const double halfMm = printedWidthMm(fontName, sizePt, p.bold, QStringLiteral("x"));
    // A digit cell or an equal-width cell holds one character, centred; a
    // tick box prints "√", wider than a digit in the CJK fonts.
    double charMm = p.fullWidth ? 2 * halfMm : halfMm;
    if (p.tick)
        charMm = printedWidthMm(fontName, sizePt, p.bold, QStringLiteral("√"));
    double dx = 0;
    // A cell is centred in its box. An equal-width row centres each character in its pitch
    // instead, so the first character starts at the middle of the first pitch cell.
    if (p.centre && p.box.wMm > charMm)
        dx = (p.box.wMm - charMm) / 2;
    else if (p.pitchMm > charMm)
        dx = (p.pitchMm - charMm) / 2;
    // The print engine starts every text two half-width letters right of
    // CtlX, so CtlX stands that far left of where the text is meant to
    // begin. Positions on the paper are never negative, so a box at the very
    // left edge keeps CtlX 0 and prints that little bit right.
    if (shiftMm < 0)
        shiftMm = 2 * halfMm;
    // For a box at x 20 mm the fallback gives CtlX = tenth(20 − 3.104) = 169.
    g.ctlXTenthMm = std::max(0, tenth(p.box.xMm + dx - shiftMm));
    g.ctlYTenthMm = std::max(0, tenth(p.box.yMm + dy));
    // The print box the engine fits a value into: from where the item's own
    // font starts its text (CtlX + two half-width letters) to the box's right
    // edge (less the centring of a cell), from CtlY to the box's bottom. The
    // 0.1 mm are rounded inwards.
    const double boxLeftMm = g.ctlXTenthMm / 10.0 + 2 * halfMm;
    const double boxRightMm = p.box.xMm + p.box.wMm - (p.centre || p.pitchMm > 0 ? 0 : dx);
    // The small epsilon keeps an exact result such as 12.3 mm from flooring to 122 through
    // floating error. Width and height are kept at least 1.
    g.ctlWTenthMm = std::max(1, int(std::floor((boxRightMm - boxLeftMm) * 10 + 1e-6)));
    g.ctlHTenthMm = std::max(1, int(std::floor((p.box.yMm + p.box.hMm - g.ctlYTenthMm / 10.0) * 10 + 1e-6)));
    return g;
}

void writeDatabaseContent(DbConnection &conn, const ContentSet &content)
{
    for (const KindSource &k : content.kinds) {
        for (const ItemSource &i : k.items) {
            // One NameDict row per kind item, with names upper-cased as the layout rows store
            // them.
            conn.exec(QStringLiteral("insert into NameDict (CheckTypeName, CtlName, CtlLabel, PrintItem, ShowOrd, "
                                     "Groups, CtlType, CtlData) values (:kind, :name, :label, :print, :ord, "
                                     ":groups, :type, :data)"),
                      {{QStringLiteral("kind"), k.kind},
                       {QStringLiteral("name"), i.name.toUpper()},
                       {QStringLiteral("label"), i.label},
                       {QStringLiteral("print"), i.printable ? 1 : 0},
                       {QStringLiteral("ord"), i.showOrd},
                       {QStringLiteral("groups"), i.group},
                       {QStringLiteral("type"), i.type},
                       {QStringLiteral("data"), i.sample}});
        }
    }
    for (const TemplateSource &t : content.templates) {
        // Every template starts with no overall offset, empty input colours and ShowOrd equal to
        // its id. IniFile already names <id>.ini, so OpenCheckInif rebuilds the cache only when
        // the file is missing or incomplete.
        conn.exec(QStringLiteral(
                      "insert into CKTypeTable (CheckTypeID, TypeName, TypeDescribe, ImgFile, XMove, YMove, "
                      "THeight, TWidth, HVPrint, Visiable, IsDefault, CheckBoxs, ShowOrd, InputBgColor, "
                      "InputFtColor, PreImgURL, TypeFirstName, PWidth, PHeight, IsCommon, IniFile) values "
                      "(:id, :full, :last, :img, 0, 0, :th, :tw, :hv, :vis, :def, :boxes, :ord, '', '', :src, "
                      ":first, :pw, :ph, :common, :ini)"),
                  {{QStringLiteral("id"), t.id},
                   {QStringLiteral("full"), CheckTypeCatalog::fullTypeName(t.kind, t.last)},
                   {QStringLiteral("last"), t.last},
                   {QStringLiteral("img"), t.image},
                   {QStringLiteral("th"), t.tHeightPx},
                   {QStringLiteral("tw"), t.tWidthPx},
                   {QStringLiteral("hv"), t.hvPrint},
                   {QStringLiteral("vis"), t.enabled ? CatalogValue::Enabled : CatalogValue::Hidden},
                   {QStringLiteral("def"), t.isDefault ? CatalogValue::Default : CatalogValue::NotDefault},
                   {QStringLiteral("boxes"), t.checkBoxs},
                   {QStringLiteral("ord"), t.id},
                   // The designer shows where the picture comes from.
                   {QStringLiteral("src"), QStringLiteral("data/content/templates/") + QFileInfo(t.file).fileName()},
                   {QStringLiteral("first"), t.kind},
                   {QStringLiteral("pw"), tenth(t.paperWMm)},
                   {QStringLiteral("ph"), tenth(t.paperHMm)},
                   {QStringLiteral("common"), t.common ? CatalogValue::Common : CatalogValue::NotCommon},
                   {QStringLiteral("ini"), QString::number(t.id) + QStringLiteral(".ini")}});

        // Never null: loadTemplate accepted the template only for a loaded kind.
        const KindSource *kind = content.kind(t.kind);
        // The engine shifts a line by the font the printer had before the
        // item's own (the previous printed item's; 宋体 9 pt at the top of a
        // page): follow the print order as a bill with every item filled in.
        // After a long name the font before the next item is the name's own
        // (one line) or its break font (wrapped): CtlX allows for the smaller
        // shift, so a text never starts left of its box.
        double previousMinHalfMm = printedWidthMm(DeviceFont{}.family, DeviceFont{}.pointSize, false, QStringLiteral("x"));
        double previousMaxHalfMm = previousMinHalfMm;
        // Items go in the kind's order, the order the bill prints, so each item's shift follows
        // from the item printed before it.
        for (const ItemPlacement &p : t.items) {
            const ItemSource *item = kind->find(p.name);
            const double sizePt = printedSizePt(t, p);
            const QString fontName = p.fontName.isEmpty() ? t.fontName : p.fontName;
            const double ownHalfMm = printedWidthMm(fontName, sizePt, p.bold, QStringLiteral("x"));
            // Only printable TEXT and CHECKBOX items that are shown and printed print with their
            // font and change the font the next item starts from.
            const bool prints = p.print && p.show && item->printable
                && (item->type.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0
                    || item->type.compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0);
            const bool wraps = p.wrap > 0;
            // Without a line height a wrapped line is 1.25 times the size: 10 pt gives 4.41 mm,
            // stored as 44.
            double lineMm = p.lineHeightMm > 0 ? p.lineHeightMm : sizePt * kMmPerPt * 1.25;
            // A long name in a single-line box wraps into it.
            const WrapFit fit =
                prints ? fitLongValue(t, p, item->longChars, previousMinHalfMm, previousMaxHalfMm) : WrapFit{};
            double shiftMm = 2 * ownHalfMm; // an equal-width row measures its own font
            // Equal-width rows keep their own font's shift. A printed wrapped item starts from the
            // smaller of the previous font and its own, and a single line from the previous font's
            // smaller shift.
            if (prints && p.pitchMm <= 0)
                shiftMm = fit.breakNum > 0 ? fit.shiftMm
                                           : 2 * (wraps ? std::min(previousMinHalfMm, ownHalfMm) : previousMinHalfMm);
            if (prints) {
                previousMinHalfMm = previousMaxHalfMm = ownHalfMm;
                // After a fitted long value the next item may follow either the item's own font or
                // its break font, so both bounds are kept.
                if (fit.breakNum > 0) {
                    previousMinHalfMm = std::min(ownHalfMm, fit.breakHalfMm);
                    previousMaxHalfMm = std::max(ownHalfMm, fit.breakHalfMm);
                }
            }
            LayoutGeometry g = layoutGeometry(t, p, shiftMm, item->sample);
            const QString ctlType = p.barType.isEmpty() ? item->type : p.barType;
            // Barcode rows, from the kind's type or the template's barcode choice, ignore the text
            // geometry: the symbol fills the item box exactly.
            if (barcodeKindOf(ctlType, nullptr)) {
                // A symbol fills its box: the print box is the item box.
                g.ctlXTenthMm = tenth(p.box.xMm);
                g.ctlYTenthMm = tenth(p.box.yMm);
                g.ctlWTenthMm = tenth(p.box.wMm);
                g.ctlHTenthMm = tenth(p.box.hMm);
            }
            // Wrapped items break at their own size. A fitted long value overrides the break
            // count, size and line height with what fitLongValue found.
            int breakSize = wraps ? int(std::lround(sizePt)) : 0;
            QString breakNum = wraps ? QString::number(p.wrap) : QString();
            if (fit.breakNum > 0) {
                breakSize = fit.breakSizePt;
                breakNum = QString::number(fit.breakNum);
                lineMm = fit.lineMm;
            }
            conn.exec(QStringLiteral(
                          "insert into ckControl (CheckTypeID, CtlName, CtlCName, CtlX, CtlY, CtlFontName, "
                          "CtlFontSize, CtlFontColor, BreakFontSize, Bold, Italic, UnderLine, FitParam, BreakNum, "
                          "ShowOrd, CtlType, CtlH, CtlW, CtlLH, SrcX, SrcY, SrcH, SrcW, NeedPrint, NeedShow, "
                          "InitValue, BarSource, BarText, BarQuiet, BarHRT) values (:id, :name, :cname, :x, :y, "
                          ":font, :size, '0', :bsize, :bold, 0, 0, :fit, :brk, :ord, :type, :h, :w, :lh, :sx, :sy, "
                          ":sh, :sw, :np, :ns, :init, :bsrc, :btext, :bquiet, :bhrt)"),
                      {{QStringLiteral("id"), t.id},
                       {QStringLiteral("name"), item->name.toUpper()},
                       {QStringLiteral("cname"), item->label},
                       {QStringLiteral("x"), g.ctlXTenthMm},
                       {QStringLiteral("y"), g.ctlYTenthMm},
                       {QStringLiteral("font"), p.fontName.isEmpty() ? t.fontName : p.fontName},
                       {QStringLiteral("size"), int(std::lround(sizePt))},
                       {QStringLiteral("bsize"), breakSize},
                       {QStringLiteral("bold"), p.bold ? 1 : 0},
                       {QStringLiteral("fit"), p.pitchMm > 0 ? QString::number(tenth(p.pitchMm)) : QString()},
                       {QStringLiteral("brk"), breakNum},
                       {QStringLiteral("ord"), item->showOrd},
                       {QStringLiteral("type"), ctlType},
                       {QStringLiteral("h"), g.ctlHTenthMm},
                       {QStringLiteral("w"), g.ctlWTenthMm},
                       {QStringLiteral("lh"), wraps || fit.breakNum > 0 ? tenth(lineMm) : 0},
                       {QStringLiteral("sx"), g.srcXPx},
                       {QStringLiteral("sy"), g.srcYPx},
                       {QStringLiteral("sh"), g.srcHPx},
                       {QStringLiteral("sw"), g.srcWPx},
                       {QStringLiteral("np"), p.print ? 1 : 0},
                       {QStringLiteral("ns"), p.show ? 1 : 0},
                       {QStringLiteral("init"), p.initValue},
                       {QStringLiteral("bsrc"), p.barSource.toUpper()},
                       {QStringLiteral("btext"), p.barText},
                       {QStringLiteral("bquiet"), p.barQuietMm >= 0 ? QVariant(tenth(p.barQuietMm)) : QVariant()},
                       {QStringLiteral("bhrt"), p.barHrt ? 1 : 0}});
        }
        // Settings are stored with their names as given; lookups ignore letter case.
        for (const auto &[name, value] : t.settings) {
            conn.exec(QStringLiteral("insert into DMTable (CheckTypeID, DMName, DMValue) values (:id, :name, :value)"),
                      {{QStringLiteral("id"), t.id}, {QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
        }
    }
}

void writeDatabaseContent(DbConnection &conn)
{
    // Loads the content from loadContent's default root and writes all of it in one pass.
    writeDatabaseContent(conn, loadContent());
}

QImage drawTemplatePicture(const TemplateSource &t)
{
    // A height of 0 or less falls back to the paper height at the template's scale.
    const int h = t.tHeightPx > 0 ? t.tHeightPx : int(std::lround(t.paperHMm * t.pxPerMm()));
    QImage img(t.tWidthPx, h, QImage::Format_RGB32);
    img.fill(t.paperColor);
    // 3780 dots per metre is about 96 dpi.
    img.setDotsPerMeterX(3780); // 96 dpi, fixed so that the file never varies
    img.setDotsPerMeterY(3780);
    const double s = t.pxPerMm();

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    auto pen = [&](double widthMm, Qt::PenStyle style = Qt::SolidLine) {
        QPen pn(t.inkColor);
        // Strokes are at least one pixel wide, so thin lines never vanish at small scales.
        pn.setWidthF(std::max(1.0, widthMm * s));
        pn.setStyle(style);
        pn.setCapStyle(Qt::FlatCap);
        return pn;
    };
    // Turns an mm rectangle into pixels at the template's scale.
    auto rectPx = [&](double x, double y, double w, double hh) { return QRectF(x * s, y * s, w * s, hh * s); };
    auto caption = [&](const QRectF &r, const QString &text, double pt, const QString &align) {
        p.setPen(t.inkColor);
        // The caption size in points becomes pixels through mm: 9 pt is 3.175 mm times the pixels
        // per mm.
        p.setFont(formFont(pt * kMmPerPt * s));
        if (align == QLatin1String("v")) {
            // Written top to bottom, one character per line, spread over the box.
            const int n = int(text.size());
            for (int i = 0; i < n; ++i) {
                // Each character gets an equal slice of the box's height: three characters in a 30
                // mm box take 10 mm each.
                const QRectF cell(r.x(), r.y() + r.height() * i / n, r.width(), r.height() / n);
                p.drawText(cell, Qt::AlignCenter, text.mid(i, 1));
            }
            return;
        }
        // The alignment codes are "c" for centred and "r" for right; anything else, or none, is
        // left.
        Qt::Alignment a = Qt::AlignVCenter;
        if (align == QLatin1String("c"))
            a |= Qt::AlignHCenter;
        else if (align == QLatin1String("r"))
            a |= Qt::AlignRight;
        else
            a |= Qt::AlignLeft;
        p.drawText(r, a, text);
    };

    for (const Stroke &st : t.drawing) {
        const QVector<double> &n = st.nums;
        if (st.op == QLatin1String("L") || st.op == QLatin1String("D")) {
            // Line width in mm is the fifth number when given, otherwise 0.25 mm; D draws dashed.
            p.setPen(pen(n.size() > 4 ? n[4] : 0.25, st.op == QLatin1String("D") ? Qt::DashLine : Qt::SolidLine));
            p.drawLine(QPointF(n[0] * s, n[1] * s), QPointF(n[2] * s, n[3] * s));
        } else if (st.op == QLatin1String("R")) {
            p.setPen(pen(n.size() > 4 ? n[4] : 0.25));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rectPx(n[0], n[1], n[2], n[3]));
        } else if (st.op == QLatin1String("F")) {
            // A fill takes its colour from the stroke's text string.
            p.fillRect(rectPx(n[0], n[1], n[2], n[3]), QColor(st.text));
        } else if (st.op == QLatin1String("T")) {
            // Captions are 9 pt unless a fifth number gives the size.
            caption(rectPx(n[0], n[1], n[2], n[3]), st.text, n.size() > 4 ? n[4] : 9, st.align);
        } else if (st.op == QLatin1String("A")) {
            // Eleven amount cells under a row of unit captions.
            const double x = n[0], y = n[1], cw = n[2], ch = n[3], head = n[4];
            const double total = cw * kCellCaptions.size();
            p.setPen(pen(0.25));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rectPx(x, y, total, head + ch));
            p.drawLine(QPointF(x * s, (y + head) * s), QPointF((x + total) * s, (y + head) * s));
            for (int i = 1; i < kCellCaptions.size(); ++i) {
                // The 元|角 line is drawn stronger, as on the printed forms.
                p.setPen(pen(i == 9 ? 0.5 : 0.2, i == 9 ? Qt::SolidLine : Qt::DotLine));
                p.drawLine(QPointF((x + i * cw) * s, y * s), QPointF((x + i * cw) * s, (y + head + ch) * s));
            }
            for (int i = 0; i < kCellCaptions.size(); ++i)
                caption(rectPx(x + i * cw, y, cw, head), kCellCaptions.at(i), std::min(8.0, head / kMmPerPt * 0.8),
                        QStringLiteral("c"));
        }
    }
    p.end();
    return img;
}

QByteArray templatePictureJpeg(const TemplateSource &t)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The picture is encoded as JPEG at quality 90 into a memory buffer; no file is touched.
    drawTemplatePicture(t).save(&buf, "JPG", kJpegQuality);
    return bytes;
}

QStringList writePictures(const QString &imageDir, bool onlyMissing, const QStringList *onlyNames)
{
    QStringList written;
    const QDir dir(imageDir);
    // Creates the image folder and any missing parents.
    dir.mkpath(QStringLiteral("."));
    // Every start asks: reading the content sources only when a picture is
    // missing keeps a start with all pictures in place from parsing them all.
    if (onlyMissing && onlyNames
        && std::all_of(onlyNames->cbegin(), onlyNames->cend(), [&dir](const QString &name) {
               // Blank names count as satisfied. The sources are parsed only when some listed
               // picture is missing or unreadable.
               return name.trimmed().isEmpty() || SystemPictures::isReadablePicture(dir.filePath(name));
           }))
        return written;
    const ContentSet content = loadContent();
    for (const TemplateSource &t : content.templates) {
        // With a name list, only templates whose image name is on it, ignoring letter case, are
        // drawn.
        if (onlyNames && !onlyNames->contains(t.image, Qt::CaseInsensitive))
            continue;
        const QString path = dir.filePath(t.image);
        if (onlyMissing && SystemPictures::isReadablePicture(path))
            continue;
        // QSaveFile replaces the file only on commit, so a failed write leaves the old picture
        // whole. Any failure throws DbError naming the path.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(templatePictureJpeg(t)) < 0 || !f.commit())
            throw DbError(QStringLiteral("Cannot write the picture %1").arg(path));
        // Returns the image names actually written, in template id order.
        written << t.image;
    }
    return written;
}

} // namespace ContentBuilder
