/*
 * Decides whether an SQL script may pass as a table dump by matching it against known statement
 * shapes; what is not recognised is refused. CheckDumpStatements pulls one statement at a time
 * from a Lexer, which drops comments, tracks lines and cuts the bytes into tokens.
 * AllowedStatement then walks these with a Cursor, through small grammar functions for the larger
 * statement kinds. Tokens are views into the script, so it must stay alive and unchanged
 * throughout. The first refusal ends the check, whichever of the two stages finds it.
 */
#include "dbaccess/dumpcheck.h"

#include <QByteArrayList>
#include <QByteArrayView>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace karvo {

namespace {

// The client sends no statement longer than its packet limit; a longer line
// could be read differently by the client than here.
constexpr qsizetype kMaxStatementBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;

// The one comment the server's newer dump tool writes for the client alone.
const QByteArray kSandboxMarkers[] = {QByteArrayLiteral("/*M!999999\\- enable the sandbox mode */"),
                                      QByteArrayLiteral("/*!999999\\- enable the sandbox mode */")};

// Word and Identifier are kept apart so that Cursor::Word does not take a backquoted name such as
// select for a keyword.
enum class Kind { Word, Identifier, String, Number, UserVariable, SystemVariable, Punctuation };

// String content stays raw: escapes and doubled quotes are not decoded, so 'it''s' gives it''s.
struct Token {
    Kind kind;
    QByteArrayView text; // a string's or identifier's content without its quotes
};

// Bytes from 0x80 up count as word bytes, which keeps a multi-byte UTF-8 letter inside one word.
// IsPlainName later turns such names down.
bool IsWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           u >= 0x80;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool SameWord(QByteArrayView text, const char* word)
{
    const QByteArrayView other(word);
    return text.size() == other.size() && text.compare(other, Qt::CaseInsensitive) == 0;
}

bool OneOf(QByteArrayView text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return SameWord(text, word); });
}

// A table or column name we accept: plain letters, digits, "_" and "$".
bool IsPlainName(QByteArrayView text)
{
    // An empty pair of backquotes gives an empty name, and all_of is true for an empty range, so
    // emptiness needs its own test. 64 is the server's limit for a table or column name.
    if (text.isEmpty() || text.size() > 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '$';
    });
}

// In these sets a quote or backslash byte is never part of a longer character, which the Lexer
// relies on. Sets such as sjis or gbk, where a second byte can be a backslash, must stay out.
const std::initializer_list<const char*> kCharacterSets{"utf8", "utf8mb3", "utf8mb4", "latin1", "latin2",
                                                         "cp1250", "ascii", "binary"};
// A mode that changes how text is split must not be added: NO_BACKSLASH_ESCAPES would make the
// backslash ordinary and ANSI_QUOTES would turn double-quoted strings into names, both against
// what the Lexer assumes.
const std::initializer_list<const char*> kSqlModes{
    "NO_AUTO_VALUE_ON_ZERO", "NO_AUTO_CREATE_USER", "NO_ENGINE_SUBSTITUTION", "STRICT_TRANS_TABLES",
    "STRICT_ALL_TABLES", "ERROR_FOR_DIVISION_BY_ZERO", "NO_ZERO_DATE", "NO_ZERO_IN_DATE", "NO_DIR_IN_CREATE",
    "ONLY_FULL_GROUP_BY", "TRADITIONAL", "NO_UNSIGNED_SUBTRACTION", "NO_FIELD_OPTIONS", "NO_KEY_OPTIONS",
    "NO_TABLE_OPTIONS", "HIGH_NOT_PRECEDENCE", "REAL_AS_FLOAT", "MYSQL323", "MYSQL40", "TIME_ROUND_FRACTIONAL",
    "SIMULTANEOUS_ASSIGNMENT"};
const std::initializer_list<const char*> kEngines{"InnoDB", "MyISAM", "Aria", "MEMORY", "HEAP"};

// The statements of the script, one at a time, as the server and the client
// read them; false (with the refusal filled) on anything it does not know.
class Lexer {
public:
    explicit Lexer(const QByteArray& script) : m_s(script) {}

    // The next statement's tokens; false at the end or on a refusal.
    bool Next(std::vector<Token>& tokens, int& line, qsizetype& start, DumpRefusal& refusal)
    {
        tokens.clear();
        bool versioned = false;
        // Stays -1 until a statement opens; plain comments and lone semicolons do not open one.
        // The refusal position and the result at the end of the script both depend on it.
        start = -1;
        // Within a statement the refusal points at its beginning, otherwise at the failing place.
        // The result is false just as at the end of the script, so the caller must look at
        // refusal.refused to tell them apart.
        const auto refuse = [&](qsizetype at) {
            refusal.refused = true;
            refusal.line = start >= 0 ? line : m_line;
            m_failedAt = start >= 0 ? start : at;
            return false;
        };
        // Called for every token but acts only on the first, so a statement over several lines is
        // reported by its first line.
        const auto begin = [&](qsizetype at) {
            if (start < 0) {
                start = at;
                line = m_line;
            }
        };
        const qsizetype n = m_s.size();
        while (m_i < n) {
            if (start >= 0 && m_i - start > kMaxStatementBytes)
                return refuse(m_i);
            const char c = m_s[m_i];
            // Must come before IsBlank, which accepts a newline too and would skip it without
            // counting the line.
            if (c == '\n') {
                if (m_i - m_lineStart > kMaxLineBytes)
                    return refuse(m_i);
                ++m_line;
                m_lineStart = ++m_i;
                continue;
            }
            if (IsBlank(c)) {
                ++m_i;
                continue;
            }
            // Two dashes open a comment only before a blank, a control character or the end. In
            // VALUES (--5) they become two punctuation tokens, and Cursor::Value refuses them
            // because a number must follow the first sign. The unsigned cast keeps bytes from 0x80
            // up from comparing as negative.
            if (c == '#' || (c == '-' && At(1) == '-' && (m_i + 2 >= n || static_cast<unsigned char>(At(2)) <= ' '))) {
                // Stops at the newline and leaves it to the next pass, which counts it.
                while (m_i < n && m_s[m_i] != '\n')
                    ++m_i;
                continue;
            }
            if (c == '/' && At(1) == '*') {
                if (versioned)
                    return refuse(m_i);
                // Tested before the versioned form because the marker opens the same way; read as
                // one, its backslash would be refused as a client command.
                if (IsSandboxMarker()) {
                    continue;
                }
                if (At(2) == '!' || (At(2) == 'M' && At(3) == '!')) {
                    // The statement starts at the comment's opening, so a versioned comment with
                    // nothing in it still counts as a statement. It has no tokens, and
                    // AllowedStatement refuses it.
                    begin(m_i);
                    // Skips the opening and then the version digits, whatever they are. A
                    // versioned 40101 SET NAMES utf8 leaves the tokens SET, NAMES and utf8.
                    m_i += At(2) == '!' ? 3 : 4;
                    while (m_i < n && IsDigit(m_s[m_i]))
                        ++m_i;
                    versioned = true; // what stands in it runs on the server
                    continue;
                }
                const qsizetype close = m_s.indexOf("*/", m_i + 2);
                if (close < 0)
                    return refuse(m_i);
                CountLines(m_i, close + 2);
                m_i = close + 2;
                continue;
            }
            if (c == '*' && At(1) == '/' && versioned) {
                // Closing the comment does not end the statement; tokens go on gathering until a
                // semicolon outside it.
                versioned = false;
                m_i += 2;
                continue;
            }
            if (c == ';') {
                // Here the statement would end while its comment is still open, so the two could
                // not be matched up.
                if (versioned)
                    return refuse(m_i);
                ++m_i;
                if (start >= 0)
                    return true;
                continue;
            }
            // Opens the statement before the checks below, so that their refusals report its
            // beginning.
            begin(m_i);
            if (c == '\\' || static_cast<unsigned char>(c) < ' ')
                return refuse(m_i); // a client command
            if (c == '\'' || c == '"') {
                if (!ReadString(c, tokens))
                    return refuse(m_i);
                continue;
            }
            if (c == '`') {
                const qsizetype close = m_s.indexOf('`', m_i + 1);
                // A doubled backquote stands for a quote within the name; such names are refused,
                // not decoded. For the name ab, close - m_i is 3 and At(4) is the byte after the
                // closing quote.
                if (close < 0 || At(close - m_i + 1) == '`')
                    return refuse(m_i);
                tokens.push_back({Kind::Identifier, View(m_i + 1, close)});
                CountLines(m_i, close + 1);
                m_i = close + 1;
                continue;
            }
            if (c == '@') {
                const bool system = At(1) == '@';
                qsizetype j = m_i + (system ? 2 : 1);
                // The dot is taken only for system variables, so @@SESSION.sql_mode becomes one
                // token with its scope, SESSION.sql_mode.
                while (j < n && (IsWordByte(m_s[j]) || (system && m_s[j] == '.')))
                    ++j;
                if (j == m_i + (system ? 2 : 1))
                    return refuse(m_i);
                tokens.push_back({system ? Kind::SystemVariable : Kind::UserVariable, View(m_i + (system ? 2 : 1), j)});
                m_i = j;
                continue;
            }
            if (IsDigit(c) || (c == '.' && IsDigit(At(1)))) {
                qsizetype j = m_i;
                // A sign belongs to the number only right after e or E: 1e-5 is one token, 1-5 is
                // three. The first byte is a digit or a dot, so j - 1 is not read before the
                // number has begun.
                while (j < n && (IsWordByte(m_s[j]) || m_s[j] == '.' ||
                                 ((m_s[j] == '+' || m_s[j] == '-') && (m_s[j - 1] == 'e' || m_s[j - 1] == 'E'))))
                    ++j;
                tokens.push_back({Kind::Number, View(m_i, j)});
                m_i = j;
                continue;
            }
            if (IsWordByte(c)) {
                qsizetype j = m_i;
                while (j < n && IsWordByte(m_s[j]))
                    ++j;
                // X'..', B'..' and N'..' are literals.
                if (j - m_i == 1 && At(1) == '\'' && (c == 'x' || c == 'X' || c == 'b' || c == 'B' || c == 'n' || c == 'N')) {
                    // Steps onto the quote, where ReadString has to start. The prefix letter is
                    // dropped, so X'4F' becomes the string 4F.
                    ++m_i;
                    if (!ReadString('\'', tokens))
                        return refuse(m_i);
                    continue;
                }
                tokens.push_back({Kind::Word, View(m_i, j)});
                m_i = j;
                continue;
            }
            tokens.push_back({Kind::Punctuation, View(m_i, m_i + 1)});
            ++m_i;
        }
        if (versioned)
            return refuse(m_i);
        // The last line may have no newline to bring it to the check in the loop.
        if (m_i - m_lineStart > kMaxLineBytes)
            return refuse(m_i);
        return start >= 0; // a last statement without ";" is run by the client too
    }

    // Meaningful only after Next has returned false with the refusal set.
    qsizetype FailedAt() const { return m_failedAt; }

private:
    // Gives a zero byte past the end, so looking ahead needs no bounds check by the caller.
    // Offsets must not be negative.
    char At(qsizetype offset) const { return m_i + offset < m_s.size() ? m_s[m_i + offset] : '\0'; }
    QByteArrayView View(qsizetype from, qsizetype to) const
    {
        return QByteArrayView(m_s.constData() + from, to - from);
    }
    // For strings, names and block comments, which are passed in one jump. Moving m_lineStart as
    // well keeps the line length measured from the last newline inside the jump.
    void CountLines(qsizetype from, qsizetype to)
    {
        for (qsizetype k = from; k < to; ++k) {
            if (m_s[k] == '\n') {
                ++m_line;
                m_lineStart = k + 1;
            }
        }
    }
    // Moves past the marker on a match. The markers hold no newline, so no lines need counting.
    bool IsSandboxMarker()
    {
        for (const QByteArray& marker : kSandboxMarkers) {
            if (QByteArrayView(m_s).sliced(m_i).startsWith(marker)) {
                m_i += marker.size();
                return true;
            }
        }
        return false;
    }
    // A literal in `quote`: backslash escapes and doubled quotes inside.
    bool ReadString(char quote, std::vector<Token>& tokens)
    {
        // Expects m_i on the opening quote and moves it only on success.
        const qsizetype n = m_s.size();
        qsizetype j = m_i + 1;
        while (j < n) {
            const char c = m_s[j];
            if (c == '\\') {
                // The escaped byte is skipped unseen, so a quote after a backslash does not end
                // the string. If the backslash is the last byte, j passes n and the string counts
                // as unterminated.
                j += 2;
                continue;
            }
            if (c == quote) {
                if (j + 1 < n && m_s[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                tokens.push_back({Kind::String, View(m_i + 1, j)});
                CountLines(m_i, j + 1);
                m_i = j + 1;
                return true;
            }
            ++j;
        }
        return false;
    }

    // A reference, not a copy: the script must outlive the Lexer and the tokens taken from it.
    const QByteArray& m_s;
    qsizetype m_i = 0;
    int m_line = 1;
    qsizetype m_lineStart = 0;
    qsizetype m_failedAt = 0;
};

// Walks one statement's tokens.
class Cursor {
public:
    explicit Cursor(const std::vector<Token>& tokens) : m_t(tokens) {}

    bool AtEnd() const { return m_i >= m_t.size(); }
    const Token* Peek() const { return AtEnd() ? nullptr : &m_t[m_i]; }
    // Moves on only when the word matches, so alternatives can be tried in turn and an optional
    // word can be asked for with the result ignored.
    bool Word(const char* word)
    {
        if (AtEnd() || m_t[m_i].kind != Kind::Word || !SameWord(m_t[m_i].text, word))
            return false;
        ++m_i;
        return true;
    }
    bool Punct(char c)
    {
        if (AtEnd() || m_t[m_i].kind != Kind::Punctuation || m_t[m_i].text[0] != c)
            return false;
        ++m_i;
        return true;
    }
    bool Is(Kind kind) const { return !AtEnd() && m_t[m_i].kind == kind; }
    // Has no bounds check; callers first make sure with Is, Peek or AtEnd that a token is left.
    const Token& Take() { return m_t[m_i++]; }
    // An unqualified table or column name.
    bool Name()
    {
        if (!(Is(Kind::Word) || Is(Kind::Identifier)) || !IsPlainName(m_t[m_i].text))
            return false;
        ++m_i;
        // A dot here means the name was a qualifier, as in other.t. The name is already consumed
        // by then, so a caller must give up on false and not try another reading.
        return !(Is(Kind::Punctuation) && m_t[m_i].text[0] == '.');
    }
    bool Names()
    {
        do {
            if (!Name())
                return false;
        } while (Punct(','));
        return true;
    }
    // A plain value: a literal, nothing computed.
    bool Value()
    {
        // The number must follow the sign directly: -5 passes, -NULL does not. The comma
        // expression steps over the number and yields true.
        if (Punct('-') || Punct('+'))
            return Is(Kind::Number) && (++m_i, true);
        if (Is(Kind::Number) || Is(Kind::String)) {
            ++m_i;
            return true;
        }
        if (Is(Kind::Word)) {
            const QByteArrayView word = m_t[m_i].text;
            if (OneOf(word, {"NULL", "TRUE", "FALSE", "DEFAULT"})) {
                ++m_i;
                return true;
            }
            // Needs both tokens: _binary 'a' is one value, while _binary alone is refused.
            if (word.startsWith('_') && m_i + 1 < m_t.size() && m_t[m_i + 1].kind == Kind::String) {
                m_i += 2; // a character set introducer
                return true;
            }
        }
        return false;
    }

private:
    const std::vector<Token>& m_t;
    size_t m_i = 0;
};

bool DropTable(Cursor& c)
{
    if (!c.Word("TABLE") && !c.Word("TABLES"))
        return false;
    // IF without EXISTS is refused, so a table with that name has to stand in backquotes.
    if (c.Word("IF") && !c.Word("EXISTS"))
        return false;
    return c.Names() && c.AtEnd();
}

// Works by exclusion, not by a full grammar: it follows the parentheses to the matching close and
// stops at unwanted tokens, leaving malformed column definitions to the server. For (a int(11), b
// int) the depth goes 1, 2, 1, 0.
bool TableBody(Cursor& c)
{
    if (!c.Punct('('))
        return false;
    int depth = 1;
    while (!c.AtEnd() && depth > 0) {
        const Token& token = c.Take();
        switch (token.kind) {
        case Kind::Punctuation:
            if (token.text[0] == '(')
                ++depth;
            else if (token.text[0] == ')')
                --depth;
            else if (token.text[0] == '.')
                return false; // another database's table
            break;
        case Kind::UserVariable:
        case Kind::SystemVariable:
            return false;
        case Kind::Word:
            // Unquoted words that could read other tables or files, hold the server up, or choose
            // where table files are placed. A backquoted column of the same name is an Identifier
            // and passes.
            if (OneOf(token.text, {"SELECT", "LOAD_FILE", "SLEEP", "BENCHMARK", "GET_LOCK", "DIRECTORY"}))
                return false;
            break;
        case Kind::Identifier:
            if (!IsPlainName(token.text))
                return false;
            break;
        default:
            break;
        }
    }
    // Still above zero when the tokens ran out before the closing parenthesis.
    return depth == 0;
}

bool CharacterSetValue(Cursor& c)
{
    // A user variable is accepted without knowing its content. Within the script, SetSession lets
    // one be filled only from a listed session variable.
    if (c.Is(Kind::UserVariable) || c.Word("DEFAULT")) {
        if (c.Is(Kind::UserVariable))
            c.Take();
        return true;
    }
    if (!c.Is(Kind::Word) && !c.Is(Kind::String) && !c.Is(Kind::Identifier))
        return false;
    return OneOf(c.Take().text, kCharacterSets);
}

bool CollationValue(Cursor& c)
{
    if (!c.Is(Kind::Word) && !c.Is(Kind::String) && !c.Is(Kind::Identifier))
        return false;
    return IsPlainName(c.Take().text);
}

// Takes one option per pass until no token is left. Whatever is not listed is refused, including a
// SELECT after the body, UNION, DATA DIRECTORY and PARTITION BY.
bool TableOptions(Cursor& c)
{
    while (!c.AtEnd()) {
        // Separators and DEFAULT carry no value of their own, so DEFAULT CHARSET=utf8 is read as
        // CHARSET=utf8.
        if (c.Punct(',') || c.Word("DEFAULT"))
            continue;
        if (c.Word("ENGINE") || c.Word("TYPE")) {
            c.Punct('=');
            if (!(c.Is(Kind::Word) || c.Is(Kind::Identifier)) || !OneOf(c.Take().text, kEngines))
                return false;
            continue;
        }
        if (c.Word("CHARACTER")) {
            if (!c.Word("SET"))
                return false;
            c.Punct('=');
            if (!CharacterSetValue(c))
                return false;
            continue;
        }
        if (c.Word("CHARSET")) {
            c.Punct('=');
            if (!CharacterSetValue(c))
                return false;
            continue;
        }
        if (c.Word("COLLATE")) {
            c.Punct('=');
            if (!CollationValue(c))
                return false;
            continue;
        }
        // Not null: the loop condition found a token, and the Word calls that failed above
        // consumed nothing.
        const Token* option = c.Peek();
        if (option->kind != Kind::Word ||
            !OneOf(option->text, {"AUTO_INCREMENT", "COMMENT", "ROW_FORMAT", "PACK_KEYS", "CHECKSUM",
                                  "DELAY_KEY_WRITE", "PAGE_CHECKSUM", "TRANSACTIONAL", "AVG_ROW_LENGTH", "MAX_ROWS",
                                  "MIN_ROWS", "STATS_PERSISTENT", "STATS_AUTO_RECALC", "STATS_SAMPLE_PAGES",
                                  "KEY_BLOCK_SIZE"}))
            return false;
        c.Take();
        // The equals sign is optional in table options, so the result is ignored here and in the
        // branches above.
        c.Punct('=');
        if (c.Is(Kind::Number) || c.Is(Kind::String))
            c.Take();
        else if (!(c.Is(Kind::Word) && IsPlainName(c.Take().text)))
            return false;
    }
    return true;
}

bool CreateTable(Cursor& c)
{
    if (!c.Word("TABLE"))
        return false;
    if (c.Word("IF") && !(c.Word("NOT") && c.Word("EXISTS")))
        return false;
    // The calls must keep the order of the statement, as all move the same cursor. No AtEnd is
    // needed, because TableOptions succeeds only at the end.
    return c.Name() && TableBody(c) && TableOptions(c);
}

bool InsertRows(Cursor& c)
{
    c.Word("IGNORE");
    if (!c.Word("INTO") || !c.Name())
        return false;
    // The column list may be missing, but not empty, since Names wants at least one name.
    if (c.Punct('(') && !(c.Names() && c.Punct(')')))
        return false;
    if (!c.Word("VALUES") && !c.Word("VALUE"))
        return false;
    do {
        if (!c.Punct('('))
            return false;
        // An empty row, VALUES (), is accepted. The number of values is not compared with the
        // column list.
        if (!c.Punct(')')) {
            do {
                if (!c.Value())
                    return false;
            } while (c.Punct(','));
            if (!c.Punct(')'))
                return false;
        }
    } while (c.Punct(','));
    return c.AtEnd();
}

bool LockTables(Cursor& c)
{
    if (!c.Word("TABLES") && !c.Word("TABLE"))
        return false;
    do {
        if (!c.Name())
            return false;
        if (c.Word("READ")) {
            c.Word("LOCAL");
            // In a do-while loop this goes on to the condition, so the comma before the next table
            // is still tested.
            continue;
        }
        c.Word("LOW_PRIORITY");
        if (!c.Word("WRITE"))
            return false;
    } while (c.Punct(','));
    return c.AtEnd();
}

bool SqlModeValue(QByteArrayView modes)
{
    for (const QByteArray& mode : modes.toByteArray().split(',')) {
        const QByteArray trimmed = mode.trimmed();
        // Empty pieces pass, so a trailing comma does no harm. The text is compared undecoded, so
        // a mode name written with a backslash escape matches nothing.
        if (!trimmed.isEmpty() && !OneOf(trimmed, kSqlModes))
            return false;
    }
    return true;
}

// The session variables the dump tools save, set and put back.
bool SessionAssignment(Cursor& c, QByteArrayView name)
{
    // SESSION.sql_mode becomes sql_mode here, so the comparisons below need only the bare names.
    if (name.startsWith("SESSION.") || name.startsWith("session.") || name.startsWith("LOCAL.") ||
        name.startsWith("local."))
        name = name.sliced(name.indexOf('.') + 1);
    if (!c.Punct('='))
        return false;
    if (c.Is(Kind::UserVariable)) {
        c.Take(); // a value the dump saved from the session itself
        return true;
    }
    if (OneOf(name, {"character_set_client", "character_set_results", "character_set_connection"}))
        return CharacterSetValue(c);
    if (SameWord(name, "collation_connection"))
        return CollationValue(c);
    if (SameWord(name, "sql_mode")) {
        if (c.Word("DEFAULT"))
            return true;
        // Only a string is taken. A numeric mode, which the server accepts too, would not show by
        // name which modes it switches on.
        return c.Is(Kind::String) && SqlModeValue(c.Take().text);
    }
    if (OneOf(name, {"time_zone", "unique_checks", "foreign_key_checks", "sql_notes", "note_verbosity",
                     "autocommit", "sql_quote_show_create"})) {
        if (c.Is(Kind::Number) || c.Is(Kind::String)) {
            c.Take();
            return true;
        }
        return c.Is(Kind::Word) && IsPlainName(c.Take().text);
    }
    return false;
}

// Accepts a bare name or one with a session scope in any letter case; GLOBAL.sql_mode fails at the
// scope.
bool SavedVariableName(QByteArrayView name)
{
    if (name.contains('.')) {
        const QByteArrayView scope = name.first(name.indexOf('.'));
        if (!SameWord(scope, "SESSION") && !SameWord(scope, "LOCAL"))
            return false;
        name = name.sliced(name.indexOf('.') + 1);
    }
    return OneOf(name, {"character_set_client", "character_set_results", "character_set_connection",
                        "collation_connection", "sql_mode", "time_zone", "unique_checks", "foreign_key_checks",
                        "sql_notes", "note_verbosity", "autocommit", "sql_quote_show_create"});
}

// Every comma-separated part picks its own form, so one statement can save a setting and change
// it: in SET @OLD=@@sql_mode, sql_mode='TRADITIONAL' the first part takes the user variable branch
// and the second the plain name at the end.
bool SetSession(Cursor& c)
{
    do {
        if (c.Word("NAMES")) {
            if (!CharacterSetValue(c))
                return false;
            if (c.Word("COLLATE") && !CollationValue(c))
                return false;
            continue;
        }
        if (c.Word("CHARACTER")) {
            if (!c.Word("SET") || !CharacterSetValue(c))
                return false;
            continue;
        }
        if (c.Is(Kind::UserVariable)) {
            // The tests run from left to right and consume as they go: the variable, the equals
            // sign, then the system variable it is filled from.
            if (!IsPlainName(c.Take().text) || !c.Punct('=') || !c.Is(Kind::SystemVariable) ||
                !SavedVariableName(c.Take().text))
                return false;
            continue;
        }
        if (c.Is(Kind::SystemVariable)) {
            const QByteArrayView name = c.Take().text;
            if (name.contains('.') && !SavedVariableName(name))
                return false;
            if (!SessionAssignment(c, name))
                return false;
            continue;
        }
        // The scope word is optional. GLOBAL is not taken as one: in SET GLOBAL
        // sql_mode='TRADITIONAL' it is read as the variable's name, and the missing equals sign
        // after it refuses the statement.
        if (!c.Word("SESSION"))
            c.Word("LOCAL");
        if (!c.Is(Kind::Word))
            return false;
        const QByteArrayView name = c.Take().text;
        if (!SessionAssignment(c, name))
            return false;
    } while (c.Punct(','));
    return c.AtEnd();
}

// The first word picks the grammar, and each branch succeeds only with every token used up, so a
// known beginning cannot carry an unknown tail. An empty token list matches no branch.
bool AllowedStatement(const std::vector<Token>& tokens)
{
    Cursor c(tokens);
    if (c.Word("DROP"))
        return DropTable(c);
    if (c.Word("CREATE"))
        return CreateTable(c);
    if (c.Word("INSERT") || c.Word("REPLACE"))
        return InsertRows(c);
    if (c.Word("LOCK"))
        return LockTables(c);
    if (c.Word("UNLOCK"))
        return (c.Word("TABLES") || c.Word("TABLE")) && c.AtEnd();
    if (c.Word("ALTER"))
        return c.Word("TABLE") && c.Name() && (c.Word("DISABLE") || c.Word("ENABLE")) && c.Word("KEYS") && c.AtEnd();
    if (c.Word("SET"))
        return SetSession(c);
    if (c.Word("COMMIT"))
        return c.AtEnd();
    return false;
}

QString Excerpt(const QByteArray& script, qsizetype from)
{
    // Counts bytes, not characters, so a UTF-8 letter split by the cut shows as a replacement
    // character. Near the end of the script mid returns what is left.
    QByteArray text = script.mid(from, 60);
    const qsizetype lineEnd = text.indexOf('\n');
    if (lineEnd >= 0)
        text.truncate(lineEnd);
    QString excerpt = QString::fromUtf8(text).trimmed();
    for (QChar& ch : excerpt)
        if (ch.unicode() < u' ')
            ch = u' ';
    return excerpt;
}

} // namespace

DumpRefusal CheckDumpStatements(const QByteArray& script)
{
    Lexer lexer(script);
    std::vector<Token> tokens;
    DumpRefusal refusal;
    int line = 0;
    qsizetype start = 0;
    while (lexer.Next(tokens, line, start, refusal)) {
        // Next has already set line and start for this statement, so the refusal can use them
        // directly.
        if (!AllowedStatement(tokens)) {
            refusal.refused = true;
            refusal.line = line;
            refusal.excerpt = Excerpt(script, start);
            return refusal;
        }
    }
    // Tells a refusal by the Lexer from the plain end of the script. An empty script gets here at
    // once and is not refused.
    if (refusal.refused)
        refusal.excerpt = Excerpt(script, lexer.FailedAt());
    return refusal;
}

} // namespace karvo
