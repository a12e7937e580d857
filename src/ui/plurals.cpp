// CLDR plural rules for whole numbers (v = 0, no compact exponent).
#include "ui/plurals.h"

#include <cstring>

namespace plural {

// Turns a count and a locale into a plural form. The locale is cut here to its lower-case language
// part, RuleOf maps that to a family of rules, and Category tests the count's digits while
// Categories lists the forms; the two switches have to agree for each rule. A null or empty locale
// gives an empty name, which falls to the English rule.
std::string LanguageOf(const char* locale) {
    std::string lang;
    for (const char* p = locale ? locale : ""; *p && !std::strchr("_-.@ :", *p); ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        lang += c;
        if (lang.size() > 8) break;  // no language is named so long
    }
    return lang;
}

namespace {

enum class Rule { English, French, Romance, Portuguese, Polish, Russian };

Rule RuleOf(const std::string& lang) {
    if (lang == "fr") return Rule::French;
    if (lang == "it" || lang == "es") return Rule::Romance;  // one for 1 only
    if (lang == "pt") return Rule::Portuguese;
    if (lang == "pl") return Rule::Polish;
    if (lang == "ru") return Rule::Russian;
    return Rule::English;  // en, de and any language without rules here
}

// Zero is divisible by a million too, so it is ruled out: 2000000 passes, 0 and 1500000 do not.
bool Millions(unsigned long long i) { return i != 0 && i % 1000000 == 0; }

}  // namespace

const char* Category(const char* locale, long long n) {
    // Adding 1 before negating keeps the smallest long long from overflowing: -3 becomes 2, then
    // 3.
    const unsigned long long i =
        n < 0 ? static_cast<unsigned long long>(-(n + 1)) + 1 : static_cast<unsigned long long>(n);
    const unsigned long long d = i % 10, h = i % 100;
    switch (RuleOf(LanguageOf(locale))) {
    case Rule::English: return i == 1 ? "one" : "other";
    case Rule::French:
    case Rule::Portuguese:
        // French and Brazilian Portuguese: 0 and 1 are both singular
        if (i <= 1) return "one";
        return Millions(i) ? "many" : "other";
    case Rule::Romance:
        if (i == 1) return "one";
        return Millions(i) ? "many" : "other";
    case Rule::Polish:
        if (i == 1) return "one";
        // The last digit decides unless the last two are 12 to 14: 22 is "few", 12 is "many".
        if (d >= 2 && d <= 4 && !(h >= 12 && h <= 14)) return "few";
        return "many";
    case Rule::Russian:
        // 21 takes the singular, 11 does not.
        if (d == 1 && h != 11) return "one";
        if (d >= 2 && d <= 4 && !(h >= 12 && h <= 14)) return "few";
        return "many";
    }
    return "other";
}

std::vector<std::string> Categories(const char* locale) {
    switch (RuleOf(LanguageOf(locale))) {
    case Rule::English: return {"one", "other"};
    case Rule::French:
    case Rule::Portuguese:
    case Rule::Romance: return {"one", "many", "other"};
    case Rule::Polish:
    case Rule::Russian: return {"one", "few", "many"};
    }
    return {"other"};
}

}  // namespace plural
