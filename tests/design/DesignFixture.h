#pragma once

// A run folder with the delivered catalogue: the general cheque template (id 1)
// and its items, as design mode and the designer edit them.

#include "app/AppServices.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "templates/TemplateRepository.h"
#include "base/Prompt.h"

#include <gtest/gtest.h>

inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }

class DesignFixture : public ::testing::Test {
protected:
    static constexpr int Cheque = 1; // 支票（通用）

    void SetUp() override { ASSERT_TRUE(run.isValid()); }

    DbConnection &db() { return services.db(); }

    // One column of an item's layout row as text.
    QString column(const QString &item, const char *col, int templateId = Cheque)
    {
        return sqlValueToText(TemplateRepository(db()).itemRow(templateId, item).value(QLatin1String(col)));
    }
    void setColumn(const QString &item, const char *col, const QVariant &v, int templateId = Cheque)
    {
        TemplateRepository(db()).setItemColumns(templateId, item, {{QLatin1String(col), v}});
    }

    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};
