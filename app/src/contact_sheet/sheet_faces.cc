#include "app/src/contact_sheet/sheet_faces.h"

#include <glib.h>

#include "app/src/contact_sheet/sheet_text.h"

namespace phorvex {

namespace {

// Scripts before CJK: the CJK face also has Latin, Greek, Cyrillic and many symbols, which come
// from Noto Sans first. Emoji are not listed: Pango draws emoji runs in the family "emoji", which
// fontconfig answers with Noto Color Emoji before any other colour face; listed here, that face
// would also draw digits.
constexpr const char* kFamilies =
    "Noto Sans,"
    "Noto Sans Arabic,Noto Sans Hebrew,Noto Sans Armenian,Noto Sans Georgian,Noto Sans Ethiopic,"
    "Noto Sans Devanagari,Noto Sans Bengali,Noto Sans Gurmukhi,Noto Sans Gujarati,"
    "Noto Sans Oriya,Noto Sans Tamil,Noto Sans Telugu,Noto Sans Kannada,Noto Sans Malayalam,"
    "Noto Sans Sinhala,Noto Sans Thai,Noto Sans Lao,Noto Sans Khmer,Noto Sans Myanmar,"
    "Noto Sans CJK SC";

struct ScriptLanguage {
  PangoScript script;
  const char* language;
};

constexpr ScriptLanguage kLanguages[] = {
    {PANGO_SCRIPT_LATIN, "en"},      {PANGO_SCRIPT_GREEK, "el"},     {PANGO_SCRIPT_CYRILLIC, "ru"},
    {PANGO_SCRIPT_ARABIC, "ar"},     {PANGO_SCRIPT_HEBREW, "he"},    {PANGO_SCRIPT_ARMENIAN, "hy"},
    {PANGO_SCRIPT_GEORGIAN, "ka"},   {PANGO_SCRIPT_ETHIOPIC, "am"},  {PANGO_SCRIPT_DEVANAGARI, "hi"},
    {PANGO_SCRIPT_BENGALI, "bn"},    {PANGO_SCRIPT_GURMUKHI, "pa"},  {PANGO_SCRIPT_GUJARATI, "gu"},
    {PANGO_SCRIPT_ORIYA, "or"},      {PANGO_SCRIPT_TAMIL, "ta"},     {PANGO_SCRIPT_TELUGU, "te"},
    {PANGO_SCRIPT_KANNADA, "kn"},    {PANGO_SCRIPT_MALAYALAM, "ml"}, {PANGO_SCRIPT_SINHALA, "si"},
    {PANGO_SCRIPT_THAI, "th"},       {PANGO_SCRIPT_LAO, "lo"},       {PANGO_SCRIPT_KHMER, "km"},
    {PANGO_SCRIPT_MYANMAR, "my"},    {PANGO_SCRIPT_HANGUL, "ko"},    {PANGO_SCRIPT_HIRAGANA, "ja"},
    {PANGO_SCRIPT_KATAKANA, "ja"},
};

// Ideographs are written in Japanese beside kana, in Korean beside hangul, else in Chinese.
const char* han_language(std::string_view text) {
  bool hangul = false;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const GUnicodeScript script = g_unichar_get_script(g_utf8_get_char(p));
    if (script == G_UNICODE_SCRIPT_HIRAGANA || script == G_UNICODE_SCRIPT_KATAKANA) return "ja";
    hangul = hangul || script == G_UNICODE_SCRIPT_HANGUL;
  }
  return hangul ? "ko" : "zh-cn";
}

const char* language_of(PangoScript script, std::string_view text) {
  if (script == PANGO_SCRIPT_HAN) return han_language(text);
  for (const ScriptLanguage& entry : kLanguages) {
    if (entry.script == script) return entry.language;
  }
  return nullptr;
}

}  // namespace

const char* sheet_families() { return kFamilies; }

const char* sheet_latin_family() { return "Noto Sans"; }

PangoAttrList* script_language_attributes(std::string_view text) {
  PangoAttrList* list = pango_attr_list_new();
  if (is_plain_text(text)) return list;  // Latin alone: the layout's own language
  PangoScriptIter* runs = pango_script_iter_new(text.data(), static_cast<int>(text.size()));
  do {
    const char* start = nullptr;
    const char* end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(runs, &start, &end, &script);
    if (const char* language = language_of(script, text)) {
      PangoAttribute* attribute = pango_attr_language_new(pango_language_from_string(language));
      attribute->start_index = static_cast<guint>(start - text.data());
      attribute->end_index = static_cast<guint>(end - text.data());
      pango_attr_list_insert(list, attribute);
    }
  } while (pango_script_iter_next(runs));
  pango_script_iter_free(runs);
  return list;
}

}  // namespace phorvex
