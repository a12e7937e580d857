// Texts the game composes from a language key and values, and the width a
// text takes when drawn with the current font.
#pragma once
#include <initializer_list>

#include "core/fixed_text.h"

using ComposedText = FixedText<256>;

// The key translated through language.ini (the key itself when the language
// has no text for it), then "%1" .. "%9" replaced by the values in order and
// "%%" by "%". Anything else is copied as it stands: a language file is
// outside input and never becomes a printf format.
//
// A count's noun takes the form the language gives it: "{%2|one:second|
// other:seconds}" is the form of the CLDR plural category of value 2 (a
// whole number) in the current language ("Locale" of its section); a
// category the text does not give takes "other", then the first form. A
// form may hold places of its own ("{%1|one:%1 life|other:%1 lives}").
// Unfinished or foreign braces stay text.
ComposedText ComposeText(const char* key, std::initializer_list<const char*> values = {});
// The same on a text that is already translated.
ComposedText FillText(const char* pattern, std::initializer_list<const char*> values);
// The same with the plural rules of the named locale ("ru", "pt_BR").
ComposedText FillTextFor(const char* locale, const char* pattern, std::initializer_list<const char*> values);

// The key of a section's locale ("en", "de", "pt_BR"): the language's plural
// rules and the system locales it answers to.
extern const char* const kLocaleKey;

// A number as text, for ComposeText.
FixedText<24> NumberText(long long value);

// Width (client fraction) of the text as DrawString draws it at this size
// without flags, after its translation, with the current font; 0 without a
// font.
float TextWidth(const char* text, float size);

// What a player typed (a name: Windows-1252 bytes, as typing gives them) in
// the letters of the current language, for a text composed around it; the
// way DrawString's TEXT_AS_TYPED shows it.
FixedText<256> TypedText(const char* typed);
