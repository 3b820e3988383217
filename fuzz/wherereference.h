#pragma once

// Conditions made from fuzz bytes, written as Jet SQL and judged row by row
// without the engine: three-valued logic (a Null field makes a comparison
// and a LIKE unknown; NOT keeps unknown, AND and OR as Kleene's), text
// compared with ASCII letters read in one case (byte order otherwise, as a
// NOCASE column compares), LIKE by referencelike.h. The fuzz_jetsql harness
// runs the written text through the engine and asks for the same rows.

#include "fuzzinput.h"
#include "referencelike.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolva::fuzz::where {

using fuzz::ByteSource;

// The text columns a condition tests, and the number columns.
inline const QStringList& textColumns() {
    static const QStringList names{QStringLiteral("FIRST_NAME"), QStringLiteral("LAST_NAME"),
                                   QStringLiteral("COMPANY"), QStringLiteral("CITY")};
    return names;
}
inline const QStringList& numberColumns() {
    static const QStringList names{QStringLiteral("ID"), QStringLiteral("REFERRED")};
    return names;
}

// One person as the reference sees it: texts as UTF-8, nullopt for Null.
struct Row {
    long long id = 0;
    std::vector<std::optional<std::string>> texts; // in textColumns() order
    std::optional<long long> referred;
};

// Letters in both cases, accented and beyond Latin ones (with the Kelvin
// sign, which folds onto 'k' in Unicode but must not here), digits, a
// space; patterns add the wildcards and the set marks.
inline const std::vector<std::string>& textAlphabet() {
    static const std::vector<std::string> letters{"a",      "A",      "b",      "B",      "k",      "K",
                                                  "\u212A", "\u00E9", "\u00C9", "\u00DF", "\u03A9", "\u03C9",
                                                  "1",      "2",      " ",      "_"};
    return letters;
}
inline const std::vector<std::string>& patternAlphabet() {
    static const std::vector<std::string> marks = [] {
        std::vector<std::string> all = textAlphabet();
        for (const char* m : {"*", "*", "?", "#", "[", "]", "!", "-", "[a-b]", "[!a]", "[*]"})
            all.emplace_back(m);
        return all;
    }();
    return marks;
}

inline std::string textFrom(ByteSource& in, const std::vector<std::string>& alphabet, unsigned longest) {
    std::string out;
    const unsigned length = in.below(longest + 1);
    for (unsigned k = 0; k < length; ++k)
        out += alphabet[in.below(unsigned(alphabet.size()))];
    return out;
}

inline std::string patternFrom(ByteSource& in) {
    // Now and then a plain word between stars, the shape the keyword
    // index and the fast matchers take.
    if (in.below(4) == 0)
        return "*" + textFrom(in, textAlphabet(), 5) + "*";
    return textFrom(in, patternAlphabet(), 8);
}

enum class Truth { False, True, Unknown };

inline Truth notOf(Truth t) {
    return t == Truth::Unknown ? t : t == Truth::True ? Truth::False : Truth::True;
}

// ASCII A-Z read as a-z, then bytes as unsigned, then length: the order of
// a NOCASE column.
inline int nocaseCompare(const std::string& a, const std::string& b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        const int d = lower(static_cast<unsigned char>(a[k])) - lower(static_cast<unsigned char>(b[k]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct Node {
    enum class Kind { CompareText, CompareNumber, Like, IsNull, Not, And, Or } kind = Kind::IsNull;
    int column = 0; // into textColumns() or, for CompareNumber and IsNull on one, numberColumns()
    bool numberColumn = false;
    int op = 0;               // into kOps
    bool literalLeft = false; // 'x' < [COL] rather than [COL] > 'x'
    bool negated = false;     // NOT LIKE, IS NOT NULL
    std::string text;         // literal or pattern
    long long number = 0;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
};

inline constexpr const char* kOps[] = {"=", "<>", "<", ">", "<=", ">="};

inline bool holds(int op, int order) {
    switch (op) {
    case 0:
        return order == 0;
    case 1:
        return order != 0;
    case 2:
        return order < 0;
    case 3:
        return order > 0;
    case 4:
        return order <= 0;
    default:
        return order >= 0;
    }
}

// The operator that says the same with its sides swapped.
inline int swapped(int op) {
    static constexpr int kSwap[] = {0, 1, 3, 2, 5, 4};
    return kSwap[op];
}

inline std::unique_ptr<Node> generate(ByteSource& in, int depth) {
    auto n = std::make_unique<Node>();
    const unsigned pick = depth >= 3 || in.done() ? in.below(4) : in.below(7);
    n->kind = static_cast<Node::Kind>(pick);
    switch (n->kind) {
    case Node::Kind::CompareText:
        n->column = int(in.below(unsigned(textColumns().size())));
        n->op = int(in.below(6));
        n->literalLeft = in.below(4) == 0;
        n->text = textFrom(in, textAlphabet(), 4);
        break;
    case Node::Kind::CompareNumber:
        n->column = int(in.below(unsigned(numberColumns().size())));
        n->numberColumn = true;
        n->op = int(in.below(6));
        n->literalLeft = in.below(4) == 0;
        n->number = long(in.below(64)) - 4;
        break;
    case Node::Kind::Like:
        n->column = int(in.below(unsigned(textColumns().size())));
        n->negated = in.below(4) == 0;
        n->text = patternFrom(in);
        break;
    case Node::Kind::IsNull:
        n->numberColumn = in.below(3) == 0;
        n->column = int(in.below(unsigned((n->numberColumn ? numberColumns() : textColumns()).size())));
        n->negated = in.below(2) == 0;
        break;
    case Node::Kind::Not:
        n->left = generate(in, depth + 1);
        break;
    case Node::Kind::And:
    case Node::Kind::Or:
        n->left = generate(in, depth + 1);
        n->right = generate(in, depth + 1);
        break;
    }
    return n;
}

inline QString quoted(const std::string& text) {
    QString q = QString::fromStdString(text);
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

inline QString jetSql(const Node& n) {
    const auto column = [&] {
        return QLatin1Char('[') + (n.numberColumn ? numberColumns() : textColumns())[n.column] +
               QLatin1Char(']');
    };
    switch (n.kind) {
    case Node::Kind::CompareText:
    case Node::Kind::CompareNumber: {
        const QString literal =
            n.kind == Node::Kind::CompareText ? quoted(n.text) : QString::number(n.number);
        return n.literalLeft
                   ? QStringLiteral("(%1 %2 %3)").arg(literal, QLatin1String(kOps[swapped(n.op)]), column())
                   : QStringLiteral("(%1 %2 %3)").arg(column(), QLatin1String(kOps[n.op]), literal);
    }
    case Node::Kind::Like:
        return QStringLiteral("(%1 %2 %3)")
            .arg(column(), n.negated ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE"), quoted(n.text));
    case Node::Kind::IsNull:
        return QStringLiteral("(%1 %2)").arg(column(), n.negated ? QStringLiteral("IS NOT NULL")
                                                                 : QStringLiteral("IS NULL"));
    case Node::Kind::Not:
        return QStringLiteral("(NOT %1)").arg(jetSql(*n.left));
    case Node::Kind::And:
        return QStringLiteral("(%1 AND %2)").arg(jetSql(*n.left), jetSql(*n.right));
    case Node::Kind::Or:
        return QStringLiteral("(%1 OR %2)").arg(jetSql(*n.left), jetSql(*n.right));
    }
    return QString();
}

// Whether every pattern in the condition is valid; an invalid one is an
// error the engine may or may not meet, depending on the rows it reads.
inline bool patternsValid(const Node& n) {
    if (n.kind == Node::Kind::Like)
        return reference::parse(n.text).has_value();
    return (!n.left || patternsValid(*n.left)) && (!n.right || patternsValid(*n.right));
}

inline Truth evaluate(const Node& n, const Row& row) {
    const auto number = [&]() -> std::optional<long long> {
        return n.column == 0 ? std::optional<long long>(row.id) : row.referred;
    };
    switch (n.kind) {
    case Node::Kind::CompareText: {
        const std::optional<std::string>& value = row.texts[std::size_t(n.column)];
        if (!value)
            return Truth::Unknown;
        return holds(n.op, nocaseCompare(*value, n.text)) ? Truth::True : Truth::False;
    }
    case Node::Kind::CompareNumber: {
        const std::optional<long long> value = number();
        if (!value)
            return Truth::Unknown;
        const int order = *value < n.number ? -1 : *value > n.number ? 1 : 0;
        return holds(n.op, order) ? Truth::True : Truth::False;
    }
    case Node::Kind::Like: {
        const std::optional<std::string>& value = row.texts[std::size_t(n.column)];
        if (!value)
            return Truth::Unknown;
        const bool matched = reference::like(n.text, *value).value_or(false);
        return matched != n.negated ? Truth::True : Truth::False;
    }
    case Node::Kind::IsNull: {
        const bool isNull =
            n.numberColumn ? !number().has_value() : !row.texts[std::size_t(n.column)].has_value();
        return isNull != n.negated ? Truth::True : Truth::False;
    }
    case Node::Kind::Not:
        return notOf(evaluate(*n.left, row));
    case Node::Kind::And: {
        const Truth a = evaluate(*n.left, row);
        const Truth b = evaluate(*n.right, row);
        if (a == Truth::False || b == Truth::False)
            return Truth::False;
        return a == Truth::True && b == Truth::True ? Truth::True : Truth::Unknown;
    }
    case Node::Kind::Or: {
        const Truth a = evaluate(*n.left, row);
        const Truth b = evaluate(*n.right, row);
        if (a == Truth::True || b == Truth::True)
            return Truth::True;
        return a == Truth::False && b == Truth::False ? Truth::False : Truth::Unknown;
    }
    }
    return Truth::Unknown;
}

} // namespace tolva::fuzz::where
