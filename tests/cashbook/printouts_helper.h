#pragma once

#include "cashbook/reportrun.h"
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace karvo::test {

// The PDF files in `folder` and the folders below it, by name; the text of one.
QStringList PdfFilesUnder(const QString& folder);
QString PdfText(const QString& file);

// A company database of seeded vouchers of 2003 and 2004, an installation
// folder, and a stand-in designer that records its arguments and copies the
// data file and the template pair it would load into "captured/".
class PrintoutFixture {
public:
    PrintoutFixture();

    TReportContext context;
    // The context as the dialogs read it, at every run.
    ReportContextSource Source()
    {
        return [this] { return context; };
    }

    // The designer's arguments, one a line; empty when it did not run.
    QStringList DesignerArguments() const;
    bool DesignerRan() const;
    // A file the designer was given, as it got it.
    QByteArray Captured(const QString& name) const;
    // Compares a captured file with tests/fixtures/cashbook/printouts/<name>
    // (KARVO_WRITE_FIXTURES=1 writes the fixture instead).
    void ExpectCapturedAsFixture(const QString& name) const;
    void ForgetDesignerRun() const;

    QString InstallFolder() const { return m_install.path(); }
    const QString& DatabaseName() const { return m_database.name(); }
    QString Exec(const QString& sql) const { return m_database.exec(sql); }

private:
    FormPrepScope m_forms;
    TestDatabase m_database;
    std::unique_ptr<TUniSQLDatabase> m_connection;
    TempFolder m_install;
    TempFolder m_designer;
};

// The lines of code page 1250 CR LF text, for readable failures.
QStringList FileLines(const QByteArray& bytes);

} // namespace karvo::test
