import { groupedNumber } from "../insights/insightHelpers";
import type { GearTimelineData, TimelineBucket, TimelineLane } from "./gearTimeline";

function Lane({ lane, buckets }: { lane: TimelineLane; buckets: TimelineBucket[] }) {
  const max = Math.max(1, ...lane.counts);
  return (
    <div className={`timeline-lane ${lane.kind}`}>
      <span className="timeline-name" title={lane.name}>
        {lane.name}
      </span>
      <span className="timeline-track">
        {lane.counts.map((count, i) => (
          <span
            key={buckets[i].start}
            className="timeline-cell"
            title={`${buckets[i].label} · ${groupedNumber(count)} shot${count === 1 ? "" : "s"}`}
          >
            {count > 0 && (
              <span className="timeline-bar" style={{ height: `${Math.max(0.12, Math.sqrt(count / max)) * 100}%` }} />
            )}
          </span>
        ))}
      </span>
      <span className="timeline-total">{groupedNumber(lane.total)}</span>
    </div>
  );
}

function LaneGroup({ title, lanes, buckets }: { title: string; lanes: TimelineLane[]; buckets: TimelineBucket[] }) {
  if (lanes.length === 0) return null;
  return (
    <div className="timeline-group">
      <div className="timeline-group-title">{title}</div>
      {lanes.map((lane) => (
        <Lane key={lane.name} lane={lane} buckets={buckets} />
      ))}
    </div>
  );
}

// Which bodies and lenses took how many shots per day, month or quarter.
export function GearTimeline({ timeline }: { timeline: GearTimelineData }) {
  const { buckets, lanes, outliers } = timeline;
  const bodies = lanes.filter((l) => l.kind === "body");
  const lenses = lanes.filter((l) => l.kind === "lens");
  const middle = buckets.length > 4 ? buckets[Math.floor(buckets.length / 2)] : null;
  return (
    <div className="gear-timeline">
      <h3 className="stat-title">GEAR OVER TIME</h3>
      <LaneGroup title="Cameras" lanes={bodies} buckets={buckets} />
      <LaneGroup title="Lenses" lanes={lenses} buckets={buckets} />
      <div className="timeline-axis">
        <span>{buckets[0].label}</span>
        {middle && <span>{middle.label}</span>}
        <span>{buckets[buckets.length - 1].label}</span>
      </div>
      {outliers > 0 && (
        <div className="timeline-outliers">
          {groupedNumber(outliers)} photo{outliers === 1 ? "" : "s"} with dates far outside this range left off the
          timeline.
        </div>
      )}
    </div>
  );
}
