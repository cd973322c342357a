#include "app/Reminder.h"

#include "templates/ConfigStore.h"
#include "db/DBTable.h"
#include "base/Prompt.h"

namespace {
const QString kTable = QStringLiteral("DataCDHPTable");
const QString kDueColumn = QStringLiteral("到期日期");
const QString kIssued = QStringLiteral("已用");
const QString kCaption = QStringLiteral("到期提醒");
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
    out.sql = QStringLiteral("select * from DataCDHPTable where 票据状态=:status"
                             " and 到期日期>=:fromDay and 到期日期<:afterLastDay order by 到期日期");
    out.params = {{QStringLiteral("status"), kIssued},
                  {QStringLiteral("fromDay"), today.toString(dateFormat)},
                  {QStringLiteral("afterLastDay"), today.addDays(qint64(days) + 1).toString(dateFormat)}};
    return out;
}

QString DueReminder::questionText(int draftCount, int days)
{
    return QStringLiteral("系统有 %1 张承兑汇票即将于%2天内到期，是否现在查看？").arg(draftCount).arg(days);
}

DueReminder::Outcome DueReminder::TimeOutAlert(const DueListOpener &openDueList, const QDate &today)
{
    const DueDraftStatement statement = TimeOutAlertSQLBuild(today);
    if (statement.isEmpty())
        return Outcome::Off;

    int count = 0;
    try {
        count = m_db.query(statement.sql, statement.params).recordCount();
    } catch (const DbError &) {
        // Databases of earlier releases lack the due-date column.
        if (!TDBTable::columnExists(kTable, kDueColumn, m_db))
            return repairDueDateColumn();
        return Outcome::Failed;
    }
    if (count == 0)
        return Outcome::NoneDue;

    if (!alert(questionText(count, statement.days), kCaption, true, PromptIcon::Question))
        return Outcome::Declined;
    if (openDueList && openDueList())
        return Outcome::Listed;
    alert(QStringLiteral("承兑汇票管理窗口暂不可用，无法列出即将到期的承兑汇票。"), QStringLiteral("提示"));
    return Outcome::Unavailable;
}

DueReminder::Outcome DueReminder::repairDueDateColumn()
{
    if (TDBTable::addColumn(kTable, kDueColumn, m_db, QString(), QStringLiteral("datetime"))) {
        alert(QStringLiteral("数据结构[到期日期]已经升级，请重启软件~"), QStringLiteral("提示"));
        return Outcome::Repaired;
    }
    // Never report an upgrade that did not happen.
    alert(QStringLiteral("数据结构[到期日期]升级失败，到期提醒暂不可用。"), QStringLiteral("错误"), false,
          PromptIcon::Error);
    return Outcome::Failed;
}
