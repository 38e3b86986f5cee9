#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace karvo {

// The designer's timed message: it cannot be closed in its first half
// second, so a key or click meant for the window before cannot dismiss it.
class TFormTimedMessage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kReadyAfterMs = 500;

    explicit TFormTimedMessage(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    bool IsReady() const { return m_ready; }

    QLabel* Label1;
    QPushButton* BitBtn1;
    QTimer* Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Timer1Timer();
    void CloseIfReady();

    bool m_ready = false;
};

// Shows `text` in the timed message window, captioned with the application's
// title, and waits until it is closed.
void ShowTimedMessage(const QString& text);

} // namespace karvo
