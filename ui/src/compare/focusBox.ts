// Where the focus box of the full-screen view goes: the image is fitted into 92% of the window's
// width by 88% of its height and centred; the box sits on the rendered image.
import type { FocusPoint } from "../bridge/types";

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const MIN_FOCUS_BOX = 40;

export interface NaturalSize {
  url: string;
  width: number;
  height: number;
}

// A recorded image size counts only for the image it was read from.
export function sizeFor(recorded: NaturalSize | null, url: string | null): NaturalSize | null {
  return recorded !== null && url !== null && recorded.url === url ? recorded : null;
}

export function focusLayout(
  windowSize: { width: number; height: number },
  natural: { width: number; height: number },
  focus: FocusPoint,
): { layer: Rect; box: Rect } {
  const s = Math.min((0.92 * windowSize.width) / natural.width, (0.88 * windowSize.height) / natural.height);
  const width = natural.width * s;
  const height = natural.height * s;
  const layer = { left: windowSize.width / 2 - width / 2, top: windowSize.height / 2 - height / 2, width, height };
  const boxW = Math.max(MIN_FOCUS_BOX, (focus.w / 100) * width);
  const boxH = Math.max(MIN_FOCUS_BOX, (focus.h / 100) * height);
  const cx = ((focus.x + focus.w / 2) / 100) * width;
  const cy = ((focus.y + focus.h / 2) / 100) * height;
  return { layer, box: { left: cx - boxW / 2, top: cy - boxH / 2, width: boxW, height: boxH } };
}
