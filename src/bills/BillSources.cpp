#include "bills/BillSources.h"

#include "kinds/BillKind.h"
#include "db/Database.h"
#include "templates/TemplateRepository.h"

#include <QSet>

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

SampleValueSource::SampleValueSource(DbConnection &db, const QString &kindName, int templateId, SampleEmpty empty)
{
    const DbQuery q = db.query(
        QStringLiteral("select CtlName, CtlType, CtlData, CtlLabel from NameDict where CheckTypeName=:k"),
        {{QStringLiteral("k"), kindName}});
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString name = q.text(r, 0);
        const QString sample = q.text(r, 2);
        if (q.text(r, 1).trimmed().compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0)
            setBox(name, !sample.trimmed().isEmpty() && sample.trimmed() != QLatin1String("0"));
        else
            setText(name, empty == SampleEmpty::Label && sample.trimmed().isEmpty() ? q.text(r, 3).trimmed() : sample);
    }
    if (templateId <= 0)
        return;
    // A tick box the layout starts ticked ("V") prints ticked; a text's
    // initial value is the window's prompt ("单击我…"), never printed.
    const DbQuery init = db.query(QStringLiteral("select n.CtlName, c.InitValue from CKControl c join NameDict n "
                                                 "on upper(n.CtlName)=upper(c.CtlName) and n.CheckTypeName=:k "
                                                 "where c.CheckTypeId=:id and upper(n.CtlType)='CHECKBOX'"),
                                  {{QStringLiteral("k"), kindName}, {QStringLiteral("id"), templateId}});
    for (int r = 0; r < init.recordCount(); ++r)
        if (init.text(r, 1).trimmed().compare(QLatin1String("V"), Qt::CaseInsensitive) == 0)
            setBox(init.text(r, 0), true);
    hideAsWindow(db, kindName, templateId);
}

void SampleValueSource::hideAsWindow(DbConnection &db, const QString &kindName, int templateId)
{
    const SqlParams id{{QStringLiteral("id"), templateId}};
    // The window shows an item only where its layout row says so; an item
    // without a row stays hidden there as well. NeedPrint 0 keeps a shown
    // item off the paper (only an explicit 0: older rows lack the value).
    QSet<QString> shown;
    const DbQuery layout =
        db.query(QStringLiteral("select CtlName, NeedShow, NeedPrint from CKControl where CheckTypeId=:id"), id);
    for (int r = 0; r < layout.recordCount(); ++r) {
        const QString needPrint = layout.text(r, 2).trimmed();
        if (layout.text(r, 1).trimmed().toInt() != 0 && (needPrint.isEmpty() || needPrint.toInt() != 0))
            shown.insert(layout.text(r, 0).trimmed().toUpper());
    }
    const QList<QString> names = controlNames();
    for (const QString &name : names)
        if (!shown.contains(name))
            hide(name);

    // The template's remembered option boxes and the items their hiding
    // boxes keep off the paper, as the bill document works them out.
    const BillKind *kind = billKindByName(kindName);
    if (!kind)
        return;
    BillDocument options(*kind);
    for (const QString &name : names)
        options.declare(name, BillDocument::ItemType::Text);
    options.applyTemplate(TemplateRepository(db).settings(templateId));
    for (const RememberedBox &box : kind->remembered)
        setBox(box.name, options.isChecked(box.name));
    for (const HidingBox &box : kind->hiding)
        for (const QString &name : box.controls)
            if (options.isHidden(name))
                hide(name);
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

std::unique_ptr<BillDocument> storedBillDocument(DbConnection &db, const BillKind &kind, const BillRow &row,
                                                 int templateId, QStringList *messages)
{
    auto doc = std::make_unique<BillDocument>(kind);
    const auto codeOf = [&db](const QString &name) { return moneyCodeOf(db, name); };
    doc->applyTemplate(TemplateRepository(db).settings(templateId), codeOf);
    const QStringList said = doc->fromRow(row, codeOf);
    if (messages)
        *messages = said;
    return doc;
}

StoredBillPages::StoredBillPages(DbConnection &db, const BillKind &kind, int templateId)
    : m_db(db)
    , m_row(db, QStringLiteral("select * from %1 where 流水号=:id").arg(DbConnection::checkedName(kind.historyTable)))
    , m_base(kind)
    , m_page(kind)
{
    m_base.applyTemplate(TemplateRepository(db).settings(templateId),
                         [this](const QString &name) { return moneyCode(name); });
}

QString StoredBillPages::moneyCode(const QString &name)
{
    const auto known = m_moneyCodes.constFind(name);
    if (known != m_moneyCodes.cend())
        return *known;
    const QString code = moneyCodeOf(m_db, name);
    m_moneyCodes.insert(name, code);
    return code;
}

const BillDocument *StoredBillPages::page(qint64 billId, QStringList *messages)
{
    const DbQuery q = m_row.query({{QStringLiteral("id"), billId}});
    if (q.isEmpty())
        return nullptr;
    BillRow row;
    for (int f = 0; f < q.fieldCount(); ++f)
        row.insert(q.fieldNames().at(f), q.text(f));
    m_page.assign(m_base);
    const QStringList said = m_page.fromRow(row, [this](const QString &name) { return moneyCode(name); });
    if (messages)
        *messages = said;
    return &m_page;
}
