// Figure of the LIKE matcher: a long stretch between two stars against a
// long text of near misses costs a small multiple of a one-character
// stretch, since either reads the text once; the matcher that backed up to
// every place of the text took 13-16 s for this one.

#include "harness.h"

#include "base/error.h"
#include "store/engine/jetlike.h"

#include <string>

namespace tolva::bench {

namespace {

void likeLongSegmentFigure(const FigureContext& ctx) {
    const std::string text(1 << 20, 'a');
    const auto longSegment = db::JetPattern::compile("*" + std::string(999, 'a') + "[b]*");
    const auto oneCharacter = db::JetPattern::compile("*[b]*");
    if (!longSegment || !oneCharacter)
        throw Error(Error::Code::Engine, QStringLiteral("a pattern of the figure does not compile"));
    bool found = false;
    const Work ours{[&] { found = found || longSegment->matches(text); }};
    const Work baseline{[&] { found = found || oneCharacter->matches(text); }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    if (found)
        throw Error(Error::Code::Engine, QStringLiteral("a pattern of the figure matched a text it cannot"));
    reportRatio(QStringLiteral("like_long_segment"), c, QStringLiteral("<= 10"));
    reportDetail(QStringLiteral("*a...a[b]* (1,000 characters) against 1 MB, against *[b]*"));
}
const FigureRegistrar likeLongSegmentReg("like_long_segment", likeLongSegmentFigure);

} // namespace

} // namespace tolva::bench
