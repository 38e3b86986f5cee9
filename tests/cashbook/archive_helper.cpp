/*
 * Stands in for the user in tests that run dialogs, and fills and compares test companies.
 * ScriptedFiles and RecordedBoxes each install a hook for as long as they live, so they have to
 * exist before the dialog runs and be read before they go. FillVouchers and CompanyChecksums work
 * on the database itself.
 */
#include "tests/cashbook/archive_helper.h"

#include <QDir>

#include <gtest/gtest.h>

namespace karvo::test {

ScriptedFiles::ScriptedFiles(QStringList answers) : m_answers(std::move(answers))
{
    SetScriptedFileChooser([this](const FileDialogRequest& request, QString& chosen) {
        m_requests.push_back(request);
        // An empty answer is used up and cancels one dialog; once the list has run out, further
        // dialogs are cancelled too.
        if (m_answers.isEmpty() || m_answers.front().isEmpty()) {
            if (!m_answers.isEmpty())
                m_answers.pop_front();
            return false;
        }
        chosen = m_answers.takeFirst();
        return true;
    });
}

// The hook captured `this`, so it must not outlive the object.
ScriptedFiles::~ScriptedFiles() { SetScriptedFileChooser({}); }

RecordedBoxes::RecordedBoxes()
{
    SetScriptedAnswerer([this](const MessageBoxRequest& request) {
        m_shown.push_back(request);
        // What the callback returns is the answer to the box. Only one caption is held, so a
        // second onCaption replaces the first.
        if (m_onBox && request.caption == m_caption)
            return m_onBox(request);
        return request.defaultButton;
    });
}

RecordedBoxes::~RecordedBoxes() { SetScriptedAnswerer({}); }

void RecordedBoxes::onCaption(const QString& caption, std::function<DialogButton(const MessageBoxRequest&)> onBox)
{
    m_caption = caption;
    m_onBox = std::move(onBox);
}

QStringList RecordedBoxes::lines() const
{
    QStringList result;
    for (const MessageBoxRequest& box : m_shown)
        result << box.caption + u'|' + box.text;
    return result;
}

void FillVouchers(const TestDatabase& db, int rows, int bulk)
{
    // The recursion makes one row per number, and its session limit is raised first for large
    // counts. Every third voucher is an expense: 40 rows give 13 expenses and 27 incomes. The
    // starting row comes without a condition, so even `rows` 0 stores one voucher.
    db.exec(QStringLiteral(
                "SET SESSION max_recursive_iterations = 10000000;"
                "INSERT INTO penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, osszeg, storno, penznem) "
                "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT LPAD(i, 10, '0'), '20240105', IF(i MOD 3 = 0, 'Kiadás', 'Bevétel'), "
                "CONCAT('Árvíztűrő Partner ', i), CONCAT('Tükörfúrógép ŐőŰű ', i), i + 0.5, i + 0.5, 'N', 'HUF' FROM n;"
                "INSERT INTO partner (PAZON, PNEV1) VALUES ('00000001', 'Kovács Ödön');")
                .arg(rows));
    // Padding with 9 keeps these numbers apart from the zero-padded ones above: 1 becomes
    // 9999999991 here and 0000000001 there.
    if (bulk > 0)
        db.exec(QStringLiteral(
                    "SET SESSION max_recursive_iterations = 10000000;"
                    "INSERT INTO penztar (bizszam, szoveg1, szoveg2, szoveg3, storno) "
                    "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "SELECT LPAD(i, 10, '9'), LEFT(SHA2(CONCAT('a', i), 256), 40), LEFT(SHA2(CONCAT('b', i), 256), 40), "
                    "LEFT(SHA2(CONCAT('c', i), 256), 40), 'N' FROM n;")
                    .arg(bulk));
}

QString CompanyChecksums(const QString& database)
{
    const ClientResult result =
        RunSqlClient(QStringLiteral("CHECKSUM TABLE penztar, partner, pnzbeall EXTENDED"), database);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The server puts the database name before each table name; with it replaced, the results of
    // two companies can be compared.
    return QString(result.output).replace(database, QStringLiteral("DB"));
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace karvo::test
