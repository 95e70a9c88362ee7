// How many Checkup thumbs a group's box holds across: the thumbs (100 px, 8 px apart) lie inside
// the box's 1 px border and 12 px inset on both sides.
export const THUMB_WIDTH = 100;
export const THUMB_GAP = 8;
export const BOX_INSET = 12;
const BOX_BORDER = 1;

// The columns that fit a box `width` px wide, at least one.
export function thumbColumns(width: number): number {
  const inner = width - 2 * (BOX_BORDER + BOX_INSET);
  return Math.max(1, Math.floor((inner + THUMB_GAP) / (THUMB_WIDTH + THUMB_GAP)));
}
