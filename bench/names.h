#pragma once

#include <span>
#include <string_view>

namespace tolva::bench::names {

// Word lists the generator draws from. US-style names, a few with accents
// (José, Zoë) and apostrophes (O'Brien), so that case folding and quoting are
// exercised the way a real address book exercises them.
std::span<const std::string_view> firstNames();
std::span<const std::string_view> lastNames();

struct CityState {
    std::string_view city;
    std::string_view state;
};
std::span<const CityState> cities();

std::span<const std::string_view> streetNames();
std::span<const std::string_view> streetTypes();
std::span<const std::string_view> compassPoints();
std::span<const std::string_view> companyWords();
std::span<const std::string_view> industries();
std::span<const std::string_view> companySuffixes();
std::span<const std::string_view> titles();
std::span<const std::string_view> notePhrases();
std::span<const std::string_view> mailDomains();

} // namespace tolva::bench::names
