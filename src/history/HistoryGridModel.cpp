/*
 * Colours the history grid from each row's 票据状态 and, for acceptance drafts, marks the due-date
 * cell of a used draft that falls due inside the window set by setDueWindow; data() answers the
 * background and foreground roles itself and passes every other role to DbGridModel.
 */
#include "history/HistoryGridModel.h"

#include <QDateTime>

// Until setDueWindow is called, the window runs from the day the model was made to m_days (7) days
// later.
HistoryGridModel::HistoryGridModel(const HistoryKind &kind, DbConnection &conn, QObject *parent)
    : DbGridModel(conn, parent), m_kind(kind), m_today(QDate::currentDate())
{
}

void HistoryGridModel::setDueWindow(const QDate &today, int days)
{
    m_today = today;
    m_days = days;
}

QColor HistoryGridModel::rowBackground(int row) const
{
    if (!m_kind.statusColours)
        return {};
    const QString status = text(row, HistoryColumn::Status);
    // Drafts use their own RGB tints for voided and used rows; the other kinds with status colours
    // use plain red and yellow.
    if (m_kind.draftExtras) {
        if (status == BillStatus::Voided)
            return QColor(252, 199, 205);
        if (status == BillStatus::Used)
            return QColor(251, 247, 174);
        return {};
    }
    if (status == BillStatus::Voided)
        return QColor(Qt::red);
    if (status == BillStatus::Used)
        return QColor(Qt::yellow);
    return {};
}

QColor HistoryGridModel::rowForeground(int row) const
{
    // White text is given only to voided rows of kinds that paint them red, that is status colours
    // without draft extras.
    if (m_kind.statusColours && !m_kind.draftExtras && text(row, HistoryColumn::Status) == BillStatus::Voided)
        return QColor(Qt::white);
    return {};
}

QColor HistoryGridModel::dueBackground(int row) const
{
    if (!m_kind.draftExtras || text(row, HistoryColumn::Status) != BillStatus::Used)
        return {};
    const QString due = text(row, HistoryColumn::DueDate);
    // Only the first 10 characters are parsed, so a value with a time part still matches; text
    // that does not parse, or a date outside today..today+days (both ends included), leaves the
    // cell to the row colour.
    const QDate d = QDate::fromString(due.left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid() && d >= m_today && d <= m_today.addDays(m_days))
        return QColor(Qt::yellow);
    return {};
}

QVariant HistoryGridModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && role == Qt::BackgroundRole) {
        // The due-date mark is checked first and wins over the row colour on that one cell.
        if (m_kind.draftExtras && fieldNames().value(index.column()) == HistoryColumn::DueDate) {
            const QColor due = dueBackground(index.row());
            if (due.isValid())
                return due;
        }
        const QColor c = rowBackground(index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    if (index.isValid() && role == Qt::ForegroundRole) {
        const QColor c = rowForeground(index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    return DbGridModel::data(index, role);
}
