// The document: holds nothing of its own and handles no command; the view keeps the state.
#pragma once

#include "app/shell/CCmdTarget.h"

class CTavrinDoc : public CCmdTarget {
public:
    bool OnCmdMsg(int /*id*/, Call /*call*/) override { return false; }
};
