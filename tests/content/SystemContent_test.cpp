// The delivered content that is not a template: system pictures, currencies,
// shared dictionaries, settings and the printer-model presets of Config.ini.

#include "base/IniFile.h"
#include "base/RunPath.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "templates/SystemPictures.h"

#include "support/TestRunDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string s(const QString &t) { return t.toStdString(); }

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SystemPictures, WrittenAsJpegAtTheirSizesAndReproducible)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QString image1 = first.path() + "/Image";
    EXPECT_TRUE(SystemPictures::writeAll(image1, false, "9.33").isEmpty());
    EXPECT_TRUE(SystemPictures::writeAll(second.path(), false, "9.33").isEmpty());

    const QStringList names = {"dhd_default.jpg", "Sys_boot.jpg",  "sys_bg.jpg",
                               "sys_exZX.jpg",    "sys_exHX.jpg", "sys_PosExp.jpg"};
    for (const SystemPictures::Picture &pic : SystemPictures::all()) {
        SCOPED_TRACE(pic.fileName.toStdString());
        EXPECT_TRUE(names.contains(pic.fileName));
        QImageReader reader(image1 + "/" + pic.fileName);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), pic.size);
        const QByteArray bytes = fileBytes(image1 + "/" + pic.fileName);
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, fileBytes(second.path() + "/" + pic.fileName)); // same build, same bytes
    }
    // The sizes the windows show them at.
    EXPECT_EQ(SystemPictures::draw("Sys_boot.jpg").size(), QSize(370, 249));
    EXPECT_EQ(SystemPictures::draw("sys_exZX.jpg").size(), QSize(400, 400));
    EXPECT_EQ(SystemPictures::draw("sys_PosExp.jpg").size(), QSize(600, 360));
    EXPECT_TRUE(SystemPictures::draw("zp1.jpg").isNull());

    // The splash carries the version it was drawn for.
    EXPECT_NE(SystemPictures::draw("Sys_boot.jpg", "9.33"), SystemPictures::draw("Sys_boot.jpg", "10.1"));
    // The two feed pictures really differ.
    EXPECT_NE(SystemPictures::draw("sys_exZX.jpg"), SystemPictures::draw("sys_exHX.jpg"));

    // At start only what is missing is drawn: a picture the clerk replaced stays.
    const QString splash = image1 + "/Sys_boot.jpg";
    ASSERT_TRUE(SystemPictures::writeJpeg(QImage(QSize(10, 10), QImage::Format_RGB32), splash));
    QFile::remove(image1 + "/sys_exZX.jpg");
    EXPECT_TRUE(SystemPictures::writeAll(image1, true).isEmpty());
    EXPECT_EQ(QImageReader(splash).size(), QSize(10, 10));
    EXPECT_EQ(QImageReader(image1 + "/sys_exZX.jpg").size(), QSize(400, 400));
}

TEST(SystemPictures, UnwritableFolderIsReported)
{
    QTemporaryDir dir;
    const QString blocker = dir.path() + "/Image";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // a file where the folder should be
    f.close();
    EXPECT_EQ(SystemPictures::writeAll(blocker).size(), SystemPictures::all().size());
}

// A new program folder gets them with its database; one removed later (the
// cache clearing does that) is drawn again at the next start.
TEST(SystemPictures, ProgramFolderGetsThemAtStart)
{
    QTemporaryDir dir;
    const QString runPath = dir.path() + "/";
    DataBuilder::ensureDataFiles(runPath);
    for (const SystemPictures::Picture &pic : SystemPictures::all())
        EXPECT_EQ(QImageReader(runPath + "Image/" + pic.fileName).size(), pic.size) << s(pic.fileName);

    QFile::remove(runPath + "Image/sys_exHX.jpg");
    DataBuilder::ensureDataFiles(runPath);
    EXPECT_TRUE(QFile::exists(runPath + "Image/sys_exHX.jpg"));
}

// The icon of the menu entry and the windows: a PNG per size in the icon
// theme layout, transparent at the corners, the same bytes each build.
TEST(SystemPictures, ProgramIconInEverySizeOfTheTheme)
{
    QTemporaryDir first, second;
    EXPECT_TRUE(SystemPictures::writeIconTheme(first.path() + "/hicolor").isEmpty());
    EXPECT_TRUE(SystemPictures::writeIconTheme(second.path()).isEmpty());
    ASSERT_FALSE(SystemPictures::IconSizes.isEmpty());
    for (const int size : SystemPictures::IconSizes) {
        SCOPED_TRACE(size);
        const QString rel = QStringLiteral("/%1x%1/apps/slipdeck.png").arg(size);
        QImageReader reader(first.path() + "/hicolor" + rel);
        EXPECT_EQ(reader.format(), "png");
        const QImage icon = reader.read();
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);                    // rounded corner
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);    // solid middle
        EXPECT_NE(icon.pixel(size / 2, size / 5), icon.pixel(size / 2, size * 9 / 10)); // not one flat colour
        EXPECT_EQ(fileBytes(first.path() + "/hicolor" + rel), fileBytes(second.path() + rel));
    }
    EXPECT_TRUE(SystemPictures::drawProgramIcon(0).isNull());

    // A file where a size folder should be is reported, the rest is written.
    QTemporaryDir blocked;
    QFile f(blocked.path() + "/16x16");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QStringList failed = SystemPictures::writeIconTheme(blocked.path());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains("16x16"));
    EXPECT_TRUE(QFile::exists(blocked.path() + "/256x256/apps/slipdeck.png"));
}

class DeliveredData : public ::testing::Test {
protected:
    void SetUp() override { db.setConnectionString(run.connectionString()); }
    TestRunDir run;
    DbConnection db;
};

// Codes must be ones the item printer seats in a digit box: the full-width
// sign, or three ASCII letters.
TEST_F(DeliveredData, CurrenciesUsePrintableCodesWithRenminbiFirst)
{
    const DbQuery coins = db.query("select 币种,缩写 from coins order by 顺序 desc");
    ASSERT_FALSE(coins.isEmpty());
    EXPECT_EQ(coins.text(0, "币种"), "人民币");
    EXPECT_EQ(coins.text(0, "缩写"), "￥");

    QSet<QString> names, codes;
    for (int i = 0; i < coins.recordCount(); ++i) {
        const QString name = coins.text(i, "币种");
        const QString code = coins.text(i, "缩写");
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(names.contains(name));
        EXPECT_FALSE(codes.contains(code));
        names << name;
        codes << code;
        EXPECT_LE(name.size(), 8);
        const bool letters = code.size() == 3 && std::all_of(code.begin(), code.end(), [](QChar c) {
                                 return c >= u'A' && c <= u'Z';
                             });
        EXPECT_TRUE(code == "￥" || letters) << code.toStdString();
    }

    const struct {
        const char *name, *code;
    } expected[] = {{"美元", "USD"}, {"欧元", "EUR"}, {"港币", "HKD"}, {"日元", "JPY"}, {"英镑", "GBP"}};
    for (const auto &e : expected)
        EXPECT_EQ(db.scalarText("select 缩写 from coins where 币种=:n", {{"n", QString::fromUtf8(e.name)}}),
                  e.code)
            << e.name;
}

TEST_F(DeliveredData, SharedDictionariesAndReminderDefaults)
{
    const auto values = [&](const char *name) {
        return db.query("select DMValue from DMTable where CheckTypeID=0 and DMName=:n", {{"n", QString::fromUtf8(name)}})
            .columnTexts(0);
    };
    EXPECT_EQ(values("承兑是否提醒到期"), QStringList{"否"});
    EXPECT_EQ(values("承兑到期提醒天数"), QStringList{"7"});
    const QStringList purposes = values("用途");
    for (const char *v : {"货款", "工资", "差旅费", "往来款"})
        EXPECT_TRUE(purposes.contains(QString::fromUtf8(v))) << v;
    for (const char *name : {"备注", "物品内容", "附注内容", "国家", "票据种类"})
        EXPECT_FALSE(values(name).isEmpty()) << name;
    EXPECT_TRUE(values("国家").contains("中国"));

    // Shared rows are dictionaries, never per-template settings.
    EXPECT_EQ(db.scalarText("select count(*) from DMTable where CheckTypeID=0 and DMName like 'cfg%'"), "0");
    // The four options start off, as the option menu shows them.
    for (const char *key : {"进入系统需验证", "打印前弹出打印机设置", "启用默认出票人", "启用系统背景"})
        EXPECT_EQ(db.scalarText("select cvalue from configtable where cname=:n", {{"n", QString::fromUtf8(key)}}),
                  "no")
            << key;
}

// Presets of section "PrinterWeKnow": generic models, zero offsets, a
// direction the model window accepts, a paper-guide text and a picture the
// program ships.
void expectGenericPresets(const IniFile &ini)
{
    const QStringList models = ini.readString("PrinterWeKnow", "printers").split(',', Qt::SkipEmptyParts);
    ASSERT_FALSE(models.isEmpty());
    QStringList shipped;
    for (const SystemPictures::Picture &pic : SystemPictures::all())
        shipped << "Image/" + pic.fileName;
    for (const QString &model : models) {
        SCOPED_TRACE(model.toStdString());
        const QString key = "default." + model;
        EXPECT_EQ(ini.readString("printerweknow", key + ".x"), "0");
        EXPECT_EQ(ini.readString("printerweknow", key + ".y"), "0");
        EXPECT_TRUE(QStringList({"纵向", "横向"}).contains(ini.readString("printerweknow", key + ".d")));
        EXPECT_FALSE(ini.readString("printerweknow", key + ".board").trimmed().isEmpty());
        EXPECT_TRUE(shipped.contains(ini.readString("printerweknow", key + ".img")));
    }
}

TEST(UserConfig, ShippedWhenMissingAndPresetsAddedToAnOlderFile)
{
    QTemporaryDir fresh;
    RunPath::ensureUserConfig(fresh.path());
    const QString freshIni = fresh.path() + "/Config.ini";
    ASSERT_TRUE(QFile::exists(freshIni));
    EXPECT_TRUE(QFileInfo(freshIni).isWritable());
    expectGenericPresets(IniFile(freshIni));

    // A file of the user's own: settings kept, presets brought in once.
    QTemporaryDir older;
    const QString olderIni = older.path() + "/Config.ini";
    {
        IniFile ini(olderIni);
        ini.writeString("FM_MAIN", "TOOLBARMAIN", "0");
        ini.writeString("printeruse", "printers", "我的打印机");
        ASSERT_TRUE(ini.updateFile());
    }
    RunPath::ensureUserConfig(older.path() + "/");
    IniFile upgraded(olderIni);
    EXPECT_EQ(upgraded.readString("FM_MAIN", "TOOLBARMAIN"), "0");
    EXPECT_EQ(upgraded.readString("printeruse", "printers"), "我的打印机");
    expectGenericPresets(upgraded);

    // Presets the user already has (even edited ones) are left alone.
    upgraded.writeString("PrinterWeKnow", "printers", "自己的型号");
    ASSERT_TRUE(upgraded.updateFile());
    RunPath::ensureUserConfig(older.path());
    EXPECT_EQ(IniFile(olderIni).readString("PrinterWeKnow", "printers"), "自己的型号");
}

} // namespace

// A picture left empty or cut off (a kill during the first start, a full
// disk) is drawn again like a missing one; a whole one is kept as it is.
TEST(SystemPictures, DamagedOnesAreDrawnAgainAtStart)
{
    QTemporaryDir dir;
    const QString runPath = dir.path() + "/";
    DataBuilder::ensureDataFiles(runPath);
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto put = [](const QString &path, const QByteArray &b) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    const QString bg = runPath + "Image/sys_bg.jpg";
    const QByteArray whole = bytes(bg);
    ASSERT_TRUE(SystemPictures::isReadablePicture(bg));

    struct Case {
        const char *name;
        QByteArray content;
    };
    const std::vector<Case> cases = {
        {"0 bytes", QByteArray()},
        {"cut off", whole.left(whole.size() / 2)},
        {"garbage", QByteArray(4096, 'x')},
    };
    for (const Case &c : cases) {
        put(bg, c.content);
        EXPECT_FALSE(SystemPictures::isReadablePicture(bg)) << c.name;
        DataBuilder::ensureDataFiles(runPath);
        EXPECT_EQ(bytes(bg), whole) << c.name;
        EXPECT_EQ(QImageReader(bg).size(), QSize(1280, 800)) << c.name;
    }
    // The delivered templates' pictures likewise.
    QString templatePicture;
    {
        DbConnection db(mainConnectionString(runPath));
        templatePicture = runPath + "Image/" + db.scalarText("select ImgFile from CKTypeTable where ImgFile<>'' limit 1");
    }
    ASSERT_TRUE(SystemPictures::isReadablePicture(templatePicture)) << s(templatePicture);
    put(templatePicture, QByteArray());
    DataBuilder::ensureDataFiles(runPath);
    EXPECT_TRUE(SystemPictures::isReadablePicture(templatePicture)) << s(templatePicture);
    // No temporary files are left beside the pictures.
    EXPECT_EQ(QDir(runPath + "Image").entryList(QDir::Files | QDir::Hidden).filter(".jpg.").size(), 0);
}
