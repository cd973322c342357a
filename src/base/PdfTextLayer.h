#pragma once

// The text layer of the PDF files Qt's writer makes. Its subsetted fonts name
// each glyph's character by the lowest code point the font maps to that
// glyph, and the CJK fonts map radicals to the glyphs of their ideographs: 示
// is named U+2F70 (⽰), 角 U+2EC6 (⻆), a space U+0009 (tab). Copying or
// searching the text of such a file finds the wrong characters although the
// printed glyphs are right. repairToUnicode renames them in place.

#include <QString>

namespace PdfTextLayer {

// The character a PDF's character map should name for code point c: the
// unified ideograph of a radical that shares its glyph, a space for a tab,
// else c itself.
char32_t namedCharacter(char32_t c);

// Rewrites the character names (ToUnicode maps) in the PDF file at path,
// each name in place with the same length, so the file's offsets stay valid.
// False when the file cannot be read or written.
bool repairToUnicode(const QString &path);

} // namespace PdfTextLayer
