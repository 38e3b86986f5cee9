/*
 * Reads SQL text character by character and builds SQL text from values. ClassifySql labels each
 * character in one pass, and FindSqlParameters and SplitSqlStatements run it first and decide by
 * its labels instead of looking for quotes themselves. The other functions go the opposite way,
 * turning values into literals, quoted identifiers and checked names or numbers. SqlFragment joins
 * such pieces into one text, and a refused piece raises before the text is changed.
 */
#include "dbaccess/sqltext.h"

#include "platform/errors.h"

namespace karvo {
namespace {

bool IsNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsNameChar(QChar c)
{
    return IsNameStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

// Tabs and line ends go along with the spaces; in a text of blanks alone begin meets end and the
// result is empty.
QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// Walks the text once, carrying the context from character to character. A quote or comment left
// open keeps its context to the end of the text and raises nothing.
std::vector<SqlCharClass> ClassifySql(const QString& text)
{
    const qsizetype n = text.size();
    std::vector<SqlCharClass> classes(static_cast<size_t>(n));
    auto mark = [&](qsizetype at, SqlContext context, bool syntax) {
        classes[static_cast<size_t>(at)] = {context, syntax};
    };
    SqlContext context = SqlContext::Outside;
    bool blockComment = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        switch (context) {
        case SqlContext::Outside:
            if (c == u'\'' || c == u'"' || c == u'`') {
                context = c == u'\'' ? SqlContext::SingleQuoted
                        : c == u'"'  ? SqlContext::DoubleQuoted
                                     : SqlContext::BackQuoted;
                // The opening quote already gets the quoted context and the closing one still has
                // it, so only the syntax flag tells the quotes from the content.
                mark(i, context, true);
            } else if (c == u'#'
                       || (c == u'-' && next == u'-' && (i + 2 >= n || text.at(i + 2).unicode() <= ' '))) {
                // Two hyphens open a comment only before a blank, a control character or the end:
                // 5--3 stays an expression.
                context = SqlContext::Comment;
                blockComment = false;
                mark(i, context, true);
            } else if (c == u'/' && next == u'*') {
                context = SqlContext::Comment;
                blockComment = true;
                mark(i, context, true);
                mark(++i, context, true);
            } else {
                mark(i, context, false);
            }
            break;
        case SqlContext::SingleQuoted:
        case SqlContext::DoubleQuoted:
        case SqlContext::BackQuoted: {
            const QChar quote = context == SqlContext::SingleQuoted ? u'\''
                              : context == SqlContext::DoubleQuoted ? u'"'
                                                                     : u'`';
            // In backquotes a backslash is plain content. In the other two the next character is
            // taken along, so the quote in 'a\'b' does not close the literal.
            if (c == u'\\' && context != SqlContext::BackQuoted) {
                mark(i, context, true);
                if (i + 1 < n)
                    mark(++i, context, true);
            } else if (c == quote && next == quote) {
                // A doubled quote is content: 'it''s' stays a single literal.
                mark(i, context, true);
                mark(++i, context, true);
            } else if (c == quote) {
                mark(i, context, true);
                context = SqlContext::Outside;
            } else {
                mark(i, context, false);
            }
            break;
        }
        case SqlContext::Comment:
            mark(i, context, true);
            if (blockComment && c == u'*' && next == u'/') {
                mark(++i, context, true);
                context = SqlContext::Outside;
            } else if (!blockComment && c == u'\n') {
                context = SqlContext::Outside;
            }
            break;
        }
    }
    return classes;
}

// Parameters are found inside quotes as well as outside, but not in comments. A name starts with a
// letter or underscore, so the colon in '12:30' is passed over.
std::vector<SqlParameterUse> FindSqlParameters(const QString& text)
{
    const std::vector<SqlCharClass> classes = ClassifySql(text);
    std::vector<SqlParameterUse> uses;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const SqlCharClass& colon = classes[static_cast<size_t>(i)];
        if (text.at(i) != u':' || colon.syntax || colon.context == SqlContext::Comment)
            continue;
        // The name has to stay in the colon's context and free of syntax characters, so it ends at
        // a closing quote or an escape.
        auto sameRun = [&](qsizetype at) {
            const SqlCharClass& k = classes[static_cast<size_t>(at)];
            return !k.syntax && k.context == colon.context;
        };
        if (!IsNameStart(text.at(i + 1)) || !sameRun(i + 1))
            continue;
        qsizetype end = i + 2;
        while (end < n && IsNameChar(text.at(end)) && sameRun(end))
            ++end;
        // For ":ID," at position 0, end is 3 and the length is 3 - 0 - 1 = 2.
        uses.push_back({i, end - i - 1, colon.context});
        i = end - 1;
    }
    return uses;
}

// Only the given quote is doubled: O'Brien becomes O''Brien for a single quote and is unchanged
// for a double one.
QString EscapeSqlContent(const QString& value, QChar quote)
{
    QString result;
    result.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case 0: result += u"\\0"; break;
        case '\r': result += u"\\r"; break;
        case '\n': result += u"\\n"; break;
        case 0x1A: result += u"\\Z"; break;
        case '\\': result += u"\\\\"; break;
        default:
            result += c;
            if (c == quote)
                result += c;
        }
    }
    return result;
}

QString SqlStringLiteral(const QString& value)
{
    return u'\'' + EscapeSqlContent(value, u'\'') + u'\'';
}

QString SqlQuotedIdentifier(const QString& name)
{
    QString doubled = name;
    doubled.replace(u'`', QStringLiteral("``"));
    return u'`' + doubled + u'`';
}

bool IsValidDatabaseName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (!IsNameChar(c) && c != u'-')
            return false;
    return true;
}

QStringList SplitSqlStatements(const QString& text)
{
    const std::vector<SqlCharClass> classes = ClassifySql(text);
    auto statementEnd = [&](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i < text.size(); ++i)
            if (text.at(i) == u';' && classes[static_cast<size_t>(i)].context == SqlContext::Outside)
                return i;
        return -1;
    };
    QStringList statements;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = statementEnd(start);
        // False when no semicolon is left (-1) and when the rest begins with one; the whole rest
        // is then the last statement, so "A;;B" gives "A" and ";B".
        if (end > start) {
            const QString statement = TrimControls(text.mid(start, end - start));
            if (!statement.isEmpty())
                statements << statement;
            start = end + 1;
            continue;
        }
        const QString rest = TrimControls(text.mid(start));
        if (!rest.isEmpty())
            statements << rest;
        return statements;
    }
}

// Returns the list's own spelling, so the caller's text does not reach the statement. An empty
// entry matches nothing, so an empty name raises too.
QString CheckedSqlName(const QString& name, const QStringList& allowed)
{
    for (const QString& entry : allowed)
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && !entry.isEmpty())
            return entry;
    throw DatabaseError(QStringLiteral("Érvénytelen név az SQL utasításban: %1").arg(name));
}

// Sign, digits and fraction are consumed in turn, and the text passes only if that reaches its
// end: "-12" and "3.5" pass, ".5", "5." and "1e3" do not.
bool IsSqlDecimalNumber(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
        ++i;
    if (i == digitsStart)
        return false;
    if (i < text.size() && text.at(i) == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
            ++i;
        if (i == fractionStart)
            return false;
    }
    return i == text.size();
}

SqlFragment& SqlFragment::AppendLiteral(const QString& value)
{
    m_text += SqlStringLiteral(value);
    return *this;
}

SqlFragment& SqlFragment::AppendNumber(long long value)
{
    m_text += QString::number(value);
    return *this;
}

SqlFragment& SqlFragment::AppendDecimal(const QString& number)
{
    if (!IsSqlDecimalNumber(number))
        throw ConversionError(QStringLiteral("'%1' is not a valid number").arg(number));
    m_text += number;
    return *this;
}

SqlFragment& SqlFragment::AppendName(const QString& name, const QStringList& allowed)
{
    m_text += CheckedSqlName(name, allowed);
    return *this;
}

} // namespace karvo
