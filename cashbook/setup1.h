#pragma once

// The style settings dialog: the six colours of the forms, the meaning of
// Enter and the printer, previewed at once and written to the settings file
// only on "&Rendben".

#include "foundation/sblmdichild.h"

#include <cstdint>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace karvo {

struct FormKey;

class TSetup1 : public TfrmSblMdiChild {
public:
    explicit TSetup1(QWidget* parent = nullptr);

    void FormActivate();
    // A colour button: the colour dialog, the setting and its sample.
    void ColorButtonClick(QPushButton* button);
    void RbOKClick();
    void RbNextClick();
    void ButtonNyomtBeallClick();
    void BtnOKClick();
    void BtnCancelClick();
    void FormShortCut(FormKey& key);

    QFrame* Panel1 = nullptr;
    QLabel* PanelNormal = nullptr;
    QLabel* PanelSeged = nullptr;
    QLabel* PanelUzeno = nullptr;
    QPushButton* ButtonNormal = nullptr;
    QPushButton* ButtonNormalbetu = nullptr;
    QPushButton* ButtonAblak = nullptr;
    QPushButton* ButtonAblakBetu = nullptr;
    QPushButton* ButtonHiba = nullptr;
    QPushButton* ButtonHibaBetu = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RbOK = nullptr;
    QRadioButton* RbNext = nullptr;
    QPushButton* ButtonNyomtBeall = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QLabel* StatusLine = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ColorChoice {
        QPushButton* button;
        std::int32_t* setting;
        QLabel* sample;
        bool text; // the sample's text colour, else its background
    };
    const ColorChoice* ChoiceOf(const QPushButton* button) const;
    void ShowSamples();

    ColorChoice m_choices[6] = {};
    bool m_confirmed = false;
    bool m_activated = false;
};

} // namespace karvo
