#include "support/TestRunDir.h"
#include "base/Version.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

namespace {

// Expected shape of one table: "name type" pairs, comma-separated, in column
// order. type: key (INTEGER PRIMARY KEY AUTOINCREMENT), int (INTEGER), blob;
// no type means text (TEXT, compared without regard to case).
struct ExpectedTable {
    // Table name as the engine must report it; it is also passed as UTF-8 to
    // sqlite3_table_column_metadata.
    const char *name;
    // Comma-separated "name type" entries. For tables starting with "Data", columnsOf may put
    // kHistoryCommon in front.
    const char *columns;
};

// Shared leading columns of bill tables whose own list does not start with 流水号. The trailing ", "
// lets it be joined straight onto that list.
const char *const kHistoryCommon = "流水号 key, 模板种类, 其他选项, 自定义1, 自定义2, 自定义3, 自定义4, 自定义5, ";

// Built once on first call and returned by reference, so every test walks the same vector.
const std::vector<ExpectedTable> &mainTables()
{
    static const std::vector<ExpectedTable> tables = {
        {"configtable", "cname, cvalue"},
        {"DMTable", "ID key, CheckTypeID int, DMName, DMValue"},
        {"DMTable2", "类型, 一级代码, 二级代码"},
        {"coins", "币种, 缩写, 顺序 int"},
        {"UserTable", "ID key, UserName, Passwd, RoleName, lastlogin, Remark"},
        {"CKPersonalInfoTable",
         "ID key, 全称, 单位类型, 分组, 识别号, 助记码, 国家, 省, 市, 镇区, 地址, 邮编, 联系人, 电话, 手机, "
         "开户银行, 开户行账号, 开户行行号, 开户行地址, 扩展信息, 自定义1, 自定义2, 自定义3, 排序 int"},
        {"CKTypeTable",
         "CheckTypeID int, TypeName, TypeDescribe, ImgFile, XMove int, YMove int, THeight int, TWidth int, "
         "HVPrint int, Visiable, IsDefault, CheckBoxs, ShowOrd int, InputBgColor, InputFtColor, PreImgURL, "
         "TypeFirstName, PWidth int, PHeight int, IsCommon, IniFile"},
        {"ckControl",
         "ID key, CheckTypeID int, CtlName, CtlCName, CtlX int, CtlY int, CtlFontName, CtlFontSize int, "
         "CtlFontColor, BreakFontSize int, Bold int, Italic int, UnderLine int, FitParam, BreakNum, "
         "ShowOrd int, CtlType, CtlH int, CtlW int, CtlLH int, SrcX int, SrcY int, SrcH int, SrcW int, "
         "NeedPrint int, NeedShow int, InitValue, BarSource, BarText, BarQuiet int, BarHRT int"},
        {"NameDict", "Id key, CheckTypeName, CtlName, CtlLabel, PrintItem int, ShowOrd int, Groups, CtlType, CtlData"},
        {"MatchColumn", "Id key, MatchType, ItemName, SourceName, ShowOrd int"},
        {"ReceiverList",
         "ID key, 全称, 省, 市, 地址, 镇区, 电话, 联系人, 邮编, 手机, 国家, 内件说明, 备注, 目的站, 批打分组, "
         "件数, 重量, 费用, 体积, 手续费, 保价金额, 保价费, 运费, 加急费, 包装费, 送货费, 其他费, 金额大写1, "
         "自定义3, 自定义4, 自定义5, 代收金额, 快递单号"},
        {"WaybillNumberPool", "ID key, CheckTypeID int, Prefix, Digits int, FirstNo int, LastNo int, NextNo int"},
        {"MultiPrintCDHP",
         "ID key, 模板种类, 票据编号, 票据状态, 出票日期, 承兑协议号, 币种, 金额, 汇票到期日, 收款人全称, "
         "收款人账号, 收款人开户行, 出票人全称, 出票人账号, 付款行名称, 付款行地址, 付款行行号, 备注, "
         "自定义1, 自定义2, 自定义3, 其他选项, 批打分组"},
        {"DataZPTable", "票据编号, 票据状态, 备注, 币种, 金额, 出票日期, 收款人全称, 出票人全称, 出票人账号, "
                        "付款行名称, 支付密码, 用途"},
        {"DataJZDTable", "票据编号, 备注, 币种, 金额, 出票日期, 收款人全称, 收款人开户行, 收款人账号, "
                         "出票人全称, 出票人账号, 付款行名称, 票据张数, 票据种类, 票据号码"},
        {"DataDHDTable", "票据编号, 票据状态, 备注, 币种, 金额, 出票日期, 用途, 收款人全称, 收款人开户行, "
                         "收款人账号, 收款人省, 收款人市县, 出票人全称, 出票人账号, 出票人开户行, 出票人省, "
                         "出票人市县, 支付密码"},
        {"DataJKDTable", "票据编号, 备注, 币种, 金额, 出票日期, 用途, 收款人联系人, 收款人全称, 收款人开户行, "
                         "收款人账号"},
        {"DataCDHPTable", "票据编号, 票据状态, 备注, 币种, 金额, 出票日期, 承兑协议号, 汇票到期日, 收款人全称, "
                          "收款人开户行, 收款人账号, 出票人全称, 出票人账号, 付款行名称, 付款行行号, 付款行地址, "
                          "到期日期"},
        {"DataJWHTable",
         "票据编号, 票据状态, 币种, 金额, 出票日期, 现汇金额, 购汇金额, 其他金额, 现汇账号, 购汇账号, 其他账号, "
         "收款人代理行, 收款人代理行地址, 收款人代理行账号, 收款人开户行, 收款人开户行地址, 收款人地址, "
         "收款人账号, 收款人名称, 汇款附言, 汇款人名称, 汇款人地址, 汇款人类型, 汇款人身份编号, 费用承担, "
         "收款类型, 进口核销项下付款, 收款人国家或地区, 收款人区域编码, 最迟装运日期, 交易编码1, 交易编码2, "
         "交易金额1, 交易金额2, 交易附言1, 交易附言2, 报关单号, 报关单币种金额, 报关核注金额, 合同号, 发票号, "
         "外汇局批备号, 报关单经营单位代码, 申请人姓名, 申请人电话, 居民类型, 日期格式"},
        {"DataDEFTable", "票据编号, 备注, 币种, 金额, 出票日期, 用途, 收款人全称, 收款人开户行, 收款人账号, "
                         "收款人省, 收款人市县, 出票人全称, 出票人账号, 出票人开户行, 出票人省, 出票人市县, 支付密码"},
        // The waybill has its own free fields among the columns older databases lacked.
        {"DataKDDTable",
         "流水号 key, 模板种类, 其他选项, 寄件单位, 寄件地址, 寄件国家, 始发站, 寄件省, 寄件市县, 寄件镇区, "
         "寄件联系人, 寄件电话, 寄方手机, 寄方邮编, 寄件日期, 寄件时间, 收件单位, 收件地址, 目的站, 收件国家, "
         "收件省, 收件市县, 收件联系人, 收件电话, 收方手机, 收方邮编, 收件镇区, 物品内容, 件数, 重量, 总费用, "
         "快递帐号, 快递单号, 备注, 加急费, 手续费, 代收金额, 包装费, 运费, 其他费, 体积, 送货费, 金额大写1, "
         "保价金额, 保价费, 自定义1, 自定义2, 自定义3, 自定义4, 自定义5"},
    };
    return tables;
}

// The same kind of expected shapes for the package file, whose tables all start with an
// underscore.
const std::vector<ExpectedTable> &packageTables()
{
    static const std::vector<ExpectedTable> tables = {
        {"_CKTypeTable",
         "CheckTypeID int, TypeName, TypeFirstName, TypeDescribe, XMove int, YMove int, THeight int, "
         "TWidth int, HVPrint int, ImgFile, Visiable, CheckBoxs, IsCommon, ShowOrd int, IsDefault, "
         "Img_Bytes blob, Ini_Text, PWidth int, PHeight int"},
        {"_CKControl",
         "CheckTypeID int, CtlName, CtlCName, CtlX int, CtlY int, CtlH int, CtlW int, CtlFontName, "
         "CtlFontSize int, BreakFontSize int, Bold int, Italic int, UnderLine int, FitParam, BreakNum, "
         "ShowOrd int, CtlType, CtlLH int, SrcX int, SrcY int, SrcH int, SrcW int, NeedPrint int, "
         "NeedShow int, InitValue, BarSource, BarText, BarQuiet int, BarHRT int"},
        {"_Config", "Id key, DMName, DMValue, CheckTypeId int"},
    };
    return tables;
}

struct ExpectedColumn {
    QString name;
    // Parsed from the second word of an entry; an entry with one word gets "text".
    QString type; // key, int, text, blob
};

// Splits the list on commas, trims each part and takes its first two words. For example, "币种, 缩写,
// 顺序 int" gives 币种 text, 缩写 text, 顺序 int.
QList<ExpectedColumn> columnsOf(const ExpectedTable &t)
{
    QString all = QString::fromUtf8(t.columns);
    // DataZPTable gets kHistoryCommon first, so its first column is 流水号 key. DataKDDTable already
    // starts with 流水号 and gets nothing. MultiPrintCDHP does not start with "Data" and also gets
    // nothing.
    if (QString::fromUtf8(t.name).startsWith("Data") && !all.startsWith("流水号"))
        all = QString::fromUtf8(kHistoryCommon) + all;
    QList<ExpectedColumn> out;
    for (const QString &part : all.split(',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(' ');
        out.append({words.at(0), words.size() > 1 ? words.at(1) : QStringLiteral("text")});
    }
    return out;
}

// Table, columns, declared types, collations and keys as the engine sees them;
// nothing more and nothing less than expected.
void expectTables(DbConnection &db, const std::vector<ExpectedTable> &expected)
{
    QSet<QString> expectedNames;
    for (const ExpectedTable &t : expected) {
        const QString table = QString::fromUtf8(t.name);
        expectedNames.insert(table);
        SCOPED_TRACE(table.toStdString());

        // The table name is bound, so names with non-ASCII characters need no quoting here.
        const DbQuery info = db.query("select name, type from pragma_table_info(:t)", {{"t", table}});
        const QList<ExpectedColumn> cols = columnsOf(t);
        QStringList actualNames, expectedColumnNames;
        for (int i = 0; i < info.recordCount(); ++i)
            actualNames << info.text(i, 0);
        for (const ExpectedColumn &c : cols)
            expectedColumnNames << c.name;
        // Compares the joined name lists so one failure shows both whole orders. As an ASSERT in a
        // void function, a mismatch ends expectTables entirely, skipping later tables and the
        // extra/missing check.
        ASSERT_EQ(actualNames.join(", ").toStdString(), expectedColumnNames.join(", ").toStdString());

        for (int i = 0; i < cols.size(); ++i) {
            const ExpectedColumn &c = cols.at(i);
            SCOPED_TRACE(c.name.toStdString());
            const char *declared = nullptr;
            const char *collation = nullptr;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            // Reads the declared type, collation, NOT NULL, primary-key and autoincrement flags
            // straight from the engine through the raw handle, for the "main" schema.
            ASSERT_EQ(sqlite3_table_column_metadata(db.handle(), "main", t.name, c.name.toUtf8().constData(),
                                                    &declared, &collation, &notNull, &primaryKey,
                                                    &autoIncrement),
                      SQLITE_OK);
            // A null pointer becomes empty text, so a missing type or collation fails the
            // comparison instead of crashing.
            const std::string decl = declared ? declared : "";
            const std::string coll = collation ? collation : "";
            if (c.type == "text") {
                EXPECT_EQ(decl, "TEXT");
                EXPECT_EQ(coll, "NOCASE");
            } else if (c.type == "int" || c.type == "key") {
                EXPECT_EQ(decl, "INTEGER");
                // A "key" column must be both primary key and autoincrement. An "int" column must
                // have neither, even if it is INTEGER.
                EXPECT_EQ(primaryKey != 0 && autoIncrement != 0, c.type == "key");
            } else {
                EXPECT_EQ(decl, "BLOB");
            }
        }
    }
    // Excludes the engine's own tables, such as sqlite_sequence, which AUTOINCREMENT creates.
    const DbQuery all = db.query("select name from sqlite_master where type='table' and name not like 'sqlite%'");
    QSet<QString> actualTables;
    for (int i = 0; i < all.recordCount(); ++i)
        actualTables.insert(all.text(i, 0));
    // The set differences are taken both ways by removing names, so extra holds tables only the
    // engine has and missing holds tables only the expected list has.
    QStringList extra = QStringList(actualTables.values()), missing = QStringList(expectedNames.values());
    for (const QString &t : expectedNames)
        extra.removeAll(t);
    for (const QString &t : actualTables)
        missing.removeAll(t);
    EXPECT_TRUE(extra.isEmpty()) << "unexpected tables: " << extra.join(", ").toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "missing tables: " << missing.join(", ").toStdString();
}

// Wraps a name in double quotes so column and table names, including non-ASCII ones, are read as
// identifiers in the statements built below.
QString quoted(const QString &name) { return '"' + name + '"'; }

} // namespace

TEST(MainSchema, EveryTableAndColumnWithItsTypeAndCollation)
{
    // Each test gets its own run folder and connects to its database.
    TestRunDir run;
    DbConnection db(run.connectionString());
    expectTables(db, mainTables());
}

#ifdef SLIP_BUILT_DATA_DIR
// The file the build leaves in <build>/data is made by the same builder; read a
// copy so the build's file is never touched.
TEST(MainSchema, FilesMadeByTheBuildHoldTheSameTables)
{
    // The build's EPData.ini and Template.a01 are copied and only the copies are opened, so the
    // connection never writes to the build's files.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(SLIP_BUILT_DATA_DIR "/EPData.ini", dir.filePath("EPData.ini")));
    ASSERT_TRUE(QFile::copy(SLIP_BUILT_DATA_DIR "/Template.a01", dir.filePath("Template.a01")));
    DbConnection db(fileConnectionString(dir.filePath("EPData.ini")));
    expectTables(db, mainTables());
    DbConnection pkg(fileConnectionString(dir.filePath("Template.a01")));
    expectTables(pkg, packageTables());
}
#endif

// Text comes back exactly as written in every text column of every table, and
// numbers written as text into number columns become numbers.
TEST(MainSchema, TextAndNumbersReadBackAsWritten)
{
    // Every text column gets the same text value and every int column gets "0042" in one insert
    // per value. Key and blob columns are left out, so the engine assigns the key.
    TestRunDir run;
    DbConnection db(run.connectionString());
    const QStringList texts = {"00123", "1,234.50", "1234.50", "2024-01-05 08:30:00", "ZDQY"};
    for (const ExpectedTable &t : mainTables()) {
        const QString table = QString::fromUtf8(t.name);
        SCOPED_TRACE(table.toStdString());
        QStringList textCols, intCols;
        for (const ExpectedColumn &c : columnsOf(t)) {
            if (c.type == "text")
                textCols << c.name;
            else if (c.type == "int")
                intCols << c.name;
        }
        for (const QString &value : texts) {
            QStringList names, params;
            SqlParams bound;
            for (const QString &c : textCols + intCols) {
                names << quoted(c);
                // The parameter number is taken from bound.size() before the append. Both the
                // placeholder and its bound name therefore use the same index, p0, p1 and so on.
                params << ":p" + QString::number(bound.size());
                bound.append({"p" + QString::number(bound.size()), textCols.contains(c) ? value : "0042"});
            }
            db.exec("insert into " + quoted(table) + " (" + names.join(',') + ") values (" + params.join(',') + ")",
                    bound);
            // Every table has a rowid, so last_insert_rowid() finds the row just inserted, even in
            // tables without a key column.
            const DbQuery row = db.query("select * from " + quoted(table) + " where rowid = last_insert_rowid()");
            for (const QString &c : textCols) {
                // Text must come back as a string and unchanged, so "00123" keeps its zeros.
                // "0042" in an int column must come back as the integer 42.
                EXPECT_EQ(row.value(c).typeId(), QMetaType::QString) << c.toStdString();
                EXPECT_EQ(row.text(c).toStdString(), value.toStdString()) << c.toStdString();
            }
            for (const QString &c : intCols)
                EXPECT_EQ(row.value(c), QVariant(qint64(42))) << c.toStdString();
        }
    }
}

TEST(MainSchema, NamesAndCodesAreFoundWithoutRegardToCase)
{
    TestRunDir run;
    DbConnection db(run.connectionString());
    // CtlName is compared with '=' against 'zdqy', and NOCASE collation finds the stored 'ZDQY'.
    db.exec("insert into ckControl (CheckTypeID, CtlName) values (7, 'ZDQY')");
    EXPECT_EQ(db.scalarText("select CtlName from ckControl where CheckTypeID=7 and CtlName='zdqy'"), "ZDQY");

    struct LookUp {
        const char *table;
        const char *column;
    };
    const std::vector<LookUp> lookUps = {
        {"configtable", "cname"},       {"DMTable", "DMName"},          {"DMTable2", "一级代码"},
        {"DMTable2", "二级代码"},       {"coins", "币种"},              {"UserTable", "UserName"},
        {"CKPersonalInfoTable", "全称"}, {"CKPersonalInfoTable", "助记码"}, {"CKPersonalInfoTable", "联系人"},
        {"CKPersonalInfoTable", "开户行账号"}, {"CKTypeTable", "TypeName"}, {"CKTypeTable", "TypeFirstName"},
        {"CKTypeTable", "TypeDescribe"}, {"NameDict", "CheckTypeName"},  {"NameDict", "CtlName"},
        {"MatchColumn", "ItemName"},    {"DataKDDTable", "快递单号"},   {"DataZPTable", "票据编号"},
    };
    // Each listed column stores 'Acme zdQY' and must find it with '=' against the upper-case 'ACME
    // ZDQY', which only works if that column has NOCASE collation.
    for (const LookUp &l : lookUps) {
        const QString table = quoted(QString::fromUtf8(l.table));
        const QString column = quoted(QString::fromUtf8(l.column));
        db.exec("insert into " + table + " (" + column + ") values ('Acme zdQY')");
        EXPECT_EQ(db.scalarText("select " + column + " from " + table + " where " + column + " = :v",
                                {{"v", "ACME ZDQY"}}),
                  "Acme zdQY")
            << l.table << "." << l.column;
    }
}

TEST(MainSchema, DefaultsAndKeys)
{
    TestRunDir run;
    DbConnection db(run.connectionString());

    // A new account has an empty password, not a missing one.
    db.exec("insert into UserTable (UserName, RoleName) values ('admin', '管理员')");
    // Passwd is not given in the insert, so finding the row with Passwd='' shows its default is
    // empty text, not NULL. ShowOrd defaults to 0 the same way.
    EXPECT_EQ(db.scalarText("select count(*) from UserTable where UserName='ADMIN' and Passwd=''"), "1");
    db.exec("insert into MatchColumn (MatchType, ItemName) values ('kdd', '全称')");
    EXPECT_EQ(db.scalarText("select ShowOrd from MatchColumn"), "0");

    // Bill ids are never handed out twice, even after the newest bill is deleted.
    db.exec("insert into DataZPTable (金额) values ('1')");
    db.exec("insert into DataZPTable (金额) values ('2')");
    db.exec("delete from DataZPTable where 金额='2'");
    db.exec("insert into DataZPTable (金额) values ('3')");
    // Keys 1 and 2 are used, 2 is deleted, and the next insert still gets 3, as AUTOINCREMENT
    // never reuses the highest key.
    EXPECT_EQ(db.scalarText("select 流水号 from DataZPTable where 金额='3'"), "3");

    // The batch list's counter can be restarted once the list is cleared.
    db.exec("insert into ReceiverList (全称) values ('a')");
    db.exec("insert into ReceiverList (全称) values ('b')");
    db.exec("DELETE * FROM ReceiverList");
    // The irregular spacing and lower-case "id" must still be recognised by the translator. Once
    // the list is cleared, the next ID starts again at 1.
    db.exec("ALTER  TABLE ReceiverList ALTER  COLUMN   id   COUNTER   (1,1)");
    db.exec("insert into ReceiverList (全称) values ('c')");
    EXPECT_EQ(db.scalarText("select ID from ReceiverList"), "1");
}

TEST(MainSchema, FrequentLookUpsUseAnIndex)
{
    TestRunDir run;
    DbConnection db(run.connectionString());
    const QStringList lookUps = {
        "select * from ckControl where CheckTypeID=1 and CtlName='zdqy'",
        "select * from NameDict where CheckTypeName='支票' and PrintItem=1 order by ShowOrd",
        "select DMValue from DMTable where CheckTypeID=0 and DMName='用途'",
        "select * from CKPersonalInfoTable where 全称='某公司'",
        "select * from CKTypeTable where CheckTypeID=3",
        "select * from DataCDHPTable where 出票日期 >= '2024-01-01 00:00:00'",
        "select * from DataKDDTable where 寄件日期 >= '2024-01-01 00:00:00'",
    };
    for (const QString &sql : lookUps) {
        // The plan's detail column must name an index for each look-up; a full table scan fails
        // the test and prints the plan.
        const DbQuery plan = db.query("explain query plan " + sql);
        QString detail;
        for (int i = 0; i < plan.recordCount(); ++i)
            detail += plan.text(i, "detail") + "; ";
        EXPECT_TRUE(detail.contains("USING INDEX") || detail.contains("USING COVERING INDEX"))
            << sql.toStdString() << " -> " << detail.toStdString();
    }
}

TEST(PackageSchema, BlankPackageHoldsTheTablesAndTheProgramVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Template.a01");
    // The blank package is built at a fresh path and must hold exactly the package tables.
    DataBuilder::buildBlankPackage(path);
    DbConnection pkg(fileConnectionString(path));
    expectTables(pkg, packageTables());

    const QStringList full = QString(SLIP_VERSION_FULL).split('.');
    const DbQuery cfg = pkg.query("select DMName, DMValue, CheckTypeId from _Config");
    ASSERT_EQ(cfg.recordCount(), 1);
    EXPECT_EQ(cfg.text("DMName"), "version");
    // The stored version is the first two dotted parts of SLIP_VERSION_FULL, so "a.b.c" is stored
    // as "a.b". The row's CheckTypeId is 0.
    EXPECT_EQ(cfg.text("DMValue"), full.at(0) + "." + full.at(1));
    EXPECT_EQ(cfg.integer("CheckTypeId"), 0);
    EXPECT_TRUE(pkg.query("select * from _CKTypeTable").isEmpty());

    // A picture file is stored byte for byte.
    QByteArray picture("\xFF\xD8\xFF\xE0", 4);
    // The value has a zero byte and over 70000 bytes, so it must come back equal through binding
    // without being cut or changed.
    picture.append('\0').append(QByteArray(70000, '\x7F')).append("\xFF\xD9");
    pkg.exec("insert into _CKTypeTable (CheckTypeID, TypeName, Img_Bytes) values (5, '支票（某行）', :img)",
             {{"img", picture}});
    EXPECT_EQ(pkg.query("select Img_Bytes from _CKTypeTable where typename='支票（某行）'").value(0).toByteArray(),
              picture);
}
