// Ordering by whole-number ranks. A comparison sort of a large list calls its comparison function
// for every pair it looks at, and in some engines that is most of its cost; turning each sort
// level into dense ranks lets a whole library be ordered by a few passes over typed arrays, with
// the comparison only run on the distinct values of a level.

/** Ranks of a list: `ranks[i]` is item i's place among the distinct values, from 0 to `count - 1`. */
export interface Ranks {
  ranks: Uint32Array;
  count: number;
}

/**
 * Dense ranks of numbers in ascending order (equal numbers share a rank); a missing number ranks
 * after every number.
 */
export function numberRanks(values: ArrayLike<number | null>): Ranks {
  const n = values.length;
  let present = 0;
  for (let i = 0; i < n; i++) if (values[i] !== null) present++;
  const sorted = new Float64Array(present);
  let k = 0;
  for (let i = 0; i < n; i++) {
    const v = values[i];
    if (v !== null) sorted[k++] = v;
  }
  sorted.sort();
  // The distinct numbers, in place at the front (-0 and 0 are one number).
  let distinct = 0;
  for (let i = 0; i < present; i++) {
    if (distinct === 0 || sorted[i] !== sorted[distinct - 1]) sorted[distinct++] = sorted[i];
  }
  const ranks = new Uint32Array(n);
  for (let i = 0; i < n; i++) {
    const v = values[i];
    if (v === null) {
      ranks[i] = distinct;
      continue;
    }
    let lo = 0;
    let hi = distinct - 1;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (sorted[mid] < v) lo = mid + 1;
      else hi = mid;
    }
    ranks[i] = lo;
  }
  return { ranks, count: present < n ? distinct + 1 : distinct };
}

/**
 * Dense ranks of the distinct values of a list under `compare` (values it finds equal share a
 * rank). `distinct` holds each value once; answers each one's rank, in the order of `distinct`.
 */
export function distinctRanks<T>(distinct: readonly T[], compare: (a: T, b: T) => number): Ranks {
  const order = Array.from(distinct.keys()).sort((a, b) => compare(distinct[a], distinct[b]));
  const ranks = new Uint32Array(distinct.length);
  let rank = 0;
  for (let i = 0; i < order.length; i++) {
    if (i > 0 && compare(distinct[order[i - 1]], distinct[order[i]]) !== 0) rank++;
    ranks[order[i]] = rank;
  }
  return { ranks, count: order.length === 0 ? 0 : rank + 1 };
}

/** The ranks in reverse order, the first `reversed` of them only (those after keep their place). */
export function reverseRanks(r: Ranks, reversed: number): Ranks {
  const ranks = new Uint32Array(r.ranks.length);
  for (let i = 0; i < ranks.length; i++) {
    const v = r.ranks[i];
    ranks[i] = v < reversed ? reversed - 1 - v : v;
  }
  return { ranks, count: r.count };
}

/** 0, 1, ..., n - 1. */
export function identityOrder(n: number): Uint32Array {
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  return order;
}

/**
 * The positions of `order` arranged by their rank, lowest first; positions of equal rank keep
 * their order (a counting sort, so a list sorted by one level after another is in the order of
 * the last level, then the level before it, and so on).
 */
export function orderByRank(order: Uint32Array, r: Ranks): Uint32Array {
  const starts = new Uint32Array(r.count + 1);
  for (let i = 0; i < order.length; i++) starts[r.ranks[order[i]] + 1]++;
  for (let k = 1; k <= r.count; k++) starts[k] += starts[k - 1];
  const out = new Uint32Array(order.length);
  for (let i = 0; i < order.length; i++) {
    const p = order[i];
    out[starts[r.ranks[p]]++] = p;
  }
  return out;
}

/**
 * Sorts each stretch of `order` whose positions share every rank of `levels` with `compare`, in
 * place: the stretches a ranked order leaves to a finer comparison.
 */
export function sortTies(order: Uint32Array, levels: readonly Ranks[], compare: (a: number, b: number) => number): void {
  const scratch = new Uint32Array(order.length);
  const n = order.length;
  let start = 0;
  while (start < n) {
    let end = start + 1;
    while (end < n && sameRanks(levels, order[start], order[end])) end++;
    if (end - start > 1) mergeSort(order, scratch, start, end, compare);
    start = end;
  }
}

/** Marks (with 1) the positions of `order` that share every rank of `levels` with a neighbour. */
export function tiedPositions(order: Uint32Array, levels: readonly Ranks[]): Uint8Array {
  const tied = new Uint8Array(order.length);
  for (let i = 1; i < order.length; i++) {
    if (sameRanks(levels, order[i - 1], order[i])) tied[order[i - 1]] = tied[order[i]] = 1;
  }
  return tied;
}

function sameRanks(levels: readonly Ranks[], a: number, b: number): boolean {
  for (let l = 0; l < levels.length; l++) if (levels[l].ranks[a] !== levels[l].ranks[b]) return false;
  return true;
}

// Short stretches are sorted by insertion.
const INSERTION_LENGTH = 12;

// Sorts a[lo, hi) with `compare`, stable; `scratch` is as long as `a`. A sort of our own: it calls
// the comparison directly, where a built-in sort may pay for each call.
function mergeSort(
  a: Uint32Array,
  scratch: Uint32Array,
  lo: number,
  hi: number,
  compare: (x: number, y: number) => number,
): void {
  if (hi - lo <= INSERTION_LENGTH) {
    for (let i = lo + 1; i < hi; i++) {
      const v = a[i];
      let j = i - 1;
      while (j >= lo && compare(a[j], v) > 0) {
        a[j + 1] = a[j];
        j--;
      }
      a[j + 1] = v;
    }
    return;
  }
  const mid = (lo + hi) >>> 1;
  mergeSort(a, scratch, lo, mid, compare);
  mergeSort(a, scratch, mid, hi, compare);
  if (compare(a[mid - 1], a[mid]) <= 0) return;
  scratch.set(a.subarray(lo, mid), lo);
  let i = lo;
  let j = mid;
  let k = lo;
  while (i < mid && j < hi) a[k++] = compare(scratch[i], a[j]) <= 0 ? scratch[i++] : a[j++];
  while (i < mid) a[k++] = scratch[i++];
}
