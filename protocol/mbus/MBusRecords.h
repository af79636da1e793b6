// M-Bus answers as bytes: the long frame's check (start and stop bytes, C and CI, checksum) and
// the walk over its variable-data records. Pure functions without window code; the main window
// shows what they find (HM_Log_Main_MBusAnswer.cpp, HM_Log_Main_MBusRecords.cpp).
//
// The walk never reads past the frame's checksum byte: a record that is cut short, has more than
// ten DIFEs or VIFEs, a text or variable-length field beyond the frame, or a variable-length byte
// outside the coded ranges is Bad, and a frame with a Bad record is refused whole.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

namespace mbus {

// Positions in a long frame from its first byte: the header fields and the first record.
enum : int {
    LongC = 4,
    LongA = 5,
    LongCI = 6,
    LongIdent = 7,       // four bytes BCD, least significant first
    LongManufacturer = 11,
    LongVersion = 13,
    LongMedium = 14,
    LongRecords = 19,
};
// The smallest L that holds C, A, CI and the fixed header.
constexpr int MinHeaderLength = 15;

constexpr quint8 RspUdC = 0x08;
constexpr quint8 VariableDataCI = 0x72;
constexpr quint8 Ack = 0xE5;

enum class LongCheck {
    Incomplete,   // no 0x68 yet, or fewer bytes than its L asks for
    BadSync,      // start, second start or stop byte
    BadCommand,   // C not RSP_UD or CI not variable data
    BadChecksum,
    BadRecords,   // no room for the header, or records that do not walk to the checksum byte
    Valid,
};

struct LongFrame {
    LongCheck check = LongCheck::Incomplete;
    int start = 0;    // F: the first 0x68 of the bytes held (their count when there is none)
    int length = 0;   // L
    int ChecksumPos() const { return start + length + 4; }
};

// The long frame in the bytes held since the send.
LongFrame CheckLongFrame(std::span<const quint8> held);

// Primary addresses end here; 253 reaches the device selected by its secondary address, 254 every
// device (each answers with its own address), 255 every device without an answer.
constexpr quint8 MaxPrimaryAddress = 250;
// The A field of a short or long frame (given from its first bytes on); none for bytes that are
// neither.
std::optional<quint8> TelegramAddress(std::span<const quint8> request);
// The A field of the long frame that answers a request sent as a short or long frame (given from
// its first bytes on); none where any device may answer or the request names no address.
std::optional<quint8> AnsweringAddress(std::span<const quint8> request);

// One record of the variable data.
struct Record {
    enum Kind {
        Data,     // a data record
        Filler,   // DIF 0x2F, one byte
        End,      // manufacturer data (DIF 0x0F, 0x1F) or another DIF of data code 15: no more records
        Bad,      // does not fit the frame or the rules above
    } kind = Bad;
    int next = 0;          // position after the record (Data, Filler)
    int dataCode = 0;      // DIF and 0x0F
    int subUnit = 0;       // bit 6 of each DIFE, the first worth 1
    quint32 vif = 0;       // the VIF chain as one number, first byte most significant
    QString name;          // plain-text VIF 0x7C: the name in reading order, at most 38 characters
    qint64 value = 0;      // data codes 1-4; signed 16-bit for the temperature VIFs
    QString digits;        // data codes 9-12: the data bytes as hex digits, most significant first
};

constexpr int MaxExtensions = 10;   // DIFEs, and VIFEs, of one record
constexpr int MaxNameLength = 38;

// The record at pos; nothing at or past end (the checksum byte) is read.
Record ParseRecord(std::span<const quint8> frame, int pos, int end);

// True when the records from first walk exactly to end or stop at an End record.
bool RecordsWalk(std::span<const quint8> frame, int first, int end);

// The manufacturer letters of an EN 13757-3 manufacturer word (bit 15 ignored): 0x0421 is "AAA".
QString ManufacturerText(quint32 word);

} // namespace mbus
