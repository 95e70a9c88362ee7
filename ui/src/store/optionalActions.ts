// Actions of dialogs and views that a build may not carry yet: calling one that is absent does
// nothing.
import { useStore } from "./store";

export function callAction(name: string, ...args: unknown[]): void {
  const action = (useStore.getState() as unknown as Record<string, unknown>)[name];
  if (typeof action === "function") (action as (...a: unknown[]) => void)(...args);
}
