#include "ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <initializer_list>
#include <optional>

#include "ValueFormat.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Blanks and control characters off both ends.
QByteArray Trim(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Editors saving as UTF-8 may put a byte-order mark first; the header search must not see it.
QByteArray WithoutByteOrderMark(const QByteArray &text)
{
    return text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
}

// Calls visit(lineStart, lineEnd) for each line of text[from..), lineEnd at its LF or the end;
// stops when visit returns true and gives that line's start, else -1.
template <typename Visit>
qsizetype FindLine(const QByteArray &text, qsizetype from, Visit visit)
{
    qsizetype pos = from;
    while (pos <= text.size()) {
        const qsizetype lf = text.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? text.size() : lf;
        if (visit(pos, end))
            return pos;
        if (lf < 0)
            break;
        pos = lf + 1;
    }
    return -1;
}

using Sections = std::initializer_list<const char *>;
const Sections SettingsSections{"[Meter]", "[RTC]", "[M-Bus]", "[Modbus]"};
const Sections SessionSections{"[CommPort]", "[RTC]", "[SrchDev]", "[SetDev]", "[Common]"};

// Section `index` of the file's sections: the lines between its header and the next section's
// header, trimmed; the last section runs to the end. A file cut short (a full disk) or edited by
// hand may lack the next header: the body then ends at the next line that is any of the file's
// headers, or at the end, so the values it holds are still read.
std::optional<QByteArray> SectionBody(const QByteArray &text, Sections sections, std::size_t index)
{
    const char *const *names = sections.begin();
    qsizetype headerEnd = 0;
    const auto isHeader = [&](Sections headers) {
        return [&text, &headerEnd, headers](qsizetype start, qsizetype end) {
            const QByteArray line = Trim(text.mid(start, end - start));
            if (std::none_of(headers.begin(), headers.end(), [&line](const char *h) { return line == h; }))
                return false;
            headerEnd = end;
            return true;
        };
    };
    if (FindLine(text, 0, isHeader({names[index]})) < 0)
        return std::nullopt;
    const qsizetype bodyStart = headerEnd;
    if (index + 1 == sections.size())
        return Trim(text.mid(bodyStart));
    qsizetype nextStart = FindLine(text, bodyStart, isHeader({names[index + 1]}));
    if (nextStart < 0)
        nextStart = FindLine(text, bodyStart, isHeader(sections));
    if (nextStart < 0)
        nextStart = text.size();
    return Trim(text.mid(bodyStart, nextStart - bodyStart));
}

// Offset just after the "=" of the first "key = value" line of the body whose key is key.
std::optional<qsizetype> ValueStart(const QByteArray &body, const char *key)
{
    qsizetype start = -1;
    FindLine(body, 0, [&](qsizetype lineStart, qsizetype lineEnd) {
        const qsizetype eq = body.indexOf('=', lineStart);
        if (eq < 0 || eq >= lineEnd || Trim(body.mid(lineStart, eq - lineStart)) != key)
            return false;
        start = eq + 1;
        return true;
    });
    if (start < 0)
        return std::nullopt;
    return start;
}

// The rest of the key's line, trimmed; nothing when the key is missing or its value empty.
std::optional<QByteArray> LineValue(const QByteArray &body, const char *key)
{
    const auto start = ValueStart(body, key);
    if (!start)
        return std::nullopt;
    qsizetype end = body.indexOf('\n', *start);
    if (end < 0)
        end = body.size();
    QByteArray value = Trim(body.mid(*start, end - *start));
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<qint32> Decimal(const QByteArray &text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (!text.isEmpty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFFLL)
            return std::nullopt;
    }
    return qint32(negative ? -value : value);
}

void ReadInt(const QByteArray &body, const char *key, qint32 &field, qint32 min, qint32 max)
{
    const auto text = LineValue(body, key);
    if (!text)
        return;
    const auto value = Decimal(*text);
    if (value && *value >= min && *value <= max)
        field = *value;
}

void ReadBaud(const QByteArray &body, qint32 &field)
{
    const auto text = LineValue(body, "BR");
    if (!text)
        return;
    const auto value = Decimal(*text);
    if (value && BaudIndexOf(*value, -1) >= 0)
        field = *value;
}

// Every character of the value: QString::fromUtf8 would drop a leading U+FEFF, and a decoder
// that keeps state would hold back a broken sequence at the end instead of replacing it.
QString Utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

void ReadText(const QByteArray &body, const char *key, QString &field)
{
    if (const auto text = LineValue(body, key))
        field = Utf8Text(*text);
}

void ReadCode(const QByteArray &body, const char *key, QString &field, std::initializer_list<const char *> codes)
{
    const auto text = LineValue(body, key);
    if (!text)
        return;
    for (const char *code : codes)
        if (*text == code)
            field = QString::fromLatin1(code);
}

// Parity letter (upper case) and stop-bit digit, as "E1".
void ReadFrame(const QByteArray &body, qint32 &parity, qint32 &stopBits)
{
    const auto text = LineValue(body, "Cadr");
    if (!text || text->size() != 2)
        return;
    parity = (*text)[0] == 'E' ? 1 : (*text)[0] == 'O' ? 2 : 0;
    if ((*text)[1] == '1' || (*text)[1] == '2')
        stopBits = (*text)[1] - '0';
}

void ReadBusLine(const QByteArray &body, BusLineValues &line)
{
    ReadInt(body, "Addr", line.Addr, 1, 250);
    ReadBaud(body, line.BR);
    ReadFrame(body, line.Parity, line.StopBits);
    ReadInt(body, "SendTO", line.SendTO, 200, 10000);
    ReadInt(body, "SendRpt", line.SendRpt, 1, 7);
}

QByteArray Number(qint32 value) { return QByteArray::number(value); }

QByteArray ParityLetter(qint32 parity) { return parity == 1 ? "E" : parity == 2 ? "O" : "N"; }

QByteArray JoinLines(std::initializer_list<QByteArray> lines)
{
    QByteArray text;
    bool first = true;
    for (const QByteArray &line : lines) {
        if (!first)
            text += "\r\n";
        first = false;
        text += line;
    }
    return text;
}

QByteArray BusLineText(const char *header, const BusLineValues &line)
{
    return JoinLines({
        header,
        "Addr = " + Number(line.Addr),
        "BR = " + Number(line.BR),
        "Cadr = " + ParityLetter(line.Parity) + Number(line.StopBits),
        "SendTO = " + Number(line.SendTO),
        "SendRpt = " + Number(line.SendRpt),
    });
}

} // namespace

int BaudIndexOf(qint32 rate, int fallbackIndex)
{
    const auto it = std::find(std::begin(SavedBaudRates), std::end(SavedBaudRates), rate);
    return it == std::end(SavedBaudRates) ? fallbackIndex : int(it - std::begin(SavedBaudRates));
}

void ReadSettingsText(const QByteArray &file, SettingsValues &v)
{
    const QByteArray text = WithoutByteOrderMark(file);
    if (const auto body = SectionBody(text, SettingsSections, 0)) {
        const auto type = LineValue(*body, "Type");
        if (type && type->size() <= 2) {
            bool hex = true;
            for (char c : *type)
                hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
            const qint32 value = hex ? HexByteToInt(QString::fromLatin1(*type)) : -1;
            if (value == 0x04 || value == 0x0C)
                v.MeterType = value;
        }
    }
    if (const auto body = SectionBody(text, SettingsSections, 1)) {
        ReadInt(*body, "ASW_Flag", v.RtcAswFlag, 0, 1);
        ReadInt(*body, "LogDate", v.RtcLogDate, 0, 30);
    }
    if (const auto body = SectionBody(text, SettingsSections, 2))
        ReadBusLine(*body, v.MBus);
    if (const auto body = SectionBody(text, SettingsSections, 3))
        ReadBusLine(*body, v.Modbus);
}

void ReadSessionText(const QByteArray &file, SessionValues &v)
{
    const QByteArray text = WithoutByteOrderMark(file);
    if (const auto body = SectionBody(text, SessionSections, 0)) {
        ReadText(*body, "PortNum", v.CommPortNum);
        ReadCode(*body, "ProtType", v.CommProtType, {"pVYR", "mbus", "mdbs"});
        ReadCode(*body, "AddrType", v.CommAddrType, {"prim", "test", "brdc"});
    }
    if (const auto body = SectionBody(text, SessionSections, 1)) {
        ReadInt(*body, "Shift", v.RtcShift, 0, 1);
        ReadInt(*body, "ShiftVal", v.RtcShiftVal, -12, 12);
        ReadInt(*body, "TimeZone", v.RtcTimeZone, -720, 840);
    }
    if (const auto body = SectionBody(text, SessionSections, 2)) {
        ReadCode(*body, "Type", v.SrchType, {"prim", "scnd", "lscd"});
        ReadInt(*body, "BegSrAddr", v.SrchBegAddr, 0, 250);
        ReadInt(*body, "EndSrAddr", v.SrchEndAddr, 1, 250);
        ReadCode(*body, "SrchDir", v.SrchDigitOrder, {"lsd", "msd"});
        ReadInt(*body, "SetAddr", v.SrchSetAddr, 0, 1);
        ReadInt(*body, "BegStAddr", v.SrchBegStAddr, 0, 250);
    }
    if (const auto body = SectionBody(text, SessionSections, 3)) {
        ReadInt(*body, "BegAddr", v.SetBegAddr, 0, 250);
        ReadInt(*body, "EndAddr", v.SetEndAddr, 0, 250);
        ReadInt(*body, "PlsWght", v.SetPlsWght, 0, 2);
        ReadText(*body, "Cmd", v.SetCmd);
    }
    if (const auto body = SectionBody(text, SessionSections, 4)) {
        // The folder is the whole rest of the file, so no character of a path is lost.
        if (const auto start = ValueStart(*body, "SaveDir")) {
            const QByteArray dir = Trim(body->mid(*start));
            if (dir != "cur")
                v.CommonSaveDir = Utf8Text(dir);
        }
    }
}

QByteArray BuildSettingsText(const SettingsValues &v)
{
    const char *hex = "0123456789ABCDEF";
    const QByteArray type = QByteArray() + hex[(v.MeterType >> 4) & 0xF] + hex[v.MeterType & 0xF];
    return JoinLines({
        "[Meter]",
        "Type = " + type,
        "",
        "[RTC]",
        "ASW_Flag = " + Number(v.RtcAswFlag),
        "LogDate = " + Number(v.RtcLogDate),
        "",
        BusLineText("[M-Bus]", v.MBus),
        "",
        BusLineText("[Modbus]", v.Modbus),
    });
}

QByteArray BuildSessionText(const SessionValues &v)
{
    return JoinLines({
        "[CommPort]",
        "PortNum = " + v.CommPortNum.toUtf8(),
        "ProtType = " + v.CommProtType.toUtf8(),
        "AddrType = " + v.CommAddrType.toUtf8(),
        "",
        "[RTC]",
        "Shift = " + Number(v.RtcShift),
        "ShiftVal = " + Number(v.RtcShiftVal),
        "TimeZone = " + Number(v.RtcTimeZone),
        "",
        "[SrchDev]",
        "Type = " + v.SrchType.toUtf8(),
        "BegSrAddr = " + Number(v.SrchBegAddr),
        "EndSrAddr = " + Number(v.SrchEndAddr),
        "SrchDir = " + v.SrchDigitOrder.toUtf8(),
        "SetAddr = " + Number(v.SrchSetAddr),
        "BegStAddr = " + Number(v.SrchBegStAddr),
        "",
        "[SetDev]",
        "BegAddr = " + Number(v.SetBegAddr),
        "EndAddr = " + Number(v.SetEndAddr),
        "PlsWght = " + Number(v.SetPlsWght),
        "Cmd = " + v.SetCmd.toUtf8(),
        "",
        "[Common]",
        "SaveDir = " + v.CommonSaveDir.toUtf8(),
    });
}

bool ReadWholeFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        data.clear();
        return false;
    }
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

qint64 WriteWholeFile(const QString &path, const QByteArray &data)
{
    // Written beside the old file and renamed over it only when whole: a full disk or a removed
    // stick half-way leaves the old file as it was.
    // commit() misses an error met while it flushes the write buffer, so the flush comes first.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    if (file.write(data) != data.size() || !file.flush() || !file.commit())
        return -1;
    return data.size();
}
