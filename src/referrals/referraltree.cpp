/*
 * Answers who referred whom from the Data table, where REFERRED holds the ID of the referrer and
 * null or 0 means nobody. Upward questions are walked row by row in chainAbove; totals over all
 * levels below a person are left to recursive SQL. The data may contain loops and people who refer
 * themselves, so the walk remembers visited IDs and the queries leave the person asked about out
 * of their own referrals.
 */
#include "referrals/referraltree.h"

#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <unordered_set>

namespace tolva::referrals {

namespace {

// The first four columns must stay in the order personOf reads them; chainAbove reads REFERRED as
// column 4.
const QString kPersonSql =
    QStringLiteral("SELECT ID, LAST_NAME, FIRST_NAME, COMPANY, REFERRED FROM Data WHERE ID = ?1");

// ID comes last in the ordering so that people with equal names and company keep a fixed order.
const QString kReferredBySql =
    QStringLiteral("SELECT ID, LAST_NAME, FIRST_NAME, COMPANY FROM Data WHERE REFERRED = ?1 AND ID <> ?1 "
                   "ORDER BY LAST_NAME, FIRST_NAME, COMPANY, ID");

// LIMIT 1 stops at the first match, since only the existence of a row matters.
const QString kHasReferralsSql =
    QStringLiteral("SELECT 1 FROM Data WHERE REFERRED = ?1 AND ID <> ?1 AND ID <> ?2 LIMIT 1");

const QString kDirectSql = QStringLiteral("SELECT count(*) FROM Data WHERE REFERRED = ?1 AND ID <> ?1");

Person personOf(const db::Statement& s) {
    return Person{s.columnInt64(0), s.columnText(1), s.columnText(2), s.columnText(3)};
}

} // namespace

// UNION keeps each ID once: a person reached again through a loop adds no
// row, so the walk ends and nobody is counted twice.
const QString kTotalSql =
    QStringLiteral("WITH RECURSIVE down(id) AS (SELECT ID FROM Data WHERE REFERRED = ?1 "
                   "UNION SELECT Data.ID FROM Data JOIN down ON Data.REFERRED = down.id) "
                   "SELECT count(*) FROM down WHERE id <> ?1");

// Every (referrer, person reached) pair once; a referrer reaching themselves
// through a loop is not one of their own referrals.
const QString kEveryReferrerSql =
    QStringLiteral("WITH RECURSIVE reach(anc, id) AS ("
                   "SELECT REFERRED, ID FROM Data WHERE REFERRED IS NOT NULL AND REFERRED <> 0 "
                   "UNION SELECT reach.anc, Data.ID FROM reach JOIN Data ON Data.REFERRED = reach.id), "
                   "totals(anc, total) AS (SELECT anc, count(*) FROM reach WHERE anc <> id GROUP BY anc) "
                   "SELECT p.ID, p.LAST_NAME, p.FIRST_NAME, p.COMPANY, "
                   "(SELECT count(*) FROM Data c WHERE c.REFERRED = p.ID AND c.ID <> p.ID), totals.total "
                   "FROM totals JOIN Data p ON p.ID = totals.anc "
                   "ORDER BY totals.total DESC, p.LAST_NAME, p.FIRST_NAME, p.ID");

// Gives "Last, First  Company" with two spaces before the company. An empty company leaves those
// spaces at the end, which rootLineText trims off.
QString Person::label() const {
    return lastName + QStringLiteral(", ") + firstName + QStringLiteral("  ") + company;
}

QString rootLineText(const Person& person, const Counts& counts) {
    return QStringLiteral("%1: %2 referred directly, %3 in all")
        .arg(person.label().trimmed())
        .arg(counts.direct)
        .arg(counts.total);
}

ReferralTree::ReferralTree(const QString& databasePath)
    : m_db(db::Database::open(databasePath, false, true)) {}

ReferralTree::~ReferralTree() = default;

std::optional<Person> ReferralTree::person(qint64 id) const {
    db::Statement s = m_db->connection().prepare(kPersonSql);
    s.bindInt64(1, id);
    if (!s.step())
        return std::nullopt;
    Person p = personOf(s);
    s.reset();
    return p;
}

// Lists the referrers from the nearest upwards, without the person asked about. If 5 was referred
// by 3 and 3 by 5, the first round adds 3, the second finds 5 already seen, and the result is
// people = {3} with loopsBackTo = 5. Someone who referred themselves gives an empty list and
// loopsBackTo set to them.
Chain ReferralTree::chainAbove(qint64 id) const {
    Chain chain;
    db::Statement s = m_db->connection().prepare(kPersonSql);
    std::unordered_set<qint64> seen{id};
    qint64 current = id;
    for (;;) {
        s.bindInt64(1, current);
        if (!s.step())
            break;
        const bool nobody = s.columnIsNull(4) || s.columnInt64(4) == 0;
        // Read before the reset, which ends access to the row. The same statement then fetches the
        // referrer, so it must be reset before each new binding.
        const qint64 referrer = s.columnInt64(4);
        s.reset();
        if (nobody)
            break;
        s.bindInt64(1, referrer);
        if (!s.step())
            break; // a referrer no longer in the file
        Person p = personOf(s);
        s.reset();
        if (!seen.insert(referrer).second) {
            chain.loopsBackTo = std::move(p);
            break;
        }
        chain.people.push_back(std::move(p));
        current = referrer;
    }
    return chain;
}

std::optional<qint64> ReferralTree::referrerOf(qint64 id) const {
    const QVariant v =
        m_db->connection().scalar(QStringLiteral("SELECT REFERRED FROM Data WHERE ID = ?1"), {id});
    // Covers an unknown ID as well as a missing referrer. Whether the referrer still has a row is
    // not checked, unlike in chainAbove.
    if (v.isNull() || v.toLongLong() == 0)
        return std::nullopt;
    return v.toLongLong();
}

std::vector<Person> ReferralTree::referredBy(qint64 id) const {
    std::vector<Person> people;
    db::Statement s = m_db->connection().prepare(kReferredBySql);
    s.bindInt64(1, id);
    while (s.step())
        people.push_back(personOf(s));
    return people;
}

// The person except is not counted, so the answer is false when they are the only one id referred.
bool ReferralTree::hasReferrals(qint64 id, qint64 except) const {
    return m_db->connection().scalar(kHasReferralsSql, {id, except}).isValid();
}

// If 1 referred 2 and 3, and 2 referred 4, then 1 has 2 direct and 3 in all. If 4 also referred 1,
// the total stays 3.
Counts ReferralTree::counts(qint64 id) const {
    const db::Connection& c = m_db->connection();
    return Counts{c.scalar(kDirectSql, {id}).toLongLong(), c.scalar(kTotalSql, {id}).toLongLong()};
}

// Rows come with the highest total first. People without referrals are absent, as are referrer IDs
// that have no row of their own. Columns 0 to 3 make the person, 4 is the direct count and 5 the
// total.
std::vector<ReferrerTotals> ReferralTree::everyReferrer() const {
    std::vector<ReferrerTotals> rows;
    db::Statement s = m_db->connection().prepare(kEveryReferrerSql);
    while (s.step())
        rows.push_back(ReferrerTotals{personOf(s), Counts{s.columnInt64(4), s.columnInt64(5)}});
    return rows;
}

} // namespace tolva::referrals
