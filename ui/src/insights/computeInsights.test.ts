import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { computeInsights, insightBaseline } from "./computeInsights";
import { DAY_MS } from "./insightHelpers";
import type { Insight, InsightCompare } from "./insightTypes";
import { dateAt, shots, undated } from "./testShots";

const t0 = Date.UTC(2024, 0, 1, 9);
const HOUR = 3_600_000;
const nikon = { make: "NIKON CORPORATION", model: "NIKON Z 6" };
const canon = { make: "Canon", model: "Canon EOS R5" };
const canonR6 = { make: "Canon", model: "Canon EOS R6" };

function cards(type: string, scope: Photo[], opts: { all?: Photo[]; compare?: InsightCompare; now?: number } = {}) {
  return computeInsights(scope, opts.all ?? scope, opts.compare ?? "none", opts.now ?? t0).filter((c) => c.type === type);
}

function one(type: string, scope: Photo[], opts = {}): Insight {
  const found = cards(type, scope, opts);
  expect(found).toHaveLength(1);
  return found[0];
}

const text = (c: Insight) => [c.headline, c.detail ?? null];

describe("share detectors", () => {
  it("needs ten photos with the key", () => {
    expect(cards("body-share", undated(9, nikon))).toEqual([]);
    const c = one("body-share", undated(10, nikon));
    expect(text(c)).toEqual(["Every shot here is on the Nikon Z 6", null]);
    expect(c.strength).toBe(0.35);
  });

  it("names the top group's share and the count in use, or the baseline's share", () => {
    const scope = [...undated(6, nikon), ...undated(4, canon)];
    const c = one("body-share", scope);
    expect(text(c)).toEqual(["The Nikon Z 6 took 60% of these shots", "2 cameras in use."]);
    expect(c.strength).toBeCloseTo(0.69);
    const library = [...scope, ...undated(10, canon)];
    const vs = one("body-share", scope, { all: library, compare: "library" });
    expect(text(vs)).toEqual(["The Nikon Z 6 took 60% of these shots", "30% across your whole library."]);
    expect(vs.strength).toBeCloseTo(0.69 + 0.15);
    expect(vs.visual).toEqual({
      type: "shares",
      items: [
        { label: "Nikon Z 6", value: 0.6, baseline: 0.3 },
        { label: "Canon EOS R5", value: 0.4, baseline: 0.7 },
      ],
    });
  });

  it("counts lenses with their own words", () => {
    const c = one("lens-share", [...undated(8, { lens: "50mm" }), ...undated(2, { lens: "85mm" })]);
    expect(text(c)).toEqual(["The 50mm took 80% of these shots", "2 lenses in use."]);
    expect(text(one("lens-share", undated(10, { lens: "50mm" })))[0]).toBe("Every shot with a known lens here is on the 50mm");
  });
});

describe("phone-share", () => {
  it.each<[number, number, string | null]>([
    [15, 4, null],
    [16, 4, "Phones took 20% of these shots"],
    [20, 0, null],
    [0, 20, null],
  ])("%i camera and %i phone photos", (cameraCount, phoneCount, headline) => {
    const scope = [...undated(cameraCount, canon), ...undated(phoneCount, { make: "Apple", model: "iPhone 15" })];
    expect(cards("phone-share", scope).map((c) => c.headline)).toEqual(headline ? [headline] : []);
  });
});

describe("transition", () => {
  // The old body daily for 100 days, then the new one daily for 30 days.
  const history = (extra: Photo[] = [], newCount = 30) => [
    ...shots(40, canon, t0, 2.5 * DAY_MS),
    ...shots(newCount, nikon, t0 + 100 * DAY_MS, DAY_MS),
    ...extra,
  ];

  it("names the switch and that the old body was not used again", () => {
    const c = one("transition", history());
    expect(c.id).toBe("transition:Nikon Z 6");
    expect(text(c)).toEqual([
      "Moved from the Canon EOS R5 to the Nikon Z 6 in Apr 2024",
      "In its first 90 days it took 100% of your shots. The Canon EOS R5 wasn't used again.",
    ]);
  });

  it("a last use 10 hours after the switch reads as one day", () => {
    const c = one("transition", history(shots(1, canon, t0 + 100 * DAY_MS + 10 * HOUR, 0)));
    expect(c.detail).toBe("In its first 90 days it took 97% of your shots. The Canon EOS R5 stayed in use for another 1 day.");
  });

  it("needs two bodies of twenty photos", () => {
    expect(cards("transition", history([], 19))).toEqual([]);
  });
});

describe("retired and loyal", () => {
  it("retired: a body unused for over a year", () => {
    const scope = [...shots(20, canon, t0, DAY_MS), ...shots(20, nikon, t0 + 30 * DAY_MS, 20 * DAY_MS)];
    expect(text(one("retired", scope))).toEqual(["Haven't used the Canon EOS R5 since Jan 2024", "20 shots before that."]);
    expect(cards("retired", [...scope.slice(1)])).toEqual([]);
  });

  it("loyal: a body in every year of the scope", () => {
    const scope = shots(30, nikon, t0, 40 * DAY_MS);
    const c = one("loyal", scope);
    expect(text(c)).toEqual(["The Nikon Z 6 has been used every year since 2024", "30 shots across 4 years."]);
    expect(cards("loyal", scope.slice(0, 18))).toEqual([]);
  });
});

describe("pairing", () => {
  it.each<[number, boolean]>([
    [15, true],
    [14, false],
  ])("a lens with %i photos on one body while a second body of the make was in use", (lensCount, fires) => {
    const scope = [
      ...shots(lensCount, { ...canon, lens: "RF 35mm" }, t0, DAY_MS),
      ...shots(15, canonR6, t0, 0.9 * DAY_MS),
    ];
    const found = cards("pairing", scope);
    if (!fires) return expect(found).toEqual([]);
    expect(found.map(text)).toEqual([
      ["The RF 35mm only ever went on the Canon EOS R5", "Never on the Canon EOS R6, which was in use at the same time."],
    ]);
  });
});

describe("adoption", () => {
  it.each<[number, string | null]>([
    [100, "The 35mm took 50% of shots in its first 90 days, and has held at 92% since"],
    [50, null],
  ])("a new lens from day %i", (startDay, headline) => {
    const scope = [
      ...shots(200, { lens: "50mm" }, t0, DAY_MS),
      ...shots(200, { lens: "35mm" }, t0 + startDay * DAY_MS + HOUR, DAY_MS),
    ];
    expect(cards("adoption", scope).map((c) => c.headline)).toEqual(headline ? [headline] : []);
  });
});

describe("wear", () => {
  // 10,000 to 40,000 actuations over 100 days: 300 a day.
  const readings = (days: number) => {
    const photos = shots(11, nikon, t0, (days / 10) * DAY_MS);
    return photos.map((p, i) => ({ ...p, shutterCount: 10_000 + i * 3_000 }));
  };
  const peak = t0 + 100 * DAY_MS;

  it("projects the next milestone", () => {
    const c = one("wear", readings(100), { now: peak + 10 * DAY_MS });
    expect(text(c)).toEqual([
      "The Nikon Z 6 is at 40,000 actuations",
      "9,000 a month on average since Jan 2024. At that pace it reaches 50,000 around 2024.",
    ]);
    expect(c.visual?.type === "trend" && c.visual.projection?.v).toBe(50_000);
  });

  it("a milestone already past gets the last-seen sentence and no projection", () => {
    const c = one("wear", readings(100), { now: peak + 200 * DAY_MS });
    expect(c.detail).toBe("9,000 a month on average since Jan 2024. Last seen here in Apr 2024.");
    expect(c.visual?.type === "trend" && c.visual.projection).toBeUndefined();
  });

  it("needs thirty days of readings", () => {
    expect(cards("wear", readings(29))).toEqual([]);
  });
});

describe("format and look", () => {
  it("splits by camera when one shoots RAW and another JPEG", () => {
    const scope = [...undated(10, { ...nikon, extension: "NEF" }), ...undated(10, canon)];
    const c = one("format", scope);
    expect(text(c)).toEqual(["Some cameras shoot RAW, others JPEG", "Overall 50% RAW. Share of RAW per camera below."]);
    expect(c.strength).toBe(0.55);
  });

  it("a single camera keeps the sentence and shows no chart", () => {
    const scope = [...undated(5, { ...nikon, extension: "NEF" }), ...undated(15, nikon)];
    const c = one("format", scope);
    expect(text(c)).toEqual(["25% RAW, 75% JPEG or HEIC", "Share of RAW per camera below."]);
    expect(c.visual).toBeUndefined();
    expect(cards("format", scope.slice(1))).toEqual([]);
  });

  it("names the top look", () => {
    const fuji = { make: "FUJIFILM", model: "X-T4" };
    expect(text(one("look", undated(10, { ...fuji, lookName: "Classic Chrome" })))).toEqual([
      "Classic Chrome on every Fujifilm X-T4 shot that records a style",
      null,
    ]);
    const mixed = [...undated(6, { ...fuji, lookName: "Classic Chrome" }), ...undated(4, { ...fuji, lookName: "Velvia" })];
    expect(text(one("look", mixed))).toEqual(["Classic Chrome on 60% of Fujifilm X-T4 shots", "2 styles in use."]);
    expect(cards("look", mixed.slice(1))).toEqual([]);
  });
});

describe("session detectors", () => {
  const located = { gpsLat: 41.1, gpsLon: -8.6 };
  const session = (day: number, n: number, fields: Partial<Photo>) =>
    shots(n, fields, t0 + day * DAY_MS, 60_000);

  it("session-gps: one session mostly without positions", () => {
    const scope = [...session(0, 10, located), ...session(1, 10, located), ...session(2, 10, {})];
    expect(text(one("session-gps", scope))).toEqual([
      "One session is mostly missing location: 3 Jan 2024 (0%)",
      "Other sessions are 100% located on average. A GPS track can fill it in.",
    ]);
    const short = [...session(0, 9, located), ...session(1, 9, located), ...session(2, 9, {})];
    expect(cards("session-gps", short)).toEqual([]);
  });

  it("two-bodies: sessions with two cameras of three photos each", () => {
    const both = (day: number) => [...session(day, 3, canon), ...session(day, 3, nikon)];
    const c = one("two-bodies", [...both(0), ...both(1), ...both(2)]);
    expect(text(c)).toEqual(["You carried two cameras in 3 of 3 sessions", "Most often the Canon EOS R5 + Nikon Z 6."]);
    expect(cards("two-bodies", [...both(0), ...both(1)])).toEqual([]);
  });

  it.each<[number, string | null]>([
    [50, "Busiest session: 50 frames in 49 minutes"],
    [49, null],
  ])("busiest with %i photos", (n, headline) => {
    const scope = [...session(0, n, {}), ...session(1, 2, {}), ...session(2, 2, {})];
    expect(cards("busiest", scope).map((c) => c.headline)).toEqual(headline ? [headline] : []);
  });
});

describe("zoom-ends", () => {
  const zoom = (focals: number[]) => focals.map((focalLength) => undated(1, { lens: "24-70mm", focalLength })[0]);
  const ends = [...Array(12).fill(24), ...Array(8).fill(70)];

  it.each<[string, number[], string | null]>([
    ["a lens used at its ends", ends, "24mm or 70mm as recorded. You're using it like two primes."],
    ["zero readings are not its wide end", [...ends, 0, 0, 0], "24mm or 70mm as recorded. You're using it like two primes."],
    ["an all-zero lens", Array(25).fill(0), null],
    ["nineteen photos", ends.slice(1), null],
    ["a lens used in between", [...ends, ...Array(14).fill(50)], null],
  ])("%s", (_name, focals, detail) => {
    expect(cards("zoom-ends", zoom(focals)).map((c) => c.detail)).toEqual(detail ? [detail] : []);
  });
});

describe("ranking and baseline", () => {
  it("equal strengths keep the detector order", () => {
    const scope = [...undated(5, { ...nikon, extension: "NEF" }), ...undated(15, nikon)];
    const all = computeInsights(scope, scope, "none", t0);
    expect(all.map((c) => [c.type, c.strength])).toEqual([
      ["body-share", 0.35],
      ["format", 0.35],
    ]);
  });

  it("the previous period of a single instant is the day before it", () => {
    const at = t0 + 10 * DAY_MS;
    const scope = shots(3, nikon, at, 0);
    const library = [
      ...scope,
      ...shots(1, { filename: "inside" }, at - DAY_MS, 0),
      ...shots(1, { filename: "before" }, at - DAY_MS - 1000, 0),
      ...shots(1, { filename: "same" }, at, 0),
    ];
    expect(insightBaseline(scope, library, "previous")?.map((p) => p.filename)).toEqual(["inside"]);
    expect(insightBaseline(scope, scope, "previous")).toBeNull();
    expect(insightBaseline(undated(2, {}), library, "previous")).toBeNull();
    expect(dateAt(at)).toBe("2024:01:11 09:00:00");
  });
});
