#pragma once

#include <QDialog>

namespace karvo {

// The base of the cash book's forms: 696 x 480, button-face background, an
// 11-pixel "MS Sans Serif" font and the key hook. Minimising any of them
// minimises the whole program; restoring one restores it.
class TfrmSblNormal : public QDialog {
public:
    explicit TfrmSblNormal(QWidget* parent = nullptr);
    ~TfrmSblNormal() override;

protected:
    enum class KeyHook { Install, None };
    TfrmSblNormal(QWidget* parent, KeyHook hook);

    void formCreate();
    // Escape presses the form's cancel button (none: nothing happens);
    // Enter presses the button that has the keyboard, else the default one.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace karvo
