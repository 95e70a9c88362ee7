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
export function keyAlphabetOf(by: Intl.Collator): Map<number, number> | null {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  // Keys stand for letters by their lower-case forms and put digit runs before letters: the
  // by must ignore case (some, such as the POSIX one, put capitals first) and agree.
  for (const x of letters) if (by.compare(x, x.toUpperCase()) !== 0) return null;
  if (by.compare("9", "a") >= 0) return null;
  const pairs: string[] = [];
  for (const x of letters) for (const y of letters) pairs.push(x + y);
  const lettersPlain = [...pairs].sort(by.compare).every((p, i) => p === pairs[i]);
  if (!lettersPlain) return null;
  const symbols: string[] = [];
  for (let c = 32; c < 127; c++) {
    const ch = String.fromCharCode(c);
    if (!/[0-9A-Za-z]/.test(ch)) symbols.push(ch);
  }
  symbols.sort(by.compare);
  const code = new Map<number, number>();
  let rank = 0;
  symbols.forEach((ch, i) => {
    if (i > 0 && by.compare(symbols[i - 1], ch) !== 0) rank++;
    // A symbol must sort before every digit and letter for the key to hold.
    if (by.compare(ch, "0") < 0 && by.compare(ch, "a") < 0) {
      code.set(ch.charCodeAt(0), 1 + rank);
    }
  });
  return code;
}

const keyAlphabet = keyAlphabetOf(collator);

// Key codes of the ASCII symbols that have one (0: none).
const symbolCodes = new Uint8Array(128);
keyAlphabet?.forEach((code, c) => (symbolCodes[c] = code));

const MAX_DIGIT_RUN = 40;

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

// Longer texts are compared by the collator.
const MAX_KEYED_LENGTH = 1000;

// Code units of the key being built; reused, since a whole library is keyed in one go. A plain
// array: some engines turn a typed array into arguments far more slowly.
const keyCodes: number[] = [];

// The key of a text, or null when it must be compared by the collator. Upper-case letters key as
// their lower-case forms (the collator ignores case). The key is made from the character codes in
// one go: a flat string, quick to make and to compare, which matters when a whole library is
// sorted.
export function textKey(text: string): string | null {
  if (keyAlphabet === null || text.length > MAX_KEYED_LENGTH) return null;
  keyCodes.length = 0;
  let i = 0;
  const n = text.length;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c >= 97 && c <= 122) {
      keyCodes.push(c);
      i++;
    } else if (c >= 65 && c <= 90) {
      keyCodes.push(c + 32);
      i++;
    } else if (isDigit(c)) {
      let end = i + 1;
      while (end < n && isDigit(text.charCodeAt(end))) end++;
      let start = i;
      while (start < end - 1 && text.charCodeAt(start) === 48) start++;
      if (end - start > MAX_DIGIT_RUN) return null;
      keyCodes.push(48 + end - start);
      for (let j = start; j < end; j++) keyCodes.push(text.charCodeAt(j));
      i = end;
    } else {
      const sym = c < 128 ? symbolCodes[c] : 0;
      if (sym === 0) return null;
      keyCodes.push(sym);
      i++;
    }
  }
  return String.fromCharCode.apply(null, keyCodes);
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
const DATE_DIGITS = [0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18];

export function dateNumber(date: string): number {
  if (
    date.length !== 19 ||
    date.charCodeAt(4) !== 58 ||
    date.charCodeAt(7) !== 58 ||
    date.charCodeAt(10) !== 32 ||
    date.charCodeAt(13) !== 58 ||
    date.charCodeAt(16) !== 58
  ) {
    return NaN;
  }
  let n = 0;
  for (let k = 0; k < DATE_DIGITS.length; k++) {
    const d = date.charCodeAt(DATE_DIGITS[k]) - 48;
    if (d < 0 || d > 9) return NaN;
    n = n * 10 + d;
  }
  return n;
}

// Dates of a list as numbers when every one is well-formed, else as their texts.
export function dateKeys(photos: readonly Photo[]): (number | string | null)[] {
  const numbers: (number | null)[] = [];
  for (const p of photos) {
    const n = p.dateTaken === null ? null : dateNumber(p.dateTaken);
    if (Number.isNaN(n)) return photos.map((q) => q.dateTaken);
    numbers.push(n);
  }
  return numbers;
}
