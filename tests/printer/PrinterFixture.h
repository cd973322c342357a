/*
 * Each printer test gets a fresh run folder, and the services, scripted prompter and prompter
 * guard are built on it in declaration order. SetUp then empties the template catalogue, so the
 * only rows are those a test inserts with addTemplate. Tests read stored fields back as text
 * through column.
 */
#pragma once

// A run folder whose catalogue holds only the templates a test adds.

#include "app/AppServices.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <gtest/gtest.h>

class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db().exec("delete from CKTypeTable");
    }

    DbConnection &db() { return services.db(); }

    // The full name is the kind plus the bracketed last part, so 支票 and 甲行 give 支票（甲行）, which is
    // the text the windows list. Every row gets screen size 420 by 780 and HVPrint 0.
    void addTemplate(int id, const QString &last, int xMove, int yMove, const QString &visible = QStringLiteral("启用"),
                     const QVariant &pWidth = 2300, const QVariant &pHeight = 1270, const QString &kind = QStringLiteral("支票"))
    {
        db().exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, XMove, YMove, "
                  "THeight, TWidth, PWidth, PHeight, HVPrint, Visiable) "
                  "values (:id, :full, :first, :last, :x, :y, 420, 780, :pw, :ph, 0, :vis)",
                  {{"id", id}, {"full", kind + "（" + last + "）"}, {"first", kind}, {"last", last},
                   {"x", xMove}, {"y", yMove}, {"pw", pWidth}, {"ph", pHeight}, {"vis", visible}});
    }

    QString column(int id, const QString &name)
    {
        // name comes from the tests' own fixed texts
        return db().scalarText("select " + DbConnection::checkedName(name) + " from CKTypeTable where CheckTypeID=:id",
                               {{"id", id}});
    }

    TestRunDir run;
    // This is declared after run because members initialise in declaration order, and the services
    // need run's path.
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};
