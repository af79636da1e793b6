// A failed property aborts, which libFuzzer reports as a crash and saves the input that caused it.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                         QString(detail).toUtf8().constData());                                    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Bytes as a C string literal (octal escapes, never ambiguous), so a failing text can be pasted into a test.
inline QString Escaped(const QByteArray &bytes)
{
    QString out;
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b == '\\' || b == '"') {
            out += QLatin1Char('\\');
            out += QLatin1Char(ch);
        } else if (b >= 0x20 && b < 0x7F) {
            out += QLatin1Char(ch);
        } else {
            out += QStringLiteral("\\%1").arg(b, 3, 8, QLatin1Char(u'0'));
        }
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}
