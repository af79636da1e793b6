// How a simulated meter answers, one table per protocol. Each meter holds its own copy of the
// tables (HandlerTables::Default()), so a test may replace one command's handler on one meter.
// Handlers run in the line's thread under the line's lock and get the meter's state directly.
//
// Each area puts its handlers into the tables from a file of its own (PvyrIdentification.cpp,
// PvyrSession.cpp ...); Default() calls every area's Add function, so a new area is one file and
// one line there.
//
//   proprietary: by command code. Before a handler runs the meter has checked the frame: a bad
//     CRC gets status 1, an unknown command or a length the meter does not take status 3, a
//     protected command outside the password session status 14. A command without a handler
//     whose code is in MeterState::reads answers that payload.
//   M-Bus: by C field (the FCB bit 0x20 ignored) and CI (-1 for short frames); address matching
//     is the meter's (primary address, 0xFE test address; 0xFF broadcast is taken, not answered).
//   Modbus: by function and register block (first register, count); address matching likewise
//     (slave address and 254; 0 and 255 broadcast are taken, not answered; 0xFD by serial number).
// A handler that returns nullopt says nothing; it may build any bytes, so a command with its
// own frame layout answers in that layout (the line's Cutter must then cut its requests).
#pragma once
#include "MeterState.h"
#include "SimFrames.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

using Reply = std::optional<Bytes>;

struct PvyrCommand {
    std::function<Reply(MeterState &, const pvyr::Request &)> handle;
    bool needsSession = false;
    // The frame lengths the meter takes; empty accepts any.
    std::function<bool(const MeterState &, std::size_t length)> lengthOk;
};
using PvyrTable = std::map<std::uint8_t, PvyrCommand>;

using MBusHandler = std::function<Reply(MeterState &, const mbus::Request &)>;
using MBusTable = std::map<std::pair<std::uint8_t, int>, MBusHandler>;

struct ModbusBlock {
    std::uint8_t function = 0;
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    std::function<Reply(MeterState &, const modbus::Request &)> handle;
};
using ModbusTable = std::vector<ModbusBlock>;

struct HandlerTables {
    PvyrTable pvyr;
    MBusTable mbus;
    ModbusTable modbus;
    static HandlerTables Default();
};

// The areas.
void AddIdentification(PvyrTable &table);   // 0x01
void AddSession(PvyrTable &table);          // 0x40 session, 0x41 password change
void AddMeterSettings(PvyrTable &table);    // clock, parameters, pulse devices, sensors, initial values
void AddInterfaceModule(PvyrTable &table);  // 0x1B, 0x2B the interface module's settings record
void AddRadio(PvyrTable &table);            // reads and protected writes of the radio modules
void AddArchives(PvyrTable &table);         // 0x10 archive blocks, 0x33 clearing the logs
void AddMBus(MBusTable &table);             // SND_NKE, SND_UD, the baud-rate telegrams, REQ_UD2
void AddModbusRegisters(ModbusTable &table); // 0x03 reads and 0x10 writes of every register block

// An M-Bus telegram to the secondary address 253 (MBusSelection.cpp): the selection (CI 0x52)
// with wildcard nibbles and FF manufacturer, version and medium; the other telegrams only
// while selected, SND_NKE deselecting.
Reply AnswerAt253(MeterState &state, const MBusTable &table, const mbus::Request &request);
// Function 0x42 by serial number, after the number has matched: one register written, the
// request echoed; register 0x0300 moves the meter to a new address (ModbusSerialWrite.cpp).
Reply WriteRegisterBySerial(MeterState &state, const modbus::Request &request);

// The Modbus request after the meter's address test: the serial-number functions at 0xFD for
// the meter whose number they carry, its own address and the test address 254 answered, the
// broadcasts 0 and 255 carried out in silence (ModbusDispatch.cpp).
Reply AnswerModbusRequest(MeterState &state, const ModbusTable &table, const modbus::Request &request);
void AddFactory(PvyrTable &table);          // the factory window's commands
// The bench's commands: eFuse 0x4E, the flow test's 10-byte 0x3A beside the factory's 6-byte
// one, the stream's baud rate 0x4D (PvyrBench.cpp); after AddFactory.
void AddBench(PvyrTable &table);
// The stream records due at now, while a flow test runs.
Bytes FlowStreamDue(MeterState &state, std::chrono::steady_clock::time_point now);

// The factory's older frame layout (5A, length, command, data, 16-bit sum): the answer to such
// a frame, or nullopt when the bytes are not one.
std::optional<Bytes> AnswerOlderLayout(MeterState &state, std::span<const std::uint8_t> frame);
bool IsOlderLayout(std::span<const std::uint8_t> frame);

// Helpers of the areas: status 0 after keeping the write's data in MeterState::writes.
Reply AcceptWrite(MeterState &state, const pvyr::Request &request);
// A length rule of one fixed frame length.
std::function<bool(const MeterState &, std::size_t)> LengthIs(std::size_t length);

} // namespace sim
