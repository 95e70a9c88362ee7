// Looks up the place of a located photo that has none yet, once per photo at a time.
import { useEffect, useState } from "react";
import type { Photo } from "../bridge/types";
import { useStore } from "../store/store";

const inFlight = new Set<number>();

export function useReverseGeocode(photo: Photo | null): { loading: boolean } {
  const [loading, setLoading] = useState(false);
  const id = photo?.id ?? null;
  const wanted = photo !== null && photo.gpsLat !== null && photo.gpsLon !== null && photo.place === null;
  useEffect(() => {
    setLoading(false);
    if (id === null || !wanted || inFlight.has(id)) return;
    let current = true;
    inFlight.add(id);
    setLoading(true);
    void useStore
      .getState()
      .reverseGeocodePhoto(id)
      .finally(() => {
        inFlight.delete(id);
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [id, wanted, photo?.gpsLat, photo?.gpsLon]);
  return { loading };
}
