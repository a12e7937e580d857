/*
 * Lists the languages the game can offer, matches a locale name to one of them, and switches the
 * running game to a chosen one. AvailableLanguages is the common base: NextLanguage steps through
 * its result and LanguageForLocale searches it, so neither can return a section that lacks a
 * symbol list. The list is not kept; each call asks the profile functions for it again.
 * SelectLanguage is where shared state changes: LanguageName, the stored setting and the glyph
 * widths in Sprites.
 */
#include "ui/language_choice.h"

#include <algorithm>
#include <cstdlib>

#include "core/settings.h"
#include "core/shell.h"
#include "platform/profile.h"
#include "ui/sprite_manager.h"

const char* const kLanguageTitleKey = "Language_Self";

std::vector<std::string> AvailableLanguages() {
    const std::string path = SettingsFilePath(kLanguageFile);
    std::vector<std::string> names;
    for (const std::string& section : plat::ProfileSectionNames(path.c_str())) {
        std::string symbols;
        if (!plat::ProfileGetString(section.c_str(), "SymbolList", symbols, path.c_str()) || symbols.empty()) continue;
        if (std::find(names.begin(), names.end(), section) == names.end()) names.push_back(section);
    }
    return names;
}

std::string NextLanguage(const char* current) {
    const std::vector<std::string> names = AvailableLanguages();
    if (names.empty()) return "";
    auto at = std::find(names.begin(), names.end(), current ? current : "");
    // The order of the two tests matters: `at` is advanced only after it is known to be a real
    // element. With A, B, C the successor of B is C, while C, an unknown name and null all give A.
    if (at == names.end() || ++at == names.end()) return names.front();
    return *at;
}

int SelectLanguage(const char* name) {
    if (!name || !name[0]) return 0;
    LanguageName = name;
    const int written = WriteSetting("LANGUAGE", "Name", name);
    // The widths belong to the language: read them again, with the sheet in use.
    Sprites.widthsLoaded = 0;
    Sprites.glyphWidths.fill(0);
    if (!Sprites.fontFileName.empty()) {
        // LoadFont gets a copy, because a pointer into Sprites.fontFileName would refer to a field
        // that the call itself may rewrite.
        const FixedText<255> sheet = Sprites.fontFileName;
        Sprites.LoadFont(sheet.c_str());
    }
    return written;
}

std::string CurrentLanguageTitle() {
    const char* title = GetLanguageText(kLanguageTitleKey);
    if (title && title[0]) return title;
    return LanguageName.c_str();
}

namespace {

struct LocaleName {
    std::string language, territory;
};

// "pt_BR.UTF-8@euro" -> pt, BR; "C" and "POSIX" -> nothing.
LocaleName ParseLocale(const std::string& name) {
    LocaleName out;
    size_t i = 0;
    for (; i < name.size() && name[i] != '_' && name[i] != '-' && name[i] != '.' && name[i] != '@' && name[i] != ':';
         ++i) {
        char c = name[i];
        // One character that is not a letter in the language part rejects the whole name, not just
        // that character.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
        out.language += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (i < name.size() && (name[i] == '_' || name[i] == '-'))
        for (++i; i < name.size() && name[i] != '.' && name[i] != '@' && name[i] != ':'; ++i) {
            char c = name[i];
            out.territory += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
    // "C.UTF-8" ends at the dot with one letter and fails here too.
    if (out.language.size() < 2 || out.language.size() > 3) return {};  // "C", "POSIX", nonsense
    return out;
}

}  // namespace

std::string LanguageForLocale(const char* locale) {
    const LocaleName wanted = ParseLocale(locale ? locale : "");
    if (wanted.language.empty()) return "";
    const std::string path = SettingsFilePath(kLanguageFile);
    std::string byLanguage;
    for (const std::string& section : AvailableLanguages()) {
        std::string names;
        if (!plat::ProfileGetString(section.c_str(), "Locale", names, path.c_str())) continue;
        size_t at = 0;
        while (at < names.size()) {
            const size_t end = std::min(names.find(' ', at), names.size());
            const LocaleName offered = ParseLocale(names.substr(at, end - at));
            // Steps over the blank. After the last name `at` becomes size + 1, which ends the
            // loop; a doubled blank yields an empty name, which matches nothing.
            at = end + 1;
            if (offered.language != wanted.language) continue;
            if (!wanted.territory.empty() && offered.territory == wanted.territory) return section;
            // Only remembered, since a later section may still match the territory: for "pt_BR", a
            // "pt_PT" section found first gives way to a "pt_BR" one.
            if (byLanguage.empty()) byLanguage = section;
        }
    }
    return byLanguage;
}

std::string SystemLocaleOf(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && v[0]) return v;
    return "";
}

std::string SystemLocale() {
    return SystemLocaleOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string FirstRunLanguage() {
    const std::string chosen = LanguageForLocale(SystemLocale().c_str());
    return chosen.empty() ? "ENGLISH" : chosen;
}
