// Conversions between text and numbers. Bad input raises EConvertError, so a mistyped field
// reaches the user through the error dialog instead of becoming a number nobody typed.
#pragma once
#include <QString>
#include <stdexcept>

namespace tk {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int StrToInt(const QString &text);          // decimal, optional sign, or $hex; raises EConvertError
qint64 StrToInt64(const QString &text);
double StrToFloat(const QString &text);     // accepts the locale's decimal separator; raises
QString IntToStr(qint64 value);
QString IntToHex(quint64 value, int digits); // upper case, zero padded to digits

} // namespace tk
