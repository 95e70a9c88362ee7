// Prints the text of every page of a PDF as pdf.js reads it: the text items of each page in the
// order pdf.js gives them, an item that ends a line followed by a line break. Used by the contact
// sheet tests as a third reader beside pdftotext and mutool.
// Usage: node pdfjs_text.mjs FILE.pdf... (the texts of several files are separated by U+0001)
import { readFileSync } from 'node:fs';
import { getDocument } from 'pdfjs-dist/legacy/build/pdf.mjs';

const texts = [];
for (const file of process.argv.slice(2)) {
  const data = new Uint8Array(readFileSync(file));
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
  texts.push(out);
  await doc.destroy();
}
process.stdout.write(texts.join('\u0001'));
