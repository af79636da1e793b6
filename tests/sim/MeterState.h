// What a simulated meter is and holds: plain data that tests set before or while the line runs
// (through SimMeter::WithState, under the line's lock) and read back afterwards. One sub-struct
// per area; each later area adds its own (values, clock, parameters, interfaces, radio, factory)
// and the handlers that use it.
#pragma once
#include "BenchState.h"
#include "SimBytes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

enum class Family { Mc, Us };

// Every field of the identification answer (command 0x01, answer 0x81), big-endian on the wire.
struct Identity {
    Family family = Family::Mc;          // decides the serial coding, write lengths, block numbers
    std::uint16_t typeWord = 0x1010;     // bytes 4-5
    std::uint8_t version1 = 0x01;        // byte 6, first version group
    std::uint8_t version2 = 0x02;        // byte 7, second version group
    std::uint16_t fwVersion = 0x901;     // bytes 8-9, third and fourth groups
    std::array<char, 2> letters{'V', '1'};   // bytes 10-11
    std::uint32_t serial = 12345678;     // bytes 12-15: decimal digits; coded as the meter does
    std::optional<std::uint32_t> serialWord;  // bytes 12-15 verbatim instead (odd codings)
    std::string manufacturer = "ZKP";    // bytes 16-17: three letters A..Z, five bits each
    std::uint8_t deviceType = 0x04;      // byte 18: 0x04 return pipe, 0x0C supply pipe
    std::uint8_t dn = 0x15;              // byte 19, two BCD digits
    std::uint8_t suffix1 = 0x01;         // byte 20
    std::uint8_t suffix2 = 0x05;         // byte 21
    std::array<std::uint8_t, 4> date{0x15, 0x03, 0x20, 0x24};   // bytes 22-25: day, month, year (BCD)
    std::array<std::uint8_t, 3> time{0x10, 0x30, 0x00};         // bytes 26-28: hour, minute, second (BCD)
    std::array<std::uint8_t, 8> board{0x25, 0x10, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45};  // bytes 29-36
    std::uint8_t qn = 6;                 // byte 37, tenths of m3/h
    std::uint8_t model = 0;              // byte 38
    std::size_t length = 40;             // total answer length: fields past it are cut, below filled with 0

    // Serial coding the meter uses: a plain number on Mc firmware up to 0x503, else BCD digits.
    std::uint32_t SerialWord() const;
    // The frame's bytes 4 .. length-2 (the answer's payload).
    Bytes Payload() const;
    // Newer meters (the Us family, Mc firmware above 0x799) take most settings without a session.
    bool Newer() const;
    // The wired interface module that digits 3-4 of the board number (BCD) name.
    bool ModbusModule() const;
};

// The password session of protected writes.
struct Session {
    std::uint16_t password = 8627;
    bool open = false;
    std::optional<std::uint16_t> newPassword;   // taken by a change, in force once the session closes with mode 4
};

// Archive blocks (command 0x10, answer 0x90), by the archive code of the request
// (0x50 hour, 0x20 day, 0x30 month, 0x60 year, 0x40 events, 0x70 radio packets).
// A fault of one archive block: the next `times` answers to it (-1 every one).
struct BlockFault {
    enum Kind { Silence, BadChecksum, Status, Short, Late } kind = Silence;
    int times = 1;
    std::uint8_t status = 3;   // Status: the status code answered instead of the records
    std::size_t keep = 48;     // Short: the record bytes kept, in a valid frame
    int ms = 1500;             // Late: the delay of the answer
};

struct Archives {
    static constexpr std::uint8_t kHour = 0x50, kDay = 0x20, kMonth = 0x30, kYear = 0x60,
                                  kEvents = 0x40, kRadio = 0x70;
    // blocks[code][n] is the record bytes of block n; a block not set answers with emptyBlock.
    std::map<std::uint8_t, std::map<int, Bytes>> blocks;
    Bytes emptyBlock = Bytes(128, 0xFF);   // four 32-byte or two 64-byte records, all empty
    std::map<std::pair<std::uint8_t, int>, BlockFault> faults;   // by code and block number
    bool endless = false;                  // blocks not set hold records too: the log never ends
};

// A 32-byte record of the Mc family's hour, day, month and year logs, coded by the firmware's
// generation: packed date up to 0x799, Unix seconds above.
struct McRecord {
    std::int64_t time = 0;        // Unix seconds
    std::uint32_t q = 0, v = 0, m = 0;   // thousandths of Gcal, hundredths of m3 and t
    std::int16_t tIn = 0, tOut = 0;      // hundredths of a degree
    std::uint16_t normal = 0;     // minutes (hour log) or hours
    Bytes Encode(std::uint8_t code, std::uint16_t fw) const;
};


// Answers of the plain reads (the read chains): the payload after the answer code, by request
// command. A read not in the map is an unknown command (status 3).
struct Reads {
    std::map<std::uint8_t, Bytes> payloads;
    Reads();   // every read of the chains, 64 zero bytes until its area gives it a layout
};

// The proprietary settings the meter keeps (PvyrSettings.cpp), byte for byte as its reads answer
// them and its writes bring them; a read answers as many bytes as the family and firmware have.
struct Settings {
    // Parameters (0x82, 0x20): flow limits 0.008 and 3.5, temperature limits 30, 120, 20, 120,
    // report day 0, averaging 1, channel 1 a pulse input of weight 100, channel 2 off, return
    // pipe, energy unit 0; for the Us family byte 10 is the mask of pulse inputs.
    Bytes parameters = Hex("0008 0DAC 1E 78 14 78 00 01 02 00 0064 0064 04 00000000 00");
    // Pulse-input devices (0x9C, 0x3C), four 16-byte records: serial (BCD), maker, medium, 0,
    // start value in litres, four zero bytes.
    Bytes pulseDevices = Hex("11223344 0421 16 00 00002710 00000000"
                             "55667788 0421 06 00 00000000 00000000"
                             "00000000 0000 07 00 00000000 00000000"
                             "00000000 0000 07 00 00000000 00000000");
    // Sensors (0x8B, 0x2D): pulse value 17.02 ml, 6 atm, characteristic 0, 1000 ohms, lead
    // resistances 0, nominal flow 0.6.
    Bytes sensors = Hex("0000427C 06 00 000003E8 00000000 00000000 06");
    Bytes initialValues;   // the last 0x4B: energy, volume, mass, normal and abnormal hours
};

// The radio module's settings, each group as the data bytes of its read answer and of its write
// (the read's code + 0x20): NB-Fi data protocol 0x14, identifiers 0x15, radio channel 0x18,
// stack 0x19; LoRaWAN identifiers 0x11, parameters 0x12.
struct Radio {
    Bytes nbfiProtocol{0x83, 0x01, 0x05, 0xA0};    // "Water 5": regular and weekly; every 1440 min
    Bytes nbfiIds;                                 // broadcast FF0000, modem 00ABCD, key 00 01 .. 1F
    Bytes nbfiRadio{0x15, 0x00, 0x01, 0x0F, 0x0F};
    Bytes nbfiStack{0x00, 0x00, 0x01, 0x02, 0x08, 0xFF, 0x00, 0x00, 0xA8, 0xC0, 0x00, 0x27, 0x8D, 0x00};
    Bytes loraIds;                                 // DevEUI 0A1B2C3D40000001, AppEUI 0A1B2C3D4F010001,
                                                   // key 00 11 .. FF, address 01020304
    Bytes loraParams{0x00, 0x00, 0x01, 0x63, 0x00, 0x00, 0x01, 0x05, 0x03, 0x06, 0x01, 0x00, 0x00};
    Radio();
    // The group that a read or write command carries; nullptr for any other command.
    Bytes *Group(std::uint8_t command);
};

// The interface module's settings record (0x1B read, 0x2B write; PvyrInterface.cpp), 11 bytes.
// Byte 0 is the meter's own address; a Modbus module's line (bytes 1, 9, 10) is its registers
// 0x0301 and 0x0302, an M-Bus module's speed, value list and input addresses (bytes 1, 2, 3, 5,
// 6, 7) are those of the M-Bus side. Empty until first written: made from those then.
struct InterfaceModule {
    Bytes record;
};

// The data of the last accepted write, by command: what a protected write sent.
struct Writes {
    std::map<std::uint8_t, Bytes> last;
};

// The meter's one clock (MeterClock.cpp), set and read by every protocol: it runs on from the
// moment it was set, in whole seconds; the weekday moves on with the date. Civil fields are the
// meter's own reading, no time zone applied.
struct MeterClock {
    struct Civil {
        int year = 2024, month = 3, day = 15, hour = 10, minute = 30, second = 0;
    };
    std::int64_t setTo = 1710498600;   // 15.03.2024 10:30:00, a Friday
    int weekdayAtSet = 5;              // 1 Monday .. 7 Sunday, as the meter was told
    std::chrono::steady_clock::time_point setAt = std::chrono::steady_clock::now();
    bool summerTime = false;
    std::uint8_t reportDay = 0;        // 0 end of month, 1..30
    std::int16_t utcOffset = 360;      // minutes
    std::int64_t error = 0;            // seconds the clock reads ahead of its setting (behind when
                                       // negative); a setting keeps it, as a drifting quartz would

    std::int64_t Now() const;          // Unix seconds of the meter's reading
    Civil NowCivil() const;
    int Weekday() const;
    void Set(std::int64_t seconds);    // the weekday follows the date
    void Set(const Civil &civil, int weekday);
    static std::int64_t SecondsOf(const Civil &civil);
    static Civil CivilOf(std::int64_t seconds);
};

// The M-Bus side (MBusMeter.cpp): the readout the next REQ_UD2 returns, every C field received,
// the values the answers carry and what SND_UD records wrote. Clock fields are plain numbers.
struct MBusSide {
    std::string selected;                 // "RHC", "RSC", "RED", "REI", "RRC"; empty: current values
    std::vector<std::uint8_t> cFields;    // of every telegram taken, in order
    std::optional<Bytes> rawAnswer;       // answers every REQ_UD2 verbatim while set
    // The bus search (MBusSelection.cpp): a selection at address 253 that matched this meter
    // holds until SND_NKE at 253 or a selection that does not match.
    bool selected253 = false;
    bool neverReadsOut = false;           // acknowledges, but answers no REQ_UD2
    bool ignoresSetAddress = false;       // a telegram that sets its primary address goes unanswered
    std::uint8_t accessNumber = 0;
    // Current values.
    std::uint32_t energy = 1234567;       // 1e-4 Gcal
    std::uint32_t volume = 12345;         // litres
    std::uint32_t mass = 6789;            // kg
    std::int16_t tHot = 7050, tCool = 4025, dT = 3025;   // hundredths of a degree
    std::uint32_t errorWord = 0;
    // The interface module.
    std::uint8_t baudCode = 0xBB;
    std::uint32_t paramList = 0x00000F;
    std::array<std::uint8_t, 2> inputAddress{0, 0};
    std::string menu;                     // the text of the last menu record
    // Meter parameters.
    std::uint16_t flowMin = 8, flowMax = 3500;   // thousandths of m3/h
    std::uint8_t tInMin = 30, tInMax = 120, tOutMin = 20, tOutMax = 120;
    std::uint8_t averaging = 1, reportDay = 0;
    std::uint8_t position = 0x04;
    // Pulse inputs 1 and 2.
    std::array<std::uint8_t, 2> pulseMode{2, 0};
    std::array<std::uint16_t, 2> pulseWeight{10, 100};
    std::array<std::uint32_t, 2> deviceSerial{0x11223344, 0x55667788};   // BCD
    std::array<std::uint16_t, 2> deviceMaker{0x0421, 0x0421};
    std::array<std::uint8_t, 2> deviceMedium{0x16, 0x06};
    std::array<std::uint32_t, 2> initialVolume{10000, 0};               // litres
};

// The Modbus side (ModbusRegisters.cpp): what the register images are made of beyond the
// identity, and the registers that writes keep.
struct MeasuredValues {
    std::uint32_t time = 1700000000;      // Unix seconds; the current values read the meter's clock
    std::uint32_t energy = 1234567;       // 1/10000 of the energy unit
    std::uint32_t volume = 45678;         // litres; 1/10000 m3 in the older maps
    std::uint32_t mass = 45123;           // kilograms
    std::uint16_t supply = 7050;          // hundredths of a degree
    std::uint16_t ret = 4520;
    std::uint32_t errors = 0;             // magnet byte, then four state half-bytes
    std::array<std::uint32_t, 4> pulses{1500, 2500, 3500, 4500};   // litres
    std::uint8_t energyUnit = 0;          // 0 Gcal, 1 GJ, 2 MWh
};
struct ModbusRegisters {
    MeasuredValues current, lastHour, lastDay;
    std::uint8_t generation = 0;          // low byte of identification register 9
    std::uint16_t extVersion[2] = {0x1601, 0x0A05};   // registers 0x0A, 0x0B of the newest map
    std::map<std::uint16_t, std::uint16_t> held;      // parameter, clock and interface registers written
    // Every accepted write: first register and values (broadcasts included).
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> writes;
};

// The factory side: what the factory window writes and reads. Arrays indexed by answer byte
// (the start byte being byte 0) hold the answers whole, so a test sets any byte it checks.
struct Factory {
    // The two data bytes of the service commands (password reset and read), as the meter knows them.
    static constexpr std::uint16_t kServiceCode = 0xA5C3;
    static constexpr std::uint16_t kDefaultPassword = 8627;
    std::array<std::uint8_t, 80> measured{};      // RMV answer bytes; its length by family and firmware
    std::array<std::uint8_t, 38> calibration{};   // RCF answer bytes 4..37
    std::array<std::uint8_t, 24> coefficients{};  // RFC answer data: six 32-bit values
    std::array<std::uint8_t, 24> thermometer{};   // RCL answer data: six decimal floating values
    Bytes thermometerWritten;                     // the data of the last older-layout WCL
    std::array<std::uint8_t, 13> ultrasonic{};    // settings record
    std::uint8_t calibrationMode = 0;             // DCM flags
    Bytes resistanceCalibration;                  // the last TCC data
    std::uint8_t calibrationResult = 0;           // low four bits of a calibration point's status
    int calibrationDelayMs = 0;                   // how long a calibration point takes before it answers
    std::optional<std::uint8_t> displayPattern;   // the last SIT pattern
    std::uint32_t energyMicro = 0;                // energy test: the energy in millionths
    std::uint16_t energyTIn = 5000, energyTOut = 4000;
    bool flowTestRunning = false;
    std::uint32_t pouredLitres = 0;               // what a stopped flow test reports, in thousandths

    // A meter fresh from calibration: both temperatures at the bench's 51.53, scales 1.
    Factory();
};

struct MeterState {
    Identity identity;
    MeterClock clock;
    MBusSide mbus;
    ModbusRegisters modbus;
    std::uint8_t address = 1;   // M-Bus primary address, Modbus slave address
    Session session;
    Archives archives;
    Reads reads;
    Settings settings;
    Writes writes;
    Radio radio;
    InterfaceModule interfaceModule;
    int answerDelayMs = 0;      // set by a handler: the answer it built leaves this much later
    Factory factory;
    Bench bench;

    // A meter of the family with the defaults of that family (type word 0x1010 or 0x2010).
    static MeterState Of(Family family);
};

// Fills the logs with a few days of records up to `now` (Unix seconds): three days of hours,
// three days, a month and a year, from block 1 on, in the meter's record layout; a few events of
// its generation; radio packets of every kind on Mc meters above firmware 0x1101.
void AddSampleRecords(MeterState &state, std::int64_t now);

} // namespace sim
