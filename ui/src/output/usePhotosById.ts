// The photos of a dialog's targets that are still in the library, in target order.
import { useMemo } from "react";
import type { Photo } from "../bridge/types";
import { useStore } from "../store/store";

export function usePhotosById(ids: number[]): Photo[] {
  const photos = useStore((s) => s.photos);
  return useMemo(() => {
    const byId = new Map(photos.map((p) => [p.id, p]));
    return ids.map((id) => byId.get(id)).filter((p): p is Photo => p !== undefined);
  }, [photos, ids]);
}
