#pragma once

#include "foundation/sblnormal.h"

namespace karvo {

// The base of the cash book's dialogs: system menu and minimise icon only,
// prepared with their own colours, without the key hook. A dialog calls
// FormCreate at the end of its constructor, once its controls exist.
class TfrmSblDialog : public TfrmSblNormal {
public:
    explicit TfrmSblDialog(QWidget* parent = nullptr);

protected:
    void FormCreate();
};

} // namespace karvo
