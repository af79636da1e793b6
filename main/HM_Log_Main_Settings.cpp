#include "HM_Log_Main.h"

void TFrm_HM_Log::SetDefaultParam()
{
}

void TFrm_HM_Log::SetLastSessionParam()
{
}

void TFrm_HM_Log::SaveLastSession()
{
}
