#pragma once

#include "foundation/sblnormal.h"

class QMdiArea;
class QMdiSubWindow;

namespace karvo {

// A work form: an MDI child, maximised, without border icons, with the key
// hook; closing it frees it.
class TfrmSblMdiChild : public TfrmSblNormal {
public:
    explicit TfrmSblMdiChild(QWidget* parent = nullptr);

    // Puts the form into the main window's MDI area as a child window,
    // maximised unless told otherwise (then centred in the area); the window
    // goes with the form.
    QMdiSubWindow* ShowInMdiArea(QMdiArea* area, bool maximised = true);

protected:
    void FormCreate();
    void FormClose();
    void closeEvent(QCloseEvent* event) override;
};

} // namespace karvo
