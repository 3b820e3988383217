// The LIKE matcher against the reference matcher of referencelike.h: any
// difference in the answer, or in whether the pattern is valid at all, is a
// finding. Pattern and text are cut to 1 KB each: the reference's table is
// then at most a million cells, well inside the limit per input.
//
// Input: pattern 0xFF text.

#include "fuzzinput.h"
#include "referencelike.h"
#include "store/engine/jetlike.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLongest = 1024;
    const auto parts = fuzz::pieces(data, size);
    const std::string_view pattern = parts[0].substr(0, kLongest);
    const std::string_view text = parts.size() > 1 ? parts[1].substr(0, kLongest) : std::string_view();

    const std::optional<bool> expected = fuzz::reference::like(pattern, text);
    const std::optional<db::JetPattern> compiled = db::JetPattern::compile(pattern);
    const auto show = [&] {
        return QStringLiteral("pattern %1, text %2")
            .arg(QString::fromLatin1(QByteArray(pattern.data(), qsizetype(pattern.size())).toHex()),
                 QString::fromLatin1(QByteArray(text.data(), qsizetype(text.size())).toHex()));
    };
    if (compiled.has_value() != expected.has_value())
        fuzz::fail(expected ? "the matcher refuses a valid pattern" : "the matcher takes an invalid pattern",
                   show());
    if (expected && compiled->matches(text) != *expected)
        fuzz::fail(*expected ? "the matcher misses a match" : "the matcher matches what does not", show());
    return 0;
}
