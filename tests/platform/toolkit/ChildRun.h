// Runs the current test again in a child process of this test program, for what a process cannot
// change once its application object exists: the windowing platform and its screens.
//
//   if (!InChildRun()) { RunInChild({{"QT_QPA_PLATFORM", "..."}}); return; }
//   ... the test itself, run by the child ...
#pragma once
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace toolkit_test {

inline constexpr char kChildRunVariable[] = "VELTAR_TOOLKIT_CHILD_RUN";

inline bool InChildRun()
{
    return qEnvironmentVariableIsSet(kChildRunVariable);
}

// The child's result becomes this test's: its failure fails the test, its skip skips it.
inline void RunInChild(const std::vector<std::pair<QString, QString>> &environment)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    env.insert(QString::fromLatin1(kChildRunVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                            QString::fromLatin1(test->name()))});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child run did not end";
    const std::string output = child.readAll().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    ASSERT_EQ(child.exitCode(), 0) << output;
    if (output.find("[  SKIPPED ] 1 test") != std::string::npos)
        GTEST_SKIP() << output;
    ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// The child run on one offscreen screen of the given size.
inline void RunInChildOnScreen(int width, int height)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    config.close();
    RunInChild({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName()}});
}

} // namespace toolkit_test
