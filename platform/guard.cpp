/*
 * Stops exceptions at the edge of an action and turns them into text for the operator. RunGuarded
 * catches whatever the action throws and, unless AlreadyReported says the text was shown before,
 * passes it through ExceptionText to ShowDefaultError.
 */
#include "platform/guard.h"

#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QCoreApplication>

namespace karvo {

QString ExceptionText(std::exception_ptr error)
{
    // Rethrowing lets the catch clauses sort out the type; `error` must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const KarvoError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Ismeretlen hiba");
    }
}

bool AlreadyReported(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KarvoError& e) {
        return e.reported();
    } catch (...) {
        return false;
    }
}

void ShowDefaultError(const QString& text)
{
    QString message = text;
    // "Disk full" is shown as "Disk full."; an empty text stays empty.
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    ShowMessageBox({QCoreApplication::applicationName(), message, DialogIcon::Error, OkButton,
                    OkButton});
}

void RunGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        if (!AlreadyReported(std::current_exception()))
            ShowDefaultError(ExceptionText(std::current_exception()));
    }
}

} // namespace karvo
