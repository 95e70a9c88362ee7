// The output helpers: CSV columns and encoding, contact-sheet columns, rename templates and the
// export dialog's privacy summary.
import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import { contactSheetColumns, contactSheetInputs } from "./contactSheet";
import { csvColumns, csvEncode, photosCsv } from "./csv";
import { privacySummary, unsavedEditsNote } from "./privacy";
import { cleanNamePart, expandRenameTemplate, insertToken, renameRows } from "./renameTemplate";

const full = photo(7, {
  filename: "DSCF0007.RAF",
  path: "/photos/Paris, day 1/DSCF0007.RAF",
  extension: "RAF",
  make: "FUJIFILM",
  model: "X100V",
  lens: "XF23mmF2 R WR",
  dateTaken: "2024:06:15 18:43:13",
  gpsLat: 48.85661,
  gpsLon: -122.4194,
  aperture: 2,
  shutterSpeed: 0.004,
  iso: 200,
  focalLength: 23,
  width: 6240,
  height: 4160,
  place: "Paris, Île-de-France, France",
  keywords: ["New York", "street"],
  copyright: "© 2024 A. Person",
  artist: "A. Person",
});

describe("csvColumns", () => {
  it("has the 18 headers in order", () => {
    expect(csvColumns.map((c) => c.header)).toEqual([
      "Filename", "Date Taken", "Make", "Model", "Lens", "Focal Length", "Aperture", "Shutter Speed", "ISO",
      "GPS Latitude", "GPS Longitude", "Place", "Keywords", "Copyright", "Artist", "Width", "Height", "File Path",
    ]);
  });

  it.each([
    ["a full photo", full, [
      "DSCF0007.RAF", "2024-06-15 18:43:13", "FUJIFILM", "X100V", "XF23mmF2 R WR", "23mm", "f/2", "1/250s", "200",
      "48.85661", "-122.4194", "Paris, Île-de-France, France", "New York; street", "© 2024 A. Person", "A. Person",
      "6240", "4160", "/photos/Paris, day 1/DSCF0007.RAF",
    ]],
    ["an empty photo", photo(1), [
      "IMG_1.JPG", "Unknown date", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "/photos/IMG_1.JPG",
    ]],
  ])("writes %s", (_what, p, expected) => {
    expect(csvColumns.map((c) => c.value(p))).toEqual(expected);
  });
});

describe("csvEncode", () => {
  it.each([
    ["plain", [["a", "b"]], "a,b\r\n"],
    ["comma", [["a,b"]], '"a,b"\r\n'],
    ["quote doubled", [['say "hi"']], '"say ""hi"""\r\n'],
    ["line feed", [["a\nb"]], '"a\nb"\r\n'],
    ["carriage return", [["a\rb"]], '"a\rb"\r\n'],
    ["blanks only stay bare", [["   "]], "   \r\n"],
    ["a leading minus gets no prefix", [["-122.4194", "=1+1"]], "-122.4194,=1+1\r\n"],
    ["every row ends in CR LF", [["a"], ["b"], ["c"]], "a\r\nb\r\nc\r\n"],
    ["no rows", [], ""],
  ])("%s", (_what, rows, expected) => {
    expect(csvEncode(rows)).toBe(expected);
  });

  it("writes a header and one row per photo, without a byte-order mark", () => {
    const text = photosCsv([photo(1), photo(2)]);
    expect(text.split("\r\n")).toHaveLength(4);
    expect(text.charCodeAt(0)).toBe("F".charCodeAt(0));
  });
});

describe("contactSheetColumns", () => {
  it.each([
    ["a full photo", full, [
      "DSCF0007.RAF", "2024-06-15 18:43:13", "FUJIFILM X100V", "XF23mmF2 R WR", "23mm", "f/2 · 1/250s · ISO 200",
      "Paris, Île-de-France, France", "New York, street", "© 2024 A. Person · A. Person", "6240 × 4160",
    ]],
    ["an empty photo", photo(1), [
      "IMG_1.JPG", "Unknown date", "—", "—", "—", "—", "No GPS data", "—", "—", "—",
    ]],
    ["partial values", photo(2, { model: "X100V", iso: 800, place: "", artist: "B", width: 10 }), [
      "IMG_2.JPG", "Unknown date", "X100V", "—", "—", "ISO 800", "—", "—", "B", "—",
    ]],
  ])("writes %s", (_what, p, expected) => {
    expect(contactSheetColumns.map((c) => c.value(p))).toEqual(expected);
  });

  it("sends captions for the grid and columns with headers for the table", () => {
    expect(contactSheetInputs([full], "classic")).toEqual({
      photos: [{ id: 7, captionLines: ["DSCF0007.RAF", "2024-06-15 18:43:13"], columns: [] }],
      columnHeaders: [],
    });
    const table = contactSheetInputs([full], "table");
    expect(table.columnHeaders).toEqual([
      "Filename", "Date", "Camera", "Lens", "Focal Length", "Exposure", "Place", "Keywords", "Credit", "Dimensions",
    ]);
    expect(table.photos[0].captionLines).toEqual([]);
    expect(table.photos[0].columns).toHaveLength(10);
  });
});

describe("expandRenameTemplate", () => {
  it.each([
    ["{date}_{time}", full, 1, "20240615_184313"],
    ["{date}_{time}", photo(1), 1, "unknown-date_000000"],
    ["{date}_{time}", photo(1, { dateTaken: "2024:06:15" }), 1, "20240615_000000"],
    ["{make}", photo(1, { make: "A/B" }), 1, "A/B"],
    ["{make}-{lens}", photo(1), 1, "UnknownMake-UnknownLens"],
    ["{lens}", full, 1, "XF23mmF2"],
    ["{location}", full, 1, "Paris"],
    ["{location}", photo(1, { place: ", France", gpsLat: 1, gpsLon: 2 }), 1, "GeoTagged"],
    ["{location}", photo(1, { gpsLat: 1, gpsLon: null }), 1, "NoLocation"],
    ["{location}", photo(1, { place: "  São Paulo: Centro , Brazil" }), 1, "São-Paulo-Centro"],
    ["{keyword}", full, 1, "New-York"],
    ["{keyword}", photo(1, { keywords: ['/:*?"<>|'] }), 1, "untagged"],
    ["{keyword}", photo(1), 1, "untagged"],
    ["{orig}", full, 1, "DSCF0007"],
    ["{orig}", photo(1, { filename: "README" }), 1, "README"],
    ["{seq}", photo(1), 7, "007"],
    ["{seq}", photo(1), 1000, "1000"],
    ["{Seq}_{nope}_{seq", photo(1), 2, "{Seq}_{nope}_{seq"],
  ])("%s for photo %# gives its value", (template, p, position, expected) => {
    expect(expandRenameTemplate(template, p, position)).toBe(expected);
  });

  it("cleans like a file name part", () => {
    expect(cleanNamePart(" a\tb  c\\d ")).toBe("a-b-cd");
  });
});

describe("renameRows", () => {
  it("adds the extension and marks names that collide", () => {
    const rows = renameRows([photo(1, { make: "X" }), photo(2, { make: "X" }), photo(3, { make: "Y" })], "{make}");
    expect(rows.map((r) => [r.oldName, r.newFilename, r.conflict])).toEqual([
      ["IMG_1.JPG", "X.JPG", true],
      ["IMG_2.JPG", "X.JPG", true],
      ["IMG_3.JPG", "Y.JPG", false],
    ]);
    expect(renameRows([photo(1), photo(2)], "{make}_{seq}").some((r) => r.conflict)).toBe(false);
  });

  it.each([
    ["abc", "{seq}", 1, "a{seq}bc", 6],
    ["abc", "{seq}", null, "abc{seq}", 8],
    ["", "{date}", 5, "{date}", 6],
  ])("inserts a token into %j at the caret", (text, token, caret, expected, after) => {
    expect(insertToken(text, token, caret)).toEqual({ text: expected, caret: after });
  });
});

describe("privacySummary", () => {
  const gps = { gpsLat: 1, gpsLon: 2 };
  it.each([
    [[photo(1), photo(2)], ""],
    [[photo(1, gps), photo(2)], "1 of 2 still has GPS data"],
    [[photo(1, gps), photo(2, gps), photo(3, { gpsLat: 1 })], "2 of 3 still have GPS data"],
    [[photo(1, { hasSerialNumbers: true })], "1 still carries a camera or lens serial number"],
    [
      [photo(1, { ...gps, hasSerialNumbers: true }), photo(2, { hasSerialNumbers: true })],
      "1 of 2 still has GPS data · 2 still carry a camera or lens serial number",
    ],
  ])("%#", (targets, expected) => {
    expect(privacySummary(targets)).toBe(expected);
  });

  it.each([
    [[photo(1)], null],
    [[photo(1, { dirty: true }), photo(2)], "1 of 2 selected photo has unsaved edits — save it first to include those changes in the export."],
    [[photo(1, { dirty: true }), photo(2, { dirty: true })], "2 of 2 selected photos have unsaved edits — save them first to include those changes in the export."],
  ])("unsaved edits %#", (targets, expected) => {
    expect(unsavedEditsNote(targets)).toBe(expected);
  });
});
