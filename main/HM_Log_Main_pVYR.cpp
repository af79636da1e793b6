// The proprietary requests started by kind: archive blocks, password sessions, read chains
// and protected writes.
#include "HM_Log_Main.h"

void TFrm_HM_Log::SendMsg_pVYR()
{
}
