// The photos of a dialog's targets that are still in the library, in target order.
import { useMemo } from "react";
import type { Photo } from "../bridge/types";
import { photoIndex } from "../photos/catalogIndex";
import { useStore } from "../store/store";

export function usePhotosById(ids: number[]): Photo[] {
  const photos = useStore((s) => s.photos);
  return useMemo(() => {
    if (ids.length === 0) return [];
    const byId = photoIndex(photos);
    return ids.map((id) => byId.get(id)).filter((p): p is Photo => p !== undefined);
  }, [photos, ids]);
}
