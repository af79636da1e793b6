// The Modbus requests of the password chain, protected writes and bus-wide configuration.
#include "HM_Log_Main.h"

void TFrm_HM_Log::SendMsg_ModBus()
{
}
