// Plural forms of the languages, by the CLDR rules for whole numbers: which
// form a count takes ("one", "few", "many" or "other") in a language named
// by its locale ("en", "de", "fr", "es", "it", "pt_BR", "pl", "ru"; a
// language without rules of its own counts as English does).
//
// Plain code without the game's types: the data generator links it too.
#pragma once
#include <string>
#include <vector>

namespace plural {

// The language part of a locale name, in small letters: "pt" of "pt_BR.UTF-8".
std::string LanguageOf(const char* locale);

// The form of the count n (its size: -3 counts as 3).
const char* Category(const char* locale, long long n);

// The forms whole numbers take in the language, in CLDR's order.
std::vector<std::string> Categories(const char* locale);

}  // namespace plural
