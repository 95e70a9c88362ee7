// Where a context menu opens: it assumes a 200 px wide menu with 30 px items and stays 8 px inside
// the window.
import type { ContextMenuItem } from "../store/frameSlice";

export const MENU_WIDTH = 200;
export const ITEM_HEIGHT = 30;
export const MARGIN = 8;

export function menuPlacement(
  x: number,
  y: number,
  items: ContextMenuItem[],
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number; submenusLeft: boolean } {
  const separated = items.filter((i) => i.separated).length;
  const height = ITEM_HEIGHT * items.length + 9 * separated + 8;
  const left = Math.min(x, windowWidth - MENU_WIDTH - MARGIN);
  const top = Math.min(y, windowHeight - height - MARGIN);
  return { left, top, submenusLeft: left + 2 * MENU_WIDTH > windowWidth - MARGIN };
}
