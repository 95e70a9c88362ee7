import { useEffect, useMemo, useState } from "react";
import type { Photo } from "../bridge/types";
import { toggled } from "../format/toggled";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { computeInsights } from "../insights/computeInsights";
import { InsightCard } from "../insights/InsightCard";
import { groupedNumber } from "../insights/insightHelpers";
import type { InsightCompare } from "../insights/insightTypes";
import { useStore } from "../store/store";
import { buildGearTimeline } from "./gearTimeline";
import { GearTimeline } from "./GearTimeline";
import { photoIndex } from "../photos/catalogIndex";

const COMPARE_CHOICES: [InsightCompare, string][] = [
  ["none", "Nothing"],
  ["library", "Whole library"],
  ["previous", "Previous period"],
];

export function InsightsSection({ photos }: { photos: Photo[] }) {
  const library = useStore((s) => s.photos);
  const compare = useStore((s) => s.insightsCompare) as InsightCompare;
  const dismissed = useStore((s) => s.dismissedInsights);
  const setCompare = useStore((s) => s.setInsightsCompare);
  const restore = useStore((s) => s.restoreDismissedInsights);
  const [openIds, setOpenIds] = useState<ReadonlySet<string>>(new Set());

  const timeline = useMemo(() => buildGearTimeline(photos), [photos]);
  const insights = useMemo(() => computeInsights(photos, library, compare), [photos, library, compare]);
  const cards = useMemo(() => insights.filter((c) => !dismissed.includes(c.type)), [insights, dismissed]);
  const byId = photoIndex(photos);

  const toggle = (id: string) => setOpenIds((s) => toggled(s, id));
  // A card that leaves the screen is closed when it comes back.
  useEffect(() => {
    setOpenIds((s) => {
      const shown = new Set(cards.map((c) => c.id));
      return [...s].every((id) => shown.has(id)) ? s : new Set([...s].filter((id) => shown.has(id)));
    });
  }, [cards]);

  return (
    <div className="insights-section">
      {timeline && <GearTimeline timeline={timeline} />}
      <div className="insights-head">
        <h3 className="stat-title">
          INSIGHTS <span className="insights-for">for {groupedNumber(photos.length)} photos</span>{" "}
          <HelpButton url={helpPages.insights.url} topic={helpPages.insights.topic} />
        </h3>
        <span className="insights-compare">
          <span className="insights-compare-label">Compare cards against</span>
          <span className="view-toggle" role="group" aria-label="Compare cards against">
            {COMPARE_CHOICES.map(([value, label]) => (
              <button
                key={value}
                type="button"
                className={compare === value ? "active" : ""}
                aria-pressed={compare === value}
                onClick={() => setCompare(value)}
              >
                {label}
              </button>
            ))}
          </span>
        </span>
      </div>
      {cards.length === 0 ? (
        <div className="insights-empty">
          Nothing stands out for these photos yet. Insights appear as patterns emerge: more photos, more cameras, more
          time.
        </div>
      ) : (
        <div className="insight-grid">
          {cards.map((card) => (
            <InsightCard
              key={card.id}
              insight={card}
              photosById={byId}
              open={openIds.has(card.id)}
              onToggle={() => toggle(card.id)}
            />
          ))}
        </div>
      )}
      {dismissed.length > 0 && (
        <div className="insights-hidden">
          {dismissed.length} kind{dismissed.length === 1 ? "" : "s"} of insight hidden ·{" "}
          <button type="button" className="link-btn" onClick={restore}>
            Show all again
          </button>
        </div>
      )}
    </div>
  );
}
