import { type ChartRow, shownRows } from "./statCharts";

// One bar chart: the first `limit` rows, each bar as long as its share of the largest one shown.
export function StatCard({ title, rows, limit = 8 }: { title: string; rows: readonly ChartRow[]; limit?: number }) {
  const { shown, more, max } = shownRows(rows, limit);
  return (
    <div className="stat-card">
      <h3 className="stat-title">{title}</h3>
      {shown.length === 0 ? (
        <div className="stat-empty">No data</div>
      ) : (
        <ul className="stat-rows">
          {shown.map((row) => (
            <li key={row.label} className="stat-row">
              <span className="stat-label" title={row.label}>
                {row.label}
              </span>
              <span className="stat-track">
                <span className="stat-bar" style={{ width: `${(row.count / max) * 100}%` }} />
              </span>
              <span className="stat-count">{row.count.toLocaleString()}</span>
            </li>
          ))}
        </ul>
      )}
      {more > 0 && <div className="stat-more">+{more} more</div>}
    </div>
  );
}
