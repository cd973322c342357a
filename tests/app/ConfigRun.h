#pragma once

// A program folder with a fresh database for the settings tests, plus one
// template of its own: kind "测试单" with items ZDA, ZDB, ZDC.

#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <gtest/gtest.h>
#include <memory>

class ConfigRun : public ::testing::Test {
protected:
    static constexpr int kTemplate = 9001;

    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        services = std::make_unique<AppServices>(run.runPath());
        addTemplate();
    }

    QString runPath() const { return run.runPath(); }
    DbConnection &db() { return services->db(); }
    ConfigStore &store() { return services->config(); }

    // The first name is left empty: the kind comes from the full name.
    void addTemplate()
    {
        db().exec("insert into CKTypeTable (CheckTypeID,TypeName,TypeFirstName,TypeDescribe) "
                  "values(:id,'测试单（甲行）','','甲行')",
                  {{"id", kTemplate}});
        for (const char *name : {"ZDA", "ZDB", "ZDC"})
            db().exec("insert into NameDict (CheckTypeName,CtlName) values('测试单',:n)", {{"n", QString(name)}});
        db().exec("insert into NameDict (CheckTypeName,CtlName) values('其他单','ZDX')");
    }

    void addLayout(const QString &name, const QVariant &x, const QVariant &y, const QVariant &w,
                   const QVariant &h, const QVariant &show, const QString &initial)
    {
        db().exec("insert into ckControl (CheckTypeID,CtlName,SrcX,SrcY,SrcW,SrcH,NeedShow,InitValue) "
                  "values(:id,:n,:x,:y,:w,:h,:v,:dv)",
                  {{"id", kTemplate}, {"n", name}, {"x", x}, {"y", y}, {"w", w}, {"h", h},
                   {"v", show}, {"dv", initial}});
    }

    TestRunDir run;
    std::unique_ptr<AppServices> services; // released before the folder goes
};
