#pragma once

#include "store/peopledb.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tolva::bench {

// Bump whenever the people generated for a seed change, so cached database
// files made by an older generator are not reused.
constexpr int kGeneratorVersion = 1;
constexpr std::uint64_t kDefaultSeed = 0x70a1'5eed'2024'0001ULL;

// splitmix64: small, fast, and the same sequence on every compiler and
// standard library, which std::rand and the std distributions are not.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; the modulo bias is far below anything a benchmark can see.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // True num times out of den.
    bool chance(std::uint64_t num, std::uint64_t den) { return below(den) < num; }

private:
    std::uint64_t m_state;
};

// One generated person, in the shape of a row of table Data. Texts are UTF-8;
// nullopt stands for Null. The ID and REFERRED slots of text stay empty: those
// two are numbers and live in id and referred.
struct Person {
    qint64 id = 0;
    std::optional<qint64> referred; // Null, 0 or an earlier person's ID
    std::array<std::optional<std::string>, people::FieldCount> text;

    const std::optional<std::string>& operator[](people::Field f) const { return text[f]; }
};

// Generates people one at a time with IDs 1, 2, 3, ...: the same seed always
// gives the same people. About a third are referred by an earlier person.
class PeopleGenerator {
public:
    explicit PeopleGenerator(std::uint64_t seed = kDefaultSeed) : m_rng(seed) {}
    Person next();

private:
    SplitMix64 m_rng;
    qint64 m_lastId = 0;
};

// Builds a people database of n generated people at path (which must not
// exist): an empty file made by CreateFile, then one bulk insert.
void writePeopleDatabase(const QString& path, qint64 n, std::uint64_t seed = kDefaultSeed);

// A database of n generated people (default seed), made once and kept under
// the benchmark's data folder, keyed by n, the generator version and the
// shape of an empty people file; callers copy it before changing it.
QString cachedPeopleDatabase(qint64 n);

// The folder cached databases and scratch copies live in.
QString benchDataFolder();

} // namespace tolva::bench
