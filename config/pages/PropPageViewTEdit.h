#pragma once
// The edit editor: an edit control over the value cell, holding the row's
// free text, all of it selected.

#include "config/pages/PropPageViewBaseControl.h"

class PropPageViewTEdit : public PropPageViewBaseControl {
public:
    PropPageViewTEdit(HWND list, const RECT& rect, PropPageDataBase* row, UINT controlId);
    // The control's text goes to the row (an empty text changes nothing).
    void Apply() override;
};
