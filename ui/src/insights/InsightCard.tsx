import type { Photo } from "../bridge/types";
import { CheckupThumb } from "../checkup/CheckupThumb";
import { useStore } from "../store/store";
import { groupedNumber, monthLabel, percentText } from "./insightHelpers";
import { type Insight, insightLabel, type ShareItem, type TrendPoint } from "./insightTypes";

export const MAX_CARD_THUMBS = 48;

function Shares({ items }: { items: ShareItem[] }) {
  const withBaseline = items.some((i) => i.baseline !== undefined);
  return (
    <div className="insight-shares">
      {items.map((item, i) => (
        <div key={`${item.label}:${i}`} className="insight-share">
          <span className="insight-share-label" title={item.label}>
            {item.label}
          </span>
          <span className="insight-share-track">
            <span className="insight-share-fill" style={{ width: `${item.value * 100}%` }} />
            {item.baseline !== undefined && (
              <span
                className="insight-share-tick"
                style={{ left: `${item.baseline * 100}%` }}
                title={`Baseline ${percentText(item.baseline)}`}
              />
            )}
          </span>
          <span className="insight-share-value">{percentText(item.value)}</span>
          {withBaseline && (
            <span className="insight-share-baseline">
              {item.baseline === undefined ? "—" : percentText(item.baseline)}
            </span>
          )}
        </div>
      ))}
    </div>
  );
}

const fixed1 = (x: number) => Math.round(x * 10) / 10;

// A 300 × 64 line chart stretched to the card; the projection is a dashed segment.
function Trend({ points, projection, format }: { points: TrendPoint[]; projection?: TrendPoint; format: (v: number) => string }) {
  const all = projection ? [...points, projection] : points;
  const ts = all.map((p) => p.t);
  const vs = all.map((p) => p.v);
  const t0 = Math.min(...ts);
  const t1 = Math.max(...ts);
  const v0 = Math.min(...vs);
  const v1 = Math.max(...vs);
  const x = (t: number) => fixed1(((t - t0) / Math.max(1, t1 - t0)) * 300);
  const y = (v: number) => fixed1(60 - ((v - v0) / Math.max(1, v1 - v0)) * 56);
  const first = points[0];
  const last = points[points.length - 1];
  return (
    <div className="insight-trend">
      <svg viewBox="0 0 300 64" preserveAspectRatio="none" role="img" aria-label="Trend">
        <polyline className="insight-trend-line" fill="none" points={points.map((p) => `${x(p.t)},${y(p.v)}`).join(" ")} />
        {projection && (
          <line
            className="insight-trend-projection"
            x1={x(last.t)}
            y1={y(last.v)}
            x2={x(projection.t)}
            y2={y(projection.v)}
            strokeDasharray="4 3"
          />
        )}
      </svg>
      <div className="insight-trend-labels">
        <span>
          {monthLabel(first.t)} · {format(first.v)}
        </span>
        <span>
          {monthLabel(last.t)} · {format(last.v)}
        </span>
        {projection && (
          <span>
            ~{new Date(projection.t).getUTCFullYear()} · {format(projection.v)}
          </span>
        )}
      </div>
    </div>
  );
}

export function InsightCard({
  insight,
  photosById,
  open,
  onToggle,
}: {
  insight: Insight;
  photosById: ReadonlyMap<number, Photo>;
  open: boolean;
  onToggle: () => void;
}) {
  const label = insightLabel(insight.type);
  const n = insight.photoIds.length;
  const shown = open ? insight.photoIds.filter((id) => photosById.has(id)) : [];
  const selectInLibrary = () => {
    const s = useStore.getState();
    s.selectAll(insight.photoIds);
    s.setView("library");
  };
  return (
    <div className={`insight-card${open ? " expanded" : ""}`} data-insight={insight.id}>
      <div className="insight-head">
        <div className="insight-headline">{insight.headline}</div>
        <button
          type="button"
          className="insight-dismiss"
          title={`Don't show "${label}" insights`}
          aria-label={`Dismiss ${label} insights`}
          onClick={() => useStore.getState().dismissInsight(insight.type)}
        >
          ✕
        </button>
      </div>
      {insight.detail && <div className="insight-detail">{insight.detail}</div>}
      {insight.visual?.type === "shares" && <Shares items={insight.visual.items} />}
      {insight.visual?.type === "trend" && (
        <Trend points={insight.visual.points} projection={insight.visual.projection} format={insight.visual.format} />
      )}
      {n > 0 && (
        <div className="insight-actions">
          <button type="button" className="link-btn" onClick={onToggle}>
            {open ? "Hide photos" : `Show ${groupedNumber(n)} photo${n === 1 ? "" : "s"}`}
          </button>
          <button type="button" className="link-btn" onClick={selectInLibrary}>
            Select in Library
          </button>
        </div>
      )}
      {open && (
        <div className="insight-thumbs">
          {shown.slice(0, MAX_CARD_THUMBS).map((id) => (
            <CheckupThumb key={id} photo={photosById.get(id) as Photo} />
          ))}
          {shown.length > MAX_CARD_THUMBS && (
            <span className="insight-more">+{groupedNumber(shown.length - MAX_CARD_THUMBS)} more</span>
          )}
        </div>
      )}
    </div>
  );
}
