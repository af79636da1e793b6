/*
 * Builds the default handler tables by running each area's Add function into the matching protocol
 * table, and gives the areas two shared helpers.
 */
#include "SimHandlers.h"

namespace sim {

HandlerTables HandlerTables::Default()
{
    HandlerTables t;
    AddIdentification(t.pvyr);
    AddSession(t.pvyr);
    AddMeterSettings(t.pvyr);
    AddInterfaceModule(t.pvyr);
    AddRadio(t.pvyr);
    AddArchives(t.pvyr);
    AddMBus(t.mbus);
    AddModbusRegisters(t.modbus);
    AddFactory(t.pvyr);
    AddBench(t.pvyr);
    return t;
}

Reply AcceptWrite(MeterState &state, const pvyr::Request &request)
{
    // Keyed by command code, so a repeated write of one command keeps only its latest data.
    state.writes.last[request.command] = request.data;
    return pvyr::Status(request, pvyr::kOk);
}

std::function<bool(const MeterState &, std::size_t)> LengthIs(std::size_t length)
{
    return [length](const MeterState &, std::size_t n) { return n == length; };
}

} // namespace sim
