#include "HM_Log_Main.h"

QString TFrm_HM_Log::SN_Format(quint32)
{
    return QString();
}

QString TFrm_HM_Log::SN_VeltarFormat(quint32)
{
    return QString();
}
