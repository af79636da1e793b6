// The flow test's stream reader, a method of the main window that owns its timer: once a
// second it takes what the port holds, keeps a record not yet whole for the next tick, and
// puts the records into the flow-test table.
#include "HM_Log_Main.h"

#include <algorithm>

#include "FlowTest.h"

namespace {
constexpr int StreamReadCount = 9500;
// Four ticks in a row without a byte: the meter has ended its stream.
constexpr int IdleTicksToEnd = 3;
} // namespace

void TFrm_HM_Log::Timer_ADC_TestTimer()
{
    TFrm_Flow *f = Frm_Flow;
    quint8 chunk[StreamReadCount];
    const int n = SerialPort->Connected() ? SerialPort->Read(chunk, StreamReadCount) : 0;
    if (n > 0)
        f->StreamBuf.insert(f->StreamBuf.end(), chunk, chunk + n);
    f->Stream.wrap = FlowTestWrap;
    const flow::Scan scan = flow::ScanStream(f->StreamBuf, f->Stream);
    FlowTestWrap = qint32(f->Stream.wrap);
    f->StreamBuf.erase(f->StreamBuf.begin(), f->StreamBuf.begin() + qsizetype(scan.consumed));
    if (!scan.answer.empty()) {
        // The start's own answer: its text, and its time-out ends.
        std::copy(scan.answer.begin(), scan.answer.end(), FrameBuf);
        RxCount = int(scan.answer.size());
        FrameStart = 0;
        ExTOTimer->SetEnabled(false);
        HM_ErrMsg_Read();
    }
    f->AddRows(scan);
    RxCount = 0;
    FrameStart = 0;
    if (n > 0)
        FlowTestIdleTicks = 0;
    else if (++FlowTestIdleTicks > IdleTicksToEnd)
        f->EndRun();
}
