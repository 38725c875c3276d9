#pragma once

#include <fcitx-utils/log.h>

// The addon's log category: fcitx5's own log, filterable as "wrenfold".
FCITX_DECLARE_LOG_CATEGORY(wrenfold_log);
#define WF_FCITX_WARN() FCITX_LOGC(wrenfold_log, Warn)
#define WF_FCITX_DEBUG() FCITX_LOGC(wrenfold_log, Debug)
