#pragma once

#include "store/engine/jettokens.h"

#include <QString>
#include <memory>
#include <vector>

// The parse of a Jet SQL expression, before its names are resolved.
namespace tolva::db::jet {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum class Kind {
        Name,    // a field or a parameter, perhaps qualified: Data.ID, [f]
        Text,    // a string literal; text holds the value
        Integer, // text holds the decimal digits
        Real,    // text holds the number in SQLite's form
        Null,
        Boolean, // True (-1) or False (0); text holds "-1" or "0"
        Negate,  // unary minus: args[0]
        Not,     // args[0]
        Logic,   // op is AND or OR: args[0] op args[1] op ... (two or more)
        Compare, // op is = <> < > <= >=: args[0] op args[1]
        Arith,   // op is + - * /
        Concat,  // args[0] & args[1] & ... (two or more)
        Like,    // args[0] LIKE args[1]; negated for NOT LIKE
        IsNull,  // args[0] IS NULL; negated for IS NOT NULL
        Count,   // Count(args[0]), or Count(*) with no args
    };

    Kind kind = Kind::Null;
    QString op;
    QString text;
    bool negated = false;
    std::vector<ExprPtr> args;

    // Name: as written, and how it resolved.
    QString qualifier; // empty when unqualified
    QString name;
    QString shown;     // the name as written, for messages
    int source = -1;   // the FROM table it is a field of, or -1 for a parameter
    QString column;    // the field's real name
    int parameter = 0; // 1-based number of a parameter

    // Levels of the tree from here down (1 for a leaf). Every walk over the
    // tree recurses this deep, so the parser keeps it bounded.
    int height = 1;

    bool isColumn() const { return kind == Kind::Name && source >= 0; }
};

// How deeply an expression may nest: parentheses, NOT, unary minus and
// chains of arithmetic each add a level. A deeper text is refused
// (Untranslatable) instead of exhausting the stack; a chain of AND, OR or
// '&' is one level however long it is.
constexpr int kMaxNesting = 100;

// Parses one expression at the cursor, with Jet's precedence:
// OR < AND < NOT < comparison, LIKE, IS NULL < & < + - < * / < unary minus.
ExprPtr parseExpression(TokenCursor& cursor);

// True when a name stands at the cursor: a bracketed name, or a bare word
// that is not reserved. takeNamePart takes it and gives the name itself.
bool atName(const TokenCursor& cursor, std::size_t ahead = 0);
QString takeNamePart(TokenCursor& cursor);

} // namespace tolva::db::jet
