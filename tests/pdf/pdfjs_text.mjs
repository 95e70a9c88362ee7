// Prints the text of every page of a PDF as pdf.js reads it: the text items of each page in the
// order pdf.js gives them, an item that ends a line followed by a line break. Used by the contact
// sheet tests as a third reader beside pdftotext and mutool.
// Usage: node pdfjs_text.mjs FILE.pdf
import { readFileSync } from 'node:fs';
import { getDocument } from 'pdfjs-dist/legacy/build/pdf.mjs';

const data = new Uint8Array(readFileSync(process.argv[2]));
const doc = await getDocument({ data, useSystemFonts: false, isEvalSupported: false, verbosity: 0 }).promise;
let out = '';
for (let n = 1; n <= doc.numPages; ++n) {
  const page = await doc.getPage(n);
  const content = await page.getTextContent();
  for (const item of content.items) {
    if (!('str' in item)) continue;
    out += item.str;
    if (item.hasEOL) out += '\n';
  }
  out += '\n\f';
}
process.stdout.write(out);
