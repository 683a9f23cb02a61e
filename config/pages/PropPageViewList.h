#pragma once
// The combo editor: a drop-down list of the parameter's valid-value names
// with the row's current value selected.

#include "config/pages/PropPageViewBaseControl.h"

class PropPageViewList : public PropPageViewBaseControl {
public:
    PropPageViewList(HWND list, const RECT& rect, PropPageDataBase* row, UINT controlId, LONG validValueCount);
    // The chosen name's value goes to the row (0 for a name that matches none).
    void Apply() override;
};
