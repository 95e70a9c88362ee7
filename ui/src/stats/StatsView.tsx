import { useMemo } from "react";
import type { Photo } from "../bridge/types";
import { byteText, MISSING } from "../format/format";
import { EmptyScope } from "../photos/EmptyScope";
import { useFilteredPhotos } from "../photos/useFilteredPhotos";
import { useScopeCaption } from "../photos/useScopeCaption";
import { useStore } from "../store/store";
import type { StatsTab } from "../store/statsTabSlice";
import { InsightsSection } from "./InsightsSection";
import { StatCard } from "./StatCard";
import { cameraRows, lensRows, sizeTotals, statCharts } from "./statCharts";
import "../views/views.css";
import "./stats.css";

const TABS: [StatsTab, string][] = [
  ["insights", "Insights"],
  ["charts", "Charts"],
];

function SummaryBox({ value, label }: { value: string; label: string }) {
  return (
    <div className="stats-box">
      <div className="stats-box-value">{value}</div>
      <div className="stats-box-label">{label}</div>
    </div>
  );
}

function ChartsTab({ photos }: { photos: Photo[] }) {
  const charts = useMemo(() => statCharts(photos), [photos]);
  return (
    <div className="stat-grid">
      {charts.map((c) => (
        <StatCard key={c.title} title={c.title} rows={c.rows} limit={c.limit} />
      ))}
    </div>
  );
}

export function StatsView() {
  const photos = useFilteredPhotos();
  const caption = useScopeCaption();
  const tab = useStore((s) => s.statsTab) as StatsTab;
  const setTab = useStore((s) => s.setStatsTab);
  // The summary counts the camera and lens rows; the other charts wait for their tab.
  const cameras = useMemo(() => cameraRows(photos).length, [photos]);
  const lenses = useMemo(() => lensRows(photos).length, [photos]);
  const totals = useMemo(() => sizeTotals(photos), [photos]);

  if (photos.length === 0) return <EmptyScope className="stats-view" />;
  return (
    <section className="stats-view">
      <div className="stats-scroll">
        <header className="view-header">
          <h1 className="view-title">Stats — {caption}</h1>
          <div className="view-sub">{photos.length} photos</div>
        </header>
        <div className="stats-summary">
          <SummaryBox value={photos.length.toLocaleString()} label="Photos" />
          <SummaryBox value={byteText(totals.total)} label="Total size" />
          <SummaryBox value={totals.known === 0 ? MISSING : byteText(Math.round(totals.average))} label="Average size" />
          <SummaryBox value={String(cameras)} label="Cameras" />
          <SummaryBox value={String(lenses)} label="Lenses" />
        </div>
        <div className="view-toggle stats-tabs" role="tablist" aria-label="Stats view">
          {TABS.map(([value, label]) => (
            <button
              key={value}
              type="button"
              role="tab"
              aria-selected={tab === value}
              className={tab === value ? "active" : ""}
              onClick={() => setTab(value)}
            >
              {label}
            </button>
          ))}
        </div>
        {tab === "charts" ? (
          <ChartsTab photos={photos} />
        ) : (
          <InsightsSection photos={photos} />
        )}
      </div>
    </section>
  );
}
