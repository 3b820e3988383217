#include "store/engine/jetexpr.h"

#include <QLocale>
#include <limits>

namespace tolva::db::jet {

namespace {

ExprPtr make(Expr::Kind kind) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    return e;
}

ExprPtr makeBinary(Expr::Kind kind, QString op, ExprPtr left, ExprPtr right) {
    ExprPtr e = make(kind);
    e->op = std::move(op);
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    return e;
}

ExprPtr parseOr(TokenCursor& c);

ExprPtr parseNumber(const Token& t) {
    bool ok = false;
    const qlonglong whole = t.text.toLongLong(&ok);
    if (ok) {
        ExprPtr e = make(Expr::Kind::Integer);
        e->text = QString::number(whole);
        return e;
    }
    const double real = t.text.toDouble(&ok);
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
    const Token first = c.peek();
    e->name = takeNamePart(c);
    e->shown = first.shown();
    if (c.atSymbol(".")) {
        if (!atName(c, 1))
            untranslatable(
                QStringLiteral("Unsupported query text at %1.%2").arg(first.shown(), c.peek(1).shown()));
        c.take();
        const Token second = c.peek();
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
    if (!c.takeSymbol("*"))
        e->args.push_back(parseOr(c));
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
            ExprPtr inner = parseOr(c);
            c.expectSymbol(")");
            return inner;
        }
        break;
    case TokenKind::Word:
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
        ExprPtr e = make(Expr::Kind::Negate);
        e->args.push_back(parseUnary(c));
        return e;
    }
    if (c.takeSymbol("+"))
        return parseUnary(c);
    return parsePrimary(c);
}

// One level of left-associative arithmetic: operands read by operand,
// joined by either of two operators of the same precedence.
ExprPtr parseArithmetic(TokenCursor& c, const char* op1, const char* op2, ExprPtr (*operand)(TokenCursor&)) {
    ExprPtr left = operand(c);
    while (c.atSymbol(op1) || c.atSymbol(op2)) {
        QString op = c.take().text;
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
    ExprPtr left = parseSum(c);
    while (c.takeSymbol("&"))
        left = makeBinary(Expr::Kind::Concat, QStringLiteral("&"), std::move(left), parseSum(c));
    return left;
}

ExprPtr parseComparison(TokenCursor& c) {
    ExprPtr left = parseConcat(c);
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
        if (c.takeSymbol(op))
            return makeBinary(Expr::Kind::Compare, QString::fromLatin1(op), std::move(left), parseConcat(c));
    }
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
        e->args.push_back(std::move(left));
        return e;
    }
    return left;
}

ExprPtr parseNot(TokenCursor& c) {
    if (c.takeKeyword("NOT")) {
        ExprPtr e = make(Expr::Kind::Not);
        e->args.push_back(parseNot(c));
        return e;
    }
    return parseComparison(c);
}

ExprPtr parseAnd(TokenCursor& c) {
    ExprPtr left = parseNot(c);
    while (c.takeKeyword("AND"))
        left = makeBinary(Expr::Kind::Logic, QStringLiteral("AND"), std::move(left), parseNot(c));
    return left;
}

ExprPtr parseOr(TokenCursor& c) {
    ExprPtr left = parseAnd(c);
    while (c.takeKeyword("OR"))
        left = makeBinary(Expr::Kind::Logic, QStringLiteral("OR"), std::move(left), parseAnd(c));
    return left;
}

} // namespace

ExprPtr parseExpression(TokenCursor& cursor) {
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
