#include "HM_Log_Main.h"

void TFrm_HM_Log::ItemIrDAClick()
{
}

void TFrm_HM_Log::ItemSoftCfgClick()
{
}

void TFrm_HM_Log::ItemDevSeachClick()
{
}

void TFrm_HM_Log::ItemQuitClick()
{
}

void TFrm_HM_Log::ItemHMcfgClick()
{
}

void TFrm_HM_Log::ItemRTCClick()
{
}

void TFrm_HM_Log::ItemSensorClick()
{
}

void TFrm_HM_Log::ItemLogClick()
{
}

void TFrm_HM_Log::ItemAlarmLogClick()
{
}

void TFrm_HM_Log::ItemRFLogClick()
{
}

void TFrm_HM_Log::ItemPswChangeClick()
{
}

void TFrm_HM_Log::ItemIntTransClick()
{
}

void TFrm_HM_Log::ItemIntCfgClick()
{
}

void TFrm_HM_Log::ItemRemoteIntClick()
{
}

void TFrm_HM_Log::ItemTechReadClick()
{
}

void TFrm_HM_Log::ItemIntSearchClick()
{
}

void TFrm_HM_Log::ItemSetParamClick()
{
}

void TFrm_HM_Log::ItemSetClick()
{
}

void TFrm_HM_Log::ItemPovTempClick()
{
}

void TFrm_HM_Log::ItemPovFlowClick()
{
}

void TFrm_HM_Log::ItemPlsChkClick()
{
}

void TFrm_HM_Log::ItemFlowClick()
{
}

void TFrm_HM_Log::ItemAdapterClick()
{
}

void TFrm_HM_Log::ItemEFuseClick()
{
}

void TFrm_HM_Log::ItemHelpClick()
{
}

void TFrm_HM_Log::ItemAbout1Click()
{
}

void TFrm_HM_Log::Btn_OtherClick()
{
}

void TFrm_HM_Log::SpEdit_AddrChange()
{
}

void TFrm_HM_Log::SpEdit_PrimAddrChange()
{
}
