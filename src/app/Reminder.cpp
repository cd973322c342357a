#include "app/Reminder.h"

#include "templates/ConfigStore.h"
#include "db/DBTable.h"
#include "kinds/BillKind.h"

namespace {
// The acceptance drafts' history table, from the kind registry.
const QString &draftTable() { return acceptanceDraftKind().historyTable; }
const QString kDueColumn = QStringLiteral("到期日期");
const QString kIssued = QStringLiteral("已用");
constexpr int kSharedTemplate = 0;
} // namespace

ReminderDaysError::ReminderDaysError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

DueReminder::DueReminder(DbConnection &db, ConfigStore &config) : m_db(db), m_config(config) {}

bool DueReminder::isSwitchOn(const QString &value)
{
    const QString v = value.trimmed();
    return v == QLatin1String("1") || v == QStringLiteral("是") || v == QLatin1String("yes");
}

QString DueReminder::switchText() { return m_config.getDMValueByName(ReminderSetting::Switch, kSharedTemplate); }

QString DueReminder::daysText() { return m_config.getDMValueByName(ReminderSetting::Days, kSharedTemplate); }

bool DueReminder::setOn(bool on)
{
    return m_config.setCheckConfigByName(kSharedTemplate, ReminderSetting::Switch,
                                         on ? QStringLiteral("是") : ReminderSetting::SwitchDefault);
}

bool DueReminder::setDays(int days)
{
    return m_config.setCheckConfigByName(kSharedTemplate, ReminderSetting::Days, QString::number(days));
}

DueDraftStatement DueReminder::TimeOutAlertSQLBuild(const QDate &today)
{
    DueDraftStatement out;
    const QString onText = switchText();
    if (onText.isEmpty()) {
        // First start: create the settings switched off. A day count the
        // clerk already chose is kept.
        m_config.setCheckConfigByName(kSharedTemplate, ReminderSetting::Switch, ReminderSetting::SwitchDefault);
        if (daysText().trimmed().isEmpty())
            m_config.setCheckConfigByName(kSharedTemplate, ReminderSetting::Days, ReminderSetting::DaysDefault);
        return out;
    }
    if (!isSwitchOn(onText))
        return out;

    QString daysValue = daysText().trimmed();
    if (daysValue.isEmpty())
        daysValue = ReminderSetting::DaysDefault;
    bool ok = false;
    const int days = daysValue.toInt(&ok);
    if (!ok)
        throw ReminderDaysError(ReminderSetting::Days + QStringLiteral("“") + daysValue
                                + QStringLiteral("”不是有效的整数"));

    // Due dates are text "yyyy-MM-dd hh:mm:ss" (a bare "yyyy-MM-dd" also
    // occurs). Comparing with bare dates takes in the whole of both end days:
    // from the first moment of today up to, but not including, the day after
    // the last day, so a draft due at 23:59:59 on the last day still counts.
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    out.days = days;
    out.sql = QStringLiteral("select * from ") + draftTable()
              + QStringLiteral(" where 票据状态=:status and 到期日期>=:fromDay and 到期日期<:afterLastDay order by 到期日期");
    out.params = {{QStringLiteral("status"), kIssued},
                  {QStringLiteral("fromDay"), today.toString(dateFormat)},
                  {QStringLiteral("afterLastDay"), today.addDays(qint64(days) + 1).toString(dateFormat)}};
    return out;
}

QString DueReminder::questionText(int draftCount, int days)
{
    return QStringLiteral("系统有 %1 张承兑汇票即将于%2天内到期，是否现在查看？").arg(draftCount).arg(days);
}

QString DueReminder::unavailableText()
{
    return QStringLiteral("承兑汇票管理窗口暂不可用，无法列出即将到期的承兑汇票。");
}

DueReminder::Check DueReminder::check(const QDate &today)
{
    Check out;
    const DueDraftStatement statement = TimeOutAlertSQLBuild(today);
    if (statement.isEmpty())
        return out;

    try {
        // Counted by the engine: the list itself is read only when the clerk
        // asks to see it.
        out.count = m_db.scalarText(QStringLiteral("select count(*) from (") + statement.sql + u')', statement.params)
                        .toInt();
    } catch (const DbError &) {
        // Databases of earlier releases lack the due-date column.
        if (!TDBTable::columnExists(draftTable(), kDueColumn, m_db))
            return repairDueDateColumn();
        out.outcome = Outcome::Failed;
        return out;
    }
    out.days = statement.days;
    out.outcome = out.count == 0 ? Outcome::NoneDue : Outcome::Declined;
    return out;
}

DueReminder::Check DueReminder::repairDueDateColumn()
{
    Check out;
    if (TDBTable::addColumn(draftTable(), kDueColumn, m_db, QString(), QStringLiteral("datetime"))) {
        out.outcome = Outcome::Repaired;
        out.message = QStringLiteral("数据结构[到期日期]已经升级，请重启软件~");
        return out;
    }
    // Never report an upgrade that did not happen.
    out.outcome = Outcome::Failed;
    out.message = QStringLiteral("数据结构[到期日期]升级失败，到期提醒暂不可用。");
    out.error = true;
    return out;
}
