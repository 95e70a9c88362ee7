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

interface Size {
  width: number;
  height: number;
}

// The image's drawn size: fitted into 92 % of the window's width by 88 % of its height, scaled up
// as well as down.
export function fittedSize(windowSize: Size, natural: Size): Size {
  const s = Math.min((0.92 * windowSize.width) / natural.width, (0.88 * windowSize.height) / natural.height);
  return { width: natural.width * s, height: natural.height * s };
}

export function focusLayout(windowSize: Size, natural: Size, focus: FocusPoint): { layer: Rect; box: Rect } {
  const { width, height } = fittedSize(windowSize, natural);
  const layer = { left: windowSize.width / 2 - width / 2, top: windowSize.height / 2 - height / 2, width, height };
  const boxW = Math.max(MIN_FOCUS_BOX, (focus.w / 100) * width);
  const boxH = Math.max(MIN_FOCUS_BOX, (focus.h / 100) * height);
  const cx = ((focus.x + focus.w / 2) / 100) * width;
  const cy = ((focus.y + focus.h / 2) / 100) * height;
  return { layer, box: { left: cx - boxW / 2, top: cy - boxH / 2, width: boxW, height: boxH } };
}
