// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { testRoot } from "../app/testRoot";
import { InsightCard } from "./InsightCard";
import type { Insight } from "./insightTypes";

const view = testRoot();
const render = (insight: Insight) =>
  view.render(<InsightCard insight={insight} photosById={new Map()} open={false} onToggle={() => undefined} />);

const base = { id: "x", headline: "h", strength: 0.5, photoIds: [] };

describe("InsightCard", () => {
  it("draws the trend in a 300 × 64 box with the projection as its own dashed segment", () => {
    const jan = Date.UTC(2024, 0, 15);
    const mar = Date.UTC(2024, 2, 15);
    const reach = Date.UTC(2025, 5, 1);
    render({
      ...base,
      type: "wear",
      visual: {
        type: "trend",
        points: [
          { t: jan, v: 10_000 },
          { t: mar, v: 20_000 },
        ],
        projection: { t: reach, v: 50_000 },
        format: (v) => v.toLocaleString("en-US"),
      },
    });
    const x = (t: number) => Math.round(((t - jan) / (reach - jan)) * 3000) / 10;
    expect(view.host.querySelector("polyline")?.getAttribute("points")).toBe(`0,60 ${x(mar)},46`);
    const line = view.host.querySelector("line")!;
    expect([line.getAttribute("x2"), line.getAttribute("y2"), line.getAttribute("stroke-dasharray")]).toEqual(["300", "4", "4 3"]);
    expect([...view.host.querySelectorAll(".insight-trend-labels span")].map((s) => s.textContent)).toEqual([
      "Jan 2024 · 10,000",
      "Mar 2024 · 20,000",
      "~2025 · 50,000",
    ]);
  });

  it("names the kind on its dismiss button and writes a missing baseline as a dash", () => {
    render({
      ...base,
      type: "body-share",
      visual: {
        type: "shares",
        items: [
          { label: "Nikon Z 6", value: 0.6, baseline: 0.25 },
          { label: "Canon EOS R5", value: 0.4 },
        ],
      },
    });
    const dismiss = view.host.querySelector(".insight-dismiss")!;
    expect([dismiss.getAttribute("title"), dismiss.getAttribute("aria-label")]).toEqual([
      'Don\'t show "Camera share" insights',
      "Dismiss Camera share insights",
    ]);
    expect([...view.host.querySelectorAll(".insight-share-baseline")].map((s) => s.textContent)).toEqual(["25%", "—"]);
    expect(view.host.querySelector(".insight-share-tick")?.getAttribute("title")).toBe("Baseline 25%");
    expect(view.host.querySelector(".insight-actions")).toBeNull();
  });
});
