/*
 * Turns the tokens at a cursor into an expression tree by recursive descent, one function per
 * precedence level, each calling the next tighter one for its operands. Control enters at the OR
 * level and runs down to single literals, names and parentheses, which climb back to the OR level.
 * Names are only recorded here, not resolved. Two limits work side by side: a guard on the cursor
 * bounds the parser's own recursion, and the height kept in each node bounds the finished tree for
 * later walks. The cursor is the only state the functions share, and each leaves it just after
 * what it used.
 */
#include "store/engine/jetexpr.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace tolva::db::jet {

namespace {

ExprPtr make(Expr::Kind kind) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    return e;
}

// Hangs child under parent, keeping parent's height and its bound.
void adopt(Expr& parent, ExprPtr child) {
    // The child's height is read once, here, so a child must have all its own arguments before it
    // is hung under a parent. A later addition further down would not reach the heights above it.
    parent.height = std::max(parent.height, child->height + 1);
    if (parent.height > kMaxNesting)
        tooDeeplyNested(kMaxNesting);
    parent.args.push_back(std::move(child));
}

ExprPtr makeBinary(Expr::Kind kind, QString op, ExprPtr left, ExprPtr right) {
    ExprPtr e = make(kind);
    e->op = std::move(op);
    adopt(*e, std::move(left));
    adopt(*e, std::move(right));
    return e;
}

// A chain "a op b op c ..." of an associative operator becomes one node with
// every operand as an argument, so its length adds no depth: a text of
// thousands of OR terms is walked without deep recursion.
ExprPtr parseChain(TokenCursor& c, Expr::Kind kind, const char* keyword, const char* symbol,
                   ExprPtr (*operand)(TokenCursor&)) {
    ExprPtr first = operand(c);
    auto atOperator = [&] { return keyword ? c.takeKeyword(keyword) : c.takeSymbol(symbol); };
    // A lone operand is returned bare, which keeps the rule that a chain node has at least two
    // arguments. "a OR b OR c" over plain names gives one node with three arguments and height 2.
    if (!atOperator())
        return first;
    ExprPtr chain = make(kind);
    chain->op = QString::fromLatin1(keyword ? keyword : symbol);
    adopt(*chain, std::move(first));
    do
        adopt(*chain, operand(c));
    while (atOperator());
    return chain;
}

// Declared early because Count and parentheses, further down the grammar, start again from the
// loosest level.
ExprPtr parseOr(TokenCursor& c);

// Digits that fit 64 bits stay an integer and are rewritten plainly, so 007 becomes 7. Anything
// else is tried as a double: 9223372036854775808 is one too large for the integer branch and ends
// up as a Real.
ExprPtr parseNumber(const Token& t) {
    bool ok = false;
    const qlonglong whole = t.text.toLongLong(&ok);
    if (ok) {
        ExprPtr e = make(Expr::Kind::Integer);
        e->text = QString::number(whole);
        return e;
    }
    const double real = t.text.toDouble(&ok);
    // The comparison also refuses infinity, which could not be written out as a numeric literal.
    if (!ok || real > std::numeric_limits<double>::max())
        untranslatable(QStringLiteral("The number %1 is out of range").arg(t.text));
    ExprPtr e = make(Expr::Kind::Real);
    e->text = QString::number(real, 'g', QLocale::FloatingPointShortest);
    // SQLite reads digits without a point or exponent as an integer.
    if (!e->text.contains(QLatin1Char('.')) && !e->text.contains(QLatin1Char('e')))
        e->text += QLatin1String(".0");
    return e;
}

ExprPtr parseName(TokenCursor& c) {
    ExprPtr e = make(Expr::Kind::Name);
    // Copied, because taking the name moves the cursor on while the token's written form is still
    // needed for messages.
    const Token first = c.peek();
    e->name = takeNamePart(c);
    e->shown = first.shown();
    if (c.atSymbol(".")) {
        if (!atName(c, 1))
            untranslatable(
                QStringLiteral("Unsupported query text at %1.%2").arg(first.shown(), c.peek(1).shown()));
        c.take();
        const Token second = c.peek();
        // The first part was taken for the field until the point showed it to be the qualifier:
        // Data.ID starts with name "Data" and ends with qualifier "Data" and name "ID". Only one
        // point is read, so a further one stays at the cursor.
        e->qualifier = e->name;
        e->name = takeNamePart(c);
        e->shown = first.shown() + QLatin1Char('.') + second.shown();
    }
    return e;
}

ExprPtr parseCount(TokenCursor& c) {
    c.take(); // Count
    c.expectSymbol("(");
    ExprPtr e = make(Expr::Kind::Count);
    if (!c.takeSymbol("*")) {
        // The argument may be any expression, as it restarts at the OR level. Whether Count may
        // stand in this place is left to NameResolver.
        const NestingGuard nested(c, kMaxNesting);
        adopt(*e, parseOr(c));
    }
    c.expectSymbol(")");
    return e;
}

ExprPtr parsePrimary(TokenCursor& c) {
    const Token& t = c.peek();
    switch (t.kind) {
    case TokenKind::Number:
        return parseNumber(c.take());
    case TokenKind::String: {
        ExprPtr e = make(Expr::Kind::Text);
        e->text = c.take().text;
        return e;
    }
    case TokenKind::Symbol:
        if (c.takeSymbol("(")) {
            // Parentheses leave no node behind, so the tree's height never shows them; this guard
            // alone limits how deep they go.
            const NestingGuard nested(c, kMaxNesting);
            ExprPtr inner = parseOr(c);
            c.expectSymbol(")");
            return inner;
        }
        break;
    case TokenKind::Word:
        // Looked at before the reserved words and names, so a word directly followed by "(" is
        // taken as a function call, never as a field.
        if (c.atSymbol("(", 1)) {
            if (t.text.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0)
                return parseCount(c);
            untranslatable(QStringLiteral("The function %1 is not supported").arg(t.text));
        }
        if (c.takeKeyword("NULL"))
            return make(Expr::Kind::Null);
        if (c.atKeyword("TRUE") || c.atKeyword("FALSE")) {
            ExprPtr e = make(Expr::Kind::Boolean);
            e->text = c.take().text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral("-1")
                          : QStringLiteral("0");
            return e;
        }
        if (atName(c))
            return parseName(c);
        break;
    case TokenKind::Bracketed:
        // Brackets make a plain name, so even [Count](...) is refused here.
        if (c.atSymbol("(", 1))
            untranslatable(QStringLiteral("The function %1 is not supported").arg(t.shown()));
        return parseName(c);
    case TokenKind::End:
        break;
    }
    c.failHere();
}

ExprPtr parseUnary(TokenCursor& c) {
    if (c.takeSymbol("-")) {
        const NestingGuard nested(c, kMaxNesting);
        ExprPtr e = make(Expr::Kind::Negate);
        adopt(*e, parseUnary(c));
        return e;
    }
    if (c.takeSymbol("+")) {
        const NestingGuard nested(c, kMaxNesting);
        // Unary plus changes nothing and gets no node.
        return parseUnary(c);
    }
    return parsePrimary(c);
}

// One level of left-associative arithmetic: operands read by operand,
// joined by either of two operators of the same precedence.
ExprPtr parseArithmetic(TokenCursor& c, const char* op1, const char* op2, ExprPtr (*operand)(TokenCursor&)) {
    ExprPtr left = operand(c);
    while (c.atSymbol(op1) || c.atSymbol(op2)) {
        QString op = c.take().text;
        // The operator is taken in a statement of its own because C++ leaves the order of argument
        // evaluation open. Wrapping the tree so far as the left side makes 10 - 4 - 3 mean (10 -
        // 4) - 3. Each operator also adds a level, so a run of 101 plain operands exceeds the
        // limit of 100.
        left = makeBinary(Expr::Kind::Arith, std::move(op), std::move(left), operand(c));
    }
    return left;
}

ExprPtr parseProduct(TokenCursor& c) {
    return parseArithmetic(c, "*", "/", parseUnary);
}

ExprPtr parseSum(TokenCursor& c) {
    return parseArithmetic(c, "+", "-", parseProduct);
}

ExprPtr parseConcat(TokenCursor& c) {
    return parseChain(c, Expr::Kind::Concat, nullptr, "&", parseSum);
}

ExprPtr parseComparison(TokenCursor& c) {
    // At most one comparison is read, without a loop: in "a = b = c" the second "=" is left for
    // the caller.
    ExprPtr left = parseConcat(c);
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
        if (c.takeSymbol(op))
            return makeBinary(Expr::Kind::Compare, QString::fromLatin1(op), std::move(left), parseConcat(c));
    }
    // NOT is taken only when LIKE follows it, which needs the look one token ahead.
    if (c.atKeyword("LIKE") || (c.atKeyword("NOT") && c.atKeyword("LIKE", 1))) {
        const bool negated = c.takeKeyword("NOT");
        c.take(); // LIKE
        ExprPtr e = makeBinary(Expr::Kind::Like, QStringLiteral("LIKE"), std::move(left), parseConcat(c));
        e->negated = negated;
        return e;
    }
    if (c.takeKeyword("IS")) {
        ExprPtr e = make(Expr::Kind::IsNull);
        e->negated = c.takeKeyword("NOT");
        c.expectKeyword("NULL");
        adopt(*e, std::move(left));
        return e;
    }
    return left;
}

ExprPtr parseNot(TokenCursor& c) {
    if (c.takeKeyword("NOT")) {
        const NestingGuard nested(c, kMaxNesting);
        ExprPtr e = make(Expr::Kind::Not);
        // The operand is another NOT or a whole comparison, so NOT a = b negates the comparison,
        // not a.
        adopt(*e, parseNot(c));
        return e;
    }
    return parseComparison(c);
}

ExprPtr parseAnd(TokenCursor& c) {
    return parseChain(c, Expr::Kind::Logic, "AND", nullptr, parseNot);
}

ExprPtr parseOr(TokenCursor& c) {
    return parseChain(c, Expr::Kind::Logic, "OR", nullptr, parseAnd);
}

} // namespace

ExprPtr parseExpression(TokenCursor& cursor) {
    // Parsing stops at the first token that cannot continue the expression, without demanding the
    // end of the text; the caller decides what may follow.
    return parseOr(cursor);
}

bool atName(const TokenCursor& cursor, std::size_t ahead) {
    const Token& t = cursor.peek(ahead);
    return t.kind == TokenKind::Bracketed || (t.kind == TokenKind::Word && !isReservedWord(t.text));
}

QString takeNamePart(TokenCursor& cursor) {
    if (!atName(cursor))
        cursor.failHere();
    return cursor.take().text;
}

} // namespace tolva::db::jet
