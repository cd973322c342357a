// The delivered waybill kind: its items as the waybill window names its
// controls, and the carriers' templates. The geometry rules every template
// obeys are walked in DeliveredContent_test.cpp.

#include "support/TestRunDir.h"

#include "db/Database.h"

#include <QRect>
#include <QSet>
#include <gtest/gtest.h>

namespace {

std::string s(const QString &t) { return t.toStdString(); }

const QString kWaybill = QStringLiteral("快递单");

class WaybillContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
    }
    QString itemValue(const QString &name, const char *column)
    {
        return db.scalarText(QStringLiteral("select %1 from NameDict where CheckTypeName=:k and CtlName=:n")
                                 .arg(QLatin1String(column)),
                             {{"k", kWaybill}, {"n", name.toUpper()}});
    }
    TestRunDir run;
    DbConnection db;
};

TEST_F(WaybillContent, EveryControlOfTheWindowIsAnItem)
{
    // The window's controls that carry a value, the schema upgrade's items
    // included (their presence keeps the upgrade from adding duplicates).
    const QStringList printed = {
        "zdHKR", "zdHKRLXR", "zdHkrDZ", "zdhkrDH", "hkrHandset", "edtCountryFrom", "zdHKRS", "zdHKRXS",
        "edtFJRTown", "zdHKRYB", "zdJFKHBM", "zdSign", "cbFromSite", "zdSKR", "zdSKRLXR", "zdSkrDZ",
        "zdskrDH", "skrHandset", "edtCountryDest", "zdSKRS", "zdSKRXS", "edtSJRTown", "zdSKRYB", "zdSFKHBM",
        "cbDestSite", "zdNian", "zdYue", "zdRi", "zdTime", "zdPJBH", "zdUserCode", "zdWPNR", "edtAmount",
        "edtWeight", "zdTiJi", "edtMoney", "zdYunFee", "zdBaoZFee", "zdSongHFee", "zdJiaJiFee", "zdQiTaFee",
        "zdShouxuFee", "zdBJFee", "zdBJJE", "zdDaisJE", "zdJEDX1", "zdBz", "zdTxt1", "zdTxt2", "zdDef1",
        "zdDef2", "zdDef3", "zdDef4", "zdDef5"};
    for (const QString &name : printed) {
        SCOPED_TRACE(s(name));
        EXPECT_EQ(itemValue(name, "PrintItem"), "1");
        EXPECT_EQ(itemValue(name, "CtlType"), "TEXT");
        EXPECT_FALSE(itemValue(name, "CtlLabel").isEmpty());
        EXPECT_FALSE(itemValue(name, "CtlData").isEmpty()); // the designer and preview show a sample
    }
    for (int n = 0; n <= 12; ++n) {
        const QString name = QStringLiteral("DEFCHECK%1").arg(n);
        EXPECT_EQ(itemValue(name, "CtlType"), "CHECKBOX") << n;
        EXPECT_EQ(itemValue(name, "PrintItem"), "1") << n;
    }
    // The date picker, the pick frames and the overlay boxes never print.
    for (const char *name : {"SelDate", "shpHKR", "shpskr", "Cb_S", "Cb_XS", "cbCountry", "cb_zdWPNR", "cbBZ"})
        EXPECT_EQ(itemValue(name, "PrintItem"), "0") << name;

    // Print order: the sender's block before the receiver's.
    EXPECT_LT(itemValue("zdHKR", "ShowOrd").toInt(), itemValue("zdSKR", "ShowOrd").toInt());
}

TEST_F(WaybillContent, TheFiveCarriersAndAGenericFormAreCommonWithOneDefault)
{
    // The pre-printed multi-part forms (the electronic-waybill labels are
    // checked on their own below).
    const DbQuery t = db.query("select * from CKTypeTable where TypeFirstName=:k and TypeDescribe not like '电子面单%' "
                               "order by CheckTypeID",
                               {{"k", kWaybill}});
    QStringList names;
    for (int r = 0; r < t.recordCount(); ++r) {
        names << t.text(r, "TypeDescribe");
        SCOPED_TRACE(s(t.text(r, "TypeName")));
        EXPECT_EQ(t.text(r, "Visiable"), "启用");
        EXPECT_EQ(t.text(r, "IsCommon"), "是");
        EXPECT_EQ(t.text(r, "HVPrint"), "0");
        // A real waybill face, within what the offset window accepts.
        EXPECT_TRUE(t.text(r, "PWidth").toInt() >= 2000 && t.text(r, "PWidth").toInt() <= 3000);
        EXPECT_TRUE(t.text(r, "PHeight").toInt() >= 1000 && t.text(r, "PHeight").toInt() <= 3000);
        EXPECT_FALSE(t.text(r, "PreImgURL").isEmpty()); // says where the size comes from
    }
    for (const char *carrier : {"通用", "邮政快递", "申通速递", "圆通速递", "韵达快运", "顺丰速运"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(carrier))) << carrier;
    EXPECT_EQ(db.scalarText("select TypeDescribe from CKTypeTable where TypeFirstName=:k and IsDefault='默认'",
                            {{"k", kWaybill}}),
              "通用");
}

TEST_F(WaybillContent, EachTemplateMatchesItsTickBoxesAndPrintsItsDate)
{
    const DbQuery t = db.query("select CheckTypeID, TypeName, CheckBoxs from CKTypeTable where TypeFirstName=:k "
                               "and TypeDescribe not like '电子面单%'",
                               {{"k", kWaybill}});
    ASSERT_FALSE(t.isEmpty());
    for (int r = 0; r < t.recordCount(); ++r) {
        const int id = t.text(r, "CheckTypeID").toInt();
        SCOPED_TRACE(s(t.text(r, "TypeName")));
        const auto layout = [&](const QString &name, const char *column) {
            return db.scalarText(QStringLiteral("select %1 from ckControl where CheckTypeID=:id and CtlName=:n")
                                     .arg(QLatin1String(column)),
                                 {{"id", id}, {"n", name}});
        };
        // The n-th caption belongs to DEFCHECKn: shown where the picture has
        // its box, hidden beyond the captions.
        const QStringList captions = t.text(r, "CheckBoxs").split(u',');
        ASSERT_LE(captions.size(), 13);
        for (int n = 0; n <= 12; ++n) {
            const QString expected = n < captions.size() ? "1" : "0";
            EXPECT_EQ(layout(QStringLiteral("DEFCHECK%1").arg(n), "NeedShow"), expected) << n;
            EXPECT_EQ(layout(QStringLiteral("DEFCHECK%1").arg(n), "NeedPrint"), expected) << n;
        }
        // Postcodes go digit by digit into their cells; addresses wrap.
        for (const char *postcode : {"ZDHKRYB", "ZDSKRYB"})
            EXPECT_GT(layout(postcode, "FitParam").toInt(), 0) << postcode;
        for (const char *address : {"ZDHKRDZ", "ZDSKRDZ"})
            EXPECT_GT(layout(address, "BreakNum").toInt(), 0) << address;

        EXPECT_EQ(db.scalarText("select DMValue from DMTable where CheckTypeID=:id and DMName='cfgWantPrintRQ'",
                                {{"id", id}}),
                  "1");

        // No two shown controls cover each other on the picture (a box drawn
        // over another hides it from the clerk); a pixel of rounding allowed.
        const DbQuery shown = db.query("select CtlName, SrcX, SrcY, SrcW, SrcH from ckControl "
                                       "where CheckTypeID=:id and NeedShow=1",
                                       {{"id", id}});
        QList<QPair<QString, QRect>> boxes;
        for (int i = 0; i < shown.recordCount(); ++i)
            boxes.append({shown.text(i, "CtlName"),
                          QRect(int(shown.text(i, "SrcX").toInt()), int(shown.text(i, "SrcY").toInt()),
                                int(shown.text(i, "SrcW").toInt()), int(shown.text(i, "SrcH").toInt()))
                              .adjusted(1, 1, -1, -1)});
        for (int a = 0; a < boxes.size(); ++a)
            for (int b = a + 1; b < boxes.size(); ++b)
                EXPECT_FALSE(boxes[a].second.intersects(boxes[b].second))
                    << s(boxes[a].first) << " overlaps " << s(boxes[b].first);
    }
}

TEST_F(WaybillContent, ElectronicWaybillLabelsPrintWholeWithBothCodesAndABoldReceiver)
{
    const DbQuery t = db.query("select * from CKTypeTable where TypeFirstName=:k and TypeDescribe like '电子面单%' "
                               "order by CheckTypeID",
                               {{"k", kWaybill}});
    QStringList sizes;
    for (int r = 0; r < t.recordCount(); ++r) {
        const int id = t.text(r, "CheckTypeID").toInt();
        SCOPED_TRACE(s(t.text(r, "TypeName")));
        sizes << t.text(r, "PWidth") + "x" + t.text(r, "PHeight");
        EXPECT_EQ(t.text(r, "Visiable"), "启用");
        EXPECT_EQ(t.text(r, "IsCommon"), "是");
        EXPECT_NE(t.text(r, "IsDefault"), "默认");
        EXPECT_EQ(t.text(r, "HVPrint"), "0");
        const auto layout = [&](const char *name, const char *column) {
            return db.scalarText(QStringLiteral("select %1 from ckControl where CheckTypeID=:id and CtlName=:n")
                                     .arg(QLatin1String(column)),
                                 {{"id", id}, {"n", QString::fromLatin1(name).toUpper()}});
        };
        // The number as Code 128 with its line of text, and as QR code.
        EXPECT_EQ(layout("zdTiaoMa", "CtlType"), "BARCODE");
        EXPECT_EQ(layout("zdTiaoMa", "BarHRT"), "1");
        EXPECT_EQ(layout("zdErWeiMa", "CtlType"), "QRCODE");
        for (const char *code : {"zdTiaoMa", "zdErWeiMa"}) {
            EXPECT_EQ(layout(code, "NeedPrint"), "1") << code;
            EXPECT_GE(layout(code, "CtlW").toInt(), 250) << code;
        }
        // What a courier's label carries; the receiver large and bold.
        for (const char *item : {"zdHKRLXR", "zdhkrDH", "zdHkrDZ", "zdSKRLXR", "zdskrDH", "zdSkrDZ", "zdWPNR",
                                 "edtWeight", "zdPJBH"})
            EXPECT_EQ(layout(item, "NeedPrint"), "1") << item;
        for (const char *item : {"zdSKRLXR", "zdskrDH", "zdSkrDZ"}) {
            EXPECT_EQ(layout(item, "Bold"), "1") << item;
            EXPECT_GT(layout(item, "CtlFontSize").toInt(), layout("zdHKRLXR", "CtlFontSize").toInt()) << item;
        }
    }
    EXPECT_EQ(sizes, QStringList({"1000x1500", "1000x1800", "760x1300"}));
}

} // namespace
