// The Inspector window's root. It keeps its own state and never uses the main window's store.
export function InspectorWindow() {
  return (
    <div className="inspector">
      <div className="empty-state">Inspector</div>
    </div>
  );
}
