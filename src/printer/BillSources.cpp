#include "printer/BillSources.h"

#include "bills/AmountRender.h"
#include "bills/BillKind.h"
#include "bills/KindSlips.h"
#include "db/Database.h"
#include "text/Functions.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

struct ColumnItem {
    const char *column;
    const char *item;
};

// Columns every bank bill stores.
const QList<ColumnItem> kCommonColumns = {
    {"票据编号", "zdPJBH"}, {"备注", "zdRemark"}, {"金额", "zdJEXX"},
    {"自定义1", "zdDef1"}, {"自定义2", "zdDef2"}, {"自定义3", "zdDef3"},
    {"自定义4", "zdDef4"}, {"自定义5", "zdDef5"},
};

// Column -> item of each kind (the stored items only).
QList<ColumnItem> columnsOf(const QString &code)
{
    if (code == QLatin1String("zp"))
        return {{"收款人全称", "zdInComp"}, {"出票人全称", "zdOutComp"}, {"出票人账号", "zdOutBankAcct"},
                {"付款行名称", "zdOutBank"}, {"支付密码", "zdZFMM"}, {"用途", "zdYT"}};
    if (code == QLatin1String("jzd"))
        return {{"出票人全称", "zdOutComp"}, {"出票人账号", "zdOutBankAcct"}, {"付款行名称", "zdOutBank"},
                {"收款人全称", "zdInComp"}, {"收款人账号", "zdInBankAcct"}, {"收款人开户行", "zdInBank"},
                {"票据种类", "zdPJZL"}, {"票据张数", "zdPJZS"}, {"票据号码", "zdPJHM"}};
    if (code == QLatin1String("dhd") || code == QLatin1String("def"))
        return {{"出票人全称", "zdOutComp"}, {"出票人账号", "zdOutBankAcct"}, {"出票人开户行", "zdOutBank"},
                {"出票人省", "zdOutProv"}, {"出票人市县", "zdOutCity"}, {"收款人全称", "zdInComp"},
                {"收款人账号", "zdInBankAcct"}, {"收款人开户行", "zdInBank"}, {"收款人省", "zdInProv"},
                {"收款人市县", "zdInCity"}, {"用途", "zdYT"}};
    if (code == QLatin1String("jkd"))
        return {{"收款人全称", "zdInComp"}, {"收款人账号", "zdInBankAcct"}, {"收款人开户行", "zdInBank"},
                {"收款人联系人", "zdInContactor"}, {"用途", "zdYT"}};
    if (code == QLatin1String("cdhp"))
        return {{"出票人全称", "zdOutComp"}, {"出票人账号", "zdOutBankAcct"}, {"付款行名称", "zdOutBank"},
                {"付款行行号", "zdOutBankNO"}, {"付款行地址", "zdOutBankAddr"}, {"收款人全称", "zdInComp"},
                {"收款人账号", "zdInBankAcct"}, {"收款人开户行", "zdInBank"}, {"承兑协议号", "zdCDXYBH"},
                {"汇票到期日", "zdTimeOutDate"}};
    if (code == QLatin1String("kdd"))
        return {{"寄件单位", "zdHKR"}, {"寄件联系人", "zdHKRLXR"}, {"寄件地址", "zdHkrDZ"},
                {"寄件电话", "zdhkrDH"}, {"寄方手机", "hkrHandset"}, {"寄件国家", "edtCountryFrom"},
                {"寄件省", "zdHKRS"}, {"寄件市县", "zdHKRXS"}, {"寄件镇区", "edtFJRTown"},
                {"收件单位", "zdSKR"}, {"收件联系人", "zdSKRLXR"}, {"收件地址", "zdSkrDZ"},
                {"收件电话", "zdskrDH"}, {"收方手机", "skrHandset"}, {"收件国家", "edtCountryDest"},
                {"收件省", "zdSKRS"}, {"收件市县", "zdSKRXS"}, {"收件镇区", "edtSJRTown"},
                {"寄件时间", "zdTime"}, {"快递单号", "zdPJBH"}, {"物品内容", "zdWPNR"},
                {"件数", "edtAmount"}, {"重量", "edtWeight"}, {"体积", "zdTiJi"}, {"备注", "zdRemark"}};
    return {};
}

// The kinds whose bill window publishes its column map; the others use the
// small maps above until theirs exist.
const BillKind *describedKind(const QString &typeCode)
{
    if (typeCode == chequeKind().typeCode)
        return &chequeKind();
    for (const BillKind *k : {&depositSlipKind(), &wireTransferKind(), &cashSlipKind(), &customBillKind()})
        if (typeCode == k->typeCode)
            return k;
    return nullptr;
}

// The kind description of a kind's bill window, for what the window hides.
const BillKind *windowKind(const QString &typeCode)
{
    if (typeCode == acceptanceDraftKind().typeCode)
        return &acceptanceDraftKind();
    return describedKind(typeCode);
}

QDate storedDate(const QString &text)
{
    QDate d = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).date();
    if (!d.isValid())
        d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

QList<BillKindInfo> allBillKinds()
{
    auto kind = [](const char *name, const char *code, const char *table) {
        const QString n = QString::fromUtf8(name);
        return BillKindInfo{n, QString::fromLatin1(code), QString::fromLatin1(table),
                            QStringLiteral("请选择") + n + QStringLiteral("模板的类型!")};
    };
    return {kind("承兑汇票", "cdhp", "DataCDHPTable"), kind("快递单", "kdd", "DataKDDTable"),
            kind("支票", "zp", "DataZPTable"),         kind("进账单", "jzd", "DataJZDTable"),
            kind("电汇单", "dhd", "DataDHDTable"),     kind("缴款单", "jkd", "DataJKDTable"),
            kind("境外汇款申请书", "jwh", "DataJWHTable"), kind("定制单", "def", "DataDEFTable")};
}

std::optional<BillKindInfo> billKindByName(const QString &nameOrCode)
{
    const QString wanted = nameOrCode.trimmed();
    for (const BillKindInfo &k : allBillKinds())
        if (k.kindName == wanted || k.typeCode.compare(wanted, Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

// ---- MapValueSource -----------------------------------------------------------

BillControl MapValueSource::findControl(const QString &itemName) const
{
    return m_controls.value(itemName.toUpper());
}

void MapValueSource::setText(const QString &itemName, const QString &text)
{
    BillControl c;
    c.kind = BillControl::Kind::Text;
    c.text = text;
    m_controls.insert(itemName.toUpper(), c);
}

void MapValueSource::setBox(const QString &itemName, bool checked)
{
    BillControl c;
    c.kind = BillControl::Kind::CheckBox;
    c.checked = checked;
    m_controls.insert(itemName.toUpper(), c);
}

void MapValueSource::hide(const QString &itemName)
{
    const auto it = m_controls.find(itemName.toUpper());
    if (it != m_controls.end())
        it->visible = false;
}

// ---- SampleValueSource ----------------------------------------------------------

SampleValueSource::SampleValueSource(DbConnection &db, const QString &kindName)
{
    const DbQuery q = db.query(QStringLiteral("select CtlName, CtlType, CtlData from NameDict where CheckTypeName=:k"),
                               {{QStringLiteral("k"), kindName}});
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString name = q.text(r, 0);
        const QString sample = q.text(r, 2);
        if (q.text(r, 1).trimmed().compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0)
            setBox(name, !sample.trimmed().isEmpty() && sample.trimmed() != QLatin1String("0"));
        else
            setText(name, sample);
    }
}

// ---- StoredBillSource -------------------------------------------------------------

QString moneyCodeOf(DbConnection &db, const QString &moneyName)
{
    try {
        return db.scalarText(QStringLiteral("select 缩写 from coins where 币种=:n"),
                             {{QStringLiteral("n"), moneyName.isEmpty() ? QStringLiteral("人民币") : moneyName}});
    } catch (const DbError &) {
        return QString();
    }
}

StoredBillSource::StoredBillSource(DbConnection &db, const BillKindInfo &kind, qint64 billId)
{
    // The table comes from the fixed list of kinds, never from the caller.
    const std::optional<BillKindInfo> known = billKindByName(kind.typeCode);
    if (!known)
        return;
    DbQuery row = db.query(QStringLiteral("select * from ") + DbConnection::checkedName(known->table)
                               + QStringLiteral(" where 流水号=:id"),
                           {{QStringLiteral("id"), billId}});
    if (row.isEmpty())
        return;
    m_found = true;
    m_typeCode = known->typeCode;
    row.first();
    auto column = [&](const QString &name) {
        return row.fieldIndex(name) >= 0 ? row.text(name) : QString();
    };
    m_templateLastName = column(QStringLiteral("模板种类"));

    if (const BillKind *described = describedKind(known->typeCode)) {
        // As the bill window reopens the row: the amount is rendered from the
        // stored figures with the window's default options.
        QString moneyName = QStringLiteral("人民币");
        QString amountText;
        bool figuresShown = false; // the kind stores its figures as printed
        for (const BillColumn &c : described->columns) {
            const QString value = column(c.column);
            switch (c.transform) {
            case ColumnTransform::Text:
            case ColumnTransform::Payee:
                setText(c.control, value);
                break;
            case ColumnTransform::Money:
                if (!value.trimmed().isEmpty())
                    moneyName = value.trimmed();
                break;
            case ColumnTransform::Amount:
                amountText = value;
                figuresShown = c.control.compare(QLatin1String("zdJEXX"), Qt::CaseInsensitive) == 0;
                break;
            case ColumnTransform::Date:
                deriveDate(value);
                break;
            default:
                break;
            }
        }
        m_moneyCode = moneyCodeOf(db, moneyName);
        const AmountValue amount = readAmount(normalizeDigits(amountText));
        if (amount.error == AmountError::None && amount.value > 0) {
            const AmountRendering r = renderAmount(amount.value, moneyName, m_moneyCode, AmountOptions{});
            setText(QStringLiteral("zdJEXX"), r.figures);
            setText(QStringLiteral("cgJEXX"), r.figures);
            setText(QStringLiteral("zdJEDX"), r.capitals);
            for (int i = 0; i < r.cells.size() && i < amountCellNames().size(); ++i)
                setText(amountCellNames().at(i), r.cells.at(i));
            if (figuresShown)
                setText(QStringLiteral("zdJEXX"), amountText);
        }
        return;
    }

    if (known->typeCode != QLatin1String("kdd"))
        for (const ColumnItem &ci : kCommonColumns)
            setText(QString::fromLatin1(ci.item), column(QString::fromUtf8(ci.column)));
    for (const ColumnItem &ci : columnsOf(known->typeCode))
        setText(QString::fromLatin1(ci.item), column(QString::fromUtf8(ci.column)));

    if (known->typeCode == QLatin1String("kdd")) {
        deriveDate(column(QStringLiteral("寄件日期")));
    } else {
        m_moneyCode = moneyCodeOf(db, column(QStringLiteral("币种")));
        deriveAmount(column(QStringLiteral("金额")));
        deriveDate(column(QStringLiteral("出票日期")));
    }
}

void StoredBillSource::deriveAmount(const QString &amountText)
{
    const QString digits = normalizeDigits(amountText);
    bool ok = false;
    const double amount = digits.toDouble(&ok);
    if (!ok || amount <= 0)
        return;
    try {
        setText(QStringLiteral("zdJEDX"), getChineseAmount(amount));
    } catch (const AmountRangeError &) {
        return;
    }
    const QStringList cells = spreadOverCells(roundHalfAwayFromZero(amount, 2), m_moneyCode, false);
    for (int i = 0; i < cells.size() && i < amountCellNames().size(); ++i)
        setText(amountCellNames().at(i), cells.at(i));
}

void StoredBillSource::deriveDate(const QString &dateText)
{
    const QDate d = storedDate(dateText);
    if (!d.isValid())
        return;
    const DateRendering r = renderDate(d, false);
    setText(QStringLiteral("zdNian"), r.year);
    setText(QStringLiteral("zdYue"), r.month);
    setText(QStringLiteral("zdRi"), r.day);
    setText(QStringLiteral("cgNian"), r.stubYear);
    setText(QStringLiteral("cgYue"), r.stubMonth);
    setText(QStringLiteral("cgRi"), r.stubDay);
    setText(QStringLiteral("zdNianYueRi"), r.full);
}

void StoredBillSource::hideAsWindow(DbConnection &db, int templateId)
{
    const SqlParams id{{QStringLiteral("id"), templateId}};
    // The window shows an item only where its layout row says so; an item
    // without a row stays hidden there as well.
    QSet<QString> shown;
    const DbQuery layout =
        db.query(QStringLiteral("select CtlName, NeedShow from CKControl where CheckTypeId=:id"), id);
    for (int r = 0; r < layout.recordCount(); ++r)
        if (layout.text(r, 1).trimmed().toInt() != 0)
            shown.insert(layout.text(r, 0).trimmed().toUpper());
    const QList<QString> names = controlNames();
    for (const QString &name : names)
        if (!shown.contains(name))
            hide(name);

    // Hiding boxes start ticked only when the template remembers them so.
    const BillKind *kind = windowKind(m_typeCode);
    if (!kind || kind->hiding.isEmpty())
        return;
    QHash<QString, QString> remembered; // by upper-case option name
    const DbQuery cfg = db.query(
        QStringLiteral("select DMName, DMValue from DMTable where CheckTypeId=:id and DMName like 'cfg%'"), id);
    for (int r = 0; r < cfg.recordCount(); ++r)
        remembered.insert(cfg.text(r, 0).trimmed().toUpper(), cfg.text(r, 1).trimmed());
    for (const HidingBox &box : kind->hiding) {
        const auto rule = std::find_if(kind->remembered.cbegin(), kind->remembered.cend(), [&](const RememberedBox &r) {
            return r.name.compare(box.box, Qt::CaseInsensitive) == 0;
        });
        if (rule == kind->remembered.cend())
            continue;
        const QString value = remembered.value(box.box.toUpper());
        const bool ticked = rule->rule == RememberRule::OnlyOne ? value == QLatin1String("1") : value != QLatin1String("0");
        if (ticked)
            for (const QString &name : box.controls)
                hide(name);
    }
}
