import { describe, expect, it } from "vitest";
import { distinctRanks, identityOrder, numberRanks, orderByRank, reverseRanks, sortTies, type Ranks } from "./rankOrder";

const plain = (r: Ranks) => ({ ranks: Array.from(r.ranks), count: r.count });

describe("numberRanks", () => {
  it.each<[string, (number | null)[], number[], number]>([
    ["empty", [], [], 0],
    ["equal numbers share a rank", [5, 1, 5, 3], [2, 0, 2, 1], 3],
    ["missing numbers rank last", [null, 2, null, -1], [2, 1, 2, 0], 3],
    ["only missing numbers", [null, null], [0, 0], 1],
    ["-0 and 0 are one number", [0, -0, 0.5], [0, 0, 1], 2],
    ["fractions and large numbers keep their order", [20240101120000, 1 / 30, 1 / 8000, 20231231235959], [3, 1, 0, 2], 4],
  ])("%s", (_name, values, ranks, count) => {
    expect(plain(numberRanks(values))).toEqual({ ranks, count });
  });
});

describe("distinctRanks", () => {
  const byLength = (a: string, b: string) => a.length - b.length;
  it.each<[string, string[], number[], number]>([
    ["empty", [], [], 0],
    ["values the comparison finds equal share a rank", ["ccc", "a", "bb", "b"], [2, 0, 1, 0], 3],
    ["all equal", ["x", "y"], [0, 0], 1],
  ])("%s", (_name, values, ranks, count) => {
    expect(plain(distinctRanks(values, byLength))).toEqual({ ranks, count });
  });
});

describe("reverseRanks", () => {
  it.each<[string, number[], number, number[]]>([
    ["every rank", [0, 2, 1], 3, [2, 0, 1]],
    ["a last rank that keeps its place", [0, 2, 1, 2], 2, [1, 2, 0, 2]],
  ])("%s", (_name, ranks, reversed, want) => {
    expect(Array.from(reverseRanks({ ranks: Uint32Array.from(ranks), count: 3 }, reversed).ranks)).toEqual(want);
  });
});

describe("orderByRank", () => {
  const r = (ranks: number[], count: number): Ranks => ({ ranks: Uint32Array.from(ranks), count });
  it.each<[string, number[], Ranks, number[]]>([
    ["lowest rank first", [0, 1, 2, 3], r([2, 0, 1, 0], 3), [1, 3, 2, 0]],
    ["equal ranks keep the given order", [3, 2, 1, 0], r([1, 0, 1, 0], 2), [3, 1, 2, 0]],
    ["empty", [], r([], 0), []],
  ])("%s", (_name, order, ranks, want) => {
    expect(Array.from(orderByRank(Uint32Array.from(order), ranks))).toEqual(want);
  });

  it("by one level after another orders by the last level, then the one before", () => {
    const minor = r([1, 0, 1, 0, 2], 3);
    const major = r([0, 1, 1, 0, 0], 2);
    expect(Array.from(orderByRank(orderByRank(identityOrder(5), minor), major))).toEqual([3, 0, 4, 1, 2]);
  });
});

describe("sortTies", () => {
  it.each<[string, number[], number[], number[]]>([
    ["only stretches of equal rank are sorted", [4, 3, 2, 1, 0], [0, 0, 1, 1, 1], [2, 3, 4, 0, 1]],
    ["nothing shared", [2, 1, 0], [0, 1, 2], [2, 1, 0]],
  ])("%s", (_name, order, ranks, want) => {
    const o = Uint32Array.from(order);
    sortTies(o, [{ ranks: Uint32Array.from(ranks), count: 3 }], (a, b) => a - b);
    expect(Array.from(o)).toEqual(want);
  });

  it("sorts a long stretch, keeping the order of positions the comparison finds equal", () => {
    const given = Array.from({ length: 100 }, (_, i) => (i * 37) % 100);
    const o = Uint32Array.from(given);
    const byTens = (a: number, b: number) => Math.floor(a / 10) - Math.floor(b / 10);
    sortTies(o, [{ ranks: new Uint32Array(100), count: 1 }], byTens);
    expect(Array.from(o)).toEqual([...given].sort(byTens));
  });
});
