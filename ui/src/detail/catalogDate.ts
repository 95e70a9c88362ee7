// Catalog dates: "YYYY:MM:DD HH:MM:SS" texts without a time zone. They are handled as plain
// calendar date-times: a parsed value is a Date whose UTC fields are the wall-clock fields, so no
// local time zone or daylight-saving change can move them.

const CATALOG_FORM = /^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2}):(\d{2})$/;
const INPUT_FORM = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$/;

function calendarDate(parts: string[]): Date | null {
  const [year, month, day, hour, minute, second] = parts.map(Number);
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return null;
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  d.setUTCHours(hour, minute, second, 0);
  // Impossible days (30 February, 29 February outside a leap year) roll over: refuse them.
  if (d.getUTCFullYear() !== year || d.getUTCMonth() !== month - 1 || d.getUTCDate() !== day) return null;
  return d;
}

export function parseCatalogDate(text: string | null | undefined): Date | null {
  const m = CATALOG_FORM.exec((text ?? "").trim());
  return m ? calendarDate(m.slice(1)) : null;
}

const two = (n: number) => String(n).padStart(2, "0");

export function formatCatalogDate(d: Date): string {
  return (
    `${String(d.getUTCFullYear()).padStart(4, "0")}:${two(d.getUTCMonth() + 1)}:${two(d.getUTCDate())} ` +
    `${two(d.getUTCHours())}:${two(d.getUTCMinutes())}:${two(d.getUTCSeconds())}`
  );
}

// The date moved by `seconds`, or null when the text is not a date or the result leaves the years
// the text can hold.
export function shiftCatalogDate(text: string | null | undefined, seconds: number): string | null {
  const d = parseCatalogDate(text);
  if (!d) return null;
  const shifted = new Date(d.getTime() + seconds * 1000);
  const year = shifted.getUTCFullYear();
  if (Number.isNaN(shifted.getTime()) || year < 0 || year > 9999) return null;
  return formatCatalogDate(shifted);
}

// The value of a date-time input ("YYYY-MM-DDTHH:MM:SS"), empty for no usable date.
export function catalogDateToInput(text: string | null | undefined): string {
  const d = parseCatalogDate(text);
  if (!d) return "";
  return formatCatalogDate(d).replace(/^(\d{4}):(\d{2}):(\d{2}) /, "$1-$2-$3T");
}

// A date-time input's value in catalog form; the input may leave out the seconds.
export function inputToCatalogDate(text: string): string | null {
  // Some engines write whole seconds with a fraction (".000"); catalog dates have none.
  let t = text.trim().replace(/(T\d{2}:\d{2}:\d{2})\.\d+$/, "$1");
  if (t === "") return null;
  if (!/:\d{2}:\d{2}$/.test(t)) t += ":00";
  const m = INPUT_FORM.exec(t);
  const d = m ? calendarDate(m.slice(1)) : null;
  return d ? formatCatalogDate(d) : null;
}
