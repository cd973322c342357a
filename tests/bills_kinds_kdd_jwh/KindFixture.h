/*
 * Gives each test a fresh run folder, services bound to it, a scripted prompter installed for the
 * fixture's lifetime and a recording printer device. The bill form's hooks are routed to fixture
 * state: a fixed date, one printer name, the person in picked, and capture of any offered person
 * into offered. open<W>() builds a window of the given form type over these services and hooks and
 * keeps it in form. The control helpers and row() all go through form, so open() must run first.
 */
#pragma once

// A run folder with the delivered templates and the waybill or remittance
// window, driven as a clerk would and printing on a recording device.

#include "app/AppServices.h"
#include "kinds/BillKind.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckJWH.h"
#include "ui/bills/CheckKDD.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

inline std::string s(const QString &q) { return q.toStdString(); }

class KindFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        // The fixed day keeps shown and printed dates predictable; the waybill tests look for 2026
        // and 05 in printed text.
        hooks.today = [] { return QDate(2026, 5, 10); };
        hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
        hooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        // Returns a fresh copy of picked on each call, or null when no person is set, so the test
        // keeps its own record.
        hooks.pickPerson = [this](const QString &, const QString &) -> std::unique_ptr<TPerson> {
            return picked ? std::make_unique<TPerson>(*picked) : nullptr;
        };
        hooks.runCommand = [](const QString &) {};
        // Each offer replaces the previous one, so offered holds the last person handed on.
        hooks.offerPerson = [this](const TPerson &p) { offered = std::make_unique<TPerson>(p); };
    }

    template <class W>
    W &open()
    {
        // The previous window is destroyed before the new one is built over the same services and
        // hooks.
        form.reset();
        auto w = std::make_unique<W>(services, hooks);
        W &ref = *w;
        form = std::move(w);
        EXPECT_TRUE(form->openForm());
        return ref;
    }

    template <class W = QWidget>
    W *ctl(const QString &name) const
    {
        // A missing control or one of another type gives null, plus a failure that names the
        // control.
        auto *w = qobject_cast<W *>(form->control(name));
        EXPECT_NE(w, nullptr) << s(name);
        return w;
    }
    QString text(const QString &name) const { return form->controlText(name); }
    void set(const QString &name, const QString &value) { form->setControlText(name, value); }
    void tick(const QString &box, bool on)
    {
        auto *b = ctl<QCheckBox>(box);
        // Clicks rather than setting the state, so the box's click handlers run; clicking only on
        // a difference means it never toggles the wrong way.
        if (b->isChecked() != on)
            b->click();
    }
    // The stored row of a bill, column -> text.
    BillRow row(qint64 id)
    {
        // Dereferences the load result directly, so the id must belong to a stored bill of the
        // open form's kind.
        return *BillStore(services.db(), form->kind()).load(id);
    }

    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    // Constructed after prompts, so the scripted prompter is installed for the fixture's whole
    // life.
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    std::unique_ptr<TPerson> picked;
    std::unique_ptr<TPerson> offered;
    BillFormHooks hooks;
    // Declared last, so it is destroyed first, while the services, device and hooks it was built
    // over still exist.
    std::unique_ptr<TfmCheckForm> form;
};
