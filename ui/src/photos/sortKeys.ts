// Sort keys of texts and dates: flat values whose plain order is the locale collator's order, made
// once per photo so that a whole library sorts quickly.
import type { Photo } from "../bridge/types";

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

// Sort keys. Comparing texts with the collator is too slow for a library of 100,000 photos, so a
// text made of printable ASCII gets a key string whose plain order is the collator's order:
// letters stand for themselves, each space or punctuation character for its rank in the
// collator's own order, and each digit run for its length and its digits without leading zeros.
// Texts that cannot be keyed (other characters, or a locale whose collator orders ASCII letters or
// symbols differently) are compared by the collator itself.
const keyAlphabet = (() => {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  const pairs: string[] = [];
  for (const x of letters) for (const y of letters) pairs.push(x + y);
  const lettersPlain = [...pairs].sort(collator.compare).every((p, i) => p === pairs[i]);
  if (!lettersPlain) return null;
  const symbols: string[] = [];
  for (let c = 32; c < 127; c++) {
    const ch = String.fromCharCode(c);
    if (!/[0-9A-Za-z]/.test(ch)) symbols.push(ch);
  }
  symbols.sort(collator.compare);
  const code = new Map<number, number>();
  let rank = 0;
  symbols.forEach((ch, i) => {
    if (i > 0 && collator.compare(symbols[i - 1], ch) !== 0) rank++;
    // A symbol must sort before every digit and letter for the key to hold.
    if (collator.compare(ch, "0") < 0 && collator.compare(ch, "a") < 0) {
      code.set(ch.charCodeAt(0), 1 + rank);
    }
  });
  return code;
})();

const MAX_DIGIT_RUN = 40;

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

// Longer texts are compared by the collator.
const MAX_KEYED_LENGTH = 1000;

// Code units of the key being built; reused, since a whole library is keyed in one go.
const keyCodes = new Uint16Array(MAX_KEYED_LENGTH * 2);

// The key of a text, or null when it must be compared by the collator. Upper-case letters key as
// their lower-case forms (the collator ignores case). The key is made from the character codes in
// one go: a flat string, quick to make and to compare, which matters when a whole library is
// sorted.
export function textKey(text: string): string | null {
  if (keyAlphabet === null || text.length > MAX_KEYED_LENGTH) return null;
  let k = 0;
  let i = 0;
  const n = text.length;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c >= 97 && c <= 122) {
      keyCodes[k++] = c;
      i++;
    } else if (c >= 65 && c <= 90) {
      keyCodes[k++] = c + 32;
      i++;
    } else if (isDigit(c)) {
      let end = i + 1;
      while (end < n && isDigit(text.charCodeAt(end))) end++;
      let start = i;
      while (start < end - 1 && text.charCodeAt(start) === 48) start++;
      if (end - start > MAX_DIGIT_RUN) return null;
      keyCodes[k++] = 48 + end - start;
      for (let j = start; j < end; j++) keyCodes[k++] = text.charCodeAt(j);
      i = end;
    } else {
      const sym = keyAlphabet.get(c);
      if (sym === undefined) return null;
      keyCodes[k++] = sym;
      i++;
    }
  }
  return String.fromCharCode.apply(null, keyCodes.subarray(0, k) as unknown as number[]);
}

export interface TextValue {
  text: string;
  key: string | null;
  lower: string | null; // made when first compared by the collator
}

export function textValue(text: string): TextValue {
  return { text, key: textKey(text), lower: null };
}

function lowerOf(v: TextValue): string {
  if (v.lower === null) v.lower = v.text.toLowerCase();
  return v.lower;
}

export function compareTextValues(a: TextValue, b: TextValue): number {
  const ka = a.key;
  const kb = b.key;
  if (ka !== null && kb !== null) return ka < kb ? -1 : ka > kb ? 1 : 0;
  return collator.compare(lowerOf(a), lowerOf(b));
}

// The collator's order of two texts: numeric digit runs, case and accents ignored.
export function compareText(a: string, b: string): number {
  return compareTextValues(textValue(a), textValue(b));
}

// A catalog date "YYYY:MM:DD HH:MM:SS" as the number YYYYMMDDHHMMSS, or NaN for any other text.
// For well-formed dates the numbers keep the plain text order and compare much faster.
export function dateNumber(date: string): number {
  if (date.length !== 19) return NaN;
  let n = 0;
  for (let i = 0; i < 19; i++) {
    const c = date.charCodeAt(i);
    if (i === 4 || i === 7 || i === 13 || i === 16) {
      if (c !== 58) return NaN;
    } else if (i === 10) {
      if (c !== 32) return NaN;
    } else if (isDigit(c)) {
      n = n * 10 + (c - 48);
    } else {
      return NaN;
    }
  }
  return n;
}

// Dates of a list as numbers when every one is well-formed, else as their texts.
export function dateKeys(photos: readonly Photo[]): (number | string | null)[] {
  const numbers = photos.map((p) => (p.dateTaken === null ? null : dateNumber(p.dateTaken)));
  if (numbers.every((n) => n === null || !Number.isNaN(n))) return numbers;
  return photos.map((p) => p.dateTaken);
}
