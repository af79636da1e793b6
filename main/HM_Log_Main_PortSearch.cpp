// The search of the serial ports for a meter.
#include "HM_Log_Main.h"

void TFrm_HM_Log::PortSearchNext()
{
}
