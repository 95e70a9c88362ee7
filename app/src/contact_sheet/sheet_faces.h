// The faces a contact sheet names, so that every machine set up for Phorvex draws the same
// sheet whatever else it has installed (ghostscript's URW faces, other desktops' fonts).
//
// Latin, Greek and Cyrillic come from Noto Sans: it stands for the layout's Helvetica, carries
// precomposed letters and the combining marks of those scripts, so a base letter and its marks
// shape in one face, and it is installed by the set-up (fonts-noto-core) on every machine. The
// metric twin of Helvetica that ghostscript brings has no combining marks and is not on every
// machine. After it come the Noto face of each script, in the order listed in sheet_faces.cc;
// emoji come from Noto Color Emoji (fonts-noto-color-emoji), fontconfig's first "emoji" face;
// fontconfig's own fallback only serves characters none of those has. A named face that is
// missing is passed over, the next one in the list taking its place.
//
// Every script run of a text is tagged with its language, so that a run's shaping and any
// fallback face are chosen for that script (never a face that has its letters but lacks its vowel
// signs) and CJK ideographs take the forms of the language written around them.
// Thread-safety: plain functions; the attribute list returned belongs to the caller.
#pragma once

#include <pango/pango.h>

#include <string_view>

namespace phorvex {

// The families of the sheet's texts for a Pango font description, in order.
const char* sheet_families();

// The face that carries the text of what is drawn without glyphs of its own.
const char* sheet_latin_family();

// A language attribute over every script run of the valid UTF-8 `text`; a run of a script
// without a language of its own (common punctuation alone), and a text of nothing but Latin
// letters, digits and common signs, are left to the layout's language (English).
PangoAttrList* script_language_attributes(std::string_view text);

}  // namespace phorvex
