// Texts of the exchange engine that are built from bytes and numbers alone: the exchange-log
// lines of received frames and time-outs, the step-name suffixes of the M-Bus search, and the
// error texts of status answers. Pure functions; the windows put the results where they go.
#pragma once
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <span>

// "Dev -> PC [hh:mm:ss.zzz]:   " followed by each byte as two upper-case hex digits and a blank.
QString ReceivedFrameLine(const QTime &time, std::span<const quint8> bytes);
// The same for a sent M-Bus telegram: "PC -> Dev [hh:mm:ss.zzz]:   " and the bytes.
QString SentFrameLine(const QTime &time, std::span<const quint8> bytes);

// "   -   <error> error - <step>" for the device search's SearchStep 0..6, empty otherwise.
// error is "CRC", "SYN", "CMD" or "Len2".
QString StepErrorSuffix(const QString &error, int searchStep);

// The name of the device-search step for a time-out line ("TO - mbPSRC" ...), empty for a
// step outside 0..6. The single-command window names only its steps 2 to 4.
QString TimeoutStepName(int searchStep, bool singleCommand);

// The status text of a failed exchange: its opening words, then a blank and what went wrong
// when words are given.
QString ExchangeErrorText(const QString &words = {});

// An answer that stopped before all its data: a Modbus read short of its byte count, or a
// proprietary answer short of what its decoder reads.
QString ShortAnswerText();

// The text that follows ExchangeErrorText() for a non-zero status code; empty for the
// codes that have none.
QString StatusErrorText(int status);

// The block limit of an archive read by family and log kind; reading goes on after a given-up
// block only below it. No meter identified: 0, so no block is skipped into the unknown.
constexpr int ArchiveBlockLimit(int family, int logKind, int fwVersion)
{
    if (family == 0) {
        switch (logKind) {
        case 0: return 416;
        case 1: return 160;
        case 2: return 96;
        case 3: return 64;
        case 4: return fwVersion > 0x515 ? 128 : 64;
        case 7: return 160;
        default: return 64;
        }
    }
    if (family == 1) {
        switch (logKind) {
        case 0: return 800;
        case 1: return 288;
        case 2: return 160;
        case 3: return 128;
        case 4: return 288;
        case 7: return 160;
        default: return 128;
        }
    }
    return 0;
}
