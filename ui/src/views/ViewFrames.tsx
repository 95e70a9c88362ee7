// The frames of the views that have no content in this build yet.
function ViewFrame({ name, className }: { name: string; className: string }) {
  return (
    <section className={`view-frame ${className}`} aria-label={name}>
      <div className="empty-state">{name}</div>
    </section>
  );
}

export { MapView } from "../map/MapView";
export const StatsView = () => <ViewFrame name="Stats" className="stats-view" />;
export const CheckupView = () => <ViewFrame name="Checkup" className="checkup-view" />;
