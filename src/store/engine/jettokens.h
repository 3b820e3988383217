#pragma once

#include <QString>
#include <vector>

// The words of a Jet SQL text, for the translator's parser.
namespace tolva::db::jet {

enum class TokenKind {
    End,       // after the last word
    Word,      // a bare name or keyword: Data, SELECT, Count
    Bracketed, // [Last name]; text holds what is inside the brackets
    String,    // 'a' or "a"; text holds the value, quotes undone
    Number,    // 12, 1.5, 2E3; text as written
    Symbol,    // = <> < > <= >= & + - * / ( ) , . ;
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    // The token as it stood in the query, for messages.
    QString shown() const;
};

// Splits a text into tokens; a character outside the dialect, a string or a
// bracketed name left open raises Error(Untranslatable) naming it.
std::vector<Token> tokenize(const QString& jetSql);

// Raises Error(Untranslatable) with the given message.
[[noreturn]] void untranslatable(const QString& message);

// Walks the tokens for a recursive-descent parser. Keywords are matched
// without regard to letter case; every expect* raises Untranslatable naming
// the token found instead.
class TokenCursor {
public:
    explicit TokenCursor(std::vector<Token> tokens);

    const Token& peek(std::size_t ahead = 0) const;
    Token take();

    bool atKeyword(const char* keyword, std::size_t ahead = 0) const;
    bool takeKeyword(const char* keyword);
    void expectKeyword(const char* keyword);

    bool atSymbol(const char* symbol, std::size_t ahead = 0) const;
    bool takeSymbol(const char* symbol);
    void expectSymbol(const char* symbol);

    bool atEnd() const { return peek().kind == TokenKind::End; }
    void expectEnd();
    [[noreturn]] void failHere() const;

    // How many constructs the parser is inside of; see NestingGuard.
    int nesting = 0;

private:
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
};

// Held by the parser while it reads a construct that nests (a parenthesis,
// NOT, a sign): raises Untranslatable when the text nests deeper than limit.
class NestingGuard {
public:
    NestingGuard(TokenCursor& cursor, int limit);
    ~NestingGuard() { --m_cursor.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    TokenCursor& m_cursor;
};

// The message for a text that nests deeper than limit levels.
[[noreturn]] void tooDeeplyNested(int limit);

// True for the Jet keywords, including those of statements and clauses the
// translator does not take: such a word is never a field or a parameter.
bool isReservedWord(const QString& word);

} // namespace tolva::db::jet
