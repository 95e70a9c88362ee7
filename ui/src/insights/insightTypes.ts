// The insight card record and the context every detector reads.
import type { Photo } from "../bridge/types";
import type { ShootingSession } from "./insightHelpers";

export type InsightCompare = "none" | "library" | "previous";

export interface ShareItem {
  label: string;
  value: number;
  baseline?: number;
}

export interface TrendPoint {
  t: number;
  v: number;
}

export type InsightVisual =
  | { type: "shares"; items: ShareItem[] }
  | { type: "trend"; points: TrendPoint[]; projection?: TrendPoint; format: (v: number) => string };

export interface Insight {
  type: InsightType;
  id: string;
  headline: string;
  detail?: string;
  strength: number;
  photoIds: number[];
  visual?: InsightVisual;
}

export interface InsightContext {
  scope: readonly Photo[];
  baseline: readonly Photo[] | null;
  compare: InsightCompare;
  scopeStart: number | null;
  scopeEnd: number | null;
  sessions: ShootingSession[];
  now: number;
}

export const INSIGHT_LABELS = {
  "body-share": "Camera share",
  "lens-share": "Lens share",
  "phone-share": "Phone vs camera",
  transition: "Camera transitions",
  retired: "Retired gear",
  loyal: "Long-serving gear",
  pairing: "Lens and body pairings",
  adoption: "New lens adoption",
  wear: "Shutter wear",
  format: "RAW / JPEG mix",
  look: "Film simulations & styles",
  "session-gps": "Location coverage by session",
  "two-bodies": "Two-body sessions",
  busiest: "Busiest session",
  "zoom-ends": "Zoom used at its ends",
} as const;

export type InsightType = keyof typeof INSIGHT_LABELS;

export function insightLabel(type: string): string {
  return (INSIGHT_LABELS as Record<string, string>)[type] ?? type;
}
