// The Inspector page's list road: the list stored for a new window is taken once per page (a
// second mount in strict mode shares the same answer), and every later list arrives as an event.
import { commands } from "../bridge/commands";
import { events } from "../bridge/events";
import type { InspectorFiles } from "../bridge/types";

let taken: Promise<InspectorFiles | null> | null = null;

function takeOnce(): Promise<InspectorFiles | null> {
  taken ??= commands.takeInspectorFiles().catch(() => null);
  return taken;
}

// Subscribes first, then takes; the take's answer is dropped once an event list has arrived.
// Answers the unsubscribe function.
export function receiveInspectorFiles(onList: (files: InspectorFiles) => void): () => void {
  let eventArrived = false;
  let active = true;
  const unlisten = events.onInspectorFiles((files) => {
    eventArrived = true;
    if (active) onList(files);
  });
  void takeOnce().then((files) => {
    if (active && !eventArrived && files) onList(files);
  });
  return () => {
    active = false;
    unlisten();
  };
}

// For tests: forget the page's taken list.
export function resetInspectorTake(): void {
  taken = null;
}
