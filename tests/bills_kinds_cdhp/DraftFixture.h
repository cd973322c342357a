/*
 * Fixture for the acceptance-draft tests. Each test gets a new run folder with services on it and
 * a scripted prompter installed by the guard, and the bill window is built only when openDraft is
 * called. The hooks set in SetUp fix today's date, offer one printer backed by the recording
 * device, feed person picks from a queue and turn commands into no-ops, so the test controls each
 * outside effect. The helpers set controls the way the window expects typed input and read back
 * controls, amount cells and stored rows.
 */
#pragma once

// An acceptance-draft window on a fresh run folder with the delivered
// templates, driven as a clerk would, printing on a recording device.

#include "app/AppServices.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckCDHP.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <deque>
#include <memory>

// Converts to std::string for gtest failure messages.
inline std::string s(const QString &q) { return q.toStdString(); }

class DraftFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        defaultTemplate = services.catalog().loadDefaultCheckTypeId(QStringLiteral("承兑汇票"));
        // Setup fails early when no default template is delivered for the draft kind.
        ASSERT_GT(defaultTemplate, 0) << "the delivered content has an acceptance-draft template";
        templateName = services.catalog().loadCheckTypeLastNameByID(defaultTemplate);
        // A fixed date of 2024-01-15 makes date-derived fields the same on every run.
        hooks.today = [] { return QDate(2024, 1, 15); };
        hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
        hooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        // Picks are handed out front first; an empty queue returns null, as when no person is
        // chosen.
        hooks.pickPerson = [this](const QString &, const QString &) -> std::unique_ptr<TPerson> {
            if (picks.empty())
                return nullptr;
            auto p = std::make_unique<TPerson>(picks.front());
            picks.pop_front();
            return p;
        };
        hooks.runCommand = [](const QString &) {};
    }

    TfmCheckCDHP &openDraft()
    {
        // The old form is destroyed before a new one is built on the same services.
        form.reset();
        form = std::make_unique<TfmCheckCDHP>(services, hooks);
        EXPECT_TRUE(form->openForm());
        return *form;
    }

    TPerson person(const QString &name, const QString &bank, const QString &account, const QString &type,
                   const QString &quickCode = QString())
    {
        TPerson p;
        p.fullName = name;
        p.bank = bank;
        p.account = account;
        p.companyType = type;
        p.quickCode = quickCode;
        // The person is stored through the services and also returned, so tests can compare
        // against it.
        services.persons().storePerson(p);
        return p;
    }

    template <class W = QWidget>
    W *ctl(const QString &name) const
    {
        auto *w = qobject_cast<W *>(form->control(name));
        // A missing or wrongly typed control fails the test but still returns null, so the caller
        // must not go on to use it.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString &name) const { return form->controlText(name); }
    QLineEdit *overlay() const { return ctl<QLineEdit>(QStringLiteral("inputJEXX")); }

    // Clicks into the capitals, puts the figures into the entry, presses Enter.
    void enterAmount(const QString &typed)
    {
        form->zdJEDXEnter(ctl(QStringLiteral("zdJEDX")));
        overlay()->setText(typed);
        QTest::keyClick(overlay(), Qt::Key_Return);
    }
    void click(const QString &button) { ctl<QAbstractButton>(button)->click(); }
    void tick(const QString &box, bool on)
    {
        auto *b = ctl<QCheckBox>(box);
        // Clicking only when the state differs makes repeated calls harmless.
        if (b->isChecked() != on)
            b->click();
    }
    void typeInto(const QString &name, const QString &value) { form->setControlText(name, value); }
    // Types a due date and presses Enter in the box.
    void enterDueDate(const QString &typed)
    {
        auto *box = ctl<QComboBox>(QStringLiteral("zdTimeOutDate"));
        box->setEditText(typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    QString cells() const
    {
        QStringList out;
        for (const QString &c : amountCellNames())
            out << text(c);
        // The amount cells are joined with '|' in the order amountCellNames gives.
        return out.join(u'|');
    }

    DbQuery rows(const QString &where = QStringLiteral("1=1"))
    {
        // The where text is pasted into the SQL, and rows come back ordered by 流水号.
        return db().query(QStringLiteral("select * from DataCDHPTable where ") + where
                          + QStringLiteral(" order by 流水号"));
    }
    DbConnection &db() { return services.db(); }

    // Declaration order matters: run comes before services, which use its path, and prompts before
    // the guard; form is declared last, so it is destroyed before the services.
    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    std::deque<TPerson> picks;
    BillFormHooks hooks;
    int defaultTemplate = 0;
    QString templateName;
    std::unique_ptr<TfmCheckCDHP> form;
};
