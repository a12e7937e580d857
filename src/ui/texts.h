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
ComposedText ComposeText(const char* key, std::initializer_list<const char*> values = {});
// The same on a text that is already translated.
ComposedText FillText(const char* pattern, std::initializer_list<const char*> values);

// A number as text, for ComposeText.
FixedText<24> NumberText(long long value);

// Width (client fraction) of the text as DrawString draws it at this size
// without flags, after its translation, with the current font; 0 without a
// font.
float TextWidth(const char* text, float size);
