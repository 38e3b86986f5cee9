#pragma once

#include "platform/errors.h"

#include <QString>

namespace karvo {

// The run time's file error for a failed open or read of `path`: the
// operating-system code the programs report (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 32 sharing violation ...).
int RunTimeFileErrorCode(int errnoValue, const QString& path);
InOutError RunTimeFileError(int errnoValue, const QString& path);

// Why a file operation failed, in the operator's words ("a mappa csak
// olvasható", "betelt a lemez"); the system's own text for the rarer causes.
QString SystemErrorReason(int errnoValue);

// Texts that tell the operator which file and what did not happen.
inline QString CannotReadText(const QString& file) { return QStringLiteral("A fájl nem olvasható: ") + file; }
inline QString CannotWriteText(const QString& file) { return QStringLiteral("A fájl nem írható: ") + file; }

// Writes `bytes` as the whole content of `path` (resolved ignoring case):
// written beside it and then put in its place, so a failure leaves neither a
// part file nor a changed old one. Raises an input/output error naming it.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

// Runs `action`; an input/output error it raises that tells no more than its
// code comes out with `text` as its message (the code kept). Errors that name
// their file already, or that the operator has been told of, pass unchanged.
template <class F>
void WithFileErrorText(const QString& text, F&& action)
{
    try {
        action();
    } catch (const InOutError& error) {
        if (error.reported() || error.message() != InOutError(error.code()).message())
            throw;
        throw InOutError(error.code(), text);
    }
}

} // namespace karvo
