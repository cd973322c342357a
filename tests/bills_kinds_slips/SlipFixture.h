/*
 * Builds a gtest fixture that opens one slip window at a time over a fresh run folder and works it
 * through its controls. slipKinds maps each type code to the kind's definition and a factory, and
 * open() builds the window from that factory with the fixture's services and hooks. The hooks fix
 * today's date, give one printer backed by the recording device, answer person picks from picked
 * and keep offered persons in offered. Every helper acts on form, so open() must run before any of
 * them.
 */
#pragma once

// A run folder with the delivered templates and one of the deposit slip,
// wire transfer, cash slip or custom bill windows, driven as a clerk would
// and printing on a recording device.

#include "app/AppServices.h"
#include "kinds/KindSlips.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckDEF.h"
#include "ui/bills/CheckDHD.h"
#include "ui/bills/CheckJKD.h"
#include "ui/bills/CheckJZD.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

inline std::string s(const QString &q) { return q.toStdString(); }

// The four kinds by their type code.
struct SlipKindCase {
    const char *code;
    // kind returns the kind's definition by reference; make builds its window from the services
    // and its own copy of the hooks.
    std::function<const BillKind &()> kind;
    std::function<std::unique_ptr<TfmCheckForm>(AppServices &, BillFormHooks)> make;
};

inline const std::vector<SlipKindCase> &slipKinds()
{
    static const std::vector<SlipKindCase> kinds = {
        {"jzd", depositSlipKind,
         [](AppServices &a, BillFormHooks h) { return std::make_unique<TfmCheckJZD>(a, std::move(h)); }},
        {"dhd", wireTransferKind,
         [](AppServices &a, BillFormHooks h) { return std::make_unique<TfmCheckDHD>(a, std::move(h)); }},
        {"jkd", cashSlipKind,
         [](AppServices &a, BillFormHooks h) { return std::make_unique<TfmCheckJKD>(a, std::move(h)); }},
        {"def", customBillKind,
         [](AppServices &a, BillFormHooks h) { return std::make_unique<TfmCheckDef>(a, std::move(h)); }},
    };
    return kinds;
}

// A linear search by code, where an unknown code throws instead of returning, so a mistyped code
// fails the test at once.
inline const SlipKindCase &slipKind(const char *code)
{
    for (const SlipKindCase &k : slipKinds())
        if (QLatin1String(k.code) == QLatin1String(code))
            return k;
    throw std::logic_error("unknown kind");
}

class SlipFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body.
        ASSERT_TRUE(run.isValid());
        hooks.today = [] { return QDate(2026, 5, 10); };
        hooks.printerNames = [this] { return QStringList{QStringLiteral("Recorder")}; };
        // Printing lands on the recording device, so tests can read back what was drawn.
        hooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        hooks.pickPerson = [this](const QString &, const QString &) -> std::unique_ptr<TPerson> {
            return picked ? std::make_unique<TPerson>(*picked) : nullptr;
        };
        hooks.runCommand = [](const QString &) {};
        hooks.offerPerson = [this](const TPerson &p) { offered = std::make_unique<TPerson>(p); };
    }

    TfmCheckForm &open(const char *code)
    {
        // Destroys the earlier window before the next one is built, so at most one form is alive.
        form.reset();
        form = slipKind(code).make(services, hooks);
        EXPECT_TRUE(form->openForm()) << code;
        return *form;
    }

    TPerson person(const QString &name, const QString &bank, const QString &account, const QString &type)
    {
        TPerson p;
        p.fullName = name;
        p.bank = bank;
        p.account = account;
        p.companyType = type;
        services.persons().storePerson(p);
        return p;
    }

    // Returns the named control cast to W; a missing control or a wrong type gives nullptr and a
    // non-fatal failure that names the control.
    template <class W = QWidget>
    W *ctl(const QString &name) const
    {
        auto *w = qobject_cast<W *>(form->control(name));
        EXPECT_NE(w, nullptr) << s(name);
        return w;
    }
    QString text(const QString &name) const { return form->controlText(name); }
    QLineEdit *overlay() const { return ctl<QLineEdit>(QStringLiteral("inputJEXX")); }

    // Enters an amount as a clerk would: the zdJEDX handler runs first, then each character goes
    // to the inputJEXX overlay as its own key event, then Return. Key by key, the overlay can drop
    // characters it refuses; an empty text sends only Return on a cleared overlay.
    void typeAmount(const QString &typed)
    {
        form->zdJEDXEnter(ctl(QStringLiteral("zdJEDX")));
        overlay()->clear();
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, overlay(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(overlay(), Qt::Key_Return);
    }
    // As typed by hand: text edits of a combo box's line edit emit textEdited.
    void typeInto(const QString &name, const QString &value)
    {
        QWidget *w = form->control(name);
        ASSERT_NE(w, nullptr) << s(name);
        // Select and delete before insert, so the text is replaced through edit operations;
        // widgets of any other type are left as they are.
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            c->lineEdit()->selectAll();
            c->lineEdit()->del();
            c->lineEdit()->insert(value);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->selectAll();
            e->del();
            e->insert(value);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setPlainText(value);
        }
    }
    void click(const QString &button) { ctl<QAbstractButton>(button)->click(); }
    void tick(const QString &box, bool on)
    {
        auto *b = ctl<QCheckBox>(box);
        // Clicks only on a real change, so the box's handlers run once per toggle and ticking to
        // the current state does nothing.
        if (b->isChecked() != on)
            b->click();
    }
    QStringList cells(const QStringList &names) const
    {
        QStringList out;
        for (const QString &c : names)
            out << text(c);
        return out;
    }

    DbConnection &db() { return services.db(); }

    // Order matters: run comes before services, whose path it supplies, and prompts before the
    // guard that takes its address. form is last, so it is destroyed first, before the device and
    // services its hooks reach.
    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    std::unique_ptr<TPerson> picked;
    std::unique_ptr<TPerson> offered;
    BillFormHooks hooks;
    std::unique_ptr<TfmCheckForm> form;
};
