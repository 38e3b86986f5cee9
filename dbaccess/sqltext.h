#pragma once

// Reading statement texts the way the server reads them: which characters
// stand outside, inside a quoted literal or identifier, or in a comment. The
// parameter substitution and the statement splitter both go by this one
// reading, so they always agree.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace karvo {

enum class SqlContext { Outside, SingleQuoted, DoubleQuoted, BackQuoted, Comment };

struct SqlCharClass {
    SqlContext context = SqlContext::Outside;
    // A quote that opens, closes or is doubled inside a literal, a character
    // after a backslash escape, or a comment's marker: never a parameter and
    // never a statement end.
    bool syntax = false;
};

// One entry per character of `text`.
std::vector<SqlCharClass> ClassifySql(const QString& text);

// A ":NAME" occurrence: the colon's position, the name's length (without
// the colon) and where it stands.
struct SqlParameterUse {
    qsizetype position = 0;
    qsizetype nameLength = 0;
    SqlContext context = SqlContext::Outside;
};
std::vector<SqlParameterUse> FindSqlParameters(const QString& text);

// The content of a literal enclosed in `quote`: the quote and backslash
// doubled, NUL, CR, LF and Ctrl-Z escaped.
QString EscapeSqlContent(const QString& value, QChar quote);
// 'value' with its content escaped.
QString SqlStringLiteral(const QString& value);
// `name` with backquotes doubled.
QString SqlQuotedIdentifier(const QString& name);
// The rule for company database names: letters A-Z in either case, digits,
// "-" and "_", at most 64 characters, not empty.
bool IsValidDatabaseName(const QString& name);

// Digits with an optional sign and an optional "." and fraction digits:
// the only number texts that may stand in a statement.
bool IsSqlDecimalNumber(const QString& text);

// Splits at the semicolons that stand outside literals and comments. The
// text before each one, trimmed of blanks and control characters, is a
// statement (empty ones are skipped); a rest that begins with a semicolon is
// one statement as it stands.
QStringList SplitSqlStatements(const QString& text);

// A piece of SQL the program composes: its own text and escaped literals.
// Outside input gets in only through AppendLiteral (or a checked name).
class SqlFragment {
public:
    SqlFragment() = default;
    template <std::size_t N>
    explicit SqlFragment(const char (&code)[N]) : m_text(QString::fromUtf8(code, N - 1))
    {
    }

    template <std::size_t N>
    SqlFragment& Append(const char (&code)[N])
    {
        m_text += QString::fromUtf8(code, N - 1);
        return *this;
    }
    SqlFragment& Append(const SqlFragment& other)
    {
        m_text += other.m_text;
        return *this;
    }
    SqlFragment& AppendLiteral(const QString& value);
    SqlFragment& AppendNumber(long long value);
    // A decimal number ("-12", "3.5"); any other text raises ConversionError.
    SqlFragment& AppendDecimal(const QString& number);
    // A name from the program's own list (matched ignoring case), written as
    // the list spells it; raises DatabaseError for any other.
    SqlFragment& AppendName(const QString& name, const QStringList& allowed);

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

// The entry of `allowed` that equals `name` ignoring case; raises
// DatabaseError when there is none.
QString CheckedSqlName(const QString& name, const QStringList& allowed);

} // namespace karvo
