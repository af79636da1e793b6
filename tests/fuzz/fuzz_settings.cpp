// Any settings.cnf text: the values read stay within what the settings window can show, and the
// text written from them reads back to the same values, every one of them actually read.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "FuzzCheck.h"
#include "ProfileFile.h"

namespace {

bool OneOf(qint32 value, std::initializer_list<qint32> allowed)
{
    for (qint32 a : allowed)
        if (a == value)
            return true;
    return false;
}

bool InRange(qint32 value, qint32 min, qint32 max) { return value >= min && value <= max; }

bool LineValid(const BusLineValues &l)
{
    return InRange(l.Addr, 1, 250) && OneOf(l.BR, {1200, 2400, 4800, 9600}) && InRange(l.Parity, 0, 2) &&
           InRange(l.StopBits, 1, 2) && InRange(l.SendTO, 200, 10000) && InRange(l.SendRpt, 1, 7);
}

bool Valid(const SettingsValues &v)
{
    return OneOf(v.MeterType, {0x04, 0x0C}) && InRange(v.RtcAswFlag, 0, 1) && InRange(v.RtcLogDate, 0, 30) &&
           LineValid(v.MBus) && LineValid(v.Modbus);
}

// Values no text can produce, so a field the reader skips shows up as a difference.
SettingsValues Unread()
{
    const BusLineValues unread{-1, -1, -1, -1, -1, -1};
    SettingsValues v;
    v.MeterType = -1;
    v.RtcAswFlag = -1;
    v.RtcLogDate = -1;
    v.MBus = unread;
    v.Modbus = unread;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));

    SettingsValues read;
    ReadSettingsText(text, read);
    FUZZ_CHECK(Valid(read), "out-of-range value read from " + Escaped(text));

    const QByteArray written = BuildSettingsText(read);
    SettingsValues reread = Unread();
    ReadSettingsText(written, reread);
    FUZZ_CHECK(read == reread, "written " + Escaped(written) + " reads back differently; source " + Escaped(text));
    FUZZ_CHECK(BuildSettingsText(reread) == written, "second write differs: " + Escaped(written));
    return 0;
}
