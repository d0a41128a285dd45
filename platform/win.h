// Everything of the window system layer in one include.
#pragma once

#include "platform/charset.h"
#include "platform/clipboard.h"
#include "platform/dde.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/mapping.h"
#include "platform/menu.h"
#include "platform/system.h"
#include "platform/user.h"
#include "platform/win_defs.h"
