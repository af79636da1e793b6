// The whole program started in a temporary current directory, for tests that need every window.
//
//   TempCurrentDir d(prepare)            an empty temporary directory; prepare may put files into
//                                        it, then it is the current directory until d goes.
//   ProgramWindows w(version, prepare)   the same directory, with the version text that decides
//                                        the edition set and all windows created as the program
//                                        does. The destructor stops the exchange timers,
//                                        destroys the windows and puts back the version text
//                                        and the current directory.
#pragma once
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

class TempCurrentDir {
public:
    explicit TempCurrentDir(const std::function<void(const QDir &)> &prepare = {});
    ~TempCurrentDir();
    TempCurrentDir(const TempCurrentDir &) = delete;
    TempCurrentDir &operator=(const TempCurrentDir &) = delete;

    QDir Dir() const { return QDir(dir_.path()); }

private:
    QTemporaryDir dir_;
    QString oldDir_;
};

class ProgramWindows {
public:
    explicit ProgramWindows(const QString &version = QStringLiteral("9.21.051"),
                            const std::function<void(const QDir &)> &prepare = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // The temporary directory, current while the windows live.
    QDir Dir() const { return dir_.Dir(); }

private:
    TempCurrentDir dir_;
    QString oldVersion_;
};

} // namespace testsupport
