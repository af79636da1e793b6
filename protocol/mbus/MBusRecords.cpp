/*
 * Checks a long M-Bus answer held in a byte buffer and walks its variable-data records.
 * CheckLongFrame finds the first 0x68 and tests the sync bytes, then C and CI, then the checksum.
 * Only then does it pass the record area to RecordsWalk, which calls ParseRecord once per record
 * until an End record or the checksum position. ParseRecord reads the DIF, the DIFEs, the VIF with
 * its plain text, the VIFEs and the data bytes, and never reads at or past the end it is given.
 * The address helpers and ManufacturerText work only on their own input.
 */
#include "MBusRecords.h"

namespace mbus {

namespace {

constexpr quint8 StartByte = 0x68;
constexpr quint8 StopByte = 0x16;
constexpr quint8 ShortStartByte = 0x10;
constexpr quint8 ExtensionBit = 0x80;
constexpr quint8 FillerDif = 0x2F;
constexpr quint32 PlainTextVif = 0x7C;

// Data bytes of the fixed-length data codes (13 has its own length byte).
constexpr int DataLength[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, -1, 6, 0};

// Bytes that follow a variable-length byte; -1 outside the coded ranges.
int VariableLength(quint8 lvar)
{
    // Up to 0xBF the byte is itself the count. The ranges 0xC0-0xC9, 0xD0-0xD9 and 0xE0-0xEF give
    // their low part (0xC5 gives 5). The range 0xF0-0xFA gives four times the offset from 0xEC
    // (0xF0 gives 16, 0xFA gives 56).
    if (lvar <= 0xBF)
        return lvar;
    if (lvar >= 0xC0 && lvar <= 0xC9)
        return lvar - 0xC0;
    if (lvar >= 0xD0 && lvar <= 0xD9)
        return lvar - 0xD0;
    if (lvar >= 0xE0 && lvar <= 0xEF)
        return lvar - 0xE0;
    if (lvar >= 0xF0 && lvar <= 0xFA)
        return 4 * (lvar - 0xEC);
    return -1;
}

bool IsTemperature(quint32 vif) { return vif == 0x59 || vif == 0x5D || vif == 0x61; }

} // namespace

LongFrame CheckLongFrame(std::span<const quint8> held)
{
    const int count = int(held.size());
    LongFrame f;
    // Bytes before the first 0x68 are skipped; with no 0x68, start ends at count and the frame
    // stays Incomplete.
    while (f.start < count && held[f.start] != StartByte)
        ++f.start;
    if (f.start + 1 >= count)
        return f;
    const int F = f.start;
    f.length = held[F + 1];
    // A whole frame is L + 6 bytes: 68 L L 68, the L bytes from C on, the checksum and the stop
    // byte. With L = 3 at F = 0, the checksum is held[7] and the stop byte held[8].
    if (count - F < f.length + 6)
        return f;
    const int L = f.length;
    if (held[F + 3] != StartByte || held[F + L + 5] != StopByte) {
        f.check = LongCheck::BadSync;
        return f;
    }
    // A frame too short to hold C and CI has neither right.
    if (L < 3 || held[F + LongC] != RspUdC || held[F + LongCI] != VariableDataCI) {
        f.check = LongCheck::BadCommand;
        return f;
    }
    quint8 sum = 0;
    // The checksum is the byte sum, modulo 256, of the L bytes from C up to the byte before the
    // checksum.
    for (int i = F + 4; i <= F + L + 3; ++i)
        sum = quint8(sum + held[i]);
    if (sum != held[F + L + 4]) {
        f.check = LongCheck::BadChecksum;
        return f;
    }
    // Records run from F + 19 up to, but not including, the checksum byte, so ChecksumPos is the
    // walk's end.
    if (L < MinHeaderLength || !RecordsWalk(held, F + LongRecords, f.ChecksumPos())) {
        f.check = LongCheck::BadRecords;
        return f;
    }
    f.check = LongCheck::Valid;
    return f;
}

std::optional<quint8> TelegramAddress(std::span<const quint8> request)
{
    // A short frame is 10 C A CS 16, so A is its third byte; a long frame needs both start bytes
    // before A is taken from position 5.
    if (request.size() >= 5 && request[0] == ShortStartByte)
        return request[2];
    if (request.size() >= 6 && request[0] == StartByte && request[3] == StartByte)
        return request[LongA];
    return std::nullopt;
}

std::optional<quint8> AnsweringAddress(std::span<const quint8> request)
{
    const std::optional<quint8> a = TelegramAddress(request);
    // Addresses above 250 give none, so any device may answer them; a primary address passes
    // unchanged.
    if (a && *a > MaxPrimaryAddress)
        return std::nullopt;
    return a;
}

Record ParseRecord(std::span<const quint8> frame, int pos, int end)
{
    Record r;
    end = std::min(end, int(frame.size()));
    if (pos < 0 || pos >= end)
        return r;
    const quint8 dif = frame[pos];
    r.dataCode = dif & 0x0F;
    // Data code 15 ends the record at its DIF: 0x2F is a filler, and every other such DIF stops
    // the records.
    if (r.dataCode == 0x0F) {
        r.kind = dif == FillerDif ? Record::Filler : Record::End;
        r.next = pos + 1;
        return r;
    }
    int i = pos;
    int weight = 1;
    // Each DIFE adds its bit 6 at the weight of its place, so DIF 0x84, DIFE 0x80, DIFE 0x40 give
    // subUnit 2. An eleventh DIFE, or a DIFE at end, leaves the record Bad.
    for (int difes = 0; frame[i] & ExtensionBit; ++difes) {
        if (difes == MaxExtensions || ++i >= end)
            return r;
        if (frame[i] & 0x40)
            r.subUnit += weight;
        weight *= 2;
    }
    if (++i >= end)
        return r;
    const quint8 vif = frame[i];
    r.vif = vif;
    ++i;
    // A plain-text VIF carries its length and text before its VIFEs.
    QString text;
    // The text bytes are read from the last to the first, stopping at a zero byte or after 38
    // characters, so the name comes out in reading order.
    if ((vif & 0x7F) == PlainTextVif) {
        if (i >= end)
            return r;
        const int n = frame[i++];
        if (i + n > end)
            return r;
        for (int k = i + n - 1; k >= i && frame[k] != 0 && text.size() < MaxNameLength; --k)
            text += QChar(frame[k]);
        i += n;
    }
    if (vif & ExtensionBit) {
        for (int vifes = 0;; ++vifes) {
            if (vifes == MaxExtensions || i >= end)
                return r;
            const quint8 b = frame[i++];
            r.vif = r.vif << 8 | b;
            if (!(b & ExtensionBit))
                break;
        }
    }
    // The name is kept only when the whole VIF chain is 0x7C; a 0xFC followed by VIFEs skips over
    // the text but leaves name empty.
    if (r.vif == PlainTextVif)
        r.name = text;
    int length = DataLength[r.dataCode];
    if (length < 0) {
        if (i >= end)
            return r;
        length = VariableLength(frame[i++]);
        if (length < 0)
            return r;
    }
    if (i + length > end)
        return r;
    // Codes 1-4 are little-endian integers: 0x34 0x12 with code 2 gives 4660. For a temperature
    // VIF, a two-byte 0xFFFF becomes -1.
    if (r.dataCode >= 1 && r.dataCode <= 4) {
        for (int k = r.dataCode - 1; k >= 0; --k)
            r.value = r.value * 256 + frame[i + k];
        if (IsTemperature(r.vif) && r.value > 32767)
            r.value -= 65536;
    } else if (r.dataCode >= 9 && r.dataCode <= 12) {
        // BCD codes 9-12 hold dataCode - 8 bytes, printed from the last byte first: 0x78 0x56 0x34
        // 0x12 with code 12 gives "12345678".
        for (int k = r.dataCode - 9; k >= 0; --k)
            r.digits += QStringLiteral("%1").arg(frame[i + k], 2, 16, QLatin1Char('0')).toUpper();
    }
    r.kind = Record::Data;
    r.next = i + length;
    return r;
}

bool RecordsWalk(std::span<const quint8> frame, int first, int end)
{
    int pos = first;
    // Each next is at most end, so leaving the loop gives pos == end unless first already lay
    // beyond end.
    while (pos < end) {
        const Record r = ParseRecord(frame, pos, end);
        if (r.kind == Record::Bad)
            return false;
        if (r.kind == Record::End)
            return true;
        pos = r.next;
    }
    return pos == end;
}

QString ManufacturerText(quint32 word)
{
    QString text;
    // Each letter is a 5-bit group plus 64, so 1 is 'A' and 26 is 'Z'.
    text += QChar(((word >> 10) & 0x1F) + 64);
    text += QChar(((word >> 5) & 0x1F) + 64);
    text += QChar((word & 0x1F) + 64);
    return text;
}

} // namespace mbus
