// What the Stats and Checkup views show when the folder scope and filters leave no photo.
export function EmptyScope({ className }: { className: string }) {
  return (
    <section className={className}>
      <div className="empty-state">No photos match the current folder or filters.</div>
    </section>
  );
}
