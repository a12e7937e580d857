// The languages of "language.ini" and the switch between them while the game
// runs: the options screen offers every section that brings a font table, and
// a change takes effect on the next frame (every text is translated when it
// is drawn) and is kept in "config.ini".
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
