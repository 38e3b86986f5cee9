#pragma once

#include "tests/support/testsupport.h"

#include <QDir>

namespace karvo::test {

// Makes a fresh folder with "teszt.ini" the current folder for its lifetime,
// so every statement run is copied to its "teszt.sql".
class StatementTrace {
public:
    StatementTrace() : m_previous(QDir::currentPath())
    {
        WriteFileBytes(m_folder.file(QStringLiteral("teszt.ini")), "");
        QDir::setCurrent(m_folder.path());
    }
    ~StatementTrace() { QDir::setCurrent(m_previous); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    // The bytes of the last statement run ("" when none ran since Clear).
    QByteArray Last() const
    {
        const QString file = m_folder.file(QStringLiteral("teszt.sql"));
        return QFile::exists(file) ? ReadFileBytes(file) : QByteArray();
    }
    void Clear() const { QFile::remove(m_folder.file(QStringLiteral("teszt.sql"))); }

private:
    TempFolder m_folder;
    QString m_previous;
};

} // namespace karvo::test
