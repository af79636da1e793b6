// Units: main/ProfileFile.cpp main/ValueFormat.cpp platform/toolkit/Convert.cpp platform/toolkit/Application.cpp
//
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

bool LineValuesValid(qint32 addr, qint32 baud, qint32 parity, qint32 stopBits, qint32 sendTO, qint32 sendRpt)
{
    return InRange(addr, 1, 250) && OneOf(baud, {1200, 2400, 4800, 9600}) && InRange(parity, 0, 2) &&
           InRange(stopBits, 1, 2) && InRange(sendTO, 200, 10000) && InRange(sendRpt, 1, 7);
}

bool Valid(const SettingsValues &v)
{
    return OneOf(v.MeterType, {0x04, 0x0C}) && InRange(v.RtcAswFlag, 0, 1) && InRange(v.RtcLogDate, 0, 30) &&
           LineValuesValid(v.MBusAddr, v.MBusBR, v.MBusParity, v.MBusStopBits, v.MBusSendTO, v.MBusSendRpt) &&
           LineValuesValid(v.ModbusAddr, v.ModbusBR, v.ModbusParity, v.ModbusStopBits, v.ModbusSendTO,
                           v.ModbusSendRpt);
}

bool Same(const SettingsValues &a, const SettingsValues &b)
{
    return a.MeterType == b.MeterType && a.RtcAswFlag == b.RtcAswFlag && a.RtcLogDate == b.RtcLogDate &&
           a.MBusAddr == b.MBusAddr && a.MBusBR == b.MBusBR && a.MBusParity == b.MBusParity &&
           a.MBusStopBits == b.MBusStopBits && a.MBusSendTO == b.MBusSendTO && a.MBusSendRpt == b.MBusSendRpt &&
           a.ModbusAddr == b.ModbusAddr && a.ModbusBR == b.ModbusBR && a.ModbusParity == b.ModbusParity &&
           a.ModbusStopBits == b.ModbusStopBits && a.ModbusSendTO == b.ModbusSendTO &&
           a.ModbusSendRpt == b.ModbusSendRpt;
}

// Values no text can produce, so a field the reader skips shows up as a difference.
SettingsValues Unread()
{
    SettingsValues v;
    v.MeterType = -1;
    v.RtcAswFlag = -1;
    v.RtcLogDate = -1;
    v.MBusAddr = -1;
    v.MBusBR = -1;
    v.MBusParity = -1;
    v.MBusStopBits = -1;
    v.MBusSendTO = -1;
    v.MBusSendRpt = -1;
    v.ModbusAddr = -1;
    v.ModbusBR = -1;
    v.ModbusParity = -1;
    v.ModbusStopBits = -1;
    v.ModbusSendTO = -1;
    v.ModbusSendRpt = -1;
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
    FUZZ_CHECK(Same(read, reread), "written " + Escaped(written) + " reads back differently; source " + Escaped(text));
    FUZZ_CHECK(BuildSettingsText(reread) == written, "second write differs: " + Escaped(written));
    return 0;
}
