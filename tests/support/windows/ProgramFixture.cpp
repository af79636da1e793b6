/*
 * Sets up every program window inside a temporary current directory and undoes it in reverse.
 * ProgramWindows builds its TempCurrentDir first and swaps in the version text before CreateForms.
 * On destruction it stops the exchange timers before DestroyForms and then restores the version,
 * and the directory member restores the old current directory last.
 */
#include "ProgramFixture.h"

#include <gtest/gtest.h>

#include "Forms.h"
#include "HM_Log_Main.h"
#include "TestSupport.h"

namespace testsupport {

TempCurrentDir::TempCurrentDir(const std::function<void(const QDir &)> &prepare)
{
    EXPECT_TRUE(dir_.isValid()) << dir_.errorString().toStdString();
    oldDir_ = QDir::currentPath();
    // prepare runs before the directory becomes current, so it has to work through the QDir it is
    // given.
    if (prepare)
        prepare(Dir());
    QDir::setCurrent(dir_.path());
}

TempCurrentDir::~TempCurrentDir()
{
    QDir::setCurrent(oldDir_);
}

ProgramWindows::ProgramWindows(const QString &version, const std::function<void(const QDir &)> &prepare)
    : dir_(prepare)
{
    TestApp();
    oldVersion_ = TFrm_HM_Log::VersionTextForStart;
    TFrm_HM_Log::VersionTextForStart = version;
    CreateForms();
}

ProgramWindows::~ProgramWindows()
{
    // A test may have taken the windows down itself.
    if (Frm_HM_Log) {
        Frm_HM_Log->ExTimer->SetEnabled(false);
        Frm_HM_Log->ExTOTimer->SetEnabled(false);
    }
    DestroyForms();
    TFrm_HM_Log::VersionTextForStart = oldVersion_;
}

} // namespace testsupport
