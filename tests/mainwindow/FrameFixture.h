/*
 * SetUp points the registry file into a temporary folder, clears WindowRegistry and swaps the
 * desktop opener for one that records URLs in opened. TearDown destroys the frame first and then
 * undoes each of these. Tests build frames only through makeFrame and fire items through trigger,
 * which fails the test when the item is missing.
 */
#pragma once

// A frame on a throw-away run folder: fresh database, its own install record
// file, a scripted prompter, no real desktop opener, nothing registered.

#include "base/Desktop.h"
#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"
#include "base/Registry.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRegistryFile(m_registryDir.path() + QStringLiteral("/registry.ini"));
        WindowRegistry::clear();
        m_prevOpener = Desktop::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }

    void TearDown() override
    {
        frame.reset();
        WindowRegistry::clear();
        Desktop::setOpener(m_prevOpener);
        setRegistryFile(QString());
    }

    // The lambdas capture by value, so every call returns the same printer list and screen height.
    FrameEnvironment environment(QStringList printers = {}, int screenHeight = 1080)
    {
        FrameEnvironment env;
        env.programFile = run.path(QStringLiteral("slipdeck"));
        env.printerNames = [printers] { return printers; };
        env.screenHeight = [screenHeight] { return screenHeight; };
        return env;
    }

    Tfm_Main &makeFrame(FrameEnvironment env)
    {
        // The old frame is destroyed before the new one is constructed.
        frame.reset(); // one frame at a time, as in the program
        frame = std::make_unique<Tfm_Main>(run.runPath(), std::move(env));
        return *frame;
    }
    Tfm_Main &makeFrame() { return makeFrame(environment()); }

    void trigger(const QString &item)
    {
        QAction *a = frame->menuItem(item);
        ASSERT_NE(a, nullptr) << item.toStdString();
        a->trigger();
    }

    TestRunDir run;
    ScriptedPrompter prompts;
    // Being declared after prompts, the guard is built after it and destroyed before it, so the
    // prompter never outlives its object.
    PrompterGuard guard{&prompts};
    QList<QUrl> opened;
    std::unique_ptr<Tfm_Main> frame;

private:
    QTemporaryDir m_registryDir;
    Desktop::Opener m_prevOpener;
};

inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
