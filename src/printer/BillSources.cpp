#include "printer/BillSources.h"

#include "db/Database.h"
#include "templates/TemplateRepository.h"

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
