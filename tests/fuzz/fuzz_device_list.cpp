// Any list file's bytes: every field of every entry lies on one line and starts with no blank or
// control character, the fields of a collector line end with none either; a plain entry holds no
// ";"; and the trimmed serial numbers read, saved as a ";"-separated device list and read again,
// come back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DeviceList.h"
#include "FuzzCheck.h"

namespace {

bool OneLineTrimmed(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) &&
           (text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32));
}

bool Ascii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<devlist::DeviceRow> rows;
    for (const devlist::ListEntry &e : devlist::ReadListText(bytes)) {
        for (const QString *field : {&e.serial, &e.model, &e.version, &e.manufacturer})
            FUZZ_CHECK(!field->contains(u'\n') && (field->isEmpty() || field->front().unicode() > 32), Escaped(bytes));
        if (e.collectorLine) {
            for (const QString *field : {&e.serial, &e.model, &e.version, &e.manufacturer})
                FUZZ_CHECK(OneLineTrimmed(*field), Escaped(bytes));
        } else {
            // The line was trimmed before one trailing ";" was dropped.
            FUZZ_CHECK(!e.serial.contains(u';'), Escaped(bytes));
        }
        // The device list is written in UTF-8 and read byte by byte, its fields trimmed: trimmed
        // plain ASCII comes back.
        if (!e.serial.isEmpty() && Ascii(e.serial) && OneLineTrimmed(e.serial))
            rows.push_back({QStringLiteral("1"), e.serial, QStringLiteral("M"), {}, {}, {}});
    }
    const auto back = devlist::ReadListText(devlist::ListFileBytes(devlist::ListFormat::Csv, rows, {}, {}));
    FUZZ_CHECK(back.size() == rows.size(), Escaped(bytes));
    for (std::size_t i = 0; i < rows.size(); ++i)
        FUZZ_CHECK(back[i].serial == rows[i].serial, Escaped(bytes));
    return 0;
}
