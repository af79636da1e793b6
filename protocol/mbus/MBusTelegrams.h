// The M-Bus telegrams of step lists as bytes: each step code's data from plain values, the long
// and short frames around it, and the C-field rule of a list. No window code: the main window
// reads its controls into StepInputs (HM_Log_Main_MBus.cpp).
//
// A text that gives no number (a password, a serial digit, a clock field), a manufacturer name
// without a code (MakerCode.h), or a list without selection where the telegram sends the
// item index raises tk::EConvertError, so nothing half-built goes out.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace mbus {

using Bytes = std::vector<quint8>;

// What the step telegrams read of the windows.
struct StepInputs {
    QString password, currentPassword, newPassword;
    int baudIndex = -1;                  // "1200" .. "9600"
    int primaryAddress = 0;
    QString time, date;                  // hh:mm:ss, dd.mm.yyyy
    int weekdayIndex = 0;                // 0 Monday
    bool autoSummerTime = false;
    // Parameter-list check boxes, bit by bit as the list mask sends them.
    quint32 paramMask = 0;
    int pulseModeIndex[2] = {-1, -1};
    QString weightText[2];
    bool busConfig = false;              // the bus-wide configuration's mode and weight rule
    QString busWeightText;
    int tInMin = 0, tInMax = 0;
    QString serial[2], maker[2];
    int mediumIndex[2] = {-1, -1};
    double initialVolume[2] = {0, 0};    // cubic metres
    int devTypeIndex = -1;               // 1 supply pipe
    int averagingIndex = -1, reportDayIndex = -1;
};

// The codes of the step table (StepEnd closes a list and is none of them).
constexpr bool IsStepCode(qint32 code) { return code >= 0 && code <= 32 && code != 9; }

// The bytes from CI to the last data byte of the long telegram of a step code; nullopt for
// StepReqUD2 (a short frame), StepEnd and codes the step table does not list.
std::optional<Bytes> StepData(qint32 code, const StepInputs &in);

// 68 L L 68 C A data CS 16.
Bytes LongFrame(quint8 c, quint8 a, const Bytes &data);
// 10 C A CS 16.
Bytes ShortFrame(quint8 c, quint8 a);

constexpr quint8 ReqUD2C = 0x7B;

// The C field of a list's next telegram: 0x53 and 0x73, 0x5B and 0x7B swap; another value
// becomes 0x40.
constexpr qint32 NextListCField(qint32 c)
{
    switch (c) {
    case 0x53: return 0x73;
    case 0x73: return 0x53;
    case 0x5B: return 0x7B;
    case 0x7B: return 0x5B;
    default: return 0x40;
    }
}

// The parameter-list mask bits of the interface module's check boxes.
enum : quint32 {
    PlQ = 1u << 0, PlQh = 1u << 1, PlV = 1u << 2, PlVh = 1u << 3, PlM = 1u << 4, PlMh = 1u << 5,
    PlTin = 1u << 6, PlTout = 1u << 7, PlDT = 1u << 8, PlTrun = 1u << 9, PlTacc = 1u << 10,
    PlFlags = 1u << 11, PlQlm = 1u << 12, PlQly = 1u << 13,
    PlVP1 = 1u << 16, PlVhP1 = 1u << 17, PlVP2 = 1u << 18, PlVhP2 = 1u << 19,
};

} // namespace mbus
