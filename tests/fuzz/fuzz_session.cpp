// Any session.save text: the values read stay within what the windows can show, one-line texts
// stay on one line, and the text written from them reads back to the same values, every one of
// them actually read.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "FuzzCheck.h"
#include "ProfileFile.h"

namespace {

bool OneOf(const QString &value, std::initializer_list<const char *> allowed)
{
    for (const char *a : allowed)
        if (value == QLatin1String(a))
            return true;
    return false;
}

bool InRange(qint32 value, qint32 min, qint32 max) { return value >= min && value <= max; }

// The reader trims blanks and control characters off a value and never crosses a line end.
bool OneLineTrimmed(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) &&
           (text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32));
}

const char kStartDir[] = "/start";

bool Valid(const SessionValues &v)
{
    return OneLineTrimmed(v.CommPortNum) && OneOf(v.CommProtType, {"pVYR", "mbus", "mdbs"}) &&
           OneOf(v.CommAddrType, {"prim", "test", "brdc"}) && InRange(v.RtcShift, 0, 1) &&
           InRange(v.RtcShiftVal, -12, 12) && InRange(v.RtcTimeZone, -720, 840) &&
           OneOf(v.SrchType, {"prim", "scnd", "lscd"}) && InRange(v.SrchBegAddr, 0, 250) &&
           InRange(v.SrchEndAddr, 1, 250) && OneOf(v.SrchDigitOrder, {"", "lsd", "msd"}) &&
           InRange(v.SrchSetAddr, 0, 1) && InRange(v.SrchBegStAddr, 0, 250) && InRange(v.SetBegAddr, 0, 250) &&
           InRange(v.SetEndAddr, 0, 250) && InRange(v.SetPlsWght, 0, 2) && OneLineTrimmed(v.SetCmd) &&
           v.CommonSaveDir != QLatin1String("cur");
}

bool Same(const SessionValues &a, const SessionValues &b)
{
    return a.CommPortNum == b.CommPortNum && a.CommProtType == b.CommProtType &&
           a.CommAddrType == b.CommAddrType && a.RtcShift == b.RtcShift && a.RtcShiftVal == b.RtcShiftVal &&
           a.RtcTimeZone == b.RtcTimeZone && a.SrchType == b.SrchType && a.SrchBegAddr == b.SrchBegAddr &&
           a.SrchEndAddr == b.SrchEndAddr && a.SrchDigitOrder == b.SrchDigitOrder &&
           a.SrchSetAddr == b.SrchSetAddr && a.SrchBegStAddr == b.SrchBegStAddr &&
           a.SetBegAddr == b.SetBegAddr && a.SetEndAddr == b.SetEndAddr && a.SetPlsWght == b.SetPlsWght &&
           a.SetCmd == b.SetCmd && a.CommonSaveDir == b.CommonSaveDir;
}

// Values no text can produce, so a field the reader skips shows up as a difference. An empty text
// is written as an empty value, which by design leaves the field alone, so those start empty.
SessionValues Unread()
{
    SessionValues v;
    v.CommPortNum.clear();
    v.CommProtType = QStringLiteral("?");
    v.CommAddrType = QStringLiteral("?");
    v.RtcShift = -1000;
    v.RtcShiftVal = -1000;
    v.RtcTimeZone = -1000;
    v.SrchType = QStringLiteral("?");
    v.SrchBegAddr = -1000;
    v.SrchEndAddr = -1000;
    v.SrchDigitOrder.clear();
    v.SrchSetAddr = -1000;
    v.SrchBegStAddr = -1000;
    v.SetBegAddr = -1000;
    v.SetEndAddr = -1000;
    v.SetPlsWght = -1000;
    v.SetCmd.clear();
    v.CommonSaveDir = QStringLiteral("\n");
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));

    SessionValues read;
    read.CommonSaveDir = QLatin1String(kStartDir);
    ReadSessionText(text, read);
    FUZZ_CHECK(Valid(read), "invalid value read from " + Escaped(text));

    const QByteArray written = BuildSessionText(read);
    SessionValues reread = Unread();
    ReadSessionText(written, reread);
    FUZZ_CHECK(Same(read, reread), "written " + Escaped(written) + " reads back differently; source " + Escaped(text));
    FUZZ_CHECK(BuildSessionText(reread) == written, "second write differs: " + Escaped(written));
    return 0;
}
