import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { DAY_MS } from "../insights/insightHelpers";
import { shots, undated } from "../insights/testShots";
import { photo } from "../photos/testPhotos";
import { bucketIndex, bucketUnit, buildGearTimeline, timelineBuckets } from "./gearTimeline";
import { fileSizeRows, shownRows, sizeTotals, statCharts } from "./statCharts";

const chart = (photos: Photo[], title: string) => statCharts(photos).find((c) => c.title === title)!;

describe("chart counting", () => {
  it("labels cameras by their full text and counts unknowns", () => {
    const photos = [
      photo(1, { make: "NIKON CORPORATION", model: "NIKON Z 6" }),
      photo(2, { make: "NIKON CORPORATION", model: "NIKON Z 6" }),
      photo(3, { make: "Canon", model: "" }),
      photo(4, { make: "", model: "" }),
      photo(5, { model: "X100V" }),
    ];
    expect(chart(photos, "CAMERA").rows).toEqual([
      { label: "NIKON CORPORATION NIKON Z 6", count: 2 },
      { label: "Canon", count: 1 },
      { label: "Unknown", count: 1 },
      { label: "X100V", count: 1 },
    ]);
  });

  it.each<[string, Partial<Photo>, string]>([
    ["APERTURE", { aperture: 2.8 }, "f/2.8"],
    ["SHUTTER SPEED", { shutterSpeed: 0.004 }, "1/250s"],
    ["ISO", { iso: 400 }, "ISO 400"],
    ["FOCAL LENGTH", { focalLength: 35 }, "35mm"],
    ["RESOLUTION", { width: 6000, height: 4000 }, "6000 × 4000"],
    ["RESOLUTION", { width: 6000 }, "Unknown"],
    ["LENS", { lens: "" }, ""],
    ["LENS", {}, "Unknown"],
  ])("%s of %o", (title, fields, label) => {
    expect(chart([photo(1, fields)], title).rows).toEqual([{ label, count: 1 }]);
  });

  it("file sizes fall in buckets listed in order, unknown last", () => {
    const sizes = [null, 60_000_000, 999_999, 1_000_000, 4_999_999, 5_000_000];
    expect(fileSizeRows(sizes.map((fileSize, i) => photo(i, { fileSize })))).toEqual([
      { label: "< 1 MB", count: 1 },
      { label: "1–5 MB", count: 2 },
      { label: "5–10 MB", count: 1 },
      { label: "50+ MB", count: 1 },
      { label: "Unknown", count: 1 },
    ]);
  });

  it("totals count only known sizes", () => {
    expect(sizeTotals([photo(1), photo(2)])).toEqual({ total: 0, average: 0, known: 0 });
    expect(sizeTotals([photo(1, { fileSize: 1000 }), photo(2, { fileSize: 3000 }), photo(3)])).toEqual({
      total: 4000,
      average: 2000,
      known: 2,
    });
  });

  it("eleven lenses show eight rows and three more", () => {
    const photos = Array.from({ length: 11 }, (_, i) => photo(i, { lens: `Lens ${String.fromCharCode(65 + i)}` }));
    const { rows, limit } = chart(photos, "LENS");
    const { shown, more, max } = shownRows(rows, limit);
    expect([shown.length, more, max]).toEqual([8, 3, 1]);
    expect(shown[0].label).toBe("Lens A");
  });
});

describe("gear timeline", () => {
  const t0 = Date.UTC(2024, 2, 10, 12);
  const nikon = { make: "NIKON CORPORATION", model: "NIKON Z 6", lens: "50mm" };

  it.each<[number, number]>([
    [99, 0],
    [100, 2],
  ])("%i dated photos leave %i outliers", (n, outliers) => {
    const timeline = buildGearTimeline(shots(n, nikon, t0, DAY_MS / 4))!;
    expect(timeline.outliers).toBe(outliers);
  });

  it("photos sharing a boundary instant stay", () => {
    const photos = [...shots(2, nikon, t0, 0), ...shots(98, nikon, t0 + DAY_MS, 1000), ...shots(2, nikon, t0 + 2 * DAY_MS, 0)];
    // 102 photos: k = 1, and both ends are held by two photos each.
    expect(buildGearTimeline(photos)!.outliers).toBe(0);
  });

  it.each<[number, string]>([
    [60, "day"],
    [61, "month"],
    [1460, "month"],
    [1461, "quarter"],
  ])("a span of %i days uses %s buckets", (days, unit) => {
    expect(bucketUnit(days * DAY_MS)).toBe(unit);
  });

  it("buckets and their labels", () => {
    const days = timelineBuckets(Date.UTC(2024, 0, 30, 23), Date.UTC(2024, 1, 1, 1), "day");
    expect(days.map((b) => b.label)).toEqual(["30 Jan 2024", "31 Jan 2024", "1 Feb 2024"]);
    const quarters = timelineBuckets(Date.UTC(2023, 4, 5), Date.UTC(2024, 0, 1), "quarter");
    expect(quarters.map((b) => b.label)).toEqual(["Q2 2023", "Q3 2023", "Q4 2023", "Q1 2024"]);
    const months = timelineBuckets(Date.UTC(2023, 10, 5), Date.UTC(2024, 1, 1), "month");
    expect(months.map((b) => b.label)).toEqual(["Nov 2023", "Dec 2023", "Jan 2024", "Feb 2024"]);
    expect(
      [Date.UTC(2023, 10, 30, 23), Date.UTC(2023, 11, 1), Date.UTC(2024, 1, 1)].map((t) => bucketIndex(months, t)),
    ).toEqual([0, 1, 3]);
  });

  it("lanes by total, ties in order of first use; single or undated photos give none", () => {
    const photos = [
      ...shots(3, { make: "Canon", model: "Canon EOS R5" }, t0, DAY_MS),
      ...shots(2, { make: "Sony", model: "A1", lens: "FE 85mm" }, t0 + DAY_MS, DAY_MS),
      ...shots(2, { make: "Leica", model: "Q3" }, t0, DAY_MS),
    ];
    const timeline = buildGearTimeline(photos)!;
    expect(timeline.lanes.map((l) => [l.kind, l.name, l.total])).toEqual([
      ["body", "Canon EOS R5", 3],
      ["body", "Leica Q3", 2],
      ["body", "Sony A1", 2],
      ["lens", "FE 85mm", 2],
    ]);
    expect(timeline.lanes[0].counts).toEqual([1, 1, 1]);
    expect(buildGearTimeline(shots(1, nikon, t0, 0))).toBeNull();
    expect(buildGearTimeline([...undated(5, nikon), ...shots(1, nikon, t0, 0)])).toBeNull();
    expect(buildGearTimeline(shots(5, {}, t0, DAY_MS))).toBeNull();
  });
});
