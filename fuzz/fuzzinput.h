#pragma once

// What every harness shares: an input cut into pieces, and a folder of its
// own for the files a reader needs.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace tolva::fuzz {

// The byte that separates the pieces of an input (a pattern from its text, a
// query from its parameters). 0xFF never occurs in UTF-8, so every valid
// text fits in one piece, and the other malformed bytes still reach the
// readers.
constexpr char kSeparator = '\xFF';

inline std::vector<std::string_view> pieces(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> out;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = all.find(kSeparator, start);
        out.push_back(all.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

// A scratch folder for the life of the process, removed at its end.
inline const QString& scratchFolder() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tolva-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    static const QString path = dir.path();
    return path;
}

// The bytes of an input, read one at a time, for harnesses that make their
// own input from them; zeros once they run out, so every input makes
// something and what it makes stays small.
class ByteSource {
public:
    ByteSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0u; }
    unsigned below(unsigned n) { return next() % n; }
    bool done() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// A finding that is no crash (a wrong answer, a broken promise): says what,
// then aborts so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "FINDING: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace tolva::fuzz
