#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace karvo {

// Base of the system's exceptions; carries the text shown to the operator.
class KarvoError : public std::exception {
public:
    explicit KarvoError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    // The operator has already been told; error displays stay silent.
    bool reported() const { return m_reported; }
    void setReported() { m_reported = true; }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_reported = false;
};

// A failure of the database layer: "MySQL Error " followed by the server's text.
class DatabaseError : public KarvoError {
public:
    explicit DatabaseError(QString message, int serverCode = 0);
    int serverCode() const { return m_serverCode; }

private:
    int m_serverCode;
};

// A text-file failure with its operating-system style code (2, 32, 103, 104 ...).
class InOutError : public KarvoError {
public:
    explicit InOutError(int code, QString message = {});
    int code() const { return m_code; }

private:
    int m_code;
};

// A text that does not convert to a number or date.
class ConversionError : public KarvoError {
public:
    using KarvoError::KarvoError;
};

} // namespace karvo
