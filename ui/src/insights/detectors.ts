// The fifteen insight detectors, in the order the cards are assembled. Each reads the context
// and gives its cards; missing values only leave photos out.
import type { Photo } from "../bridge/types";
import { roundTo } from "../format/format";
import {
  between,
  bodyName,
  captureInstant,
  captureYear,
  type DatedPhoto,
  groupInstants,
  instantsWithin,
  countNoun,
  DAY_MS,
  datedPhotos,
  durationText,
  firstAtOrAfter,
  formatKind,
  groupedNumber,
  groupPhotos,
  isPhone,
  keyShares,
  narrowedGroups,
  phoneCounts,
  lensName,
  monthLabel,
  percentText,
  sessionLabel,
  timeOrdered,
  utcYear,
  type GearGroup,
  type ShootingSession,
} from "./insightHelpers";
import type { Insight, InsightContext, InsightType, ShareItem, TrendPoint } from "./insightTypes";

type Detector = (ctx: InsightContext) => Insight[];
type Key = (p: Photo) => string | null;

const ids = (photos: readonly Photo[]) => photos.map((p) => p.id);

function baselinePhrase(ctx: InsightContext): string {
  return ctx.compare === "library" ? "your whole library" : "the previous period";
}

// The detector's own cards, strongest first (ties keep their order), at most `keep`.
function strongest(cards: Insight[], keep: number): Insight[] {
  return cards.sort((a, b) => b.strength - a.strength).slice(0, keep);
}

function gearCard(type: InsightType, name: string, card: Omit<Insight, "type" | "id">): Insight {
  return { type, id: `${type}:${name}`, ...card };
}

function shareDetector(type: InsightType, key: Key, word: string, what: string): Detector {
  return (ctx) => {
    const groups = groupPhotos(ctx.scope, key);
    const total = groups.reduce((n, g) => n + g.photos.length, 0);
    if (groups.length === 0 || total < 10) return [];
    const top = groups[0];
    const share = top.photos.length / total;
    const base = ctx.baseline ? keyShares(ctx.baseline, key) : null;
    const items: ShareItem[] = groups.slice(0, 5).map((g) => ({
      label: g.name,
      value: g.photos.length / total,
      ...(base ? { baseline: base.get(g.name) ?? 0 } : {}),
    }));
    let headline: string;
    let strength: number;
    let detail: string | undefined;
    if (groups.length === 1) {
      headline = `Every ${what} here is on the ${top.name}`;
      strength = 0.35;
    } else {
      headline = `The ${top.name} took ${percentText(share)} of these shots`;
      strength = 0.45 + share * 0.4;
    }
    if (base) {
      const b = base.get(top.name) ?? 0;
      detail = `${percentText(b)} across ${baselinePhrase(ctx)}.`;
      strength += Math.min(0.2, Math.abs(share - b) * 0.5);
    } else if (groups.length > 1) {
      detail = `${countNoun(groups.length, word)} in use.`;
    }
    return [
      { type, id: type, headline, detail, strength, photoIds: ids(top.photos), visual: { type: "shares", items } },
    ];
  };
}

const phoneShare: Detector = (ctx) => {
  const { withMake, phones } = phoneCounts(ctx.scope);
  if (phones.length === 0 || phones.length === withMake || withMake < 20) return [];
  const r = phones.length / withMake;
  let b: number | null = null;
  if (ctx.baseline) {
    const base = phoneCounts(ctx.baseline);
    b = base.phones.length / Math.max(1, base.withMake);
  }
  const item = (label: string, value: number, baseline: number | null): ShareItem =>
    baseline === null ? { label, value } : { label, value, baseline };
  return [
    {
      type: "phone-share",
      id: "phone-share",
      headline: `Phones took ${percentText(r)} of these shots`,
      detail: b === null ? undefined : `${percentText(b)} across ${baselinePhrase(ctx)}.`,
      strength: 0.45 + Math.min(0.2, r * 0.4),
      photoIds: ids(phones),
      visual: {
        type: "shares",
        items: [
          item("Camera", 1 - r, b === null ? null : 1 - b),
          item("Phone", r, b),
        ],
      },
    },
  ];
};

// The dated photos from `from` (included) up to `to` (excluded): how many, and how many of them
// have `name` as their key.
function countBetween(dated: readonly DatedPhoto[], from: number, to: number, name: string, key: Key) {
  const end = firstAtOrAfter(dated, to);
  let named = 0;
  let i = firstAtOrAfter(dated, from);
  const all = end - i;
  for (; i < end; i++) if (key(dated[i].photo) === name) named++;
  return { all, named };
}

const transition: Detector = (ctx) => {
  if (ctx.scopeStart === null) return [];
  const dated = datedPhotos(ctx.scope).filter((d) => bodyName(d.photo) !== null && !isPhone(d.photo));
  // Groups of the time-ordered photos: each group's first photo is its first use.
  const candidates = narrowedGroups(timeOrdered(ctx.scope), bodyName, (p) => !isPhone(p))
    .filter((g) => g.photos.length >= 20)
    .map((g) => ({ ...g, first: captureInstant(g.photos[0]) as number, last: captureInstant(g.photos[g.photos.length - 1]) }));
  if (candidates.length < 2) return [];
  const cards: Insight[] = [];
  for (const fresh of candidates) {
    const a = fresh.first;
    if (a - ctx.scopeStart < 30 * DAY_MS) continue;
    const window90 = countBetween(dated, a, a + 90 * DAY_MS, fresh.name, bodyName);
    if (window90.all < 20) continue;
    const s = window90.named / window90.all;
    if (s < 0.5) continue;
    const prior = between(dated, a - 180 * DAY_MS, a).map((d) => d.photo);
    const old = groupPhotos(prior, bodyName).find((g) => g.name !== fresh.name);
    if (!old) continue;
    const last = candidates.find((g) => g.name === old.name)?.last ?? null;
    const before = countBetween(dated, a - 365 * DAY_MS, a, old.name, bodyName);
    const after = countBetween(dated, a, a + 365 * DAY_MS, old.name, bodyName);
    const f = before.named;
    const p = after.named;
    if (f < 10 || p > f / 2 || p / Math.max(1, after.all) > f / Math.max(1, before.all) / 2) continue;
    const tail =
      last !== null && last > a
        ? ` The ${old.name} stayed in use for another ${durationText(last - a)}.`
        : ` The ${old.name} wasn't used again.`;
    cards.push(
      gearCard("transition", fresh.name, {
        headline: `Moved from the ${old.name} to the ${fresh.name} in ${monthLabel(a)}`,
        detail: `In its first 90 days it took ${percentText(s)} of your shots.${tail}`,
        strength: 0.6 + s * 0.35,
        photoIds: ids(fresh.photos),
      }),
    );
  }
  return strongest(cards, 3);
};

const bodyAndLensGroups = (photos: readonly Photo[]) => [
  ...groupPhotos(photos, bodyName),
  ...groupPhotos(photos, lensName),
];

const retired: Detector = (ctx) => {
  const { scopeStart, scopeEnd } = ctx;
  if (scopeStart === null || scopeEnd === null || scopeEnd - scopeStart < 365 * DAY_MS) return [];
  const cutoff = scopeEnd - 365 * DAY_MS;
  const candidates = bodyAndLensGroups(ctx.scope)
    .filter((g) => g.photos.length >= 20 && g.last !== null && g.last < cutoff)
    .sort((a, b) => b.photos.length - a.photos.length);
  if (candidates.length === 0) return [];
  const lastUse = (g: GearGroup) => monthLabel(g.last as number);
  const one = candidates.length === 1;
  return [
    {
      type: "retired",
      id: "retired",
      headline: one
        ? `Haven't used the ${candidates[0].name} since ${lastUse(candidates[0])}`
        : `${candidates.length} pieces of gear haven't been used in over a year`,
      detail: one
        ? `${countNoun(candidates[0].photos.length, "shot")} before that.`
        : candidates
            .slice(0, 3)
            .map((g) => `${g.name} (last used ${lastUse(g)})`)
            .join(" · "),
      strength: 0.5 + Math.min(0.2, candidates.length * 0.05),
      photoIds: candidates.flatMap((g) => ids(g.photos)),
    },
  ];
};


const loyal: Detector = (ctx) => {
  const yearsOf = (photos: readonly Photo[]) => {
    const years = new Set<number>();
    for (const p of photos) {
      const y = captureYear(p);
      if (y !== null) years.add(y);
    }
    return years;
  };
  const years = [...yearsOf(ctx.scope)].sort((a, b) => a - b);
  if (years.length < 3) return [];
  const span = years[years.length - 1] - years[0] + 1;
  if (span < 3) return [];
  const candidates = bodyAndLensGroups(ctx.scope).filter((g) => {
    const own = yearsOf(g.photos);
    return years.every((y) => own.has(y));
  });
  if (candidates.length === 0) return [];
  const first = candidates[0];
  return [
    {
      type: "loyal",
      id: "loyal",
      headline: `The ${first.name} has been used every year since ${years[0]}`,
      detail:
        candidates.length > 1
          ? `Also every year: ${candidates
              .slice(1, 3)
              .map((g) => g.name)
              .join(", ")}.`
          : `${countNoun(first.photos.length, "shot")} across ${span} years.`,
      strength: 0.5 + Math.min(0.3, span * 0.04),
      photoIds: ids(first.photos),
    },
  ];
};

const pairing: Detector = (ctx) => {
  const bodies = groupPhotos(ctx.scope, bodyName);
  if (bodies.length < 2) return [];
  const cards: Insight[] = [];
  for (const lens of groupPhotos(ctx.scope, lensName)) {
    if (lens.photos.length < 15 || lens.first === null || lens.last === null) continue;
    const on = new Set<string>();
    for (const p of lens.photos) {
      const body = bodyName(p);
      if (body !== null) on.add(body);
    }
    if (on.size !== 1) continue;
    const [pair] = on;
    const make = lens.photos[0].make;
    const { first, last } = lens;
    const other = bodies.find((b) => {
      if (b.name === pair || b.photos[0].make !== make) return false;
      return instantsWithin(groupInstants(b), first, last) >= 15;
    });
    if (!other) continue;
    cards.push(
      gearCard("pairing", lens.name, {
        headline: `The ${lens.name} only ever went on the ${pair}`,
        detail: `Never on the ${other.name}, which was in use at the same time.`,
        strength: 0.45 + Math.min(0.15, lens.photos.length / 1000),
        photoIds: ids(lens.photos),
      }),
    );
  }
  return strongest(cards, 2);
};

const adoption: Detector = (ctx) => {
  if (ctx.scopeStart === null || ctx.scopeEnd === null) return [];
  const dated = datedPhotos(ctx.scope).filter((d) => lensName(d.photo) !== null);
  const cards: Insight[] = [];
  for (const lens of groupPhotos(
    dated.map((d) => d.photo),
    lensName,
  )) {
    const first = lens.first as number;
    if (lens.photos.length < 30 || first - ctx.scopeStart < 60 * DAY_MS) continue;
    const days = new Set(lens.photos.map((p) => (p.dateTaken as string).slice(0, 10)));
    if (days.size < 3) continue;
    const early = countBetween(dated, first, first + 90 * DAY_MS, lens.name, lensName);
    const later = countBetween(dated, first + 90 * DAY_MS, Infinity, lens.name, lensName);
    if (early.all < 15 || later.all < 30) continue;
    // Another lens in the first 90 days: not every early photo is on this one.
    if (early.named === early.all) continue;
    const o = early.named / early.all;
    const s = later.named / later.all;
    if (o < 0.15) continue;
    let tail: string;
    if (s >= o * 0.75) tail = `and has held at ${percentText(s)} since`;
    else if (s === 0) tail = "then wasn't used again";
    else if (s < 0.05) tail = `then dropped to ${percentText(s)}`;
    else tail = `then settled at ${percentText(s)}`;
    cards.push(
      gearCard("adoption", lens.name, {
        headline: `The ${lens.name} took ${percentText(o)} of shots in its first 90 days, ${tail}`,
        detail: `First used ${monthLabel(first)}.`,
        strength: 0.5 + Math.min(0.3, Math.abs(o - s) * 0.6),
        photoIds: ids(lens.photos),
        visual: {
          type: "shares",
          items: [
            { label: "First 90 days", value: o },
            { label: "Since", value: s },
          ],
        },
      }),
    );
  }
  return strongest(cards, 2);
};

export const SHUTTER_MILESTONES = [50_000, 100_000, 150_000, 200_000, 300_000, 400_000, 500_000, 1_000_000];

const wear: Detector = (ctx) => {
  const hasCount = (p: Photo) => p.shutterCount !== null && p.shutterCount !== undefined;
  // Every body's readings in time order, from the scope's one time-ordered list.
  const readingsOf = new Map<string, TrendPoint[]>();
  for (const { photo, t } of datedPhotos(ctx.scope)) {
    const body = hasCount(photo) ? bodyName(photo) : null;
    if (body === null) continue;
    const list = readingsOf.get(body);
    const reading = { t, v: photo.shutterCount as number };
    if (list) list.push(reading);
    else readingsOf.set(body, [reading]);
  }
  const cards: Insight[] = [];
  for (const body of narrowedGroups(ctx.scope, bodyName, hasCount)) {
    const readings = readingsOf.get(body.name) ?? [];
    if (readings.length < 2) continue;
    const first = readings[0];
    let peak = first;
    for (const r of readings) if (r.v > peak.v) peak = r;
    const days = (peak.t - first.t) / DAY_MS;
    if (days < 30 || peak.v <= first.v) continue;
    const rate = (peak.v - first.v) / days;
    let detail = `${groupedNumber(Math.round(rate * 30))} a month on average since ${monthLabel(first.t)}.`;
    let projection: TrendPoint | undefined;
    const milestone = SHUTTER_MILESTONES.find((m) => m > peak.v);
    if (milestone !== undefined) {
      const reach = peak.t + ((milestone - peak.v) / rate) * DAY_MS;
      if (reach <= ctx.now || ctx.now - peak.t > 365 * DAY_MS) {
        detail += ` Last seen here in ${monthLabel(peak.t)}.`;
      } else if (reach - peak.t < 7300 * DAY_MS) {
        projection = { t: reach, v: milestone };
        detail += ` At that pace it reaches ${groupedNumber(milestone)} around ${utcYear(reach)}.`;
      }
    }
    const step = Math.max(1, Math.floor(readings.length / 40));
    const points = readings.filter((_, i) => i % step === 0);
    if (points[points.length - 1] !== readings[readings.length - 1]) points.push(readings[readings.length - 1]);
    cards.push(
      gearCard("wear", body.name, {
        headline: `The ${body.name} is at ${groupedNumber(peak.v)} actuations`,
        detail,
        strength: 0.55 + Math.min(0.2, peak.v / 1_000_000),
        photoIds: ids(body.photos),
        visual: { type: "trend", points, projection, format: (v) => groupedNumber(Math.round(v)) },
      }),
    );
  }
  return strongest(cards, 2);
};

const format: Detector = (ctx) => {
  const considered = ctx.scope.filter((p) => formatKind(p) !== "other");
  if (considered.length < 20) return [];
  const isRaw = (p: Photo) => formatKind(p) === "raw";
  const raw = considered.filter(isRaw);
  const r = raw.length / considered.length;
  if (r === 0 || r === 1) return [];
  const rows: ShareItem[] = narrowedGroups(ctx.scope, bodyName, (p) => formatKind(p) !== "other")
    .filter((g) => g.photos.length >= 10)
    .slice(0, 5)
    .map((g) => ({ label: g.name, value: g.photos.filter(isRaw).length / g.photos.length }));
  const split = rows.some((row) => row.value >= 0.9) && rows.some((row) => row.value <= 0.1);
  return [
    {
      type: "format",
      id: "format",
      headline: split ? "Some cameras shoot RAW, others JPEG" : `${percentText(r)} RAW, ${percentText(1 - r)} JPEG or HEIC`,
      detail: split ? `Overall ${percentText(r)} RAW. Share of RAW per camera below.` : "Share of RAW per camera below.",
      strength: split ? 0.55 : 0.35,
      photoIds: ids(raw),
      visual: rows.length >= 2 ? { type: "shares", items: rows } : undefined,
    },
  ];
};

const lookName = (p: Photo) => (p.lookName ? p.lookName : null);

const look: Detector = (ctx) => {
  const styled = ctx.scope.filter((p) => lookName(p) !== null);
  if (styled.length < 10) return [];
  const looks = groupPhotos(styled, lookName);
  const top = looks[0];
  const share = top.photos.length / styled.length;
  const bodies = groupPhotos(styled, bodyName);
  const base = ctx.baseline ? keyShares(ctx.baseline, lookName) : null;
  const items: ShareItem[] = looks.slice(0, 5).map((g) => ({
    label: g.name,
    value: g.photos.length / styled.length,
    ...(base ? { baseline: base.get(g.name) ?? 0 } : {}),
  }));
  const oneBody = bodies.length === 1 ? bodies[0].name : null;
  const card = { type: "look" as const, id: "look", photoIds: ids(top.photos), visual: { type: "shares" as const, items } };
  if (looks.length === 1) {
    const what = oneBody ? `${oneBody} shot` : "shot";
    return [{ ...card, headline: `${top.name} on every ${what} that records a style`, strength: 0.5 }];
  }
  const object = oneBody ? `${oneBody} shots` : "shots that record a style";
  const inUse = countNoun(looks.length, "style");
  const detail = base
    ? `${inUse} in use; ${percentText(base.get(top.name) ?? 0)} ${top.name} across ${baselinePhrase(ctx)}.`
    : `${inUse} in use.`;
  return [{ ...card, headline: `${top.name} on ${percentText(share)} of ${object}`, detail, strength: 0.65 }];
};

const located = (p: Photo) => p.gpsLat !== null && p.gpsLon !== null;

const sessionGps: Detector = (ctx) => {
  const considered = ctx.sessions
    .filter((s) => s.photos.length >= 10)
    .map((s) => ({ session: s, value: s.photos.filter(located).length / s.photos.length }));
  if (considered.length < 2) return [];
  const weak = considered.filter((s) => s.value < 0.5);
  const good = considered.filter((s) => s.value >= 0.8);
  if (weak.length === 0 || good.length === 0) return [];
  const lowest = [...weak].sort((a, b) => a.value - b.value);
  const weakest = lowest[0];
  const headline =
    weak.length === 1
      ? `One session is mostly missing location: ${sessionLabel(weakest.session)} (${percentText(weakest.value)})`
      : `${weak.length} of ${considered.length} sessions are mostly missing location`;
  const goodMean = good.reduce((n, s) => n + s.value, 0) / good.length;
  const detail =
    weak.length === 1
      ? `Other sessions are ${percentText(goodMean)} located on average. A GPS track can fill it in.`
      : `The weakest is ${sessionLabel(weakest.session)} at ${percentText(weakest.value)}. A GPS track can fill these in.`;
  const items = lowest
    .slice(0, 6)
    .sort((a, b) => a.session.start - b.session.start)
    .map((s) => ({ label: sessionLabel(s.session), value: s.value }));
  return [
    {
      type: "session-gps",
      id: "session-gps",
      headline,
      detail,
      strength: 0.7 + Math.min(0.2, weak.length * 0.04),
      photoIds: weak.flatMap((s) => ids(s.session.photos.filter((p) => !located(p)))),
      visual: { type: "shares", items },
    },
  ];
};

const collator = new Intl.Collator();

// The first two body groups (in group order) of the session's camera photos with three or more.
function sessionPair(s: ShootingSession): string | null {
  const counts = new Map<string, number>();
  for (const p of s.photos) {
    if (isPhone(p)) continue;
    const body = bodyName(p);
    if (body !== null) counts.set(body, (counts.get(body) ?? 0) + 1);
  }
  const groups = [...counts]
    .filter(([, n]) => n >= 3)
    .sort((a, b) => b[1] - a[1] || collator.compare(a[0], b[0]));
  if (groups.length < 2) return null;
  return [groups[0][0], groups[1][0]].sort().join(" + ");
}

const twoBodies: Detector = (ctx) => {
  const considered = ctx.sessions.filter((s) => s.photos.length >= 6);
  if (considered.length < 3) return [];
  const pairs = new Map<string, number>();
  const counting: ShootingSession[] = [];
  for (const s of considered) {
    const pair = sessionPair(s);
    if (pair === null) continue;
    counting.push(s);
    pairs.set(pair, (pairs.get(pair) ?? 0) + 1);
  }
  if (counting.length === 0) return [];
  let common = "";
  let best = 0;
  for (const [pair, n] of pairs) {
    if (n > best) {
      common = pair;
      best = n;
    }
  }
  return [
    {
      type: "two-bodies",
      id: "two-bodies",
      headline: `You carried two cameras in ${counting.length} of ${considered.length} sessions`,
      detail: `Most often the ${common}.`,
      strength: 0.4 + Math.min(0.2, counting.length / considered.length),
      photoIds: counting.flatMap((s) => ids(s.photos)),
    },
  ];
};

const busiest: Detector = (ctx) => {
  if (ctx.sessions.length < 3) return [];
  let top = ctx.sessions[0];
  for (const s of ctx.sessions) if (s.photos.length > top.photos.length) top = s;
  if (top.photos.length < 50) return [];
  const h = (top.end - top.start) / 3_600_000;
  const duration = h < 1 ? `${Math.max(1, Math.round(h * 60))} minutes` : `${roundTo(h, 1)} hours`;
  return [
    {
      type: "busiest",
      id: "busiest",
      headline: `Busiest session: ${countNoun(top.photos.length, "frame")} in ${duration}`,
      detail: `${sessionLabel(top)}, out of ${ctx.sessions.length} sessions.`,
      strength: 0.35,
      photoIds: ids(top.photos),
    },
  ];
};

// A focal length of 0 or less is no reading: it would make every lens look like a zoom from 0.
const zoomEnds: Detector = (ctx) => {
  const hasFocal = (p: Photo) => p.focalLength !== null && p.focalLength > 0;
  const cards: Insight[] = [];
  for (const lens of narrowedGroups(ctx.scope, lensName, hasFocal)) {
    if (lens.photos.length < 20) continue;
    let short = Infinity;
    let long = -Infinity;
    for (const p of lens.photos) {
      short = Math.min(short, p.focalLength as number);
      long = Math.max(long, p.focalLength as number);
    }
    if (long / short < 1.4) continue;
    const atEnd = (v: number) => Math.abs(v - short) <= short * 0.04 || Math.abs(v - long) <= long * 0.04;
    const e = lens.photos.filter((p) => atEnd(p.focalLength as number)).length / lens.photos.length;
    if (e < 0.6) continue;
    cards.push(
      gearCard("zoom-ends", lens.name, {
        headline: `The ${lens.name} sits at its widest or longest setting for ${percentText(e)} of its shots`,
        detail: `${Math.round(short)}mm or ${Math.round(long)}mm as recorded. You're using it like two primes.`,
        strength: 0.4 + (e - 0.6) * 0.8,
        photoIds: ids(lens.photos),
      }),
    );
  }
  return strongest(cards, 2);
};

export const DETECTORS: Detector[] = [
  shareDetector("body-share", bodyName, "camera", "shot"),
  shareDetector("lens-share", lensName, "lens", "shot with a known lens"),
  phoneShare,
  transition,
  retired,
  loyal,
  pairing,
  adoption,
  wear,
  format,
  look,
  sessionGps,
  twoBodies,
  busiest,
  zoomEnds,
];

