#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tolva::db {
class Database;
}

namespace tolva::referrals {

// The recursive queries behind the counts, in SQLite's dialect: the count of
// everyone below the person bound to ?1, and every referrer's ID, names,
// direct and total counts in the ranking's order.
extern const QString kTotalSql;
extern const QString kEveryReferrerSql;

// A person as the referral tree names them.
struct Person {
    qint64 id = 0;
    QString lastName;
    QString firstName;
    QString company;
    // "Last, First  Company", as the referral box lists people (Null joins
    // as empty).
    QString label() const;
};

// The people a person brought in: those whose REFERRED is their ID
// (direct), and those with everyone those brought in turn (total). Every
// walk keeps the IDs it has seen, so a chain that loops back counts each
// person once and the person themselves never.
struct Counts {
    qint64 direct = 0;
    qint64 total = 0;
};

// The upward chain of a person: who referred them, who referred that one,
// and so on, nearest first. It ends at a person nobody referred, at a
// referrer no longer in the file (REFERRED 0, Null or a removed ID), or
// where it comes back to someone already in it (loopsBackTo, who is then
// not repeated in people).
struct Chain {
    std::vector<Person> people;
    std::optional<Person> loopsBackTo;
};

// The person's line above their tree: "Smith, Ann  Acme: 3 referred
// directly, 12 in all".
QString rootLineText(const Person& person, const Counts& counts);

// A referrer with both counts, for the ranking of everybody.
struct ReferrerTotals {
    Person person;
    Counts counts;
};

// The referral links of one people file, read on a read-only connection of
// its own. Nothing is cached: every call reads the file as it is committed
// now. Reads go through the index tolva_referred (REFERRED, then the name
// order), so a person's referrals come in name order by a seek, and the
// walks cost one seek a person they reach. Every failure raises tolva::Error.
class ReferralTree {
public:
    explicit ReferralTree(const QString& databasePath);
    ~ReferralTree();
    ReferralTree(const ReferralTree&) = delete;
    ReferralTree& operator=(const ReferralTree&) = delete;

    // The person with this ID, or nullopt when there is none.
    std::optional<Person> person(qint64 id) const;
    Chain chainAbove(qint64 id) const;
    // The REFERRED of the person, when it names somebody (not 0 or Null).
    std::optional<qint64> referrerOf(qint64 id) const;
    // The people whose REFERRED is id, in name order (last name, first
    // name, company, ID), the person themselves left out.
    std::vector<Person> referredBy(qint64 id) const;
    // Whether anybody but the person themselves (and but except, when it
    // is given) names them as referrer.
    bool hasReferrals(qint64 id, qint64 except = 0) const;
    Counts counts(qint64 id) const;
    // Every person who referred somebody, with both counts, in one recursive
    // query over the whole file: the highest total first, then by last name
    // (then first name and ID, so the order is total).
    std::vector<ReferrerTotals> everyReferrer() const;

private:
    std::unique_ptr<db::Database> m_db;
};

} // namespace tolva::referrals
