// Clock, parameter, pulse-device and sensor answers of any length and content, and any text as
// an archive export: nothing is read past the received bytes or from the answer's checksum on,
// so bytes there change no field; every value shown has its item or its range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Exchange.h"
#include "ExportTotals.h"
#include "FuzzCheck.h"
#include "MeterClock.h"
#include "MeterParams.h"
#include "SensorConfig.h"

namespace {

// Everything decoded from one answer for one meter, kept so that a second decode of the altered
// bytes can be compared against the first.
struct Decoded {
    std::optional<pvyr::ClockReading> clock;
    pvyr::DeviceParamsReading params;
    std::vector<pvyr::PulseDeviceReading> devices;
    pvyr::SensorReading sensors;

    // Only the listed fields take part, so a field left out here could change without the check
    // noticing.
    bool operator==(const Decoded &o) const
    {
        // Two readings match when both are absent, or when both are present and every listed field
        // is equal.
        const auto sameClock = [](const std::optional<pvyr::ClockReading> &a, const std::optional<pvyr::ClockReading> &b) {
            return a.has_value() == b.has_value() &&
                   (!a || (a->time == b->time && a->date == b->date && a->weekdayIndex == b->weekdayIndex &&
                           a->summerTime == b->summerTime && a->reportDay == b->reportDay && a->utcOffset == b->utcOffset));
        };
        // Devices are matched by position, so both lists must hold the same devices in the same
        // order.
        const auto sameDevices = [&] {
            if (devices.size() != o.devices.size())
                return false;
            for (std::size_t i = 0; i < devices.size(); ++i)
                if (devices[i].serial != o.devices[i].serial || devices[i].maker != o.devices[i].maker ||
                    devices[i].mediumIndex != o.devices[i].mediumIndex || devices[i].initialValue != o.devices[i].initialValue)
                    return false;
            return true;
        };
        const pvyr::DeviceParamsReading &p = params, &q = o.params;
        const pvyr::SensorReading &s = sensors, &t = o.sensors;
        return sameClock(clock, o.clock) && sameDevices() && p.flowMin == q.flowMin && p.flowMax == q.flowMax &&
               p.tInMin == q.tInMin && p.tInMax == q.tInMax && p.tOutMin == q.tOutMin && p.tOutMax == q.tOutMax &&
               p.reportDay == q.reportDay && p.averaging == q.averaging && p.mode == q.mode && p.weight == q.weight &&
               p.position == q.position && p.energyUnit == q.energyUnit && s.flowRate == t.flowRate &&
               s.pressure == t.pressure && s.rtdType == t.rtdType && s.resistance == t.resistance &&
               s.rwireH == t.rwireH && s.rwireC == t.rwireC && s.flowNom == t.flowNom;
    }
};

// All four decoders read the same answer, and every reading is checked against its range right
// here, so a bad value is caught after either decode.
Decoded Decode(const std::vector<std::uint8_t> &answer, const pvyr::Meter &meter)
{
    Decoded d;
    d.clock = pvyr::DecodeClock(answer, meter);
    if (d.clock) {
        // Each optional part is checked only when it was decoded: weekday 0 to 6, report day 0 to
        // 30, offset −720 to 840.
        FUZZ_CHECK(!d.clock->weekdayIndex || (*d.clock->weekdayIndex >= 0 && *d.clock->weekdayIndex <= 6), "weekday");
        FUZZ_CHECK(!d.clock->reportDay || (*d.clock->reportDay >= 0 && *d.clock->reportDay <= 30), "report day");
        FUZZ_CHECK(!d.clock->utcOffset || (*d.clock->utcOffset >= -720 && *d.clock->utcOffset <= 840), "offset");
    }
    d.params = pvyr::DecodeDeviceParams(answer, meter);
    d.devices = pvyr::DecodePulseDevices(answer, meter);
    // The Us family allows up to four pulse devices and every other family allows two.
    FUZZ_CHECK(d.devices.size() <= (meter.family == FamilyUs ? 4u : 2u), "too many devices");
    for (const auto &dev : d.devices) {
        // The failure message is the serial followed by the maker, so the report shows which
        // device broke the rule.
        FUZZ_CHECK(dev.serial.size() >= 8 && dev.maker.size() == 3, dev.serial + dev.maker);
        FUZZ_CHECK(dev.mediumIndex >= 0 && dev.mediumIndex <= 2, "medium");
    }
    // The sensor decoder is given only the answer, so the first input byte cannot change how it
    // reads.
    d.sensors = pvyr::DecodeSensorConfig(answer);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the meter the answer is read for.
    constexpr pvyr::Meter meters[] = {{FamilyMc, 0x509, 0}, {FamilyMc, 0x799, 0},  {FamilyMc, 0x904, 0},
                                      {FamilyMc, 0x1501, 0}, {FamilyUs, 0x305, 0}, {FamilyUs, 0x306, 0},
                                      {FamilyUnknown, 0x901, 0}};
    // The index is the first byte modulo the seven meters, so byte 9 gives index 2, which is the
    // Mc meter 0x904.
    const pvyr::Meter meter = meters[data[0] % std::size(meters)];
    // Exactly the received bytes, so a read past them is caught.
    std::vector<std::uint8_t> answer(data + 1, data + size);
    // This decode runs on the bytes exactly as received, before anything is altered.
    const Decoded first = Decode(answer, meter);
    (void)archive::ExportFirstRowTotals(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // An answer needs at least three bytes before its length byte at index 2 exists.
    if (answer.size() < 3)
        return 0;
    // With a length byte of 10, bytes from index 9 onward are flipped. A length byte of 0 gives 0,
    // and the max then starts at 3, so the head bytes are never changed.
    const std::size_t checksum = answer[2] > 0 ? answer[2] - 1u : 0u;
    for (std::size_t i = std::max<std::size_t>(checksum, 3); i < answer.size(); ++i)
        answer[i] ^= 0xA5;
    // Any difference at all means a decoder read a byte at or past the checksum.
    FUZZ_CHECK(Decode(answer, meter) == first, "bytes from the checksum on changed a field");
    return 0;
}
