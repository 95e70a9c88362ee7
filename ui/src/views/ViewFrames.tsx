// The frames of the views that have no content in this build yet.
function ViewFrame({ name, className }: { name: string; className: string }) {
  return (
    <section className={`view-frame ${className}`} aria-label={name}>
      <div className="empty-state">{name}</div>
    </section>
  );
}

export const MapView = () => <ViewFrame name="Map" className="map-view" />;
export const CompareView = () => <ViewFrame name="Compare" className="compare-view" />;
export { StatsView } from "../stats/StatsView";
export { CheckupView } from "../checkup/CheckupView";
