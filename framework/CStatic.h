// A static control bound to a dialog member.
#pragma once
#include "framework/CWnd.h"

class CStatic : public CWnd {
};
