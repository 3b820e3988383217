/*
 * Prints two referral reports from a ReferralTree: one person's chain of referrers with the tree
 * of people below them, and a list of all referrers with their counts. Both place each row by
 * explicit coordinates in centimetres and break pages themselves, repeating the heading on each
 * new page. The tree report gets its rows from Pages, which may start a page whenever a row is
 * asked for; the list keeps its own y. Both end their document, and errors are left to the caller.
 */
#include "print/referralprintouts.h"

#include "base/prompter.h"
#include "print/printoutsupport.h"
#include "print/printservices.h"
#include "referrals/referraltree.h"

#include <unordered_set>
#include <vector>

namespace tolva::print {

using referrals::Counts;
using referrals::Person;
using referrals::ReferralTree;

namespace {

const QString kArial = QStringLiteral("Arial");
constexpr double kLeft = 1.0;
constexpr double kIndent = 0.8;   // one level of the tree
constexpr double kDirectX = 16.0; // the counts' columns
constexpr double kTotalX = 18.0;
constexpr double kRowPitch = 0.5;
constexpr double kLastRow = 26.5;

// Setting y marks the line as placed, so the device will not move it to a new page at the bottom
// edge; the callers have to break pages.
void printAt(PrintDevice& device, double x, double y, const QString& line) {
    device.setCurrentX(x);
    device.setCurrentY(y);
    device.printText(line);
}

// Rows top down, a new page (with the heading again) when one is full.
class Pages {
public:
    // The heading prints at once, so the device must be ready for output and whatever the callback
    // refers to must outlive this object.
    Pages(PrintDevice& device, std::function<void()> heading)
        : m_device(device), m_heading(std::move(heading)) {
        m_heading();
    }
    // The y of the next row.
    double next() {
        m_y += kRowPitch;
        // Rows run from 1.0 to 26.5 in steps of 0.5, which makes 52 to a page. The break comes
        // only when a further row is asked for, so a page that is exactly full is not followed by
        // one with just a heading.
        if (m_y > kLastRow + 1e-9) {
            m_device.NewPage();
            m_heading();
            m_y = kFirstRow;
        }
        return m_y;
    }

private:
    static constexpr double kFirstRow = 1.0;
    PrintDevice& m_device;
    std::function<void()> m_heading;
    double m_y = kFirstRow - kRowPitch;
};

// One open level of the tree walk: the people at that level and the index of the next one to
// print.
struct Frame {
    std::vector<Person> children;
    size_t next = 0;
};

QString loopMark(const Person& p) {
    return QStringLiteral(" (refers back to %1)").arg(p.label().trimmed());
}

} // namespace

void PrintReferralTree(PrintDevice& device, const QString& databasePath, qint64 root) {
    WaitCursor wait;
    ReferralTree tree(databasePath);
    // An ID that is not found still gets a heading, from a Person holding only the ID.
    const Person person = tree.person(root).value_or(Person{root, {}, {}, {}});
    const QString heading = referrals::rootLineText(person, tree.counts(root));
    Pages pages(device, [&] {
        SetPrinterFont(device, 7, kArial, 12, true);
        printAt(device, kLeft, 0.5, heading);
        SetPrinterFont(device, 7, kArial, 12, false);
    });

    printAt(device, kLeft, pages.next(), QStringLiteral("Referred by:"));
    const referrals::Chain chain = tree.chainAbove(root);
    for (const Person& p : chain.people)
        printAt(device, kLeft + kIndent, pages.next(), p.label());
    if (chain.loopsBackTo)
        printAt(device, kLeft + kIndent, pages.next(), loopMark(*chain.loopsBackTo).trimmed());
    if (chain.people.empty() && !chain.loopsBackTo)
        printAt(device, kLeft + kIndent, pages.next(), QStringLiteral("Nobody referred this person."));
    // Leaves a blank row between the two parts.
    pages.next();
    const double captionY = pages.next();
    printAt(device, kLeft, captionY, QStringLiteral("People they brought in:"));
    printAt(device, kDirectX, captionY, QStringLiteral("Direct"));
    printAt(device, kTotalX, captionY, QStringLiteral("In all"));

    // Depth first with a stack of its own, so a chain of any length prints;
    // every ID is walked once, so a loop cannot bring the walk round again.
    std::unordered_set<qint64> seen{root};
    // Returns the people referred by id who have not been met before, and puts one already met
    // into loop. If root 1 brought in 2, and 2 brought in 3 and 1, the call for 2 returns only 3
    // and sets loop to 1. IDs are marked as seen when they are listed, before their own rows
    // print.
    auto childrenOf = [&](qint64 id, std::optional<Person>& loop) {
        std::vector<Person> kids = tree.referredBy(id);
        std::vector<Person> fresh;
        fresh.reserve(kids.size());
        for (Person& k : kids) {
            if (seen.insert(k.id).second)
                fresh.push_back(std::move(k));
            else
                loop = std::move(k);
        }
        return fresh;
    };
    std::optional<Person> rootLoop;
    std::vector<Frame> stack;
    stack.push_back(Frame{childrenOf(root, rootLoop), 0});
    if (stack.back().children.empty())
        printAt(device, kLeft + kIndent, pages.next(), QStringLiteral("Nobody yet."));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        // A copy, with the index already moved on: from here next counts the people taken, so it
        // equals the size when p is the last of its level.
        const Person p = top.children[top.next++];
        const bool last = top.next == top.children.size();
        // Direct referrals have depth 0. At depth 2 the branch stands at x = 2.6 and the label at
        // 3.35, with bars at 1.0 and 1.8 for those upper levels that still have people to come.
        const size_t depth = stack.size() - 1;
        std::optional<Person> loop;
        // Fetched before the row is printed, because the loop mark belongs on this person's own
        // row.
        std::vector<Person> kids = childrenOf(p.id, loop);
        // Asked for once per person: each call moves down a row and may change the page, so all
        // the texts of the row share this y.
        const double y = pages.next();
        // The lines of the levels above that still have people to come.
        for (size_t level = 0; level < depth; ++level)
            if (stack[level].next < stack[level].children.size())
                printAt(device, kLeft + double(level) * kIndent, y, QStringLiteral("\u2502"));
        const double x = kLeft + double(depth) * kIndent;
        printAt(device, x, y, last ? QStringLiteral("\u2514\u2500") : QStringLiteral("\u251C\u2500"));
        printAt(device, x + 0.75, y, p.label() + (loop ? loopMark(*loop) : QString()));
        const Counts c = tree.counts(p.id);
        printAt(device, kDirectX, y, QString::number(c.direct));
        printAt(device, kTotalX, y, QString::number(c.total));
        // Pushing may move the stack's storage and leave top dangling, so it comes last. The
        // children are then printed before the rest of this level.
        if (!kids.empty())
            stack.push_back(Frame{std::move(kids), 0});
    }
    // runPrintout discards a document that is still open, so without this nothing would be handed
    // on.
    device.EndDoc();
    detail::letWindowEventsRun();
}

void PrnBestReferalAll(PrintDevice& device, const QString& databasePath) {
    WaitCursor wait;
    // The tree is a temporary that is gone after this statement; the printing works from the rows
    // alone.
    const std::vector<referrals::ReferrerTotals> rows = ReferralTree(databasePath).everyReferrer();
    auto heading = [&] {
        SetPrinterFont(device, 7, kArial, 12, true);
        device.setCurrentX(1);
        device.setCurrentY(0.5);
        device.printLine(PrintLine().text(QStringLiteral("Name")).zones(3).text(QStringLiteral("Company")));
        // The counts' headings over their columns: by zones they would run
        // past the page's edge.
        device.setCurrentX(15.5);
        device.setCurrentY(0.5);
        device.printText(QStringLiteral("Direct"));
        device.setCurrentX(18);
        device.setCurrentY(0.5);
        device.printText(QStringLiteral("In all"));
        SetPrinterFont(device, 7, kArial, 12, false);
    };
    heading();
    device.printEmptyLine();
    float y = 0.5f;
    for (const referrals::ReferrerTotals& r : rows) {
        // Raised before printing, so the first row stands at 1.0 and the 52nd at 26.5, where the
        // page changes and y starts over. Steps of a half are exact in a float, so the comparison
        // with 26 does not drift.
        y += 0.5f;
        printAt(device, 1, double(y), r.person.firstName + QLatin1Char(' ') + r.person.lastName);
        printAt(device, 8.5, double(y), r.person.company);
        printAt(device, 15.5, double(y), QString::number(r.counts.direct));
        printAt(device, 18, double(y), QString::number(r.counts.total));
        // After the row, so the row at 26.5 is still on its page.
        if (y > 26) {
            device.NewPage();
            heading();
            y = 0.5f;
        }
    }
    device.EndDoc();
    detail::letWindowEventsRun();
}

} // namespace tolva::print
