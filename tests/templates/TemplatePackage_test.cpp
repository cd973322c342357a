/*
 * Tests that exporting check templates to a package file and importing them back restores every
 * catalogue column, layout row, setting and picture, and that hostile, damaged or foreign package
 * files are refused without harming the database or the Image folder. The fixture builds a blank
 * package in a fresh run directory, gives the first cheque template unusual values, a NULL, a
 * multi-line setting and a picture, and provides helpers to snapshot a template, export, tamper
 * with a package through its own database connection, and import every template a Reader lists.
 * Most tests export first, then remove or alter the template or the package, import, and compare
 * snapshots, summaries or file hashes.
 */
#include "templates/TemplatePackage.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateCatalogWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include "support/SmallDisk.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include <utility>

using namespace TemplatePackage;

namespace {

// Builds a small real JPEG in memory at quality 80, used wherever a test needs a picture that
// decodes.
QByteArray jpegBytes(int w = 120, int h = 60, QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // The diagonal line gives the picture some detail beyond one flat colour. The QPainter is a
    // temporary, so painting ends at the end of this statement, before the image is saved.
    QPainter(&image).drawLine(0, 0, w, h);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// A JPEG whose frame header claims another size than its data holds.
QByteArray jpegClaiming(int w, int h)
{
    // Starts from the default 120x60 picture, so the scan data stays small while the header claims
    // the new size.
    QByteArray bytes = jpegBytes();
    // Starts at 2 to step over the start-of-image marker. The bound i + 9 < size keeps the bytes
    // written below, up to i + 8, inside the array.
    for (int i = 2; i + 9 < bytes.size(); ++i) {
        const uchar m = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
            // After the marker come two length bytes and one precision byte, then height and width
            // as big-endian 16-bit values. For 60000 (0xEA60) the two bytes written are 0xEA and
            // 0x60.
            bytes[i + 5] = char(h >> 8);
            bytes[i + 6] = char(h & 0xFF);
            bytes[i + 7] = char(w >> 8);
            bytes[i + 8] = char(w & 0xFF);
            // Only the first frame header found is patched.
            break;
        }
    }
    return bytes;
}

// Hex text makes a failed comparison readable in the test output.
QString sha256(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// A missing or unreadable file gives empty bytes, so its hash differs from the hash of any real
// picture.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns from this helper only, so the calling test goes on after a
// failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test gets its own run directory and a database connection to it. The catalogue template
// under test is named by id and by its full name in name.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        // The blank package must exist before any export, because exports are built from it.
        DataBuilder::buildBlankPackage(run.path("Data/Template.a01"));
        // Two cheque templates with pictures, settings and unusual values in
        // the columns a package has to carry.
        id = db.scalarText("select CheckTypeID from CKTypeTable where TypeFirstName='支票' order by CheckTypeID limit 1")
                 .toInt();
        ASSERT_GT(id, 0);
        name = CheckTypeCatalog(db).loadCheckTypeFullNameByID(id);
        // ImgFile points at zp_src.jpg, which an import does not keep: it names the picture after
        // the new id. The negative colour and the negative YMove check that signs survive the
        // round trip.
        db.exec("update CKTypeTable set ImgFile='zp_src.jpg', PWidth=2100, PHeight=990, InputBgColor='16777215', "
                "InputFtColor='-16777208', PreImgURL='note', XMove=12, YMove=-7 where CheckTypeID=:id",
                {{"id", id}});
        // Only the first layout row (lowest rowid) changes. Its CtlW of 333 lets later queries
        // find it again, and its InitValue becomes NULL to check that NULL travels as NULL and not
        // as an empty string.
        db.exec("update ckControl set CtlFontColor='255', CtlW=333, CtlH=44, InitValue=NULL where CheckTypeID=:id "
                "and rowid=(select min(rowid) from ckControl where CheckTypeID=:id)",
                {{"id", id}});
        // The value holds a comma and a newline, which must come back byte for byte.
        db.exec("insert into DMTable (CheckTypeID, DMName, DMValue) values (:id, 'cfgPkgTest', 'a,b\nc')", {{"id", id}});
        picture = jpegBytes();
        // The export reads the template's picture from Image/ under the name in ImgFile.
        writeFile(run.path("Image/zp_src.jpg"), picture);
    }

    // Every column of a template, its layouts and settings, without the
    // columns an import sets itself.
    struct Snapshot {
        // A QMap keyed by column name, so the comparison does not depend on column order.
        QMap<QString, QVariant> type;
        QList<QVector<QVariant>> layouts;
        QList<QVector<QVariant>> settings;
    };
    // Reads a template by its full name into comparable lists. If the name is missing, one failure
    // is recorded and an empty Snapshot is returned, so later comparisons fail rather than crash.
    Snapshot snapshot(const QString &fullName)
    {
        Snapshot s;
        const DbQuery t = db.query("select * from CKTypeTable where TypeName=:n", {{"n", fullName}});
        EXPECT_EQ(t.recordCount(), 1);
        if (t.isEmpty())
            return s;
        // Compared in upper case so that the column-name spelling in the schema does not matter.
        // The import sets these columns itself, and the first test checks them separately.
        const QStringList overridden{"CHECKTYPEID", "IMGFILE", "VISIABLE", "ISCOMMON", "SHOWORD", "ISDEFAULT", "INIFILE"};
        for (int i = 0; i < t.fieldCount(); ++i)
            if (!overridden.contains(t.fieldNames().at(i).toUpper()))
                s.type.insert(t.fieldNames().at(i), t.rows().at(0).at(i));
        const int tid = int(t.integer("CheckTypeID"));
        const QStringList lc = db.columnNames("ckControl");
        QStringList cols;
        for (const QString &c : lc)
            if (c.compare("ID", Qt::CaseInsensitive) && c.compare("CheckTypeID", Qt::CaseInsensitive))
                cols << c;
        const DbQuery layouts =
            db.query("select " + cols.join(',') + " from ckControl where CheckTypeID=:id order by CtlName", {{"id", tid}});
        for (const auto &r : layouts.rows())
            s.layouts << r;
        const DbQuery settings =
            db.query("select DMName, DMValue from DMTable where CheckTypeID=:id order by ID", {{"id", tid}});
        for (const auto &r : settings.rows())
            s.settings << r;
        return s;
    }

    // Exports under version text "9.33", which the package stores. Any failure is shown together
    // with the export log.
    QString exportTo(const QStringList &names, const QString &file = "out.vpk")
    {
        const QString target = run.path(file);
        const RunReport r = exportTemplates(db, run.runPath(), names, target, "9.33");
        EXPECT_EQ(r.failed, 0) << r.log.join('\n').toStdString();
        return target;
    }

    // Changes a package the way a hostile sender could (our application id stays).
    void tamper(const QString &package, const QString &sql, const SqlParams &p = {})
    {
        // Opening the package file as a plain database and running SQL changes its contents while
        // leaving the header, and with it the application id, as it was.
        DbConnection c(fileConnectionString(package));
        c.exec(sql, p);
    }

    // If the open fails, the failure is recorded and the import still runs with whatever the
    // reader holds.
    RunReport importAll(const QString &package)
    {
        Reader reader;
        EXPECT_TRUE(reader.open(package)) << reader.error().toStdString();
        return importTemplates(db, run.runPath(), reader, reader.templateNames());
    }

    // Counts layout rows of all templates, so a test can tell whether any were lost or added by an
    // import.
    int layoutCount() { return db.scalarText("select count(*) from ckControl").toInt(); }

    TestRunDir run;
    DbConnection db{run.connectionString()};
    int id = 0;
    QString name;
    QByteArray picture;
};

TEST_F(PackageTest, ExportDeleteAndImportGiveBackEveryColumnAndThePicture)
{
    // A line height of 0 travels as its default 50, which prints the same.
    db.exec("update ckControl set CtlLH=50 where CtlLH=0");
    // Taken after the CtlLH update above, so the 0-to-50 change is not counted as a difference.
    const Snapshot before = snapshot(name);
    ASSERT_FALSE(before.layouts.isEmpty());
    const QString package = exportTo({name});
    // No temporary .part file may be left next to a finished package.
    EXPECT_FALSE(QFile::exists(run.path(".out.vpk.part")));

    TemplateCatalogWriter writer(db, run.runPath());
    // Removing the template first makes the import create it anew, with a new id.
    ASSERT_TRUE(writer.remove(id).ok);
    ASSERT_EQ(db.scalarText("select count(*) from CKTypeTable where TypeName=:n", {{"n", name}}), "0");

    const RunReport r = importAll(package);
    EXPECT_EQ(r.summary, "导入结束，成功导入单据1个!");
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join('\n').toStdString();
    const Snapshot after = snapshot(name);
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(after.layouts, before.layouts);
    EXPECT_EQ(after.settings, before.settings);

    const DbQuery row = db.query("select CheckTypeID, ImgFile, Visiable, IsCommon, IsDefault from CKTypeTable "
                                 "where TypeName=:n",
                                 {{"n", name}});
    const int newId = int(row.integer("CheckTypeID"));
    // The imported picture is named after the new id, for example zp57.jpg for id 57.
    EXPECT_EQ(row.text("ImgFile"), QString("zp%1.jpg").arg(newId));
    // These three values and the new id come from the import itself, not from the package, which
    // is why the snapshot leaves them out.
    EXPECT_EQ(row.text("Visiable"), "启用");
    EXPECT_EQ(row.text("IsCommon"), "是");
    EXPECT_EQ(row.text("IsDefault"), "0");
    // Equal hashes mean the picture came back byte for byte.
    EXPECT_EQ(sha256(fileBytes(run.path("Image/" + row.text("ImgFile")))), sha256(picture));
}

TEST_F(PackageTest, PackageCarriesVersionApplicationIdAndNullsAsNull)
{
    // The lowest id other than id gives a second template, so the package holds two catalogue
    // rows.
    const QString second = CheckTypeCatalog(db).loadCheckTypeFullNameByID(
        db.scalarText("select CheckTypeID from CKTypeTable where CheckTypeID<>:id order by CheckTypeID limit 1",
                      {{"id", id}})
            .toInt());
    const QString package = exportTo({name, second});
    DbConnection p(fileConnectionString(package));
    // Readers use this header value to tell the program's own packages from other databases.
    EXPECT_EQ(p.scalarText("pragma application_id").toInt(), kApplicationId);
    // CheckTypeId 0 marks a package-wide entry; the version must appear exactly once.
    EXPECT_EQ(p.scalarText("select count(*) from _Config where DMName='version' and CheckTypeId=0"), "1");
    EXPECT_EQ(p.scalarText("select DMValue from _Config where DMName='version'"), "9.33");
    EXPECT_EQ(p.scalarText("select count(*) from _CKTypeTable"), "2");
    // typeof gives "null" only for a real SQL NULL, so an empty string stored in its place would
    // fail here.
    EXPECT_EQ(p.scalarText("select typeof(InitValue) from _CKControl where CheckTypeID=:id and CtlW=333", {{"id", id}}),
              "null");
    EXPECT_EQ(p.scalarText("select DMValue from _Config where DMName='cfgPkgTest' and CheckTypeId=:id", {{"id", id}}),
              "a,b\nc");
}

// Exporting before the snapshot means the package and the snapshot describe the same template.
TEST_F(PackageTest, ReplacingKeepsTheIdAndAFailedReplacementKeepsTheOldTemplate)
{
    db.exec("update ckControl set CtlLH=50 where CtlLH=0"); // travels as 50, see above
    const QString package = exportTo({name});
    const Snapshot before = snapshot(name);
    const int layouts = layoutCount();

    // Broken copy of the same template: the old one must survive.
    const QString broken = run.path("broken.vpk");
    QFile::copy(package, broken);
    // A font size of 99 is rejected on import, so this copy fails as a whole.
    tamper(broken, "update _CKControl set CtlFontSize=99");
    RunReport r = importAll(broken);
    EXPECT_EQ(r.summary, "导入结束，失败1个!");
    // A failed replacement leaves neither an extra nor a missing layout row, and leaves the
    // catalogue row unchanged.
    EXPECT_EQ(layoutCount(), layouts);
    EXPECT_EQ(snapshot(name).type, before.type);

    // The default mark is set after the export, so the package does not carry it, and the check
    // below shows that the import keeps the existing mark.
    db.exec("update CKTypeTable set IsDefault='默认' where CheckTypeID=:id", {{"id", id}});
    r = importAll(package);
    EXPECT_EQ(r.succeeded, 1);
    // Replacing a template of the same name keeps its CheckTypeID instead of taking a new one.
    EXPECT_EQ(db.scalarText("select CheckTypeID from CKTypeTable where TypeName=:n", {{"n", name}}).toInt(), id);
    // The kind keeps its default template.
    EXPECT_EQ(db.scalarText("select IsDefault from CKTypeTable where CheckTypeID=:id", {{"id", id}}), "默认");
    EXPECT_EQ(layoutCount(), layouts);
    // A kind that has templates keeps the clerk's own offsets.
    EXPECT_EQ(snapshot(name).layouts, before.layouts);
}

// One bad template fails alone; the good one beside it imports.
TEST_F(PackageTest, EachHostileTemplateFailsAloneAndTheDatabaseStaysIntact)
{
    struct Case {
        const char *what;
        QString sql;
        SqlParams params;
    };
    // Bound as a parameter when tampering, so it reaches the package as plain text. The import
    // must treat it the same way, and the ckControl check below shows that it did.
    const QString injected = "x'); DROP TABLE ckControl;--";
    // Each case changes only the template with id, through the :id parameter added in the loop.
    // The second template in the package stays valid, so every case expects one success and one
    // failure.
    const QList<Case> cases = {
        {"injected name", "update _CKTypeTable set TypeName=:v where CheckTypeID=:id", {{"v", injected}}},
        {"name with %", "update _CKTypeTable set TypeName='支票（a%b）', TypeDescribe='a%b' where CheckTypeID=:id", {}},
        {"unknown kind", "update _CKTypeTable set TypeName='火箭（a）', TypeFirstName='火箭' where CheckTypeID=:id", {}},
        {"offset", "update _CKTypeTable set XMove=5000 where CheckTypeID=:id", {}},
        {"negative id", "update _CKTypeTable set CheckTypeID=-3 where CheckTypeID=:id", {}},
        {"font size", "update _CKControl set CtlFontSize=40 where CheckTypeID=:id", {}},
        {"position past the designer's 3000", "update _CKControl set CtlX=3001 where CheckTypeID=:id", {}},
        {"negative position", "update _CKControl set CtlY=-1 where CheckTypeID=:id", {}},
        {"print box past 3000", "update _CKControl set CtlW=3001 where CheckTypeID=:id", {}},
        {"BreakNum", "update _CKControl set BreakNum='1 or 1' where CheckTypeID=:id", {}},
        {"unknown item", "update _CKControl set CtlName='zdNoSuchItem' where CheckTypeID=:id", {}},
        {"duplicate item", "update _CKControl set CtlName=(select min(CtlName) from _CKControl where CheckTypeID=:id) where CheckTypeID=:id",
         {}},
        {"picture not JPEG", "update _CKTypeTable set Img_Bytes=x'89504E470D0A1A0A' where CheckTypeID=:id", {}},
        {"huge picture", "update _CKTypeTable set Img_Bytes=:v where CheckTypeID=:id", {{"v", jpegClaiming(60000, 60000)}}},
    };
    // The first 进账单 template serves as the valid neighbour in each package.
    const QString good = CheckTypeCatalog(db).loadCheckTypeFullNameByID(
        db.scalarText("select CheckTypeID from CKTypeTable where TypeFirstName='进账单' limit 1").toInt());
    const QString package = exportTo({name, good});
    // With the original gone, the count check below shows that no hostile copy ever got in. The
    // neighbour already exists and is replaced with its own id each time, so the layout count
    // stays the same.
    TemplateCatalogWriter(db, run.runPath()).remove(id);
    const int layouts = layoutCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on its own copy named after the case text; a file left behind by an
        // earlier run is removed first.
        const QString copy = run.path(QString("case-%1.vpk").arg(c.what));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(package, copy));
        SqlParams p = c.params;
        // Cases that bind their own values keep them, and id is added to every case.
        p << qMakePair(QString("id"), QVariant(id));
        tamper(copy, c.sql, p);
        const RunReport r = importAll(copy);
        EXPECT_EQ(r.summary, "导入结束，成功导入单据1个，失败1个!") << r.log.join('\n').toStdString();
        ASSERT_FALSE(r.messages.isEmpty());
        EXPECT_TRUE(r.messages.first().startsWith("导入失败，单据："));
        EXPECT_TRUE(db.tableExists("ckControl"));
        EXPECT_EQ(layoutCount(), layouts);
        EXPECT_EQ(db.scalarText("select count(*) from CKTypeTable where TypeName=:n", {{"n", name}}), "0");
    }
}

TEST_F(PackageTest, FilesThatAreNotOurPackagesAreRefusedBeforeAnythingIsRead)
{
    const QString package = exportTo({name});
    struct Case {
        const char *what;
        QByteArray bytes;
        QString expected;
    };
    // A zeroed 512-byte block carrying this text at offset 4 is what the reader treats as a
    // package of an early version.
    QByteArray jet(512, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QByteArray foreign = fileBytes(package);
    // Bytes 68 to 71 of an SQLite header hold the application id. Zeroing them makes a valid
    // database that is not one of the program's packages.
    foreign[68] = foreign[69] = foreign[70] = foreign[71] = 0;
    // Cut to 3000 bytes, the file keeps the start of a valid package but loses the rest.
    QByteArray truncated = fileBytes(package).left(3000);
    const QList<Case> cases = {
        {"spreadsheet renamed", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4000, 'x'),
         ":),数据包访问异常！"},
        {"foreign database", foreign, ":),数据包访问异常！"},
        {"truncated", truncated, ":),数据包访问异常！"},
        {"empty", QByteArray(), ":),数据包访问异常！"},
        {"old package", jet, "这是早期版本"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = run.path(QString("%1.vpk").arg(c.what));
        writeFile(path, c.bytes);
        Reader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_TRUE(reader.error().contains(c.expected)) << reader.error().toStdString();
        // The cause comes first, in Chinese; the engine's own words only after it.
        EXPECT_GE(reader.error().at(0).unicode(), 0x4E00) << reader.error().toStdString();
    }
    // A damaged page inside a package that still starts like ours.
    QByteArray damaged = fileBytes(package);
    // Starting at 1024 leaves the header intact, so the file still opens as the program's package.
    // Every 97th byte after that is overwritten.
    for (qsizetype i = 1024; i < damaged.size(); i += 97)
        damaged[i] = char(0xA5);
    writeFile(run.path("damaged.vpk"), damaged);
    Reader damagedReader;
    EXPECT_FALSE(damagedReader.open(run.path("damaged.vpk")));
    EXPECT_TRUE(damagedReader.error().startsWith("票据包文件已损坏")) << damagedReader.error().toStdString();
    // A folder and a named pipe are named as what they are.
    QDir(run.runPath()).mkdir("folder.vpk");
    const QString fifo = run.path("pipe.vpk");
    // The pipe has to exist for the reader to meet it, so the test stops here if it cannot be
    // made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each pair holds a path and the word the refusal must contain for that kind of file.
    for (const auto &[path, word] : {std::pair{run.path("folder.vpk"), QString("文件夹")}, std::pair{fifo, QString("管道")}}) {
        Reader r;
        EXPECT_FALSE(r.open(path));
        EXPECT_TRUE(r.error().startsWith("所选的")) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(word)) << r.error().toStdString();
    }
    // A link is not followed.
    const QString link = run.path("link.vpk");
    // The link points at a valid package, so a refusal shows that the reader does not follow
    // links.
    ASSERT_TRUE(QFile::link(package, link));
    Reader reader;
    EXPECT_FALSE(reader.open(link));
    // A package whose tables were swapped for a view is refused.
    const QString viewed = run.path("viewed.vpk");
    QFile::copy(package, viewed);
    // After the rename a view takes the old name, so the same queries would still return rows; the
    // reader must refuse the package all the same.
    tamper(viewed, "alter table _CKControl rename to _Old");
    tamper(viewed, "create view _CKControl as select * from _Old");
    EXPECT_FALSE(reader.open(viewed));
}

TEST_F(PackageTest, AMissingPictureTravelsAsNoPictureAndAPackageWithoutSettingsBringsRowsOnly)
{
    // With the picture file gone, the export cannot read it and writes the template without one.
    QFile::remove(run.path("Image/zp_src.jpg"));
    const RunReport out = exportTemplates(db, run.runPath(), {name}, run.path("nopic.vpk"), "9.33");
    EXPECT_EQ(out.succeeded, 1);
    // The export reports exactly one message, the picture warning, and still counts the template
    // as exported.
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages.first().startsWith("图片获取失败,"));
    TemplateCatalogWriter(db, run.runPath()).remove(id);
    RunReport in = importAll(run.path("nopic.vpk"));
    EXPECT_EQ(in.succeeded, 1);
    // ImgFile must be NULL, not an empty name, when no picture came.
    EXPECT_EQ(db.scalarText("select typeof(ImgFile) from CKTypeTable where TypeName=:n", {{"n", name}}), "null");

    // Without its settings table a package brings the catalogue row and the
    // picture, and says that the rest did not come.
    TemplateCatalogWriter(db, run.runPath()).remove(
        db.scalarText("select CheckTypeID from CKTypeTable where TypeName=:n", {{"n", name}}).toInt());
    tamper(run.path("nopic.vpk"), "drop table _Config");
    Reader reader;
    ASSERT_TRUE(reader.open(run.path("nopic.vpk")));
    // A package without _Config is reported at level V927.
    EXPECT_EQ(reader.level(), "V927");
    in = importTemplates(db, run.runPath(), reader, reader.templateNames());
    EXPECT_EQ(in.summary, "导入结束，成功导入单据1个!");
    // The only message names the template whose settings could not be imported.
    EXPECT_EQ(in.messages, QStringList{"导入配置项目失败-" + name});
    // No layout rows came with it, only the catalogue row.
    EXPECT_EQ(db.scalarText("select count(*) from ckControl c join CKTypeTable t on t.CheckTypeID=c.CheckTypeID "
                            "where t.TypeName=:n",
                            {{"n", name}}),
              "0");
}

TEST_F(PackageTest, PictureChecksLookAtTheHeaderBeforeDecoding)
{
    QString why;
    EXPECT_TRUE(checkPicture(jpegBytes(), why)) << why.toStdString();
    EXPECT_FALSE(checkPicture(jpegClaiming(60000, 60000), why));
    // The reason for the refusal mentions 6000, a figure checked against the header's claim before
    // any decoding.
    EXPECT_TRUE(why.contains("6000")) << why.toStdString();
    // A GIF signature followed by filler is not taken as a picture.
    EXPECT_FALSE(checkPicture(QByteArray("GIF89a........"), why));
    // Only the first 40 bytes of a valid JPEG, with its header cut short.
    EXPECT_FALSE(checkPicture(jpegBytes().left(40), why));
}

TEST_F(PackageTest, EmptyLayoutColumnsOfAPackageGetTheirDefaults)
{
    const QString package = exportTo({name});
    // The designer's limits themselves pass.
    tamper(package, "update _CKControl set CtlX=3000, CtlY=0 where rowid=(select min(rowid) from _CKControl)");
    // NULL, '' and 0 are mixed to show that all three count as empty and each gets its default.
    tamper(package, "update _CKControl set NeedShow=NULL, NeedPrint='', CtlType=NULL, SrcX=NULL, SrcY='', SrcW=NULL, "
                    "SrcH=NULL, CtlLH=0, Bold=NULL, Italic=NULL, UnderLine=NULL, BreakFontSize=NULL, BreakNum=NULL, "
                    "ShowOrd=NULL, CtlH=NULL, CtlW=NULL");
    const RunReport r = importAll(package);
    EXPECT_EQ(r.summary, "导入结束，成功导入单据1个!") << r.log.join('\n').toStdString();
    // Each sum counts rows whose column holds its default. In SQLite a true comparison counts as
    // 1, and a NULL result is skipped by sum, so a NULL left in place would lower that sum.
    const DbQuery q = db.query("select count(*), sum(NeedShow=1), sum(NeedPrint=1), sum(CtlType='Text'), sum(SrcX=10), "
                               "sum(SrcY=10), sum(SrcW=50), sum(SrcH=20), sum(CtlLH=50), sum(Bold=0 and Italic=0 and "
                               "UnderLine=0), sum(BreakFontSize=7), sum(BreakNum=''), sum(ShowOrd=0), sum(CtlH=0 and CtlW=0), "
                               "sum(CtlX=3000) from ckControl where CheckTypeID=:id",
                               {{"id", id}});
    const int n = int(q.integer(0));
    ASSERT_GT(n, 0);
    // Columns 1 to 13 must each equal the row count n, meaning every row received that default.
    for (int i = 1; i < 14; ++i)
        EXPECT_EQ(q.integer(i), n) << "column " << i;
    // Only the single row moved to CtlX=3000 has that value, which shows the edge value was kept
    // and not replaced.
    EXPECT_EQ(q.integer(14), 1);
}

TEST_F(PackageTest, BarcodeItemsTravelAndOlderPackagesBringThemWithDefaults)
{
    const QString label = QStringLiteral("快递单（电子面单100×150）");
    // The id lookup returns a value that converts to int; 0 would mean no template by that name.
    const int labelId = CheckTypeCatalog(db).loadCheckTypeIDByTypeFullName(label).toInt();
    ASSERT_GT(labelId, 0);
    db.exec("update ckControl set CtlLH=50 where CtlLH=0"); // travels as its default, which prints the same
    // Values other than the defaults in the barcode item's columns, so the round trip shows they
    // travel.
    db.exec("update ckControl set BarQuiet=25, BarText='SF0001', BarSource='ZDDEF1' where CheckTypeID=:id "
            "and CtlName='ZDTIAOMA'",
            {{"id", labelId}});
    const Snapshot before = snapshot(label);
    const QString package = exportTo({label});
    ASSERT_TRUE(TemplateCatalogWriter(db, run.runPath()).remove(labelId).ok);
    EXPECT_EQ(importAll(package).summary, "导入结束，成功导入单据1个!");
    EXPECT_EQ(snapshot(label).layouts, before.layouts);

    // A package of a build before barcodes has none of their columns.
    const int again = CheckTypeCatalog(db).loadCheckTypeIDByTypeFullName(label).toInt();
    const QString older = exportTo({label}, "older.vpk");
    // Dropping these columns makes the package look like one written before barcode items existed.
    for (const char *column : {"BarSource", "BarText", "BarQuiet", "BarHRT"})
        tamper(older, QStringLiteral("alter table _CKControl drop column %1").arg(QLatin1String(column)));
    ASSERT_TRUE(TemplateCatalogWriter(db, run.runPath()).remove(again).ok);
    const RunReport r = importAll(older);
    EXPECT_EQ(r.summary, "导入结束，成功导入单据1个!") << r.log.join('\n').toStdString();
    const DbQuery q = db.query("select c.CtlType, c.BarSource, c.BarText, c.BarQuiet, c.BarHRT from ckControl c "
                               "join CKTypeTable t on t.CheckTypeID=c.CheckTypeID where t.TypeName=:n "
                               "and c.CtlName='ZDTIAOMA'",
                               {{"n", label}});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.text("CtlType"), "BARCODE");
    EXPECT_EQ(q.text("BarSource"), "");
    EXPECT_EQ(q.text("BarText"), "");
    // Index 3 is BarQuiet, which must come back NULL.
    EXPECT_TRUE(q.rows().at(0).at(3).isNull()); // the symbol's own quiet zone
    EXPECT_EQ(q.integer("BarHRT"), 0);
}

TEST_F(PackageTest, APictureReplacesTheTemplatesOnlyWhenItDecodesCompletely)
{
    // A picture with detail, so that damage lands in its scan data.
    QImage image(400, 200, QImage::Format_RGB32);
    // Pixel values vary in x and y, so the JPEG holds a lot of scan data and the damage below
    // lands inside it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 255, (x * y) & 255, (y * 5) & 255));
    QByteArray detailed;
    QBuffer buffer(&detailed);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    picture = detailed;
    writeFile(run.path("Image/zp_src.jpg"), picture);
    const QString package = exportTo({name});
    // Importing over the existing template makes this picture the stored one, which every later
    // case must leave unchanged.
    ASSERT_EQ(importAll(package).succeeded, 1); // now the template's picture is the package's
    const QString imgFile = db.scalarText("select ImgFile from CKTypeTable where CheckTypeID=:id", {{"id", id}});
    ASSERT_FALSE(imgFile.isEmpty());
    const QString stored = sha256(fileBytes(run.path("Image/" + imgFile)));
    ASSERT_EQ(stored, sha256(picture));

    // Two thirds of the bytes plus the closing marker look complete from the outside; only
    // decoding the whole picture shows what is missing.
    QByteArray cut = picture.left(picture.size() * 2 / 3);
    cut += "\xFF\xD9"; // ends as a whole picture would
    QByteArray corrupted = picture;
    // XOR with 0x5A changes 64 bytes in the middle of the scan data while the size and both ends
    // stay the same.
    for (qsizetype i = picture.size() / 2; i < picture.size() / 2 + 64; ++i)
        corrupted[i] = char(corrupted[i] ^ 0x5A);
    struct Case {
        const char *what;
        QVariant bytes;
        bool imports;
    };
    // A missing or empty picture still lets the template import, while a damaged one fails the
    // import. In every case the stored picture file and its name stay as they were.
    const QList<Case> cases = {
        {"no picture", QVariant(), true},
        {"empty picture", QVariant(QByteArray("")), true},
        {"cut in its scan data", QVariant(cut), false},
        {"corrupted bytes", QVariant(corrupted), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString copy = run.path(QString("pic-%1.vpk").arg(c.what));
        ASSERT_TRUE(QFile::copy(package, copy));
        // The package holds one template, so updating every row changes only its picture.
        tamper(copy, "update _CKTypeTable set Img_Bytes=:v", {{"v", c.bytes}});
        const RunReport r = importAll(copy);
        EXPECT_EQ(r.succeeded, c.imports ? 1 : 0) << r.log.join('\n').toStdString();
        if (!c.imports) {
            EXPECT_TRUE(r.log.join('\n').contains("底图")) << r.log.join('\n').toStdString();
        }
        EXPECT_EQ(db.scalarText("select ImgFile from CKTypeTable where CheckTypeID=:id", {{"id", id}}), imgFile);
        EXPECT_EQ(sha256(fileBytes(run.path("Image/" + imgFile))), stored);
    }
}

// A symbolic link in Image/ pointing outside: the export does not read
// through it, and the import neither writes through it nor through a link
// waiting at a temporary's name.
TEST_F(PackageTest, SymlinksInImageAreNeitherReadNorWrittenThrough)
{
    const QString package = exportTo({name});
    const QString outside = run.path("outside.jpg");
    // The outside file is a valid picture, so if the export followed the link the package would
    // hold it.
    writeFile(outside, jpegBytes(80, 40, Qt::red)); // a picture: following it would embed it
    QFile::remove(run.path("Image/zp_src.jpg"));
    ASSERT_TRUE(QFile::link(outside, run.path("Image/zp_src.jpg")));
    // Exported again after the export above, so only this second package is affected by the link.
    const RunReport out = exportTemplates(db, run.runPath(), {name}, run.path("linked.vpk"), "9.33");
    EXPECT_EQ(out.succeeded, 1);
    EXPECT_TRUE(out.messages.join('|').contains("图片获取失败")) << out.messages.join('|').toStdString();
    {
        // The braces close this connection to the package before the test goes on.
        DbConnection p(fileConnectionString(run.path("linked.vpk")));
        EXPECT_EQ(p.scalarText("select typeof(Img_Bytes) from _CKTypeTable"), "null");
    }

    // The import writes zp<id>.jpg: a link there and at the temporary's old
    // fixed name point at files that must stay as they are.
    const QString target = QString("zp%1.jpg").arg(id);
    const QString victim = run.path("victim.txt"), victim2 = run.path("victim2.txt");
    writeFile(victim, "keep me");
    writeFile(victim2, "keep me too");
    QFile::remove(run.path("Image/" + target));
    ASSERT_TRUE(QFile::link(victim, run.path("Image/" + target)));
    // A second link sits at the name of the temporary file used by earlier releases.
    ASSERT_TRUE(QFile::link(victim2, run.path("Image/." + target + ".part")));
    const RunReport in = importAll(package);
    EXPECT_EQ(in.succeeded, 1) << in.log.join('\n').toStdString();
    EXPECT_EQ(fileBytes(victim), "keep me");
    EXPECT_EQ(fileBytes(victim2), "keep me too");
    const QFileInfo placed(run.path("Image/" + target));
    // The link has been replaced by a regular file holding the package's picture.
    EXPECT_FALSE(placed.isSymLink());
    EXPECT_EQ(sha256(fileBytes(placed.filePath())), sha256(picture));
    // Only the temporary's old name (a leftover of earlier releases) went; no new one is left.
    EXPECT_FALSE(QFileInfo(run.path("Image/." + target + ".part")).isSymLink());
    // The pattern covers hidden temporary files of any name, so no new temporary remains either.
    EXPECT_TRUE(QDir(run.path("Image")).entryList({".*.part"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// A package export that does not fit on the disk names the full disk first
// and leaves no file; a damaged blank package is made anew like a cache.
TEST_F(PackageTest, AFullDiskIsNamedAndADamagedBlankPackageIsRebuilt)
{
    // 8192 bytes of filler instead of a blank package; the export must rebuild it and succeed.
    writeFile(run.path("Data/Template.a01"), QByteArray(8192, 'x'));
    exportTo({name}, "after-repair.vpk"); // no failure
    {
        DbConnection blank(fileConnectionString(run.path("Data/Template.a01")));
        EXPECT_TRUE(blank.tableExists("_CKTypeTable"));
    }

    SmallDisk disk;
    // The disk test needs a mounted small file system, so the test is skipped where that cannot be
    // set up.
    if (!disk.valid())
        GTEST_SKIP() << "needs root to mount a small file system";
    disk.fill(4096);
    const QString target = disk.path() + "满.vpk";
    const RunReport r = exportTemplates(db, run.runPath(), {name}, target, "9.33");
    EXPECT_EQ(r.succeeded, 0);
    ASSERT_FALSE(r.messages.isEmpty());
    EXPECT_TRUE(r.messages.first().startsWith("磁盘已满")) << r.messages.join('|').toStdString();
    // Only the fill file remains, so neither the package nor its temporary was left on the full
    // disk.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"fill"});
}

// What killed imports left in Image/ goes with the next import.
TEST_F(PackageTest, TheNextImportRemovesWhatKilledImportsLeft)
{
    const QString package = exportTo({name});
    // Starting and waiting for a short process gives a process id that is no longer running.
    QProcess gone;
    gone.start("/bin/sleep", {"0.1"});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString dead = QString(".zp9.jpg.%1-AbCdEf.part").arg(gonePid);
    const QString running = QString(".zp8.jpg.%1-AbCdEf.part").arg(QCoreApplication::applicationPid());
    // One leftover under the old fixed name, one from the finished process and one carrying this
    // process's own id.
    for (const QString &n : {QString(".zp7.jpg.part"), dead, running})
        writeFile(run.path("Image/" + n), "half a picture");
    EXPECT_EQ(importAll(package).succeeded, 1);
    // Only the temporary of a process still running survives the next import.
    EXPECT_EQ(QDir(run.path("Image")).entryList({".*.part"}, QDir::Files | QDir::Hidden), QStringList{running});
}

TEST(PackageNames, ProposedFileNames)
{
    // With no names the default file name is proposed.
    EXPECT_EQ(proposedFileName({}), "Veltra票据模板.vpk");
    EXPECT_EQ(proposedFileName({"支票（某行）"}), "支票-某行.vpk");
    // Two or more names give the first name followed by the count of templates.
    EXPECT_EQ(proposedFileName({"支票（某行）", "进账单（通用）"}), "支票-某行等2个模板.vpk");
    // Slash, colon and backslash each become an underscore.
    EXPECT_EQ(proposedFileName({"支票（a/b:c\\d）"}), "支票-a_b_c_d.vpk");
    // Rejected: empty, space, bracket, percent sign, quote, slash, tab and 51 characters.
    for (const QString &bad : QStringList{"", "a b", "a(b", "50%", "x'y", "a/b", "a\tb", QString(51, 'x')})
        EXPECT_FALSE(isAcceptableLastName(bad)) << bad.toStdString();
    EXPECT_TRUE(isAcceptableLastName("工商银行"));
}

} // namespace
