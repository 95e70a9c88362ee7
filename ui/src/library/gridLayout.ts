// The grid's column count and tile size for a scroll container width.
export const GRID_GAP = 12;
export const SIDE_INSET = 4;
export const TILE_HEADER = 22;
export const TILE_FOOTER = 20;

export interface GridLayout {
  columns: number;
  tileWidth: number;
  tileHeight: number;
  rowPitch: number;
}

export function gridLayout(containerWidth: number, thumbnailSize: number): GridLayout {
  const w = Math.max(0, containerWidth - 2 * SIDE_INSET);
  const columns = Math.max(1, Math.floor((w + GRID_GAP) / (thumbnailSize + GRID_GAP)));
  const tileWidth = w === 0 ? thumbnailSize : Math.min(thumbnailSize, w);
  const tileHeight = (tileWidth * 3) / 4 + TILE_HEADER + TILE_FOOTER;
  return { columns, tileWidth, tileHeight, rowPitch: tileHeight + GRID_GAP };
}
