// The two files kept between runs in "Profile": settings.cnf (program settings) and session.save
// (the last session). Both are "[Section]" headers followed by "Key = value" lines, CR LF line
// ends, an empty line between sections and no line end after the last line. Text values are
// stored as UTF-8 bytes (paths on Linux are bytes; ASCII reads the same either way).
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <iterator>

// The rates a bus line may be saved with, in the order of the first items of the rate boxes.
inline constexpr qint32 SavedBaudRates[] = {1200, 2400, 4800, 9600};

// Rate-box item of a saved rate; a rate not on the list keeps fallbackIndex.
int BaudIndexOf(qint32 rate, int fallbackIndex);

// One bus line's block of settings.cnf: address, rate, parity (0 none, 1 even, 2 odd), stop
// bits, step interval in milliseconds and tries.
struct BusLineValues {
    qint32 Addr;
    qint32 BR;
    qint32 Parity;
    qint32 StopBits;
    qint32 SendTO;
    qint32 SendRpt;
    bool operator==(const BusLineValues &) const = default;
};

// settings.cnf, with the built-in defaults.
struct SettingsValues {
    qint32 MeterType = 0x0C;
    qint32 RtcAswFlag = 0;
    qint32 RtcLogDate = 1;
    BusLineValues MBus{1, 2400, 1, 1, 300, 1};
    BusLineValues Modbus{1, 9600, 0, 2, 500, 1};
    bool operator==(const SettingsValues &) const = default;
};

// session.save, with the built-in defaults; CommonSaveDir starts as the caller's current folder.
struct SessionValues {
    QString CommPortNum;
    QString CommProtType = QStringLiteral("pVYR");
    QString CommAddrType = QStringLiteral("prim");
    qint32 RtcShift = 0;
    qint32 RtcShiftVal = -3;
    qint32 RtcTimeZone = 360;
    QString SrchType = QStringLiteral("prim");
    qint32 SrchBegAddr = 0;
    qint32 SrchEndAddr = 250;
    QString SrchDigitOrder;
    qint32 SrchSetAddr = 1;
    qint32 SrchBegStAddr = 1;
    qint32 SetBegAddr = 0;
    qint32 SetEndAddr = 250;
    qint32 SetPlsWght = 0;
    QString SetCmd;
    QString CommonSaveDir;
};

// Store every value found in the text. A section runs to the next section's header or, where
// that is missing (a file cut short), to the next header of the file or its end. A value is the
// rest of its key's line; a missing section or key, an empty value, a value that is not a number
// or one outside the range of the control it feeds leaves the field as it was.
void ReadSettingsText(const QByteArray &text, SettingsValues &values);
// As ReadSettingsText. "SaveDir = cur" keeps values.CommonSaveDir; any other value, the empty one
// included, replaces it.
void ReadSessionText(const QByteArray &text, SessionValues &values);

QByteArray BuildSettingsText(const SettingsValues &values);
QByteArray BuildSessionText(const SessionValues &values);

// The whole file; false when it cannot be opened.
bool ReadWholeFile(const QString &path, QByteArray &data);
// Writes all of data to a new file beside it and puts that in the file's place (never making its
// folder); returns data.size(), or -1 when the file cannot be made or the write fails, in which
// case a file that was there is left as it was.
qint64 WriteWholeFile(const QString &path, const QByteArray &data);
