// The M-Bus telegrams of step lists.
#include "HM_Log_Main.h"

void TFrm_HM_Log::SendMsg_MBus()
{
}
