/*
 * Lists the usable languages from the language file, steps through them in a ring and switches the
 * running game to one. The list is read from the file on each call, so nothing here needs
 * refreshing.
 */
#include "ui/language_choice.h"

#include <algorithm>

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
    // The increment runs only when the name was found. With A, B and C, A leads to B, and C or an
    // unknown name leads to A.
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
        // A copy, so that the argument of LoadFont does not point into the member of Sprites that
        // holds the current name.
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
