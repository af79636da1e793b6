/*
 * Locates the shared test-data folder by walking up from the source directory and loads the .hex
 * telegram files below it, parsing each with HexTokens.
 */
#include "TestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include "HexTokens.h"

namespace testsupport {

std::optional<QString> TestDataDir()
{
    QDir dir(QStringLiteral(VELTAR_SOURCE_DIR));
    // Tries the source directory and up to three parents, stopping early at the root. For /a/b/src
    // it checks /a/b/shared/testdata, then /a/shared/testdata, and so on.
    for (int up = 0; up < 4; ++up) {
        const QString candidate = dir.absoluteFilePath(QStringLiteral("../shared/testdata"));
        if (QDir(candidate).exists())
            return QDir::cleanPath(candidate);
        if (!dir.cdUp())
            break;
    }
    return std::nullopt;
}

std::vector<HexFile> HexFilesIn(const QString &folder)
{
    std::vector<HexFile> files;
    const auto root = TestDataDir();
    // Without the folder the list is simply empty, with no test failure.
    if (!root)
        return files;
    const QDir base(*root);
    QDirIterator it(base.filePath(folder), {QStringLiteral("*.hex")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        const QByteArray text = file.readAll();
        const auto bytes = HexTokens(std::string_view(text.constData(), std::size_t(text.size())));
        QString name = base.relativeFilePath(path);
        // chop(4) removes the ".hex" suffix that the name filter guarantees.
        name.chop(4);
        if (!bytes) {
            ADD_FAILURE() << "not hex tokens: " << name.toStdString();
            continue;
        }
        files.push_back({name, *bytes});
    }
    // QDirIterator order depends on the file system, so sorting gives a stable order.
    std::sort(files.begin(), files.end(), [](const HexFile &a, const HexFile &b) { return a.name < b.name; });
    return files;
}

} // namespace testsupport
