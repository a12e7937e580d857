// The languages of "language.ini", the one a first run takes from the
// system, and the switch between them while the game runs: the options
// screen offers every section that brings a font table, and a change takes
// effect on the next frame (every text is translated when it is drawn) and
// is kept in "config.ini".
#pragma once
#include <string>
#include <vector>

// The sections of language.ini that have a symbol list, in file order (a
// section named twice counts once).
std::vector<std::string> AvailableLanguages();

// The language after `current` in AvailableLanguages(), the first one after
// the last; the first one when `current` is none of them; "" when the file
// offers no language.
std::string NextLanguage(const char* current);

// Makes `name` the language: LanguageName, "config.ini" [LANGUAGE] Name, and
// the glyph widths of the font, read again from the new section with the
// sheet now selected. Returns the settings write's result (1 written, 0 not:
// the language still changes for this run).
int SelectLanguage(const char* name);

// Key of a language's name for itself ("English", "Deutsch"), and the name
// of the current language to show: that text, or the section name when the
// language does not give one.
extern const char* const kLanguageTitleKey;
std::string CurrentLanguageTitle();

// The language a locale asks for ("fr_FR.UTF-8", "pt_BR", "de"): among the
// sections of AvailableLanguages(), the first whose "Locale" (one or more
// names, blank-separated) names the same language and territory, else the
// first that names the same language; "" when none does, and for the C and
// POSIX locales.
std::string LanguageForLocale(const char* locale);

// The system's locale for messages: LC_ALL, else LC_MESSAGES, else LANG,
// the first that is set and not empty (POSIX's order); "" when none is.
std::string SystemLocale();
std::string SystemLocaleOf(const char* lcAll, const char* lcMessages, const char* lang);

// What a run without a language in "config.ini" speaks: the system
// locale's language when language.ini has it, otherwise "ENGLISH".
std::string FirstRunLanguage();
