/*
 * Cuts a Jet SQL text into tokens in one pass from left to right, then lets a parser read them
 * through a cursor with lookahead. The token list closes with an End token, and the cursor relies
 * on it: peeking or taking beyond the last word keeps giving End. The at* tests leave the position
 * alone, the take* calls move it only on a match, and the expect* calls raise an error when there
 * is none. Failures here go through untranslatable(), which throws, so code after such a call can
 * count on the check having held.
 */
#include "store/engine/jettokens.h"

#include "base/error.h"

#include <QSet>

namespace tolva::db::jet {

namespace {

bool startsName(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

// Digits may follow but not begin a name, so 2a splits into the number 2 and the word a.
bool continuesName(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Plain ASCII digits only; QChar's own number test would also accept digits of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

void untranslatable(const QString& message) {
    throw Error(Error::Code::Untranslatable, message);
}

// Strings are shown in single quotes whichever kind the query used, with inner ones doubled again:
// "it's" is shown as 'it''s'.
QString Token::shown() const {
    switch (kind) {
    case TokenKind::End:
        return QStringLiteral("the end of the text");
    case TokenKind::Bracketed:
        return QLatin1Char('[') + text + QLatin1Char(']');
    case TokenKind::String: {
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    default:
        return text;
    }
}

std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto add = [&tokens](TokenKind kind, QString text) { tokens.push_back(Token{kind, std::move(text)}); };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (startsName(c)) {
            const qsizetype start = i;
            while (i < n && continuesName(sql[i]))
                ++i;
            add(TokenKind::Word, sql.mid(start, i - start));
        } else if (isDigit(c)) {
            const qsizetype start = i;
            while (i < n && isDigit(sql[i]))
                ++i;
            // The point belongs to the number only when a digit follows: 1.5 is one token, while
            // 1. gives the number 1 and the symbol '.'.
            if (i + 1 < n && sql[i] == QLatin1Char('.') && isDigit(sql[i + 1])) {
                ++i;
                while (i < n && isDigit(sql[i]))
                    ++i;
            }
            // The exponent is looked at through k first, and i moves only once a digit is found.
            // So 2E+3 is one number, but 2E+ leaves i at the E and gives 2, the word E and the
            // symbol +.
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
                qsizetype k = i + 1;
                if (k < n && (sql[k] == QLatin1Char('+') || sql[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && isDigit(sql[k])) {
                    i = k;
                    while (i < n && isDigit(sql[i]))
                        ++i;
                }
            }
            // A leading sign is not part of the number: -3 arrives as the symbol - and the number
            // 3.
            add(TokenKind::Number, sql.mid(start, i - start));
        } else if (c == QLatin1Char('[')) {
            // The first ']' ends the name, so a bracketed name cannot hold one.
            const qsizetype close = sql.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                untranslatable(
                    QStringLiteral("The name beginning %1 has no closing ']'").arg(sql.mid(i, 20)));
            const QString name = sql.mid(i + 1, close - i - 1);
            if (name.trimmed().isEmpty())
                untranslatable(QStringLiteral("Empty name '[]' in the query"));
            // The name is kept untrimmed; trimming above serves only to turn away blank names.
            add(TokenKind::Bracketed, name);
            i = close + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            qsizetype k = i + 1;
            bool closed = false;
            while (k < n) {
                // Only the quote that opened the text can close it; the other kind is an ordinary
                // character inside.
                if (sql[k] == c) {
                    if (k + 1 < n && sql[k + 1] == c) {
                        value += c; // a doubled quote stands for itself
                        k += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += sql[k++];
            }
            if (!closed)
                untranslatable(
                    QStringLiteral("The text beginning %1 has no closing quote").arg(sql.mid(i, 20)));
            if (value.contains(QChar(0)))
                untranslatable(QStringLiteral("A text in the query holds a NUL character"));
            add(TokenKind::String, value);
            i = k + 1;
        } else {
            // Tried before the single characters, otherwise <= would come out as < followed by =.
            static const char* const twoCharacter[] = {"<>", "<=", ">="};
            bool matched = false;
            for (const char* op : twoCharacter) {
                if (i + 1 < n && sql[i] == QLatin1Char(op[0]) && sql[i + 1] == QLatin1Char(op[1])) {
                    add(TokenKind::Symbol, QString::fromLatin1(op));
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            if (QStringLiteral("=<>&+-*/(),.;").contains(c)) {
                add(TokenKind::Symbol, QString(c));
                ++i;
                continue;
            }
            untranslatable(QStringLiteral("Unsupported character '%1' in the query").arg(c));
        }
    }
    add(TokenKind::End, QString());
    return tokens;
}

TokenCursor::TokenCursor(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {
    // Guarantees at least one token with End last, which makes back() in peek() valid even for an
    // empty list.
    if (m_tokens.empty() || m_tokens.back().kind != TokenKind::End)
        m_tokens.push_back(Token{});
}

const Token& TokenCursor::peek(std::size_t ahead) const {
    const std::size_t at = m_pos + ahead;
    return at < m_tokens.size() ? m_tokens[at] : m_tokens.back();
}

// Returns a copy and stops on the last token, so taking at the end repeats End.
Token TokenCursor::take() {
    Token t = peek();
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
    return t;
}

bool TokenCursor::atKeyword(const char* keyword, std::size_t ahead) const {
    const Token& t = peek(ahead);
    // The kind must be Word, so a field written [Order] is never mistaken for the keyword.
    return t.kind == TokenKind::Word && t.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool TokenCursor::takeKeyword(const char* keyword) {
    if (!atKeyword(keyword))
        return false;
    take();
    return true;
}

void TokenCursor::expectKeyword(const char* keyword) {
    // A failed take has not moved the cursor, so peek() still shows the offending token.
    if (!takeKeyword(keyword))
        untranslatable(QStringLiteral("Expected %1 in the query, found %2")
                           .arg(QString::fromLatin1(keyword), peek().shown()));
}

bool TokenCursor::atSymbol(const char* symbol, std::size_t ahead) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Symbol && t.text == QLatin1String(symbol);
}

bool TokenCursor::takeSymbol(const char* symbol) {
    if (!atSymbol(symbol))
        return false;
    take();
    return true;
}

void TokenCursor::expectSymbol(const char* symbol) {
    if (!takeSymbol(symbol))
        untranslatable(QStringLiteral("Expected '%1' in the query, found %2")
                           .arg(QString::fromLatin1(symbol), peek().shown()));
}

// A closing ';' is a token like any other and must be taken before this call.
void TokenCursor::expectEnd() {
    if (!atEnd())
        failHere();
}

void TokenCursor::failHere() const {
    if (atEnd())
        untranslatable(QStringLiteral("The query ends too early"));
    untranslatable(QStringLiteral("Unsupported query text at %1").arg(peek().shown()));
}

void tooDeeplyNested(int limit) {
    untranslatable(QStringLiteral("The query is too complex: it nests more than %1 levels deep")
                       .arg(QString::number(limit)));
}

NestingGuard::NestingGuard(TokenCursor& cursor, int limit) : m_cursor(cursor) {
    // Checked before counting: with a limit of 2, two guards may be held and a third throws. The
    // destructor does not run for a constructor that throws, so the count stays balanced.
    if (m_cursor.nesting >= limit)
        tooDeeplyNested(limit);
    ++m_cursor.nesting;
}

bool isReservedWord(const QString& word) {
    // Built once, on the first call. Entries are upper case to match the toUpper() below; Count is
    // not among them, so it is not reserved.
    static const QSet<QString> reserved = [] {
        QSet<QString> s;
        for (const char* w :
             {"ALL",     "ALTER",  "AND",       "ANY",    "AS",     "ASC",         "BETWEEN",
              "BY",      "CREATE", "CROSS",     "DELETE", "DESC",   "DISTINCT",    "DISTINCTROW",
              "DROP",    "EQV",    "EXISTS",    "FALSE",  "FROM",   "FULL",        "GROUP",
              "HAVING",  "IMP",    "IN",        "INDEX",  "INNER",  "INSERT",      "INTO",
              "IS",      "JOIN",   "LEFT",      "LIKE",   "MOD",    "NOT",         "NULL",
              "ON",      "OPTION", "OR",        "ORDER",  "OUTER",  "OWNERACCESS", "PARAMETERS",
              "PERCENT", "PIVOT",  "PROCEDURE", "RIGHT",  "SELECT", "SET",         "SOME",
              "TABLE",   "TOP",    "TRANSFORM", "TRUE",   "UNION",  "UPDATE",      "VALUES",
              "WHERE",   "WITH",   "XOR"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return reserved.contains(word.toUpper());
}

} // namespace tolva::db::jet
